//===- CStringCipherTest.cpp - Blowfish string encryption and key files ---===//
#include "security/CStringCipher.h"

#include "standard/CException.h"
#include "standard/CHexStore.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using tern::CBlowfish;
using tern::CException;
using tern::CHexStore;
using tern::CStringCipher;

namespace {

using Bytes = std::vector<unsigned char>;

// Runs the action and returns the CException it throws; exceptions of other types pass through. If
// nothing is thrown, it records a non-fatal failure and returns a default CException, so the
// caller's field checks fail as well.
template <class Action>
CException thrownBy(Action action) {
  try {
    action();
  } catch (const CException& e) {
    return e;
  }
  ADD_FAILURE() << "no exception thrown";
  return CException();
}

// The key length comes from key.size(), not from a terminating zero, so a key with embedded zero
// bytes is used whole.
CStringCipher keyed(const std::string& key) {
  CStringCipher cipher;
  cipher.init(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return cipher;
}

// The cipher text of one fixed text, telling two key schedules apart.
std::string fingerprint(const CStringCipher& cipher) {
  CHexStore out;
  cipher.encrypt_string("fingerprint", out);
  return out.string();
}

// A missing or unreadable file yields an empty vector, because the failed stream's iterator
// already equals the end iterator.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(CStringCipherTest, EnciphersTextsIntoWholeBlocksAndBack) {
  const CStringCipher cipher = keyed("0123456789abcdef");
  struct Row {
    std::string text;
    size_t size;
  };
  // The cipher text is the text length rounded up to the next multiple of 8 that is strictly
  // larger, so there is always room for a trailing zero: 7 gives 8, 8 gives 16, 16 gives 24, 1000
  // gives 1008.
  const Row rows[] = {
      {"", 8}, {"a", 8}, {"1234567", 8}, {"12345678", 16}, {"123456789012345", 16},
      {"1234567890123456", 24}, {std::string(1000, 'x'), 1008},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // The store is seeded with one byte; the exact size check shows that encrypt_string replaces
    // the store's contents instead of appending to them.
    CHexStore out("EE");
    cipher.encrypt_string(row.text, out);
    EXPECT_EQ(out.size(), row.size);
    CHexStore again;
    cipher.encrypt_string(row.text, again);
    EXPECT_TRUE(out == again); // the same text always gives the same bytes

    // Seeded so the test shows that decrypt_string overwrites the output string.
    std::string back = "stale";
    cipher.decrypt_string(out, back);
    EXPECT_EQ(back, row.text);
  }

  // Checked against an independent Blowfish (zero-padded, CBC, zero IV).
  CHexStore out;
  cipher.encrypt_string("hello, world", out);
  EXPECT_EQ(out.string(), "10-AB-B9-EF-77-7B-99-E6-8B-B2-E4-B2-69-1D-6B-E9");
}

TEST(CStringCipherTest, AZeroCharacterEndsTheTextButNotItsLength) {
  const CStringCipher cipher = keyed("key");
  CHexStore cut;
  // The block count follows all 11 bytes (16 bytes out), but decryption stops at the zero.
  cipher.encrypt_string(std::string("abcdefg\0xyz", 11), cut);
  EXPECT_EQ(cut.size(), 16u);
  std::string back;
  cipher.decrypt_string(cut, back);
  EXPECT_EQ(back, "abcdefg");

  CHexStore shortText;
  // Matching the cipher text of "ab" shows that bytes after the first zero are not enciphered; the
  // padding is zero either way, and 5 bytes still round up to 8.
  cipher.encrypt_string(std::string("ab\0cd", 5), shortText);
  CHexStore plain;
  cipher.encrypt_string("ab", plain);
  EXPECT_TRUE(shortText == plain);
}

TEST(CStringCipherTest, DeciphersEmptyStoresAndBytesWithoutAZero) {
  const CStringCipher cipher = keyed("key");
  std::string out = "stale";
  cipher.decrypt_string(CHexStore(), out);
  EXPECT_EQ(out, "");

  // Eight letters enciphered by hand decipher to no zero byte at all.
  unsigned char block[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  // Enciphered in place with the same mode that decrypt_string undoes.
  cipher.encrypt(block, 8, CBlowfish::MODE_CBC);
  cipher.decrypt_string(CHexStore(block, 8), out);
  EXPECT_EQ(out, "ABCDEFGH");

  // Twelve bytes is not a whole number of 8-byte blocks, so the call throws and leaves the string
  // as it was.
  out = "kept";
  CHexStore twelve;
  twelve.append(0x11, 12);
  CException e = thrownBy([&] { cipher.decrypt_string(twelve, out); });
  EXPECT_EQ(e.text(), "Cannot decipher blowfish buffer. (Invalid buffer length.)");
  EXPECT_EQ(e.className(), "tern::CBlowfish const*");
  EXPECT_EQ(e.module(), "security");
  EXPECT_EQ(out, "kept");
}

TEST(CStringCipherTest, KeysFromAByteStore) {
  const std::string key = "\x01\x02\x03\x04secret";
  CStringCipher fromStore;
  // Keying from a byte store must give the same key schedule as the raw-pointer init; the key
  // includes non-printing leading bytes.
  fromStore.init(CHexStore(reinterpret_cast<const unsigned char*>(key.data()), key.size()));
  EXPECT_EQ(fingerprint(fromStore), fingerprint(keyed(key)));

  const std::string before = fingerprint(fromStore);
  // An empty key is refused, and the earlier schedule stays in force.
  CException e = thrownBy([&] { fromStore.init(CHexStore()); });
  EXPECT_EQ(e.text(), "Cannot decipher blowfish buffer. (Invalid key length.)");
  EXPECT_EQ(e.function(), "CBlowfish::init");
  EXPECT_EQ(fingerprint(fromStore), before);
}

namespace {

// Each test gets its own temporary directory, which TearDown removes with rm -rf.
class CStringCipherFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX suffix in place, so the name must be a writable array, not a
    // literal.
    char name[] = "/tmp/CStringCipherTest.XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;
};

} // namespace

TEST_F(CStringCipherFileTest, WritesANewKeyFileOnceAndOnlyForItsOwner) {
  CStringCipher cipher;
  cipher.create_key_file(dir_, "a.key");
  const Bytes first = readFile(at("a.key"));
  ASSERT_EQ(first.size(), 1024u);
  EXPECT_NE(first, Bytes(1024, 0));
  struct stat status;
  ASSERT_EQ(::stat(at("a.key").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // An existing file is left alone, and so is the caller's key.
  Bytes key(16, 0x5A);
  // The file already exists, so the call returns without touching the file or the vector passed
  // in.
  cipher.create_key_file(dir_, "a.key", key);
  EXPECT_EQ(key, Bytes(16, 0x5A));
  EXPECT_EQ(readFile(at("a.key")), first);

  // A full-form call writes the key it fills.
  Bytes fresh(32, 0);
  // A 32-byte vector produces a 32-byte file with new random bytes, unlike the 1024-byte default.
  cipher.create_key_file(dir_, "b.key", fresh);
  EXPECT_EQ(readFile(at("b.key")), fresh);
  EXPECT_NE(fresh, Bytes(32, 0));
  EXPECT_NE(fresh, Bytes(first.begin(), first.begin() + 32));
}

TEST_F(CStringCipherFileTest, KeyFileFailuresNameThePath) {
  CStringCipher cipher;
  Bytes empty;
  // An empty key leaves a zero-length file behind; the write fails and the exception carries the
  // path.
  CException e = thrownBy([&] { cipher.create_key_file(dir_, "empty.key", empty); });
  EXPECT_EQ(e.text(), "Failed to write to blowfish key file '" + at("empty.key") + "'.");
  EXPECT_EQ(e.className(), "tern::CBlowfish*");
  EXPECT_EQ(e.function(), "CBlowfish::create_key_file");
  EXPECT_EQ(e.module(), "security");
  EXPECT_EQ(e.object(), static_cast<CBlowfish*>(&cipher));
  // The empty file stays, so a second call finds it and does nothing.
  EXPECT_EQ(readFile(at("empty.key")).size(), 0u);
  cipher.create_key_file(dir_, "empty.key", empty);

  const std::string missingDir = at("no/such");
  // The directory is not created, so opening the file fails and errno (ENOENT) becomes the
  // exception's error code.
  e = thrownBy([&] { cipher.create_key_file(missingDir, "x.key"); });
  EXPECT_EQ(e.text(), "Failed to create blowfish key file '" + missingDir +
                          "/x.key'. (No such file or directory)");
  EXPECT_EQ(e.errorCode(), ENOENT);
}

TEST_F(CStringCipherFileTest, KeysFromTheStartOfAKeyFile) {
  CStringCipher writer;
  writer.create_key_file(dir_, "k");
  const Bytes bytes = readFile(at("k"));
  ASSERT_EQ(bytes.size(), 1024u);

  struct Row {
    uint32_t len;
    size_t used; // the key bytes that count
  };
  // At most 56 key bytes are used: a length of 57 or 1024 keys exactly like the first 56 bytes of
  // the file.
  const Row rows[] = {{1, 1}, {16, 16}, {56, 56}, {57, 56}, {1024, 56}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.len);
    CStringCipher cipher;
    cipher.init_from_file(dir_, "k", row.len);
    CStringCipher expected;
    expected.init(bytes.data(), row.used);
    EXPECT_EQ(fingerprint(cipher), fingerprint(expected));
  }
}

TEST_F(CStringCipherFileTest, RefusedKeyFilesKeepTheKeySchedule) {
  CStringCipher writer;
  writer.create_key_file(dir_, "k");
  ASSERT_EQ(::mkdir(at("dir").c_str(), 0700), 0);

  CStringCipher cipher = keyed("previous");
  const std::string before = fingerprint(cipher);
  struct Row {
    std::string file;
    uint32_t len;
    std::string text;
    int errorCode;
  };
  // A length of 1025 is more than the 1024-byte file holds, and a length of 0 is refused before
  // the file is opened. Every failure must leave the "previous" key schedule unchanged.
  const Row rows[] = {
      {"k", 1025, "Cannot initialize blowfish cipher from key file '" + at("k") +
                      "'. (Key file is invalid.)", 0},
      {"k", 0, "Cannot initialize blowfish cipher with key length 0. (Key cannot be empty.)", 0},
      // The length is checked before the file is looked at.
      {"missing", 0, "Cannot initialize blowfish cipher with key length 0. (Key cannot be empty.)",
       0},
      {"missing", 16, "Cannot open blowfish key file '" + at("missing") +
                          "'. (No such file or directory)", ENOENT},
      // It is opened for writing too, which a directory refuses.
      {"dir", 16, "Cannot open blowfish key file '" + at("dir") + "'. (Is a directory)", EISDIR},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file + " " + std::to_string(row.len));
    CException e = thrownBy([&] { cipher.init_from_file(dir_, row.file, row.len); });
    EXPECT_EQ(e.text(), row.text);
    EXPECT_EQ(e.errorCode(), row.errorCode);
    EXPECT_EQ(e.function(), "CBlowfish::init_from_file");
    EXPECT_EQ(e.className(), "tern::CBlowfish*");
    EXPECT_EQ(fingerprint(cipher), before);
  }
}
