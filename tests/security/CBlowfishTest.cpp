//===- CBlowfishTest.cpp - Blowfish cipher, modes, strings and key files --===//
//
// Known answers come from tests/data/blowfish/vectors.txt; the 768-byte
// login vector is checked through its SHA-256 (OpenSSL's digest). The key
// file tests work in a fresh directory under /tmp.
//
//===----------------------------------------------------------------------===//
#include "security/CBlowfish.h"

#include "standard/CException.h"
#include "standard/CHexStore.h"
#include "support/ExceptionCapture.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using tern::CBlowfish;
using tern::CException;
using tern::CHexStore;
using tern::test::thrownBy;

namespace {

using Bytes = std::vector<unsigned char>;

// Two hex digits make one byte, high digit first, so "0A1F" gives {0x0A, 0x1F}. The loop bound
// drops an odd last digit, and the EXPECT then reports it, so a malformed vector fails instead of
// quietly getting shorter.
Bytes fromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  EXPECT_EQ(hex.size() % 2, 0u) << hex;
  return out;
}

// Upper-case digits, two per byte, so 0x3C becomes "3C". Comparing these strings instead of byte
// vectors makes a failure print readable text.
std::string toHex(const Bytes& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Only ASCII letters change. The digest is compared in lower case, so the vectors file may write
// it in either case.
std::string toLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// One line of the vector file: its kind and its whitespace-separated fields.
struct VectorLine {
  // Counts every physical line, comments and blank lines included, so that trace points at the
  // right line of the file.
  int number;
  std::string kind;
  std::vector<std::string> fields;
};

// The first word of a line is its kind. A line with no word, or whose first word starts with '#',
// is skipped. A file that cannot be opened is reported and yields no lines, and the callers' count
// assertions then fail.
std::vector<VectorLine> readVectors() {
  std::ifstream in(TERN_TESTDATA_DIR "/blowfish/vectors.txt");
  EXPECT_TRUE(in) << "cannot open the Blowfish vectors";
  std::vector<VectorLine> lines;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    std::istringstream words(text);
    VectorLine line{number, {}, {}};
    if (!(words >> line.kind) || line.kind[0] == '#')
      continue;
    for (std::string field; words >> field;)
      line.fields.push_back(field);
    lines.push_back(line);
  }
  return lines;
}

// Reads the whole file again on each call, so each test sees its own fresh list.
std::vector<VectorLine> vectorsOf(const std::string& kind) {
  std::vector<VectorLine> result;
  for (const VectorLine& line : readVectors())
    if (line.kind == kind)
      result.push_back(line);
  return result;
}

// Builds the scoped trace, e.g. "vectors.txt:12 ecb" followed by that line's fields.
std::string trace(const VectorLine& line) {
  std::string text = "vectors.txt:" + std::to_string(line.number) + " " + line.kind;
  for (const std::string& field : line.fields)
    text += " " + field;
  return text;
}

// Returns the cipher by value, so the tests depend on a copy carrying the whole key schedule,
// which the key-schedule test also checks.
CBlowfish keyed(const Bytes& key) {
  CBlowfish cipher;
  cipher.init(key.data(), key.size());
  return cipher;
}

// A buffer whose blocks all differ, so a wrong chain or block order shows.
Bytes pattern(size_t len, unsigned seed = 1) {
  Bytes out(len);
  // Multiplying the seed by 2654435761 spreads nearby seeds apart. Each byte is then bits 16 to 23
  // of a linear congruential step.
  uint32_t state = seed * 2654435761u + 1;
  for (unsigned char& b : out) {
    state = state * 1103515245u + 12345u;
    b = static_cast<unsigned char>(state >> 16);
  }
  return out;
}

// The data is taken by value, so the caller's buffer stays as it was. The cipher is const, so
// encrypt must be callable on a const object.
Bytes encryptedCopy(const CBlowfish& cipher, Bytes data, int32_t mode) {
  cipher.encrypt(data.data(), data.size(), mode);
  return data;
}

} // namespace

