//===- CNumberConversionException.h - A text that is not a number ---------===//
//
// Thrown by tern::CNumberConversion when a text does not read as the number
// asked for. It adds nothing to CException but its type, so a caller can tell
// a bad number from other failures and still catch it as a CException.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CNUMBERCONVERSIONEXCEPTION_H
#define FOUNDRY_STANDARD_CNUMBERCONVERSIONEXCEPTION_H

#include "standard/CException.h"

namespace tern {

class CNumberConversionException : public CException {
public:
  CNumberConversionException() = default;
  /// Copies every field; like any CException copy, it is not marked reported.
  CNumberConversionException(const CNumberConversionException& other) = default;
  CNumberConversionException& operator=(const CNumberConversionException& other) = default;
  ~CNumberConversionException() override;
};

} // namespace tern

#endif
