//===- CArgParser.h - Command-line parser ---------------------------------===//
//
// Turns a program's arguments into named text values. The program registers
// its parameters, parses argc/argv once, and reads the values from the
// parser's own string map under the parameters' long names. The map's keys
// are case-insensitive (a lookup of "PORT" finds the values of "port"), but
// long names on the command line match case-sensitively.
//
// Accepted elements:
//   --name value    -n value    a long or short name, value in the next element
//   --name=value                name and value in one element
//   --flag  -f                  a parameter that takes no value
//   bare                        the parameter registered for the next bare position
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CARGPARSER_H
#define FOUNDRY_STANDARD_CARGPARSER_H

#include "standard/CParam.h"
#include "standard/CStringMap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tern {

class CArgParser : public CStringMap {
public:
  using CParam = tern::CParam;

  /// Parameter kinds.
  enum : int32_t {
    ARG_REQUIRED = 0, ///< takes a value
    ARG_OPTIONAL = 1, ///< takes the next element when there is one
    ARG_NONE = 2,     ///< a flag; stored with the empty value
  };

  /// No parameters, no values; the map's keys are case-insensitive.
  CArgParser();
  ~CArgParser() override;

  /// Registers a copy of the parameter. A name already registered (compared
  /// case-sensitively) keeps its first registration and nothing is reported.
  /// Throws when a flag (ARG_NONE) is given a bare position.
  void addParam(const std::string& description, const std::string& name, char letter, int32_t kind,
                int32_t position);
  /// The same without a short name.
  void addParam(const std::string& description, const std::string& name, int32_t kind,
                int32_t position);

  /// Where parse() took a value from: argv[index], from byte `offset` to the
  /// element's end (after the '=' of "--pass=X", 0 for a value that is a
  /// whole element).
  struct ValueSource {
    int32_t index;
    std::size_t offset;
  };

  /// Adds the values of argv[1..argc-1] to the map; nothing already held is
  /// cleared. A value given with '=' replaces the first value stored under
  /// the name; every other value is added behind the ones already stored, so
  /// repeated options keep command-line order:
  ///
  ///   -e a -e b --execute=c   gives execute: "c", "b"
  ///
  /// A short name looks at the first character after the dash only ("-p5"
  /// is "-p"), and a value-taking parameter takes the next element whatever
  /// it holds ("-u -p" stores "-p" as u's value). Throws at the first bad
  /// element; values stored before it stay.
  ///
  /// A value may be a password: parse() leaves no copy of an element or a
  /// value behind but the map's entries, a value that '=' replaces is
  /// overwritten before it goes, and so is every value when the parser does.
  void parse(int32_t argc, const char* const argv[]);

  /// Every argv element that parse() took a value of `name` from (looked up
  /// case-insensitively like the values), in command-line order, so that a
  /// caller can reach the very bytes it read (to overwrite a password in the
  /// process's argv, say) without knowing the rules above. A value that
  /// '=' replaced keeps its source: it was typed all the same. The sources
  /// therefore list every value read, not only the values still stored:
  ///
  ///   prog -p a --pass=b   pass holds "b"; sources {2, 0} and {3, 7}
  ///
  /// A flag's empty value, and the empty value of an optional parameter
  /// named last, come from no element and have no source. Values written
  /// into the map other than by parse() have none either.
  std::vector<ValueSource> valueSources(const std::string& name) const;

  /// One line per parameter in byte order of the long names: "--name" (and
  /// ", -x" for a short name) left-justified in 20 columns, the description
  /// left-justified in 50, a line feed. Longer texts are not cut.
  std::string usage() const;

private:
  /// The parameter that `element` names ("--name" or "-x..."); null for none.
  const CParam* _findParam(const std::string& element) const;
  /// The first parameter in name order that takes bare position `index`.
  const CParam* _findPositional(int32_t index) const;

  // Found by a long name without a copy of it (CParam's operator< with a
  // bare name): an element that names no parameter may be a bare password.
  std::set<CParam, std::less<>> params_;
  // Keyed like the values (case-insensitively); equal keys keep the order of
  // insertion, which is command-line order.
  std::multimap<std::string, ValueSource, less_string> sources_;
};

} // namespace tern

#endif