// One call per 8-byte block is plain Blowfish, in either mode's CBC form.
TEST(CBlowfishTest, SingleBlockVectors) {
  // Each "ecb" and "setkey" line holds one 8-byte block, so both kinds run through the same
  // checks. The counts are asserted so that a truncated vector file fails.
  std::vector<VectorLine> rows = vectorsOf("ecb");
  const std::vector<VectorLine> keyRows = vectorsOf("setkey");
  ASSERT_EQ(rows.size(), 34u);
  ASSERT_EQ(keyRows.size(), 24u);
  rows.insert(rows.end(), keyRows.begin(), keyRows.end());

  for (const VectorLine& row : rows) {
    SCOPED_TRACE(trace(row));
    ASSERT_EQ(row.fields.size(), 3u);
    const Bytes key = fromHex(row.fields[0]);
    const Bytes plain = fromHex(row.fields[1]);
    const Bytes expected = fromHex(row.fields[2]);
    const CBlowfish cipher = keyed(key);

    // The in-place form, checked both ways.
    Bytes data = plain;
    cipher.encrypt(data.data(), data.size(), CBlowfish::MODE_CBC);
    EXPECT_EQ(toHex(data), toHex(expected));
    cipher.decrypt(data.data(), data.size(), CBlowfish::MODE_CBC);
    EXPECT_EQ(toHex(data), toHex(plain));

    // The two-buffer form must give the same bytes as the in-place form.
    Bytes out(8);
    cipher.encrypt(plain.data(), out.data(), out.size(), CBlowfish::MODE_CBC);
    EXPECT_EQ(toHex(out), toHex(expected));
    cipher.decrypt(expected.data(), out.data(), out.size(), CBlowfish::MODE_CBC);
    EXPECT_EQ(toHex(out), toHex(plain));
  }
}

TEST(CBlowfishTest, ChainedVectors) {
  const struct {
    const char* kind;
    int32_t mode;
  } modes[] = {{"cbc", CBlowfish::MODE_CBC}, {"cfb", CBlowfish::MODE_CFB}};

  for (const auto& m : modes) {
    const std::vector<VectorLine> rows = vectorsOf(m.kind);
    ASSERT_EQ(rows.size(), 1u) << m.kind;
    for (const VectorLine& row : rows) {
      SCOPED_TRACE(trace(row));
      ASSERT_EQ(row.fields.size(), 3u);
      const CBlowfish cipher = keyed(fromHex(row.fields[0]));
      const Bytes plain = fromHex(row.fields[1]);
      const Bytes expected = fromHex(row.fields[2]);
      // Four blocks, so the chaining between blocks is checked, not just one block.
      ASSERT_EQ(plain.size(), 32u);

      Bytes data = plain;
      cipher.encrypt(data.data(), data.size(), m.mode);
      EXPECT_EQ(toHex(data), toHex(expected));
      cipher.decrypt(data.data(), data.size(), m.mode);
      EXPECT_EQ(toHex(data), toHex(plain));

      Bytes out(plain.size());
      cipher.encrypt(plain.data(), out.data(), out.size(), m.mode);
      EXPECT_EQ(toHex(out), toHex(expected));
      cipher.decrypt(expected.data(), out.data(), out.size(), m.mode);
      EXPECT_EQ(toHex(out), toHex(plain));
    }
  }
}

