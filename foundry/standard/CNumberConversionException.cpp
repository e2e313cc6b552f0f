//===- CNumberConversionException.cpp - A text that is not a number -------===//
#include "standard/CNumberConversionException.h"

namespace tern {

// Defined out of line so that the class has one home for its vtable.
CNumberConversionException::~CNumberConversionException() = default;

} // namespace tern
