//===- HeaderReaderFuzzer.cpp - The login header under libFuzzer ----------===//
//
// The header ends at the first empty line, however its bytes are cut into
// messages and reads and whether they carry padding; no byte after its end
// is lost, since those open the first response.
//
// Input: eight bytes that seed the cutting, then the bytes the server sends
// after the login.
//
//===----------------------------------------------------------------------===//
#include "WireSplits.h"

#include "rconsole_base/CHeaderReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Outcome {
  tern::CHeaderReader::Status status = tern::CHeaderReader::MORE;
  std::string header;
  std::string after; // what the response reader gets

  bool operator==(const Outcome& other) const {
    return status == other.status && header == other.header && after == other.after;
  }
};

Outcome readHeader(const std::vector<std::string>& reads) {
  tern::CHeaderReader reader;
  Outcome outcome;
  for (const std::string& read : reads) {
    if (outcome.status == tern::CHeaderReader::DONE) {
      outcome.after += read;
      continue;
    }
    outcome.status = reader.feed(read.data(), read.size());
    if (outcome.status == tern::CHeaderReader::DONE)
      outcome.after = reader.rest();
  }
  outcome.header = reader.header();
  return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  uint64_t seed = 0;
  std::string text;
  if (!fuzz::readInput(data, size, seed, text))
    return 0;

  // Inputs stay far below the length limit, so the header either ends at
  // the first empty line or is still awaited with every byte kept.
  const Outcome whole = readHeader({text});
  const std::size_t emptyLine = text.find("\n\n");
  if (emptyLine == std::string::npos) {
    if (whole.status != tern::CHeaderReader::MORE || whole.header != text)
      std::abort();
  } else if (whole.status != tern::CHeaderReader::DONE ||
             whole.header != text.substr(0, emptyLine + 2) ||
             whole.after != text.substr(emptyLine + 2)) {
    std::abort();
  }

  fuzz::SplitRng rng(seed);
  fuzz::expectSameHoweverCut(text, rng, readHeader);
  return 0;
}
