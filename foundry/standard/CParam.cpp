//===- CParam.cpp - One registered command-line parameter -----------------===//
#include "standard/CParam.h"

#include <utility>

namespace tern {

// The strings are moved in; letter, kind and position are stored as given, without any check of
// their values.
CParam::CParam(std::string description, std::string name, char letter, int32_t kind,
               int32_t position)
    : description_(std::move(description)), name_(std::move(name)), letter_(letter), kind_(kind),
      position_(position) {}

// Being the class's only virtual member defined out of line, this gives its vtable a single home.
CParam::~CParam() = default;

} // namespace tern