// The login challenge: 96 blocks chained in one CBC call.
TEST(CBlowfishTest, LoginBlockVector) {
  const std::vector<VectorLine> rows = vectorsOf("cbc768");
  ASSERT_EQ(rows.size(), 1u);
  const VectorLine& row = rows[0];
  SCOPED_TRACE(trace(row));
  // The key comes first, then three "name=value" fields that valueOf finds by their name.
  ASSERT_EQ(row.fields.size(), 4u);
  // Matches "name=" at the start of a field and returns the rest. A missing field records a
  // failure and returns an empty string, so the comparisons below fail too.
  const auto valueOf = [&](const std::string& name) {
    for (const std::string& field : row.fields)
      if (field.compare(0, name.size() + 1, name + "=") == 0)
        return field.substr(name.size() + 1);
    ADD_FAILURE() << "no field " << name;
    return std::string();
  };

  // The bytes 0 to 255 three times over; the cast wraps 256 back to 0.
  Bytes plain(768);
  for (size_t i = 0; i < plain.size(); ++i)
    plain[i] = static_cast<unsigned char>(i);
  const CBlowfish cipher = keyed(fromHex(row.fields[0]));

  Bytes data = plain;
  cipher.encrypt(data.data(), data.size(), CBlowfish::MODE_CBC);

  // EVP_MAX_MD_SIZE is large enough for any digest; EVP_Digest sets digestLength to the real size,
  // 32 for SHA-256.
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  ASSERT_EQ(EVP_Digest(data.data(), data.size(), digest, &digestLength, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(toLower(toHex(Bytes(digest, digest + digestLength))), toLower(valueOf("sha256")));
  // The first and last blocks are compared as well, so a digest mismatch shows which end of the
  // chain went wrong.
  EXPECT_EQ(toHex(Bytes(data.begin(), data.begin() + 8)), valueOf("first"));
  EXPECT_EQ(toHex(Bytes(data.end() - 8, data.end())), valueOf("last"));

  cipher.decrypt(data.data(), data.size(), CBlowfish::MODE_CBC);
  EXPECT_EQ(data, plain);
}

TEST(CBlowfishTest, KeyScheduleUsesFirst56BytesCyclically) {
  const Bytes key = pattern(80, 7);
  const Bytes data = pattern(64);
  // The result for the first 56 key bytes is the reference for everything below.
  const Bytes first56 =
      encryptedCopy(keyed(Bytes(key.begin(), key.begin() + 56)), data, CBlowfish::MODE_CBC);

  // Any key longer than 56 bytes gives the same cipher text, so bytes past the 56th are ignored.
  for (size_t len : {57u, 58u, 72u, 80u}) {
    SCOPED_TRACE(len);
    EXPECT_EQ(
        encryptedCopy(keyed(Bytes(key.begin(), key.begin() + len)), data, CBlowfish::MODE_CBC),
        first56);
  }
  // The 56th byte still counts.
  EXPECT_NE(encryptedCopy(keyed(Bytes(key.begin(), key.begin() + 55)), data, CBlowfish::MODE_CBC),
            first56);

  // The key repeats cyclically over the 18 words of the P-array.
  EXPECT_EQ(encryptedCopy(keyed(Bytes{0x5A}), data, CBlowfish::MODE_CBC),
            encryptedCopy(keyed(Bytes(56, 0x5A)), data, CBlowfish::MODE_CBC));
  // A 3-byte key behaves like its 12-byte repetition, which shows that the key is reused from its
  // start.
  EXPECT_EQ(
      encryptedCopy(keyed(Bytes{1, 2, 3}), data, CBlowfish::MODE_CBC),
      encryptedCopy(keyed(Bytes{1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}), data, CBlowfish::MODE_CBC));

  // A copy carries the whole schedule; a new init replaces it whole.
  CBlowfish cipher = keyed(Bytes{1, 2, 3});
  // Copied before the next init, so the copy must keep the old schedule after the original is
  // keyed again.
  const CBlowfish copy = cipher;
  cipher.init(key.data(), 56);
  EXPECT_EQ(encryptedCopy(cipher, data, CBlowfish::MODE_CBC), first56);
  EXPECT_EQ(encryptedCopy(copy, data, CBlowfish::MODE_CBC),
            encryptedCopy(keyed(Bytes{1, 2, 3}), data, CBlowfish::MODE_CBC));
}

TEST(CBlowfishTest, RoundTripsInBothModesAndForms) {
  const CBlowfish cipher = keyed(fromHex("0123456789ABCDEFF0E1D2C3B4A59687"));
  for (int32_t mode : {CBlowfish::MODE_CBC, CBlowfish::MODE_CFB}) {
    for (size_t len : {8u, 16u, 24u, 768u, 4096u}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + " length " + std::to_string(len));
      // Seeding with the length gives each length its own data.
      const Bytes plain = pattern(len, static_cast<unsigned>(len));

      Bytes inPlace = plain;
      cipher.encrypt(inPlace.data(), len, mode);
      // Checks that encryption changed the buffer at all.
      EXPECT_NE(inPlace, plain);
      const Bytes enciphered = inPlace;
      cipher.decrypt(inPlace.data(), len, mode);
      EXPECT_EQ(inPlace, plain);

      // Its own copy, so that a write into the source shows against `plain`.
      const Bytes source = plain; // NOLINT(performance-unnecessary-copy-initialization)
      // Prefilled with 0xEE, so a byte the call failed to write would show.
      Bytes out(len, 0xEE);
      cipher.encrypt(source.data(), out.data(), len, mode);
      EXPECT_EQ(source, plain);
      EXPECT_EQ(out, enciphered);
      Bytes back(len, 0xEE);
      cipher.decrypt(out.data(), back.data(), len, mode);
      // Deciphering must not write into its source buffer.
      EXPECT_EQ(out, enciphered);
      EXPECT_EQ(back, plain);

      // The two-buffer forms also work with one buffer as both.
      Bytes same = plain;
      // The same pointer as source and destination must give the in-place result.
      cipher.encrypt(same.data(), same.data(), len, mode);
      EXPECT_EQ(same, enciphered);
      cipher.decrypt(same.data(), same.data(), len, mode);
      EXPECT_EQ(same, plain);
    }
  }
}

TEST(CBlowfishTest, ChainsWithinOneCallNeverAcrossCalls) {
  const CBlowfish cipher = keyed(fromHex("F0E1D2C3B4A59687"));
  const Bytes half = fromHex("0011223344556677");
  Bytes twice = half;
  twice.insert(twice.end(), half.begin(), half.end());

  for (int32_t mode : {CBlowfish::MODE_CBC, CBlowfish::MODE_CFB}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    // The same input twice gives the same output, so no chaining state is carried between calls.
    const Bytes single = encryptedCopy(cipher, half, mode);
    EXPECT_EQ(encryptedCopy(cipher, half, mode), single);

    // One call over two equal blocks: the first is the single-block result,
    // the second is chained to it and so differs.
    const Bytes chained = encryptedCopy(cipher, twice, mode);
    EXPECT_EQ(Bytes(chained.begin(), chained.begin() + 8), single);
    EXPECT_NE(Bytes(chained.begin() + 8, chained.end()), single);

    // The next call starts afresh, after a chained call and after a failed one.
    EXPECT_EQ(encryptedCopy(cipher, half, mode), single);
    // 12 bytes is not a multiple of 8, so the call throws. The call after it must still start from
    // the fresh state.
    Bytes bad(12);
    EXPECT_THROW(cipher.encrypt(bad.data(), bad.size(), mode), CException);
    EXPECT_EQ(encryptedCopy(cipher, half, mode), single);

    // Deciphering block by block does not undo a chained second block...
    Bytes separately = chained;
    // Two 8-byte calls each start afresh. The first block comes back right, but the second is
    // missing the chaining from the first.
    cipher.decrypt(separately.data(), 8, mode);
    cipher.decrypt(separately.data() + 8, 8, mode);
    EXPECT_EQ(Bytes(separately.begin(), separately.begin() + 8), half);
    EXPECT_NE(Bytes(separately.begin() + 8, separately.end()), half);
    // ...while one call does.
    Bytes together = chained;
    cipher.decrypt(together.data(), together.size(), mode);
    EXPECT_EQ(together, twice);
  }

  // CBC: the second block is the first cipher block xor the plain block,
  // enciphered on its own; two separate calls give two equal blocks.
  const Bytes chained = encryptedCopy(cipher, twice, CBlowfish::MODE_CBC);
  // CBC forms the second cipher block from the first cipher block xor the second plain block. A
  // single-block call is plain Blowfish, so enciphering that xor on its own must give the chained
  // second block.
  Bytes mixed(8);
  for (size_t i = 0; i < 8; ++i)
    mixed[i] = static_cast<unsigned char>(half[i] ^ chained[i]);
  EXPECT_EQ(encryptedCopy(cipher, mixed, CBlowfish::MODE_CBC),
            Bytes(chained.begin() + 8, chained.end()));
  // Each separate call starts from the same state, so two equal plain blocks give two equal cipher
  // blocks.
  Bytes blockwise = twice;
  cipher.encrypt(blockwise.data(), 8, CBlowfish::MODE_CBC);
  cipher.encrypt(blockwise.data() + 8, 8, CBlowfish::MODE_CBC);
  EXPECT_EQ(Bytes(blockwise.begin(), blockwise.begin() + 8),
            Bytes(blockwise.begin() + 8, blockwise.end()));
}

// The first CFB block is the data xor the enciphered zero block both ways.
TEST(CBlowfishTest, CfbFirstBlockIsItsOwnInverse) {
  // In CFB, the first block is the data xor Blowfish of a zero block, whichever direction is run,
  // so encrypt and decrypt agree on one block.
  const CBlowfish cipher = keyed(fromHex("FEDCBA9876543210"));
  const Bytes data = pattern(8, 3);
  Bytes encrypted = data;
  cipher.encrypt(encrypted.data(), 8, CBlowfish::MODE_CFB);
  Bytes decrypted = data;
  cipher.decrypt(decrypted.data(), 8, CBlowfish::MODE_CFB);
  EXPECT_EQ(encrypted, decrypted);
  EXPECT_NE(encrypted, data);

  // The key stream of the first block is Blowfish of the zero block.
  const Bytes zero(8, 0);
  // A single-block CBC call is plain Blowfish, as the vector test shows, so this is the key stream
  // for the first CFB block.
  const Bytes stream = encryptedCopy(cipher, zero, CBlowfish::MODE_CBC);
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ(encrypted[i], data[i] ^ stream[i]) << "byte " << i;
}

TEST(CBlowfishTest, OtherModesLeaveDataUnchanged) {
  const CBlowfish cipher = keyed(fromHex("0123456789ABCDEF"));
  const Bytes plain = pattern(16, 9);
  // None of these is CBC or CFB, so every form must leave its data as it was.
  for (int32_t mode : {0, 3, -1, 1000}) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    Bytes data = plain;
    cipher.encrypt(data.data(), data.size(), mode);
    EXPECT_EQ(data, plain);
    cipher.decrypt(data.data(), data.size(), mode);
    EXPECT_EQ(data, plain);

    // Filled with 0xAB, so the two-buffer forms are shown to write nothing for these modes.
    Bytes out(16, 0xAB);
    cipher.encrypt(plain.data(), out.data(), out.size(), mode);
    EXPECT_EQ(out, Bytes(16, 0xAB));
    cipher.decrypt(plain.data(), out.data(), out.size(), mode);
    EXPECT_EQ(out, Bytes(16, 0xAB));
  }
}

