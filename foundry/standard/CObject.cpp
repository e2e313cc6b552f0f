//===- CObject.cpp - Common base of the library's value classes -----------===//
#include "standard/CObject.h"

#include "standard/CThrowSite.h"

namespace tern {

CObject::~CObject() = default;

std::string CObject::className() const { return CThrowSite::typeNameOf(this); }

bool CObject::assignText(const std::string& text) { return fromString(text); }

std::string CObject::asText() const { return string(); }

} // namespace tern
