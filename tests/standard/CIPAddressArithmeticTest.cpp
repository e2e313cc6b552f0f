//===- CIPAddressArithmeticTest.cpp - Address arithmetic, masks, mapping --===//
#include "standard/CIPAddress.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using tern::CException;
using tern::CIPAddress;
using tern::test::thrownBy;

namespace {

// One two-operand row: the text of both operands and of the expected result, each later parsed by
// CIPAddress.
struct BinaryCase {
  const char* a;
  const char* b;
  const char* result;
};

std::string describe(const BinaryCase& c) { return std::string(c.a) + " with " + c.b; }

// Results are compared in the fixed-width form: the standard text of some
// IPv6 values is the platform's choice (glibc writes ::1:0 as ::0.1.0.0).
std::string fat(const char* text) { return CIPAddress(text).fat_string(); }

} // namespace

TEST(CIPAddressArithmeticTest, ToDouble) {
  EXPECT_EQ(CIPAddress("1.2.3.4").toDouble(), 16909060.0);
  EXPECT_EQ(CIPAddress("255.255.255.255").toDouble(), 4294967295.0);
  EXPECT_EQ(CIPAddress("::1").toDouble(), 1.0);
  EXPECT_EQ(CIPAddress("::1:0:0:0:0").toDouble(), std::ldexp(1.0, 64));
  EXPECT_EQ(CIPAddress("8000::").toDouble(), std::ldexp(1.0, 127));
}

TEST(CIPAddressArithmeticTest, AddsWithWrapAround) {
  const BinaryCase cases[] = {
      {"10.0.0.255", "0.0.0.1", "10.0.1.0"},
      {"10.255.255.255", "0.0.0.1", "11.0.0.0"},
      {"255.255.255.255", "0.0.0.1", "0.0.0.0"},
      {"255.255.255.255", "0.0.0.2", "0.0.0.1"},
      {"255.255.255.255", "255.255.255.255", "255.255.255.254"},
      {"128.0.0.0", "128.0.0.0", "0.0.0.0"},
      {"::ffff", "::1", "::1:0"},
      {"::ffff:ffff:ffff:ffff", "::1", "0:0:0:1::"}, // carry across the 64-bit halves
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "::1", "::"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff",
       "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},
      {"2001:db8::ff", "::1", "2001:db8::100"},
  };
  // Each row checks the sum from operator+, that neither operand changes, and that += writes the
  // same sum into its left side and returns that very object.
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(describe(c));
    const CIPAddress a(c.a), b(c.b);
    EXPECT_EQ((a + b).fat_string(), fat(c.result));
    EXPECT_EQ(a.fat_string(), fat(c.a));
    EXPECT_EQ(b.fat_string(), fat(c.b));
    CIPAddress sum(c.a);
    EXPECT_EQ(&(sum += b), &sum);
    EXPECT_EQ(sum.fat_string(), fat(c.result));
  }
  // Here the operand and the target are one object: bit 63 doubled carries into bit 64. The
  // expected 0:0:0:1:: holds only if the right side's value is used as it was before the write.
  CIPAddress self("::8000:0:0:0");
  self += self;
  EXPECT_EQ(self.string(), "0:0:0:1::");
}