// None of the lengths is a non-zero multiple of 8, and each one throws. The unknown modes 0 and 3
// throw as well, so the length is checked before the mode is looked at.
TEST(CBlowfishTest, BufferLengthFailures) {
  const CBlowfish cipher = keyed(fromHex("0123456789ABCDEF"));
  const Bytes plain = pattern(16, 5);
  Bytes data;
  Bytes out;

  using Call = std::function<void(size_t, int32_t)>;
  const struct {
    const char* name;
    Call call;
    const char* text;
  } operations[] = {
      {"encrypt in place", [&](size_t n, int32_t m) { cipher.encrypt(data.data(), n, m); },
       "Cannot decipher blowfish buffer. (Invalid buffer length.)"},
      {"decrypt in place", [&](size_t n, int32_t m) { cipher.decrypt(data.data(), n, m); },
       "Cannot decipher blowfish buffer. (Invalid buffer length.)"},
      {"encrypt into", [&](size_t n, int32_t m) { cipher.encrypt(data.data(), out.data(), n, m); },
       "Cannot decipher blowfish buffer. (Invalid buffer length.)"},
      {"decrypt into", [&](size_t n, int32_t m) { cipher.decrypt(data.data(), out.data(), n, m); },
       "Cannot decipher buffer. (Invalid buffer length.)"},
  };

  for (const auto& op : operations) {
    for (size_t len : {0u, 1u, 7u, 9u, 12u, 15u}) {
      for (int32_t mode : {CBlowfish::MODE_CBC, CBlowfish::MODE_CFB, 0, 3}) {
        SCOPED_TRACE(std::string(op.name) + " length " + std::to_string(len) + " mode " +
                     std::to_string(mode));
        // Reset for each case, so a write by an earlier failing call cannot hide a write by this
        // one.
        data = plain;
        out.assign(16, 0xAB);
        CException e = thrownBy([&] { op.call(len, mode); });
        EXPECT_EQ(e.text(), op.text);
        EXPECT_EQ(e.function(), "CBlowfish::init");
        EXPECT_EQ(e.module(), "security");
        EXPECT_EQ(e.message().module(), "security");
        EXPECT_EQ(e.errorCode(), 0);
        EXPECT_EQ(e.severity(), CException::SEVERITY_ERROR);
        // The cipher is used through a const member function, so the recorded class name has const
        // and the object is that cipher.
        EXPECT_EQ(e.className(), "tern::CBlowfish const*");
        EXPECT_EQ(e.object(), static_cast<const void*>(&cipher));
        // A failed call must leave both buffers untouched.
        EXPECT_EQ(data, plain);
        EXPECT_EQ(out, Bytes(16, 0xAB));
      }
    }
  }
}

