//===- CArgParser.cpp - Command-line parser -------------------------------===//
#include "standard/CArgParser.h"

#include "standard/CSecretMemory.h"
#include "standard/CThrowSite.h"

#include <string_view>

namespace tern {

CArgParser::CArgParser() : CStringMap(true), sources_(less_string{false}) {}

// A value may be a password: none goes back to the heap as it is, also when
// the run ends before its user has overwritten it.
CArgParser::~CArgParser() {
  for (auto& entry : *this)
    CSecretMemory::wipe(entry.second);
}

void CArgParser::addParam(const std::string& description, const std::string& name, char letter,
                          int32_t kind, int32_t position) {
  if (kind == ARG_NONE && position != -1) {
    TERN_THROW_SITE("standard", "CArgParser::addParam")
        .message("Cannot register parameter '%1'.", name)
        .reason("Parameter has contradictory properties.")
        .raise();
  }
  // The set keeps the first registration of a name.
  params_.insert(CParam(description, name, letter, kind, position));
}

void CArgParser::addParam(const std::string& description, const std::string& name, int32_t kind,
                          int32_t position) {
  addParam(description, name, ' ', kind, position);
}

const CParam* CArgParser::_findParam(const std::string& element) const {
  if (element.size() < 2 || element[0] != '-')
    return nullptr;
  if (element[1] == '-') {
    // A view of the element's own bytes: a text that names no parameter goes
    // on to be a bare argument's value, and no copy of it may be left behind.
    const std::string_view name = std::string_view(element).substr(2);
    if (name.empty())
      return nullptr;
    // The set is ordered by exact byte comparison, so equivalence is equality.
    auto found = params_.find(name);
    return found == params_.end() ? nullptr : &*found;
  }
  const char letter = element[1];
  if (letter == ' ')
    return nullptr;
  for (const CParam& param : params_) {
    if (param.getLetter() == letter)
      return &param;
  }
  return nullptr;
}

const CParam* CArgParser::_findPositional(int32_t index) const {
  for (const CParam& param : params_) {
    if (param.getPosition() == index)
      return &param;
  }
  return nullptr;
}

void CArgParser::parse(int32_t argc, const char* const argv[]) {
  int32_t bare = 0;
  for (int32_t i = 1; i < argc; ++i) {
    // An element or a value may be a password. Besides the map's entry,
    // these are the only copies made of it, and they are overwritten on
    // every way out of the iteration. No temporary may hold one: a short
    // text would stay behind in the temporary's inline storage on the stack.
    std::string element;
    std::string name;
    std::string value;
    const CSecretMemory::Guard guard(element, name, value);
    element = argv[i];
    const std::string::size_type equals = element.find('=');
    const bool withEquals = equals != std::string::npos;
    name.assign(element, 0, equals);
    // The element and offset the value is read from; -1: the value comes
    // from no element (a flag, or an optional parameter named last).
    int32_t source = i;
    std::size_t offset = 0;
    const CParam* param = _findParam(name);
    if (param == nullptr) {
      // Not a parameter's name: the whole element is the next bare argument.
      param = _findPositional(bare);
      if (param == nullptr) {
        TERN_THROW_SITE("standard", "CArgParser::parse")
            .message("Error parsing command line arguments.")
            .reason("Unrecognized parameter '%1'.", name)
            .raise();
      }
      value = element;
    } else if (withEquals) {
      if (param->getKind() == ARG_NONE) {
        TERN_THROW_SITE("standard", "CArgParser::parse")
            .message("Error parsing command line arguments.")
            .reason("Parameter '%1' does not accept arguments.", name)
            .raise();
      }
      value.assign(element, equals + 1, std::string::npos);
      offset = equals + 1;
    } else if (param->getKind() == ARG_NONE) {
      source = -1;
    } else {
      if (i + 1 < argc) {
        value = argv[++i];
        source = i;
      } else if (param->getKind() == ARG_OPTIONAL) {
        source = -1;
      } else {
        TERN_THROW_SITE("standard", "CArgParser::parse")
            .message("Error parsing command line arguments.")
            .reason("Missing argument for parameter '%1'.", name)
            .raise();
      }
    }
    // A value given with '=' replaces the first one stored, which is
    // overwritten first; any other is added behind those already there.
    if (withEquals) {
      std::string& stored = (*this)[param->getName()];
      CSecretMemory::wipe(stored);
      stored = value;
    } else {
      emplace(param->getName(), value);
    }
    if (source != -1)
      sources_.emplace(param->getName(), ValueSource{source, offset});
    // Naming a positional parameter uses up its bare position as well.
    if (param->getPosition() != -1)
      ++bare;
  }
}

std::vector<CArgParser::ValueSource> CArgParser::valueSources(const std::string& name) const {
  std::vector<ValueSource> found;
  const auto range = sources_.equal_range(name);
  for (auto it = range.first; it != range.second; ++it)
    found.push_back(it->second);
  return found;
}

std::string CArgParser::usage() const {
  static const std::string::size_type kLeftWidth = 20;
  static const std::string::size_type kDescriptionWidth = 50;
  std::string text;
  for (const CParam& param : params_) {
    std::string left = "--" + param.getName();
    if (param.getLetter() != ' ')
      left += std::string(", -") + param.getLetter();
    const std::string description = param.getDescription();
    text += left;
    if (left.size() < kLeftWidth)
      text.append(kLeftWidth - left.size(), ' ');
    text += description;
    if (description.size() < kDescriptionWidth)
      text.append(kDescriptionWidth - description.size(), ' ');
    text += '\n';
  }
  return text;
}

} // namespace tern
