//===- CObject.h - Common base of the library's value classes -------------===//
//
// A value class with a text form derives from CObject: it names its class,
// sets itself from text (fromString) and renders itself as text (string).
// assignText and asText reach a subclass's own fromString and string through
// the virtual table, so code holding a CObject& converts any such value.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_COBJECT_H
#define FOUNDRY_STANDARD_COBJECT_H

#include <string>

namespace tern {

class CObject {
public:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
  virtual ~CObject();

  /// The platform's name of the type "pointer to constant CObject"
  /// ("tern::CObject const*"); the same for every object whatever its class.
  virtual std::string className() const;

  /// Sets the object from its text form; true on success.
  virtual bool fromString(const std::string& text) = 0;

  /// The object's text form.
  virtual std::string string() const = 0;

  /// Calls this object's own fromString(text) and returns its result.
  virtual bool assignText(const std::string& text);

  /// Returns this object's own string().
  virtual std::string asText() const;
};

} // namespace tern

#endif
