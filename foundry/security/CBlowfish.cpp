//===- CBlowfish.cpp - Blowfish block cipher with CBC and CFB modes -------===//
//
// Key schedule, block modes, string encryption and key files. The per-block
// transform lives inline in the header; this file keeps the length checks
// and the chaining loops, which work inside the caller's buffers and
// allocate nothing.
//
//===----------------------------------------------------------------------===//
#include "security/CBlowfish.h"

#include "security/CBlowfishTables.h"
#include "standard/CHexStore.h"
#include "standard/CStat.h"
#include "standard/CThrowSite.h"

#include <ace/OS_NS_fcntl.h>
#include <ace/OS_NS_unistd.h>

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

namespace tern {

namespace {

// Longer keys are cut to this many bytes without a report.
constexpr size_t kMaxKeyLength = 56;

bool isWholeBlocks(size_t len) { return len != 0 && len % 8 == 0; }

std::string keyFilePath(const std::string& directory, const std::string& file) {
  return directory + "/" + file;
}

// Fills `bytes` from the kernel's random source; false (errno set) when it
// cannot deliver.
bool fillRandom(unsigned char* bytes, size_t count) {
  while (count > 0) {
    const ssize_t got = ::getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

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
void CBlowfish::_encryptBlocks(const unsigned char* source, unsigned char* destination, size_t len,
                               int32_t mode) const {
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

void CBlowfish::_decryptBlocks(const unsigned char* source, unsigned char* destination, size_t len,
                               int32_t mode) const {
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

void CBlowfish::init(const CHexStore& key) { init(key.data(), key.size()); }

void CBlowfish::encrypt_string(std::string text, CHexStore& out) const {
  const size_t length = (text.size() / 8 + 1) * 8;
  std::vector<unsigned char> work;
  try {
    work.assign(length, 0);
  } catch (const std::bad_alloc&) {
    TERN_THROW_SITE("security", "CBlowfish::encrypt_string")
        .message("Cannot encrypt string.")
        .reason("Not enough memory for this operation.")
        .raise();
  }
  std::memcpy(work.data(), text.c_str(), std::strlen(text.c_str()));
  encrypt(work.data(), length, MODE_CBC);
  out.clear();
  out.append(work.data(), length);
}

void CBlowfish::decrypt_string(CHexStore store, std::string& out) const {
  if (store.empty()) {
    out.clear();
    return;
  }
  std::vector<unsigned char> work;
  try {
    work.assign(store.data(), store.data() + store.size());
  } catch (const std::bad_alloc&) {
    TERN_THROW_SITE("security", "CBlowfish::decrypt_string")
        .message("Cannot decrypt string.")
        .reason("Not enough memory for this operation.")
        .raise();
  }
  decrypt(work.data(), work.size(), MODE_CBC);
  const void* zero = std::memchr(work.data(), 0, work.size());
  const size_t length =
      zero != nullptr ? static_cast<size_t>(static_cast<const unsigned char*>(zero) - work.data())
                      : work.size();
  out.assign(reinterpret_cast<const char*>(work.data()), length);
}

void CBlowfish::create_key_file(std::string directory, std::string file,
                                std::vector<unsigned char>& key) {
  const std::string path = keyFilePath(directory, file);
  if (CStat::exists(path))
    return;
  if (!fillRandom(key.data(), key.size())) {
    // No key at all is better than a weak one.
    const int error = errno;
    TERN_THROW_SITE("security", "CBlowfish::create_key_file")
        .message("Failed to create blowfish key file '%1'.", path)
        .code(error)
        .raise();
  }
  // Exclusive: a file that came into being since the test above is not
  // overwritten. The key is a secret, so only its owner may read it.
  const ACE_HANDLE handle = ACE_OS::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (handle == ACE_INVALID_HANDLE) {
    const int error = errno;
    TERN_THROW_SITE("security", "CBlowfish::create_key_file")
        .message("Failed to create blowfish key file '%1'.", path)
        .code(error)
        .raise();
  }
  // A short write would leave a cut key that later reads refuse; the rest
  // is written until the whole key is out or a write fails.
  errno = 0;
  size_t written = 0;
  ssize_t result = 1;
  while (written < key.size()) {
    result = ACE_OS::write(handle, key.data() + written, key.size() - written);
    if (result < 1)
      break;
    written += static_cast<size_t>(result);
  }
  ACE_OS::close(handle);
  if (key.empty() || result < 1) {
    const int error = errno;
    TERN_THROW_SITE("security", "CBlowfish::create_key_file")
        .message("Failed to write to blowfish key file '%1'.", path)
        .code(error)
        .raise();
  }
}

void CBlowfish::create_key_file(const std::string& directory, const std::string& file) {
  std::vector<unsigned char> key(1024);
  create_key_file(directory, file, key);
}

void CBlowfish::init_from_file(std::string directory, std::string file, uint32_t len) {
  const std::string path = keyFilePath(directory, file);
  if (len == 0) {
    TERN_THROW_SITE("security", "CBlowfish::init_from_file")
        .message("Cannot initialize blowfish cipher with key length %1.", len)
        .reason("Key cannot be empty.")
        .raise();
  }
  std::vector<unsigned char> key(len, 0);
  errno = 0;
  std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!stream.is_open()) {
    const int error = errno;
    TERN_THROW_SITE("security", "CBlowfish::init_from_file")
        .message("Cannot open blowfish key file '%1'.", path)
        .code(error)
        .raise();
  }
  stream.read(reinterpret_cast<char*>(key.data()), static_cast<std::streamsize>(len));
  const bool complete = static_cast<uint32_t>(stream.gcount()) == len;
  stream.close();
  if (!complete) {
    TERN_THROW_SITE("security", "CBlowfish::init_from_file")
        .message("Cannot initialize blowfish cipher from key file '%1'.", path)
        .reason("Key file is invalid.")
        .raise();
  }
  init(key.data(), len);
}

} // namespace tern
