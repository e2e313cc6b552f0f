//===- CStringCipher.cpp - Blowfish string encryption and key files -------===//
#include "security/CStringCipher.h"

#include "standard/CHexStore.h"
#include "standard/CStat.h"
#include "standard/CThrowSite.h"

#include <ace/OS_NS_fcntl.h>
#include <ace/OS_NS_unistd.h>

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

// These operations belong to the cipher: their failures name the cipher's
// own class, as CBlowfish's throw sites do.
#define TERN_CIPHER_THROW_SITE(function)                                                           \
  ::tern::CThrowSite(::tern::CThrowSite::typeNameOf(asCipher(this)), __FILE__, __LINE__,           \
                     asCipher(this), "security", function)

namespace tern {

namespace {

CBlowfish* asCipher(CStringCipher* self) { return self; }
const CBlowfish* asCipher(const CStringCipher* self) { return self; }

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

void CStringCipher::init(const CHexStore& key) { CBlowfish::init(key.data(), key.size()); }

void CStringCipher::encrypt_string(std::string text, CHexStore& out) const {
  const size_t length = (text.size() / 8 + 1) * 8;
  std::vector<unsigned char> work;
  try {
    work.assign(length, 0);
  } catch (const std::bad_alloc&) {
    TERN_CIPHER_THROW_SITE("CBlowfish::encrypt_string")
        .message("Cannot encrypt string.")
        .reason("Not enough memory for this operation.")
        .raise();
  }
  std::memcpy(work.data(), text.c_str(), std::strlen(text.c_str()));
  encrypt(work.data(), length, MODE_CBC);
  out.clear();
  out.append(work.data(), length);
}

void CStringCipher::decrypt_string(CHexStore store, std::string& out) const {
  if (store.empty()) {
    out.clear();
    return;
  }
  std::vector<unsigned char> work;
  try {
    work.assign(store.data(), store.data() + store.size());
  } catch (const std::bad_alloc&) {
    TERN_CIPHER_THROW_SITE("CBlowfish::decrypt_string")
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

void CStringCipher::create_key_file(std::string directory, std::string file,
                                    std::vector<unsigned char>& key) {
  const std::string path = keyFilePath(directory, file);
  if (CStat::exists(path))
    return;
  if (!fillRandom(key.data(), key.size())) {
    // No key at all is better than a weak one.
    const int error = errno;
    TERN_CIPHER_THROW_SITE("CBlowfish::create_key_file")
        .message("Failed to create blowfish key file '%1'.", path)
        .code(error)
        .raise();
  }
  // Exclusive: a file that came into being since the test above is not
  // overwritten. The key is a secret, so only its owner may read it.
  const ACE_HANDLE handle = ACE_OS::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (handle == ACE_INVALID_HANDLE) {
    const int error = errno;
    TERN_CIPHER_THROW_SITE("CBlowfish::create_key_file")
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
    TERN_CIPHER_THROW_SITE("CBlowfish::create_key_file")
        .message("Failed to write to blowfish key file '%1'.", path)
        .code(error)
        .raise();
  }
}

void CStringCipher::create_key_file(const std::string& directory, const std::string& file) {
  std::vector<unsigned char> key(1024);
  create_key_file(directory, file, key);
}

void CStringCipher::init_from_file(std::string directory, std::string file, uint32_t len) {
  const std::string path = keyFilePath(directory, file);
  if (len == 0) {
    TERN_CIPHER_THROW_SITE("CBlowfish::init_from_file")
        .message("Cannot initialize blowfish cipher with key length %1.", len)
        .reason("Key cannot be empty.")
        .raise();
  }
  std::vector<unsigned char> key(len, 0);
  errno = 0;
  std::fstream stream(path, std::ios::in | std::ios::out | std::ios::binary);
  if (!stream.is_open()) {
    const int error = errno;
    TERN_CIPHER_THROW_SITE("CBlowfish::init_from_file")
        .message("Cannot open blowfish key file '%1'.", path)
        .code(error)
        .raise();
  }
  stream.read(reinterpret_cast<char*>(key.data()), static_cast<std::streamsize>(len));
  const bool complete = static_cast<uint32_t>(stream.gcount()) == len;
  stream.close();
  if (!complete) {
    TERN_CIPHER_THROW_SITE("CBlowfish::init_from_file")
        .message("Cannot initialize blowfish cipher from key file '%1'.", path)
        .reason("Key file is invalid.")
        .raise();
  }
  CBlowfish::init(key.data(), len);
}

} // namespace tern
