//===- CBlowfish.h - Blowfish block cipher with CBC and CFB modes ---------===//
//
// The system's block cipher: Blowfish as published (64-bit blocks, 16
// rounds, keys of 1 to 56 bytes) applied to buffers of whole 8-byte blocks
// in CBC or 64-bit CFB mode, in place or from a source into a destination.
//
// Every block-mode call starts its chain from the zero chaining value and
// never carries it into the next call. One call over several blocks is
// chained block to block; one call per 8-byte block gives each block as if
// it were the first, which with the zero chaining value is plain Blowfish
// (electronic codebook) on every block:
//
//   CBlowfish cipher;
//   cipher.init(key, keyLength);
//   cipher.encrypt(login + 256, 768, CBlowfish::MODE_CBC);   // chained
//   for (size_t i = 0; i < n; i += 8)
//     cipher.encrypt(frame + i, 8, CBlowfish::MODE_CBC);     // block by block
//
// Beyond the block modes, a cipher keys itself from a byte store or a key
// file, enciphers a text into a byte store and deciphers it back, and writes
// new key files of random bytes. A text is enciphered up to its first zero
// character, padded with zero bytes to the smallest multiple of 8 above its
// length, in one chained CBC call; the store's text form is the printable
// cipher text:
//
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
// A plain value: copying it copies the whole key schedule. The block
// operations are const but still touch a mutable chaining value, so one
// object serves one thread at a time.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_SECURITY_CBLOWFISH_H
#define FOUNDRY_SECURITY_CBLOWFISH_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tern {

class CHexStore;

class CBlowfish {
public:
  /// Block modes. Any other mode value is accepted and leaves the data
  /// unchanged (the length is still checked).
  static constexpr int32_t MODE_CBC = 1; ///< cipher block chaining
  static constexpr int32_t MODE_CFB = 2; ///< 64-bit cipher feedback

  /// Zero chaining values; the P-array and S-boxes are zero until `init`.
  CBlowfish();

  /// Builds the key schedule from `len` key bytes. Only the first 56 bytes
  /// count: a longer key is cut without a report. Throws when `len` is 0,
  /// keeping the previous key schedule.
  void init(const unsigned char* key, size_t len);

  /// Enciphers / deciphers `len` bytes in place. Throws when `len` is 0 or
  /// not a multiple of 8, before anything is touched.
  void encrypt(unsigned char* data, size_t len, int32_t mode) const;
  void decrypt(unsigned char* data, size_t len, int32_t mode) const;

  /// Enciphers / deciphers `len` bytes of `source` into `destination`. Each
  /// source block is read before its destination block is written, so the
  /// two may be the same buffer. Throws as the in-place forms do.
  void encrypt(const unsigned char* source, unsigned char* destination, size_t len,
               int32_t mode) const;
  void decrypt(const unsigned char* source, unsigned char* destination, size_t len,
               int32_t mode) const;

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

private:
  struct Block {
    uint32_t left;
    uint32_t right;
  };

  static inline uint32_t _lowByte(uint32_t word) { return word & 0xFFu; }
  static inline void _setBlock(Block& block, uint32_t left, uint32_t right) {
    block.left = left;
    block.right = right;
  }
  static inline void _copyBlock(Block& target, const Block& source) { target = source; }
  static inline void _xorBlock(Block& target, const Block& other) {
    target.left ^= other.left;
    target.right ^= other.right;
  }
  // Big-endian halves. memcpy plus a byte swap compiles to one load or
  // store and a bswap per half; the shift-and-or form of the store did not.
  static inline uint32_t _loadWord(const unsigned char* bytes) {
    uint32_t word;
    std::memcpy(&word, bytes, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap32(word);
#elif !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
#error "unknown byte order"
#endif
    return word;
  }
  static inline void _storeWord(unsigned char* bytes, uint32_t word) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap32(word);
#endif
    std::memcpy(bytes, &word, 4);
  }
  static inline Block _loadBlock(const unsigned char* bytes) {
    return Block{_loadWord(bytes), _loadWord(bytes + 4)};
  }
  static inline void _storeBlock(unsigned char* bytes, const Block& block) {
    _storeWord(bytes, block.left);
    _storeWord(bytes + 4, block.right);
  }
  inline void _resetChain() const { _copyBlock(chain_, initialChain_); }

  inline uint32_t _feistel(uint32_t x) const {
    return ((S_[0][x >> 24] + S_[1][_lowByte(x >> 16)]) ^ S_[2][_lowByte(x >> 8)]) +
           S_[3][_lowByte(x)];
  }

  // Two rounds per step keep the halves in place instead of swapping them.
  // Each round key is folded into the half that the next round feeds to
  // _feistel while _feistel runs on the other half, which keeps the xor off
  // the chain of dependent table lookups; after 16 rounds the final swap is
  // folded into the output.
  inline void _encipher(Block& block) const {
    uint32_t l = block.left ^ P_[0];
    uint32_t r = block.right;
    for (int i = 1; i < 17; i += 2) {
      r ^= P_[i] ^ _feistel(l);
      l ^= P_[i + 1] ^ _feistel(r);
    }
    block.left = r ^ P_[17];
    block.right = l;
  }
  inline void _decipher(Block& block) const {
    uint32_t l = block.left ^ P_[17];
    uint32_t r = block.right;
    for (int i = 16; i > 0; i -= 2) {
      r ^= P_[i] ^ _feistel(l);
      l ^= P_[i - 1] ^ _feistel(r);
    }
    block.left = r ^ P_[0];
    block.right = l;
  }

  // The chained work of the block modes; the public forms check the length
  // (each with its own failure text) and then call these.
  void _encryptBlocks(const unsigned char* source, unsigned char* destination, size_t len,
                      int32_t mode) const;
  void _decryptBlocks(const unsigned char* source, unsigned char* destination, size_t len,
                      int32_t mode) const;
  [[noreturn]] [[gnu::cold]] [[gnu::noinline]] void
  _throwInvalidBufferLength(const char* message) const;

  Block initialChain_;
  mutable Block chain_;
  uint32_t P_[18];
  uint32_t S_[4][256];
};

} // namespace tern

#endif
