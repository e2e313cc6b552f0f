//===- CStringCipher.h - Blowfish string encryption and key files ---------===//
//
// A Blowfish cipher (CBlowfish, which it is) that also keys itself from a
// byte store or a key file, enciphers a text into a byte store and
// deciphers it back, and writes new key files of random bytes.
//
// A text is enciphered up to its first zero character, padded with zero
// bytes to the smallest multiple of 8 above its length, in one chained CBC
// call from the zero chaining value; the store's text form is the printable
// cipher text:
//
//   CStringCipher cipher;
//   cipher.init_from_file("/etc/app", "app.key", 56);
//   CHexStore secret;
//   cipher.encrypt_string("hello", secret);   // 8 bytes of cipher text
//   std::string text;
//   cipher.decrypt_string(secret, text);      // "hello"
//
// A key file holds nothing but the raw key bytes. Its path is the directory,
// "/" and the file name, joined as they are. A new one is made only when
// nothing exists at that path, exclusively and readable by its owner alone.
//
// Failures throw tern::CException (module "security"), naming the cipher,
// as CBlowfish's own do.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_SECURITY_CSTRINGCIPHER_H
#define FOUNDRY_SECURITY_CSTRINGCIPHER_H

#include "security/CBlowfish.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tern {

class CHexStore;

class CStringCipher : public CBlowfish {
public:
  using CBlowfish::init;

  /// Keys the cipher with the store's bytes; an empty store throws as a key
  /// of length 0 does.
  void init(const CHexStore& key);

  /// `out` becomes the cipher text of `text`: 8 bytes for 0 to 7 characters,
  /// 16 for 8 to 15, and so on. Characters from a zero character on are
  /// enciphered as zero bytes; the whole length still counts.
  void encrypt_string(std::string text, CHexStore& out) const;

  /// `out` becomes the deciphered bytes up to the first zero byte (all of
  /// them when there is none); an empty store gives "". A size that is not
  /// a multiple of 8 throws and leaves `out` alone.
  void decrypt_string(CHexStore store, std::string& out) const;

  /// When nothing exists at directory/file: fills `key` with random bytes
  /// and writes them to a new file of mode 0600. Otherwise does nothing,
  /// leaving `key` and the file alone. Throws when the file cannot be
  /// created or nothing could be written (an empty `key`); the file made
  /// stays then.
  void create_key_file(std::string directory, std::string file, std::vector<unsigned char>& key);
  /// The same with a key of 1024 bytes of its own, discarded afterwards.
  void create_key_file(const std::string& directory, const std::string& file);

  /// Keys the cipher with the first `len` bytes of directory/file (of which
  /// the first 56 count). Throws, keeping the key schedule, when `len` is 0,
  /// when the file cannot be opened for reading and writing, or when it
  /// holds fewer than `len` bytes.
  void init_from_file(std::string directory, std::string file, uint32_t len);
};

} // namespace tern

#endif