TEST(CBlowfishTest, EmptyKeyFailsAndKeepsTheSchedule) {
  const Bytes key = fromHex("0123456789ABCDEF");
  CBlowfish cipher = keyed(key);
  const Bytes data = pattern(32, 11);
  const Bytes before = encryptedCopy(cipher, data, CBlowfish::MODE_CBC);

  // A zero key length throws.
  CException e = thrownBy([&] { cipher.init(key.data(), 0); });
  EXPECT_EQ(e.text(), "Cannot decipher blowfish buffer. (Invalid key length.)");
  EXPECT_EQ(e.function(), "CBlowfish::init");
  EXPECT_EQ(e.module(), "security");
  EXPECT_EQ(e.errorCode(), 0);
  EXPECT_EQ(e.severity(), CException::SEVERITY_ERROR);
  EXPECT_EQ(e.className(), "tern::CBlowfish*");
  EXPECT_EQ(e.object(), static_cast<void*>(&cipher));
  // The schedule from before the failed init still works, in both modes.
  EXPECT_EQ(encryptedCopy(cipher, data, CBlowfish::MODE_CBC), before);
  EXPECT_EQ(encryptedCopy(cipher, data, CBlowfish::MODE_CFB),
            encryptedCopy(keyed(key), data, CBlowfish::MODE_CFB));
}

