//===- HeaderReaderFuzzer.cpp - The login header under libFuzzer ----------===//
//
// The header is complete after the first read that leaves the bytes received
// so far ending with an empty line, and it is every one of those bytes,
// however they are cut into messages and reads and whether they carry
// padding. Reads after that change nothing.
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
  std::size_t doneAfter = 0; // the reads fed when DONE first came

  bool operator==(const Outcome& other) const {
    return status == other.status && header == other.header && doneAfter == other.doneAfter;
  }
};

// What the reader makes of the reads; every read is fed, also after DONE.
Outcome readHeader(const std::vector<std::string>& reads) {
  tern::CHeaderReader reader;
  Outcome outcome;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const tern::CHeaderReader::Status status = reader.feed(reads[i].data(), reads[i].size());
    // Once DONE, the answer and the header stay as they were.
    if (outcome.status == tern::CHeaderReader::DONE &&
        (status != tern::CHeaderReader::DONE || reader.header() != outcome.header))
      std::abort();
    if (outcome.status != tern::CHeaderReader::DONE && status == tern::CHeaderReader::DONE) {
      outcome.status = status;
      outcome.header = reader.header();
      outcome.doneAfter = i + 1;
    }
    if (status != reader.status())
      std::abort();
  }
  if (outcome.status != tern::CHeaderReader::DONE)
    outcome.header = reader.header();
  return outcome;
}

// The rule, from the reads alone: the first read after which the bytes so
// far end with two line feeds completes the header, which is all of them;
// without one, every byte is held and more awaited.
Outcome expected(const std::vector<std::string>& reads) {
  Outcome outcome;
  std::string sofar;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    sofar += reads[i];
    if (sofar.size() >= 2 && sofar.compare(sofar.size() - 2, 2, "\n\n") == 0) {
      outcome.status = tern::CHeaderReader::DONE;
      outcome.header = sofar;
      outcome.doneAfter = i + 1;
      return outcome;
    }
  }
  outcome.header = sofar;
  return outcome;
}

void check(const std::vector<std::string>& reads) {
  if (!(readHeader(reads) == expected(reads)))
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  uint64_t seed = 0;
  std::string text;
  if (!fuzz::readInput(data, size, seed, text))
    return 0;

  // Inputs stay far below the length limit, so no delivery is cut off.
  const Outcome whole = readHeader({text});
  const bool ends = text.size() >= 2 && text.compare(text.size() - 2, 2, "\n\n") == 0;
  if (whole.header != text || (whole.status == tern::CHeaderReader::DONE) != ends)
    std::abort();

  fuzz::SplitRng rng(seed);
  check(fuzz::cut(text, rng, 64));
  // Padding is dropped before the reader: the bytes it is fed are the text.
  const std::string plain = fuzz::withoutZeros(text);
  const std::vector<std::string> padded = fuzz::paddedReads(plain, rng);
  std::string fed;
  for (const std::string& read : padded)
    fed += read;
  if (fed != plain)
    std::abort();
  check(padded);
  return 0;
}
