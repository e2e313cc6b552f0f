//===- CParam.h - One registered command-line parameter -------------------===//
//
// A parameter as CArgParser knows it: a description for the usage text, the
// long name that identifies it and keys its values, an optional one-letter
// short name, whether it takes a value, and the bare-argument position it
// fills. The parser reaches it as CArgParser::CParam; parameters are ordered
// by their long names, byte by byte and case-sensitively ("Zeta" < "alpha").
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CPARAM_H
#define FOUNDRY_STANDARD_CPARAM_H

#include <cstdint>
#include <string>
#include <string_view>

namespace tern {

class CParam {
public:
  /// `letter` ' ' means no short name; `kind` is one of CArgParser's
  /// ARG_REQUIRED, ARG_OPTIONAL, ARG_NONE; `position` -1 means none.
  CParam(std::string description, std::string name, char letter, int32_t kind, int32_t position);
  CParam(const CParam& other) = default;
  CParam& operator=(const CParam& other) = default;
  virtual ~CParam();

  std::string getDescription() const { return description_; }
  std::string getName() const { return name_; }
  char getLetter() const { return letter_; }
  int32_t getKind() const { return kind_; }
  int32_t getPosition() const { return position_; }

  /// Byte-wise, case-sensitive order of the long names alone.
  bool operator<(const CParam& other) const { return name_ < other.name_; }
  /// The same order between a parameter and a name alone, so that a set of
  /// parameters ordered by std::less<> is searched by a name that is not
  /// copied into a parameter first (it may be a password typed as a name).
  friend bool operator<(const CParam& param, std::string_view name) {
    return std::string_view(param.name_) < name;
  }
  friend bool operator<(std::string_view name, const CParam& param) {
    return name < std::string_view(param.name_);
  }

private:
  std::string description_;
  std::string name_;
  char letter_;
  int32_t kind_;
  int32_t position_;
};

} // namespace tern

#endif