//===----------------------------------------------------------------------===//
// String encryption and key files

namespace {

// Keys with the string's bytes, zero bytes included, since the length comes from size().
CBlowfish keyedWith(const std::string& key) {
  CBlowfish cipher;
  cipher.init(reinterpret_cast<const unsigned char*>(key.data()), key.size());
  return cipher;
}

// The cipher text of one fixed text, telling two key schedules apart.
std::string fingerprint(const CBlowfish& cipher) {
  CHexStore out;
  cipher.encrypt_string("fingerprint", out);
  return out.string();
}

// Reads the whole file in binary. A missing file gives an empty vector.
Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(CBlowfishTest, EnciphersTextsIntoWholeBlocksAndBack) {
  const CBlowfish cipher = keyedWith("0123456789abcdef");
  struct Row {
    std::string text;
    size_t size;
  };
  // The size is the text length plus one zero byte, rounded up to a multiple of 8: "12345678"
  // needs 9 bytes and so takes 16, and 1000 characters take 1008.
  const Row rows[] = {
      {"", 8},
      {"a", 8},
      {"1234567", 8},
      {"12345678", 16},
      {"123456789012345", 16},
      {"1234567890123456", 24},
      {std::string(1000, 'x'), 1008},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Starts with content, so the size check shows that encrypt_string replaces the store's
    // content rather than appending to it.
    CHexStore out("EE");
    cipher.encrypt_string(row.text, out);
    EXPECT_EQ(out.size(), row.size);
    CHexStore again;
    cipher.encrypt_string(row.text, again);
    EXPECT_TRUE(out == again); // the same text always gives the same bytes

    // The value "stale" must be replaced, not appended to.
    std::string back = "stale";
    cipher.decrypt_string(out, back);
    EXPECT_EQ(back, row.text);
  }

  // Checked against an independent Blowfish (zero-padded, CBC, zero IV).
  CHexStore out;
  cipher.encrypt_string("hello, world", out);
  // A known answer for a short text.
  EXPECT_EQ(out.string(), "10-AB-B9-EF-77-7B-99-E6-8B-B2-E4-B2-69-1D-6B-E9");
}

TEST(CBlowfishTest, AZeroCharacterEndsTheTextButNotItsLength) {
  const CBlowfish cipher = keyedWith("key");
  CHexStore cut;
  // The block count follows all 11 bytes, rounded up to 16. Deciphering stops at the zero byte.
  cipher.encrypt_string(std::string("abcdefg\0xyz", 11), cut);
  EXPECT_EQ(cut.size(), 16u);
  std::string back;
  cipher.decrypt_string(cut, back);
  EXPECT_EQ(back, "abcdefg");

  CHexStore shortText;
  // "ab\0cd" enciphers to the same bytes as "ab", so nothing after the zero byte gets into the
  // cipher text, though the length still sets the size.
  cipher.encrypt_string(std::string("ab\0cd", 5), shortText);
  CHexStore plain;
  cipher.encrypt_string("ab", plain);
  EXPECT_TRUE(shortText == plain);
}

TEST(CBlowfishTest, DeciphersEmptyStoresAndBytesWithoutAZero) {
  const CBlowfish cipher = keyedWith("key");
  std::string out = "stale";
  // An empty store deciphers to an empty string, replacing the old value.
  cipher.decrypt_string(CHexStore(), out);
  EXPECT_EQ(out, "");

  // Eight letters enciphered by hand decipher to no zero byte at all.
  unsigned char block[8] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  cipher.encrypt(block, 8, CBlowfish::MODE_CBC);
  // With no zero byte in the plain text, all eight bytes come back.
  cipher.decrypt_string(CHexStore(block, 8), out);
  EXPECT_EQ(out, "ABCDEFGH");

  out = "kept";
  CHexStore twelve;
  twelve.append(0x11, 12);
  // 12 bytes is not a whole number of blocks, so the call throws and the output string keeps its
  // old value.
  CException e = thrownBy([&] { cipher.decrypt_string(twelve, out); });
  EXPECT_EQ(e.text(), "Cannot decipher blowfish buffer. (Invalid buffer length.)");
  EXPECT_EQ(e.className(), "tern::CBlowfish const*");
  EXPECT_EQ(e.module(), "security");
  EXPECT_EQ(out, "kept");
}

TEST(CBlowfishTest, KeysFromAByteStore) {
  const std::string key = "\x01\x02\x03\x04secret";
  CBlowfish fromStore;
  // Keying from a store gives the same schedule as keying from the same raw bytes.
  fromStore.init(CHexStore(reinterpret_cast<const unsigned char*>(key.data()), key.size()));
  EXPECT_EQ(fingerprint(fromStore), fingerprint(keyedWith(key)));

  const std::string before = fingerprint(fromStore);
  // An empty store throws, and the old schedule stays.
  CException e = thrownBy([&] { fromStore.init(CHexStore()); });
  EXPECT_EQ(e.text(), "Cannot decipher blowfish buffer. (Invalid key length.)");
  EXPECT_EQ(e.function(), "CBlowfish::init");
  EXPECT_EQ(fingerprint(fromStore), before);
}

namespace {

// Each test gets its own temporary directory, and at() builds a path inside it. dir_ is declared
// after temp_, so temp_ is constructed before dir_ reads its path.
class CBlowfishKeyFileTest : public ::testing::Test {
protected:
  std::string at(const std::string& name) const { return temp_.at(name); }

