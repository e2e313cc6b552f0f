//===- WireSplits.h - How a server's bytes can reach the client -----------===//
//
// The same response can arrive in many ways: cut into messages anywhere by
// the server, each message of an enciphered console zero-padded to whole
// blocks, and the stream cut into reads anywhere by TCP (at block
// boundaries, once deciphered). The fuzzers build such deliveries from a
// seed taken from their input, to check that what the client makes of the
// bytes does not depend on how they were cut.
//
//===----------------------------------------------------------------------===//
#ifndef FUZZ_WIRESPLITS_H
#define FUZZ_WIRESPLITS_H

#include "rconsole_base/CBlockFraming.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz {

// splitmix64: a fixed, seedable sequence, so a finding replays exactly.
class SplitRng {
public:
  explicit SplitRng(uint64_t seed) : state_(seed) {}
  /// A piece length in 1..max.
  std::size_t piece(std::size_t max) { return 1 + static_cast<std::size_t>(next() % max); }

private:
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t state_;
};

/// `text` cut into pieces of 1..max bytes (none for an empty text).
inline std::vector<std::string> cut(const std::string& text, SplitRng& rng, std::size_t max) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = std::min(rng.piece(max), text.size() - at);
    pieces.push_back(text.substr(at, length));
    at += length;
  }
  return pieces;
}

/// The enciphered console's delivery of `text`: cut into messages, each
/// zero-padded to whole blocks, the stream cut into reads of whole blocks,
/// each read without its padding as the client hands it on.
inline std::vector<std::string> paddedReads(const std::string& text, SplitRng& rng) {
  constexpr std::size_t block = tern::CBlockFraming::kBlock;
  std::string wire;
  for (const std::string& message : cut(text, rng, 40)) {
    std::string framed = message;
    framed.resize(tern::CBlockFraming::paddedLength(message.size()), '\0');
    wire += framed;
  }
  std::vector<std::string> reads;
  for (std::size_t at = 0; at < wire.size();) {
    const std::size_t length = std::min(rng.piece(6) * block, wire.size() - at);
    std::string read = wire.substr(at, length);
    read.resize(
        tern::CBlockFraming::dropPadding(reinterpret_cast<unsigned char*>(&read[0]), read.size()));
    reads.push_back(read);
    at += length;
  }
  return reads;
}

/// `text` with its zero bytes replaced: a zero that ends a block cannot be
/// told from padding, so a delivery with padding is compared with the clear
/// one only on text without zeros.
inline std::string withoutZeros(std::string text) {
  std::replace(text.begin(), text.end(), '\0', '0');
  return text;
}

/// A fuzzer input: its first eight bytes seed the cutting, the rest is what
/// the server sends. False when the input is too short for a seed.
inline bool readInput(const uint8_t* data, std::size_t size, uint64_t& seed, std::string& text) {
  if (size < sizeof seed)
    return false;
  std::memcpy(&seed, data, sizeof seed);
  text.assign(reinterpret_cast<const char*>(data) + sizeof seed, size - sizeof seed);
  return true;
}

/// Aborts unless `read` (the client's reading of a list of reads) makes the
/// same of `text` in one read as cut anywhere, and the same of it without
/// zero bytes in one read as delivered with padding.
template <typename Read>
void expectSameHoweverCut(const std::string& text, SplitRng& rng, Read read) {
  if (!(read(cut(text, rng, 64)) == read({text})))
    std::abort();
  const std::string plain = withoutZeros(text);
  if (!(read(paddedReads(plain, rng)) == read({plain})))
    std::abort();
}

} // namespace fuzz

#endif