TEST(CIPAddressArithmeticTest, SubtractsWithWrapAround) {
  const BinaryCase cases[] = {
      {"10.0.1.0", "0.0.0.1", "10.0.0.255"},
      {"0.0.0.0", "0.0.0.1", "255.255.255.255"},
      {"200.0.0.0", "100.0.0.1", "99.255.255.255"},
      {"0.0.0.1", "255.255.255.255", "0.0.0.2"},
      {"::", "::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
      {"::1:0", "::1", "::ffff"},
      {"0:0:0:1::", "::1", "::ffff:ffff:ffff:ffff"},
      {"2001:db8::1", "2001:db8::1", "::"},
      {"::1", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "::2"},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(describe(c));
    const CIPAddress a(c.a), b(c.b);
    EXPECT_EQ((a - b).fat_string(), fat(c.result));
    EXPECT_EQ(a.fat_string(), fat(c.a));
    EXPECT_EQ(b.fat_string(), fat(c.b));
  }
}

// Mixing IPv4 and IPv6 in + or - throws in both orders. The exception names the operator and the
// left-hand object, and neither operand changes.
TEST(CIPAddressArithmeticTest, AddingOrSubtractingAcrossFamiliesFails) {
  struct Row {
    const char* a;
    const char* b;
  };
  for (const Row& row : {Row{"::1", "0.0.0.1"}, Row{"0.0.0.1", "::1"}}) {
    SCOPED_TRACE(std::string(row.a) + " and " + row.b);
    CIPAddress a(row.a);
    const CIPAddress b(row.b);

    // thrownBy runs the lambda and returns the CException it threw, so that its text, function and
    // object can be checked.
    CException plus = thrownBy([&] { a += b; });
    EXPECT_EQ(plus.text(), "Illegal operation. (Type mismatch between ip addresses.)");
    EXPECT_EQ(plus.function(), "CIPAddress::operator+=");
    EXPECT_EQ(plus.object(), &a);

    CException minus = thrownBy([&] { a -= b; });
    EXPECT_EQ(minus.text(), "Illegal operation. (Type mismatch between ip addresses.)");
    EXPECT_EQ(minus.function(), "CIPAddress::operator-=");

    EXPECT_THROW(a + b, CException);
    EXPECT_THROW(a - b, CException);
    // The failed compound assignments must leave both operands reading as they were parsed.
    EXPECT_EQ(a.string(), row.a);
    EXPECT_EQ(b.string(), row.b);
  }

  // Two default-built addresses both have the unknown type. With them, the raw-value error is
  // reported rather than a type mismatch.
  CIPAddress unknown, otherUnknown;
  EXPECT_EQ(thrownBy([&] { unknown += otherUnknown; }).text(),
            "Illegal operation. (Unknown address types cannot provide raw address values.)");
  EXPECT_EQ(thrownBy([&] { unknown -= otherUnknown; }).text(),
            "Illegal operation. (Unknown address types cannot provide raw address values.)");
}

TEST(CIPAddressArithmeticTest, IncrementsAndDecrements) {
  CIPAddress a("10.0.0.255");
  const CIPAddress former = a++;
  EXPECT_EQ(former.string(), "10.0.0.255");
  EXPECT_EQ(a.string(), "10.0.1.0");
  EXPECT_EQ(&++a, &a);
  EXPECT_EQ(a.string(), "10.0.1.1");
  const CIPAddress beforeDecrement = a--;
  EXPECT_EQ(beforeDecrement.string(), "10.0.1.1");
  EXPECT_EQ(a.string(), "10.0.1.0");
  EXPECT_EQ(&--a, &a);
  EXPECT_EQ(a.string(), "10.0.0.255");

  struct Row {
    const char* start;
    const char* next;
  };
  // Stepping up wraps all-ones to zero in both families and, for ::ffff, carries into the next
  // 16-bit group. Stepping back down must restore the start.
  const Row wraps[] = {
      {"255.255.255.255", "0.0.0.0"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "::"},
      {"::ffff", "::1:0"},
  };
  for (const Row& row : wraps) {
    SCOPED_TRACE(row.start);
    CIPAddress up(row.start);
    ++up;
    EXPECT_EQ(up.fat_string(), fat(row.next));
    --up;
    EXPECT_EQ(up.fat_string(), fat(row.start));
  }

  // All four step forms throw the raw-value error on an unknown address.
  CIPAddress unknown;
  const struct {
    const char* name;
    void (*step)(CIPAddress&);
  } steps[] = {
      {"++x", [](CIPAddress& x) { ++x; }},
      {"x++", [](CIPAddress& x) { x++; }},
      {"--x", [](CIPAddress& x) { --x; }},
      {"x--", [](CIPAddress& x) { x--; }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(thrownBy([&] { step.step(unknown); }).text(),
              "Illegal operation. (Unknown address types cannot provide raw address values.)");
  }
}

// ~ complements its operand in place and returns the result, so after ~mask the mask itself reads
// 0.0.0.255.
TEST(CIPAddressArithmeticTest, InvertsInPlace) {
  CIPAddress mask("255.255.255.0");
  const CIPAddress inverted = ~mask;
  EXPECT_EQ(inverted.string(), "0.0.0.255");
  EXPECT_EQ(mask.string(), "0.0.0.255");

  CIPAddress v6("ffff::1");
  // Complementing ffff::1 turns the first group into 0, the zero groups into ffff, and the final 1
  // into fffe.
  EXPECT_EQ((~v6).string(), "0:ffff:ffff:ffff:ffff:ffff:ffff:fffe");

  CIPAddress unknown;
  EXPECT_THROW(~unknown, CException);
}

TEST(CIPAddressArithmeticTest, BitwiseOperators) {
  struct Row {
    const char* a;
    const char* b;
    const char* orResult;
    const char* andResult;
    const char* xorResult;
  };
  const Row rows[] = {
      {"10.0.0.0", "0.0.0.5", "10.0.0.5", "0.0.0.0", "10.0.0.5"},
      {"192.168.17.3", "255.255.255.0", "255.255.255.3", "192.168.17.0", "63.87.238.3"},
      {"2001:db8::1", "::ffff:ffff", "2001:db8::ffff:ffff", "::1", "2001:db8::ffff:fffe"},
      // Mixed families: the other's bytes line up from the first byte, and an
      // IPv4 address has only four of them; the rest count as zero.
      {"ffff:ffff::ffff", "1.2.3.4", "ffff:ffff::ffff", "102:304::", "fefd:fcfb::ffff"},
      {"1.2.3.4", "ff00::", "255.2.3.4", "1.0.0.0", "254.2.3.4"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " with " + row.b);
    const CIPAddress a(row.a), b(row.b);
    EXPECT_EQ((a | b).string(), row.orResult);
    EXPECT_EQ((a & b).string(), row.andResult);
    EXPECT_EQ((a ^ b).string(), row.xorResult);
    EXPECT_EQ(a.string(), CIPAddress(row.a).string());
    EXPECT_EQ(b.string(), CIPAddress(row.b).string());
  }

  // An IPv4 address mapped back from ::ffff:1.2.3.4 still holds IPv6 bytes
  // in its other field; they are not part of its value and must not leak in.
  CIPAddress mappedBack("::ffff:1.2.3.4");
  mappedBack.mapTo(4);
  EXPECT_EQ((CIPAddress("::") | mappedBack).string(), "102:304::");

  // Bitwise assignment throws whether the unknown operand is on the left or the right, and the
  // known operand keeps its value.
  CIPAddress unknown, known("1.2.3.4");
  EXPECT_THROW(known |= unknown, CException);
  EXPECT_THROW(unknown &= known, CException);
  EXPECT_EQ(known.string(), "1.2.3.4");
}

TEST(CIPAddressArithmeticTest, Shifts) {
  CIPAddress a("1.2.3.4");
  a <<= 8;
  EXPECT_EQ(a.string(), "2.3.4.0");
  a >>= 12;
  EXPECT_EQ(a.string(), "0.0.32.48");
  CIPAddress v6("::1");
  v6 <<= 127;
  EXPECT_EQ(v6.string(), "8000::");

  // A negative count throws with the count in the text, and a stays unchanged.
  EXPECT_EQ(thrownBy([&] { a <<= -1; }).text(),
            "Cannot left shift by -1 bits. (Negative shift is not supported.)");
  EXPECT_EQ(thrownBy([&] { a >>= -3; }).text(),
            "Cannot right shift by -3 bits. (Negative shift is not supported.)");
  EXPECT_EQ(a.string(), "0.0.32.48");
  CIPAddress unknown;
  // On an unknown address, even a shift by zero throws.
  EXPECT_THROW(unknown <<= 0, CException);
}

TEST(CIPAddressArithmeticTest, CreatePrefix) {
  struct Row {
    const char* address;
    uint32_t bits;
    const char* prefix;
  };
  const Row rows[] = {
      {"192.168.17.3", 24, "192.168.17.0"},
      {"192.168.17.3", 32, "192.168.17.3"},
      {"192.168.17.3", 0, "0.0.0.0"},
      {"192.168.17.3", 20, "192.168.16.0"},
      {"255.255.255.255", 1, "128.0.0.0"},
      {"::ffff:1.2.3.4", 96, "::ffff:0.0.0.0"},
      {"2001:db8:1234:5678::1", 32, "2001:db8::"},
      {"2001:db8:1234:5678::1", 128, "2001:db8:1234:5678::1"},
      {"2001:db8:1234:5678::1", 0, "::"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 127, "ffff:ffff:ffff:ffff:ffff:ffff:ffff:fffe"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.address) + "/" + std::to_string(row.bits));
    const CIPAddress address(row.address);
    EXPECT_EQ(address.createPrefix(row.bits).string(), row.prefix);
    // createPrefix is const, so the source must still read as it was parsed.
    EXPECT_EQ(address.string(), CIPAddress(row.address).string());
  }
}

// A length above the family's width throws, with the length in the text and the const object as
// the exception's object.
TEST(CIPAddressArithmeticTest, CreatePrefixFailures) {
  const CIPAddress v4("192.168.17.3"), v6("::1"), unknown;
  CException e = thrownBy([&] { v4.createPrefix(33); });
  EXPECT_EQ(e.text(),
            "Cannot create prefix from ip address. (Address contains less than 33 bits.)");
  EXPECT_EQ(e.function(), "CIPAddress::createPrefix");
  EXPECT_EQ(e.className(), "tern::CIPAddress const*");
  EXPECT_EQ(e.object(), &v4);

  EXPECT_EQ(thrownBy([&] { v6.createPrefix(129); }).text(),
            "Cannot create prefix from ip address. (Address contains less than 129 bits.)");
  // The largest uint32_t appears in the text as written, without wrapping.
  EXPECT_EQ(thrownBy([&] { v4.createPrefix(4294967295u); }).text(),
            "Cannot create prefix from ip address. (Address contains less than 4294967295 bits.)");
  // An unknown address counts as having no bits: length 1 fails the width check, while length 0
  // passes it and then fails when raw bytes are read.
  EXPECT_EQ(thrownBy([&] { unknown.createPrefix(1); }).text(),
            "Cannot create prefix from ip address. (Address contains less than 1 bits.)");
  EXPECT_EQ(thrownBy([&] { unknown.createPrefix(0); }).text(),
            "Illegal operation. (Unknown address types cannot provide raw address values.)");
}

TEST(CIPAddressArithmeticTest, PrefixLengthFromMask) {
  struct Row {
    const char* mask;
    uint32_t length;
  };
  const Row rows[] = {
      {"255.255.255.0", 24}, {"128.0.0.0", 1},      {"255.255.255.254", 31},
      {"255.255.0.0", 16},   {"255.255.240.0", 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.mask);
    EXPECT_EQ(CIPAddress::prefixLenFromMask(CIPAddress(row.mask)), row.length);
  }

  const char* const invalid[] = {"255.255.0.255",   "0.255.255.255", "0.0.0.1",
                                 "255.255.255.253", "0.0.0.0",       "255.255.255.255"};
  for (const char* mask : invalid) {
    SCOPED_TRACE(mask);
    CException e = thrownBy([&] { CIPAddress::prefixLenFromMask(CIPAddress(mask)); });
    EXPECT_EQ(e.text(),
              "Cannot calculate prefix length from subnet mask. (Subnet mask is invalid.)");
    EXPECT_EQ(e.function(), "CIPAddress::prefixLenFromMask");
    // Being static, the function reports the class name "static" and a null object.
    EXPECT_EQ(e.className(), "static");
    EXPECT_EQ(e.object(), nullptr);
  }
  EXPECT_THROW(CIPAddress::prefixLenFromMask(CIPAddress()), CException);
}

// mapTo(6) gives an IPv4 address its ::ffff: form and mapTo(4) turns it back. Mapping to the
// family it already has leaves the text unchanged.
TEST(CIPAddressArithmeticTest, MapsBetweenFamilies) {
  CIPAddress address("1.2.3.4");
  address.mapTo(6);
  EXPECT_EQ(address.type(), 6);
  EXPECT_EQ(address.string(), "::ffff:1.2.3.4");
  EXPECT_TRUE(address.isV4Mapped());
  address.mapTo(6);
  EXPECT_EQ(address.string(), "::ffff:1.2.3.4");
  address.mapTo(4);
  EXPECT_EQ(address.type(), 4);
  EXPECT_EQ(address.string(), "1.2.3.4");
  address.mapTo(4);
  EXPECT_EQ(address.string(), "1.2.3.4");

  // The unspecified address stays unspecified through a mapping, although
  // the former field still holds ::ffff:0.0.0.0.
  CIPAddress any("::ffff:0.0.0.0");
  any.mapTo(4);
  EXPECT_EQ(any.string(), "0.0.0.0");
  EXPECT_TRUE(any.is_inaddr_any());
  EXPECT_EQ(any.castKind(), 3);
  EXPECT_EQ(any, CIPAddress("0.0.0.0"));

  // An unknown address mapped to 6 does not throw; it reads as ::ffff:0.0.0.0.
  CIPAddress unknown;
  unknown.mapTo(6);
  EXPECT_EQ(unknown.string(), "::ffff:0.0.0.0");
}

TEST(CIPAddressArithmeticTest, MappingFailures) {
  struct Row {
    const char* address; // null: unknown type
    int32_t target;
    const char* text;
  };
  const Row rows[] = {
      {"::1", 4, "Cannot map address ::1 to ipv4. (Address is not a v6-mapped-v4 address.)"},
      {"::1.2.3.4", 4,
       "Cannot map address ::1.2.3.4 to ipv4. (Address is not a v6-mapped-v4 address.)"},
      {"1.2.3.4", 5, "Illegal operation. (Unknown address type cannot be mapped to another type.)"},
      {"::ffff:1.2.3.4", 255,
       "Illegal operation. (Unknown address type cannot be mapped to another type.)"},
      {nullptr, 4, "Illegal operation. (Unknown address types cannot be serialized.)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.address ? row.address : "unknown") + " to " +
                 std::to_string(row.target));
    CIPAddress address = row.address ? CIPAddress(row.address) : CIPAddress();
    const CIPAddress before(address);
    // Each failing mapping throws and leaves the type unchanged.
    CException e = thrownBy([&] { address.mapTo(row.target); });
    EXPECT_EQ(e.text(), row.text);
    EXPECT_EQ(address.type(), before.type());
    // The full value is compared only for known addresses.
    if (row.address) {
      EXPECT_EQ(address, before);
    }
  }
  CIPAddress v6("::1");
  EXPECT_EQ(thrownBy([&] { v6.mapTo(4); }).function(), "CIPAddress::mapTo");
}