  tern::test::TemporaryDirectory temp_{"CBlowfishTest"};
  const std::string dir_ = temp_.path();
};

} // namespace

TEST_F(CBlowfishKeyFileTest, WritesANewKeyFileOnceAndOnlyForItsOwner) {
  CBlowfish cipher;
  // With no key given, a 1024-byte key is made and written. The file must be readable and writable
  // by its owner only.
  cipher.create_key_file(dir_, "a.key");
  const Bytes first = readFile(at("a.key"));
  ASSERT_EQ(first.size(), 1024u);
  EXPECT_NE(first, Bytes(1024, 0));
  struct stat status;
  ASSERT_EQ(::stat(at("a.key").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // An existing file is left alone, and so is the caller's key.
  Bytes key(16, 0x5A);
  // The file already exists, so nothing is written and the caller's key is not touched.
  cipher.create_key_file(dir_, "a.key", key);
  EXPECT_EQ(key, Bytes(16, 0x5A));
  EXPECT_EQ(readFile(at("a.key")), first);

  // A full-form call writes the key it fills.
  Bytes fresh(32, 0);
  // The key length sets the file length. The call fills the vector and writes those same bytes.
  cipher.create_key_file(dir_, "b.key", fresh);
  EXPECT_EQ(readFile(at("b.key")), fresh);
  EXPECT_NE(fresh, Bytes(32, 0));
  EXPECT_NE(fresh, Bytes(first.begin(), first.begin() + 32));
}

TEST_F(CBlowfishKeyFileTest, KeyFileFailuresNameThePath) {
  CBlowfish cipher;
  Bytes empty;
  // An empty key leaves nothing to write, so the call throws and names the full path.
  CException e = thrownBy([&] { cipher.create_key_file(dir_, "empty.key", empty); });
  EXPECT_EQ(e.text(), "Failed to write to blowfish key file '" + at("empty.key") + "'.");
  EXPECT_EQ(e.className(), "tern::CBlowfish*");
  EXPECT_EQ(e.function(), "CBlowfish::create_key_file");
  EXPECT_EQ(e.module(), "security");
  EXPECT_EQ(e.object(), static_cast<void*>(&cipher));
  // The empty file stays, so a second call finds it and does nothing.
  EXPECT_EQ(readFile(at("empty.key")).size(), 0u);
  // The empty file from the failed call already exists, so this call writes nothing and does not
  // throw.
  cipher.create_key_file(dir_, "empty.key", empty);

  // The path in the message is the directory and the file name joined by '/'. The error code is
  // the errno from the failed open.
  const std::string missingDir = at("no/such");
  e = thrownBy([&] { cipher.create_key_file(missingDir, "x.key"); });
  EXPECT_EQ(e.text(), "Failed to create blowfish key file '" + missingDir +
                          "/x.key'. (No such file or directory)");
  EXPECT_EQ(e.errorCode(), ENOENT);
}

TEST_F(CBlowfishKeyFileTest, KeysFromTheStartOfAKeyFile) {
  CBlowfish writer;
  writer.create_key_file(dir_, "k");
  const Bytes bytes = readFile(at("k"));
  ASSERT_EQ(bytes.size(), 1024u);

  struct Row {
    uint32_t len;
    size_t used; // the key bytes that count
  };
  // len is how many bytes are read from the file. Only the first 56 affect the schedule, so 57 and
  // 1024 behave like 56.
  const Row rows[] = {{1, 1}, {16, 16}, {56, 56}, {57, 56}, {1024, 56}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.len);
    CBlowfish cipher;
    cipher.init_from_file(dir_, "k", row.len);
    CBlowfish expected;
    expected.init(bytes.data(), row.used);
    EXPECT_EQ(fingerprint(cipher), fingerprint(expected));
  }
}

TEST_F(CBlowfishKeyFileTest, RefusedKeyFilesKeepTheKeySchedule) {
  CBlowfish writer;
  writer.create_key_file(dir_, "k");
  // A directory with a file's name, which the open must refuse.
  ASSERT_EQ(::mkdir(at("dir").c_str(), 0700), 0);

  CBlowfish cipher = keyedWith("previous");
  const std::string before = fingerprint(cipher);
  struct Row {
    std::string file;
    uint32_t len;
    std::string text;
    int errorCode;
  };
  // Asking for more bytes than the 1024-byte file holds is refused as an invalid key file.
  const Row rows[] = {
      {"k", 1025,
       "Cannot initialize blowfish cipher from key file '" + at("k") + "'. (Key file is invalid.)",
       0},
      {"k", 0, "Cannot initialize blowfish cipher with key length 0. (Key cannot be empty.)", 0},
      // The length is checked before the file is looked at.
      {"missing", 0, "Cannot initialize blowfish cipher with key length 0. (Key cannot be empty.)",
       0},
      {"missing", 16,
       "Cannot open blowfish key file '" + at("missing") + "'. (No such file or directory)",
       ENOENT},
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
    // After every failure the cipher must still hold the "previous" schedule.
    EXPECT_EQ(fingerprint(cipher), before);
  }
}
