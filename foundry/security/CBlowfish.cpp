//===- CBlowfish.cpp - Blowfish block cipher with CBC and CFB modes -------===//
//
// Key schedule and block modes. The per-block transform lives inline in the
// header; this file keeps the length checks and the chaining loops, which
// work inside the caller's buffers and allocate nothing.
//
//===----------------------------------------------------------------------===//
#include "security/CBlowfish.h"

#include "security/CBlowfishTables.h"
#include "standard/CThrowSite.h"

#include <algorithm>
#include <cstring>

namespace tern {

namespace {

// Longer keys are cut to this many bytes without a report.
constexpr size_t kMaxKeyLength = 56;

bool isWholeBlocks(size_t len) { return len != 0 && len % 8 == 0; }

} // namespace

CBlowfish::CBlowfish() : initialChain_{0, 0}, chain_{0, 0}, P_{}, S_{} {}

void CBlowfish::init(const unsigned char* key, size_t len) {
  // The chain is reset even when the key is then rejected.
  _resetChain();
  if (len == 0) {
    TERN_THROW_SITE("security", "CBlowfish::init")
        .message("Cannot decipher blowfish buffer.")
        .reason("Invalid key length.")
        .raise();
  }
  const size_t n = std::min(len, kMaxKeyLength);

  std::memcpy(P_, blowfish::kInitialP, sizeof(P_));
  std::memcpy(S_, blowfish::kInitialS, sizeof(S_));

  // The key runs cyclically across word boundaries: k0 k1 k2 gives the
  // words k0k1k2k0, k1k2k0k1, ...
  size_t next = 0;
  for (uint32_t& word : P_) {
    uint32_t keyWord = 0;
    for (int byte = 0; byte < 4; ++byte) {
      keyWord = (keyWord << 8) | key[next];
      next = next + 1 == n ? 0 : next + 1;
    }
    word ^= keyWord;
  }

  Block block;
  _setBlock(block, 0, 0);
  for (size_t i = 0; i < 18; i += 2) {
    _encipher(block);
    P_[i] = block.left;
    P_[i + 1] = block.right;
  }
  for (auto& box : S_) {
    for (size_t i = 0; i < 256; i += 2) {
      _encipher(block);
      box[i] = block.left;
      box[i + 1] = block.right;
    }
  }
}

void CBlowfish::encrypt(unsigned char* data, size_t len, int32_t mode) const {
  if (!isWholeBlocks(len))
    _throwInvalidBufferLength("Cannot decipher blowfish buffer.");
  _encryptBlocks(data, data, len, mode);
}

void CBlowfish::decrypt(unsigned char* data, size_t len, int32_t mode) const {
  if (!isWholeBlocks(len))
    _throwInvalidBufferLength("Cannot decipher blowfish buffer.");
  _decryptBlocks(data, data, len, mode);
}

void CBlowfish::encrypt(const unsigned char* source, unsigned char* destination, size_t len,
                        int32_t mode) const {
  if (!isWholeBlocks(len))
    _throwInvalidBufferLength("Cannot decipher blowfish buffer.");
  _encryptBlocks(source, destination, len, mode);
}

void CBlowfish::decrypt(const unsigned char* source, unsigned char* destination, size_t len,
                        int32_t mode) const {
  if (!isWholeBlocks(len))
    _throwInvalidBufferLength("Cannot decipher buffer.");
  _decryptBlocks(source, destination, len, mode);
}

// Kept out of line so that building the exception costs the per-block calls
// of the enciphered connection nothing.
void CBlowfish::_throwInvalidBufferLength(const char* message) const {
  TERN_THROW_SITE("security", "CBlowfish::init")
      .message(message)
      .reason("Invalid buffer length.")
      .raise();
}

// Each block is loaded whole before its destination is written, so source
// and destination may be one buffer.
void CBlowfish::_encryptBlocks(const unsigned char* source, unsigned char* destination,
                               size_t len, int32_t mode) const {
  Block chain = chain_;
  if (mode == MODE_CBC) {
    for (size_t at = 0; at < len; at += 8) {
      Block x = _loadBlock(source + at);
      _xorBlock(x, chain);
      _encipher(x);
      _storeBlock(destination + at, x);
      _copyBlock(chain, x);
    }
  } else if (mode == MODE_CFB) {
    for (size_t at = 0; at < len; at += 8) {
      _encipher(chain);
      Block x = _loadBlock(source + at);
      _xorBlock(x, chain);
      _storeBlock(destination + at, x);
      _copyBlock(chain, x);
    }
  }
  _resetChain();
}

void CBlowfish::_decryptBlocks(const unsigned char* source, unsigned char* destination,
                               size_t len, int32_t mode) const {
  Block chain = chain_;
  if (mode == MODE_CBC) {
    for (size_t at = 0; at < len; at += 8) {
      const Block y = _loadBlock(source + at);
      Block x = y;
      _decipher(x);
      _xorBlock(x, chain);
      _storeBlock(destination + at, x);
      _copyBlock(chain, y);
    }
  } else if (mode == MODE_CFB) {
    // Deciphering in CFB runs the cipher forwards, like enciphering.
    for (size_t at = 0; at < len; at += 8) {
      const Block y = _loadBlock(source + at);
      _encipher(chain);
      Block x = y;
      _xorBlock(x, chain);
      _storeBlock(destination + at, x);
      _copyBlock(chain, y);
    }
  }
  _resetChain();
}

} // namespace tern
