//===- CLineReader.cpp - One line of command input or of a password -------===//
#include "CLineReader.h"

#include "standard/CSecretMemory.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t kFirstRoom = 64;

// std::string would move the text into new storage and give the old back
// unchanged; here the old storage is overwritten first.
void append(std::string& line, char c) {
  if (line.size() == line.capacity()) {
    std::string larger;
    larger.reserve(std::max(kFirstRoom, 2 * line.capacity()));
    larger.assign(line);
    tern::CSecretMemory::wipe(line);
    line.swap(larger);
  }
  line.push_back(c);
}

} // namespace

bool CLineReader::read(std::istream& in, std::string& line) {
  using Traits = std::istream::traits_type;
  tern::CSecretMemory::wipe(line);
  const std::istream::sentry ready(in, true);
  if (!ready)
    return false;
  std::streambuf& buffer = *in.rdbuf();
  bool taken = false;
  bool fed = false;
  for (;;) {
    const Traits::int_type c = buffer.sbumpc();
    if (Traits::eq_int_type(c, Traits::eof()))
      break;
    taken = true;
    if (Traits::to_char_type(c) == '\n') {
      fed = true;
      break;
    }
    append(line, Traits::to_char_type(c));
  }
  if (fed && !line.empty() && line.back() == '\r')
    line.pop_back();
  if (!fed)
    in.setstate(taken ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
  return taken;
}
