//===- CIPAddressTest.cpp - Address text, classification and comparison ---===//
#include "standard/CIPAddress.h"

#include "standard/CException.h"
#include "standard/CMessage.h"
#include "support/ExceptionCapture.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using tern::CException;
using tern::CIPAddress;
using tern::test::thrownBy;

namespace {

// Copies the raw_len() bytes that start at raw_addr() into a vector, so tests can compare the
// stored bytes with ==. raw_addr() throws on an address of unknown type, so use this only on typed
// addresses.
std::vector<uint8_t> bytesOf(const CIPAddress& address) {
  return std::vector<uint8_t>(address.raw_addr(), address.raw_addr() + address.raw_len());
}

} // namespace

TEST(CIPAddressTest, ReadsStrictDottedQuads) {
  struct Row {
    const char* text;
    const char* standard;
  };
  const Row rows[] = {
      // clang-format off
      {"192.168.001.010", "192.168.1.10"},
      {"010.0.0.1", "10.0.0.1"}, // decimal, never octal
      {"000.000.000.000", "0.0.0.0"},
      {"0.0.0.0", "0.0.0.0"},
      {"255.255.255.255", "255.255.255.255"},
      {"1.2.3.4", "1.2.3.4"},
      {"099.199.249.255", "99.199.249.255"},
      // clang-format on
  };
  // Each row also goes through isValidText, so the static check and the constructor must agree on
  // every text.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CIPAddress address(row.text);
    EXPECT_EQ(address.type(), 4);
    EXPECT_EQ(address.string(), row.standard);
    EXPECT_TRUE(CIPAddress::isValidText(row.text));
  }
}

// Each text must fail both isValidText and fromString. Any text with a colon is judged by the IPv6
// rules, so a port suffix, brackets, a second "::", a five-digit group or a lone colon all fail.
TEST(CIPAddressTest, RefusesEverythingButADottedQuadOrIPv6Text) {
  const char* const texts[] = {
      "0000.0.0.1",       // a field of four digits
      "256.1.1.1",        // a field above 255
      "1.2.3.999",        //
      "1.2.3",            // too few fields
      "1.2.3.4.5",        // too many
      "1..2.3",           // an empty field
      ".1.2.3",           //
      "1.2.3.4.",         // a trailing dot makes an empty fifth field
      " 1.2.3.4",         // blanks
      "1.2.3.4 ",         //
      "+1.2.3.4",         // signs
      "1.2.3.-4",         //
      "0x1.2.3.4",        // other characters
      "1.2.3.4/24",       //
      "a.b.c.d",          //
      "",                 //
      "001.002.003.0004", // 16 characters
      "1.2.3.4.5.6.7.8",  // 15 characters, eight fields
      "1.2.3.4:80",       // a colon goes to the IPv6 reader, which takes no port
      "[::1]",            //
      "::1::2",           //
      "12345::1",         //
      ":",                //
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(CIPAddress::isValidText(text));

    // The address starts as a valid 10.0.0.1. This shows that a refused text wipes the earlier
    // value instead of leaving it in place.
    CIPAddress address("10.0.0.1");
    CException e = thrownBy([&] { address.fromString(text); });
    // The message text comes first, then the reason in parentheses. The reason quotes the refused
    // text exactly as given.
    EXPECT_EQ(e.text(), "Cannot create an ip address. (Text '" + std::string(text) +
                            "' is not a valid IP address.)");
    // A refused text leaves an address of unknown type that holds nothing.
    EXPECT_EQ(address.type(), 255);
    EXPECT_FALSE(address.isValid());
    // is_inaddr_any() holds even for the unknown type, so an emptied address reads as the any
    // value.
    EXPECT_TRUE(address.is_inaddr_any());
  }
}

// Checks every field of the throw site that a refused text reports. The class name is the type of
// the this pointer, the error code is 0, and the object is the thrower's own address.
TEST(CIPAddressTest, RefusedTextFailureIdentifiesTheSite) {
  CIPAddress address;
  // Calls _set directly, so the site is _set itself rather than a caller that forwards to it.
  CException e = thrownBy([&] { address._set("1.2.3"); });
  EXPECT_EQ(e.function(), "CIPAddress::_set");
  EXPECT_EQ(e.className(), "tern::CIPAddress*");
  EXPECT_EQ(e.module(), "standard");
  EXPECT_EQ(e.file(), "foundry/standard/CIPAddress.cpp");
  EXPECT_EQ(e.errorCode(), 0);
  EXPECT_EQ(e.severity(), CException::SEVERITY_ERROR);
  // object() points at the instance that threw, which ties the failure to this address.
  EXPECT_EQ(e.object(), &address);

  // A null text is an empty one, not a crash.
  EXPECT_EQ(thrownBy([&] { address._set(nullptr); }).text(),
            "Cannot create an ip address. (Text '' is not a valid IP address.)");
}

TEST(CIPAddressTest, ReadsAndWritesIPv6Text) {
  struct Row {
    const char* text;
    const char* standard;
  };
  const Row rows[] = {
      {"::1", "::1"},
      {"::", "::"},
      {"0:0:0:0:0:0:0:1", "::1"},
      {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
      {"fe80::1", "fe80::1"},
      {"::ffff:1.2.3.4", "::ffff:1.2.3.4"},
      {"0000:0000:0000:0000:0000:ffff:7F00:0001", "::ffff:127.0.0.1"},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_TRUE(CIPAddress::isValidText(row.text));
    CIPAddress address;
    EXPECT_EQ(address._set(row.text), 6);
    EXPECT_EQ(address.string(), row.standard);
    EXPECT_EQ(address.text(), row.standard);
    EXPECT_EQ(address.asText(), row.standard);
  }
}

TEST(CIPAddressTest, FatStringHasFixedWidthAndReadsBack) {
  struct Row {
    const char* text;
    const char* fat;
  };
  const Row rows[] = {
      {"10.0.0.1", "010.000.000.001"},
      {"255.255.255.255", "255.255.255.255"},
      {"0.0.0.0", "000.000.000.000"},
      {"::1", "0000:0000:0000:0000:0000:0000:0000:0001"},
      {"2001:db8::ab:CDEF", "2001:0db8:0000:0000:0000:0000:00ab:cdef"},
      {"::ffff:1.2.3.4", "0000:0000:0000:0000:0000:ffff:0102:0304"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const CIPAddress address(row.text);
    EXPECT_EQ(address.fat_string(), row.fat);
    // Reading the fat form back gives an equal address. This works because padded fields are read
    // as decimal, not octal.
    EXPECT_EQ(CIPAddress(address.fat_string()), address);
  }
}

// Each operation that needs an address value throws on the unknown type, and each row names the
// reporting function. text() reports as CIPAddress::string, which shows that it goes through
// string().
TEST(CIPAddressTest, UnknownTypeHasNoValueToUse) {
  const CIPAddress unknown;
  struct Row {
    const char* what;
    std::function<void()> action;
    const char* text;
    const char* function;
  };
  // settable is non-const so that set_inaddr_any and setLoopback can be called. The check inside
  // the loop shows that both throw and leave the type at 255.
  CIPAddress settable;
  const Row rows[] = {
      {"string", [&] { unknown.string(); },
       "Illegal operation. (Unknown address types cannot be serialized.)", "CIPAddress::string"},
      {"text", [&] { unknown.text(); },
       "Illegal operation. (Unknown address types cannot be serialized.)", "CIPAddress::string"},
      {"fat_string", [&] { unknown.fat_string(); },
       "Illegal operation. (Unknown address types cannot be serialized.)",
       "CIPAddress::fat_string"},
      {"raw_addr", [&] { unknown.raw_addr(); },
       "Illegal operation. (Unknown address types cannot provide raw address values.)",
       "CIPAddress::raw_addr"},
      {"addr_family", [&] { unknown.addr_family(); },
       "Illegal operation. (Unknown address types do not have an address family.)",
       "CIPAddress::addr_family"},
      {"set_inaddr_any", [&] { settable.set_inaddr_any(); },
       "Illegal operation. (Unknown address types do not have an 'any' value.)",
       "CIPAddress::set_inaddr_any"},
      {"setLoopback", [&] { settable.setLoopback(); },
       "Illegal operation. (Unknown address types do not have a loopback value.)",
       "CIPAddress::setLoopback"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CException e = thrownBy(row.action);
    EXPECT_EQ(e.text(), row.text);
    EXPECT_EQ(e.function(), row.function);
    EXPECT_EQ(settable.type(), 255);
  }
  // raw_len() answers 0 for the unknown type and does not throw, unlike raw_addr().
  EXPECT_EQ(unknown.raw_len(), 0u);
  // Operations marked constant report a constant thrower.
  EXPECT_EQ(thrownBy([&] { unknown.string(); }).className(), "tern::CIPAddress const*");
}

// Every constructor form is checked for its type and its standard text. Rows of unknown type check
// only is_inaddr_any(), since string() would throw for them.
TEST(CIPAddressTest, ConstructsFromEveryForm) {
  in_addr v4{};
  inet_pton(AF_INET, "192.0.2.7", &v4);
  in6_addr v6{};
  inet_pton(AF_INET6, "2001:db8::7", &v6);
  const uint8_t raw4[] = {10, 1, 2, 3};
  const uint8_t raw16[] = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
  // htonl stores 0x01020304 in network order, so the bytes are 1, 2, 3, 4. As IPv4 this reads as
  // 1.2.3.4. As IPv6 it fills the last four of the 16 bytes, giving ::1.2.3.4.
  const uint32_t networkValue = htonl(0x01020304);

  struct Row {
    const char* what;
    CIPAddress address;
    int32_t type;
    const char* standard; // null for the unknown type
  };
  const Row rows[] = {
      {"default", CIPAddress(), 255, nullptr},
      {"type 4", CIPAddress(4), 4, "0.0.0.0"},
      {"type 6", CIPAddress(6), 6, "::"},
      {"type 255", CIPAddress(255), 255, nullptr},
      {"in_addr", CIPAddress(v4), 4, "192.0.2.7"},
      {"in6_addr", CIPAddress(v6), 6, "2001:db8::7"},
      {"4 raw bytes", CIPAddress(raw4, sizeof raw4), 4, "10.1.2.3"},
      {"16 raw bytes", CIPAddress(raw16, sizeof raw16), 6, "fe80::9"},
      {"value as IPv4", CIPAddress(networkValue, 4), 4, "1.2.3.4"},
      {"value as IPv6", CIPAddress(networkValue, 6), 6, "::1.2.3.4"},
      {"value of unknown type", CIPAddress(networkValue, 255), 255, nullptr},
      {"std::string", CIPAddress(std::string("10.9.8.7")), 4, "10.9.8.7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.address.type(), row.type);
    if (row.standard != nullptr)
      EXPECT_EQ(row.address.string(), row.standard);
    else
      EXPECT_TRUE(row.address.is_inaddr_any());
  }

  // Each assignment replaces both the type and the value: IPv4 struct, then IPv6 struct, then
  // text.
  CIPAddress assigned;
  assigned = v4;
  EXPECT_EQ(assigned.string(), "192.0.2.7");
  assigned = v6;
  EXPECT_EQ(assigned.string(), "2001:db8::7");
  assigned = "10.0.0.1";
  EXPECT_EQ(assigned.string(), "10.0.0.1");
  // A refused text in an assignment throws and leaves the unknown type, just as fromString does.
  EXPECT_THROW(assigned = "10.0.0.", CException);
  EXPECT_EQ(assigned.type(), 255);

  EXPECT_THROW(CIPAddress("not an address"), CException);
  // Three raw bytes match no address length, so the constructor throws.
  EXPECT_THROW(CIPAddress(raw4, 3), CException);
}

TEST(CIPAddressTest, SetTakesFourOrSixteenBytesOnly) {
  const uint8_t raw[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  CIPAddress address(raw, 16);
  EXPECT_EQ(address.raw_len(), 16u);
  EXPECT_EQ(address.addr_family(), AF_INET6);
  EXPECT_EQ(bytesOf(address), std::vector<uint8_t>(raw, raw + 16));

  // set with 4 bytes turns a 16-byte address into IPv4, with the AF_INET family and only the first
  // 4 bytes kept. It returns true.
  EXPECT_TRUE(address.set(raw, 4));
  EXPECT_EQ(address.type(), 4);
  EXPECT_EQ(address.raw_len(), 4u);
  EXPECT_EQ(address.addr_family(), AF_INET);
  EXPECT_EQ(bytesOf(address), std::vector<uint8_t>(raw, raw + 4));

  // The lengths sit on both sides of 4 and 16. Each one throws from CIPAddress::set and leaves the
  // address, which held ::1, as an empty address of unknown type.
  for (std::size_t length : {0, 3, 5, 8, 15, 17}) {
    SCOPED_TRACE(length);
    CIPAddress held("::1");
    CException e = thrownBy([&] { held.set(raw, length); });
    EXPECT_EQ(e.text(),
              "Illegal operation. (Address length does not match any known address type.)");
    EXPECT_EQ(e.function(), "CIPAddress::set");
    EXPECT_EQ(held.type(), 255);
    EXPECT_TRUE(held.is_inaddr_any());
  }
}

TEST(CIPAddressTest, AnyAndLoopbackKeepTheType) {
  CIPAddress v4("192.0.2.1");
  v4.setLoopback();
  EXPECT_EQ(v4.string(), "127.0.0.1");
  v4.set_inaddr_any();
  EXPECT_EQ(v4.string(), "0.0.0.0");

  CIPAddress v6("2001:db8::1");
  v6.setLoopback();
  EXPECT_EQ(v6.string(), "::1");
  v6.set_inaddr_any();
  EXPECT_EQ(v6.string(), "::");
}

TEST(CIPAddressTest, CastKind) {
  struct Row {
    const char* text;
    int32_t kind;
  };
  const Row rows[] = {
      {"0.0.0.0", 3},   {"255.255.255.255", 2},
      {"224.0.0.0", 1}, {"239.255.255.255", 1},
      {"230.1.2.3", 1}, {"223.255.255.255", 0},
      {"240.0.0.0", 0}, {"10.0.0.1", 0},
      {"::", 3},        {"ff02::1", 1},
      {"ff00::", 1},    {"fe80::1", 0},
      {"::1", 0},       {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CIPAddress(row.text).castKind(), row.kind);
  }
  EXPECT_EQ(CIPAddress().castKind(), 3);
}

TEST(CIPAddressTest, ScopeAndItsPredicates) {
  struct Row {
    const char* text;
    int32_t scope;
    bool loopback;
    bool linkLocal;
    bool siteLocal;
  };
  const Row rows[] = {
      {"127.0.0.1", 0, true, false, false},
      {"127.0.0.2", 4, false, false, false},
      {"10.0.0.1", 4, false, false, false},
      {"224.0.0.1", 4, false, false, false},
      {"255.255.255.255", 4, false, false, false},
      {"0.0.0.0", 4, false, false, false},
      {"::1", 0, true, false, false},
      {"::ffff:127.0.0.1", 0, true, false, false},
      {"::ffff:127.0.0.2", 4, false, false, false},
      {"fe80::1", 1, false, true, false},
      {"febf::1", 1, false, true, false},
      {"fec0::1", 2, false, false, true},
      {"feff::1", 2, false, false, true},
      {"2001:db8::1", 5, false, false, false},
      {"3fff::1", 5, false, false, false},
      {"4000::1", 4, false, false, false},
      {"fc00::1", 4, false, false, false},
      {"::", 4, false, false, false},
      {"ff01::1", 0, false, false, false},
      {"ff02::1", 1, false, false, false}, // multicast is never link-local unicast
      {"ff05::1", 2, false, false, false},
      {"ff08::1", 3, false, false, false},
      {"ff0e::1", 4, false, false, false},
      {"ff03::1", 6, false, false, false},
      {"ff1f::1", 6, false, false, false},
      {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", 6, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const CIPAddress address(row.text);
    EXPECT_EQ(address.scope(), row.scope);
    EXPECT_EQ(address.isLoopback(), row.loopback);
    EXPECT_EQ(address.isLinkLocal(), row.linkLocal);
    EXPECT_EQ(address.isSiteLocal(), row.siteLocal);
  }
  // An address of unknown type reports scope 4 and does not throw.
  EXPECT_EQ(CIPAddress().scope(), 4);
}

TEST(CIPAddressTest, V4Mapped) {
  EXPECT_TRUE(CIPAddress("::ffff:1.2.3.4").isV4Mapped());
  EXPECT_TRUE(CIPAddress("::ffff:0.0.0.0").isV4Mapped());
  EXPECT_FALSE(CIPAddress("::1.2.3.4").isV4Mapped());
  EXPECT_FALSE(CIPAddress("1::ffff:1.2.3.4").isV4Mapped());
  EXPECT_FALSE(CIPAddress("1.2.3.4").isV4Mapped());
  EXPECT_FALSE(CIPAddress("255.255.255.255").isV4Mapped());
  EXPECT_FALSE(CIPAddress().isV4Mapped());
}

TEST(CIPAddressTest, ComparesByFamilyThenBytes) {
  struct Row {
    const char* a;
    const char* b;
    int order; // -1 a < b, 0 equal, 1 a > b
  };
  const Row rows[] = {
      {"10.0.0.2", "10.0.0.1", 1},
      {"10.0.0.1", "10.0.0.1", 0},
      {"9.255.255.255", "10.0.0.0", -1},
      {"128.0.0.0", "127.255.255.255", 1}, // bytes compare unsigned
      {"::", "255.255.255.255", 1},        // any IPv6 is above any IPv4
      {"0.0.0.1", "::1", -1},
      {"::ffff:1.2.3.4", "1.2.3.4", 1},
      {"2001:db8::2", "2001:db8::1", 1},
      {"fe80::", "2001::", 1},
      {"::1", "::1", 0},
  };
  // All six operators are checked against one expected order per row, so they cannot drift apart.
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
    const CIPAddress a(row.a), b(row.b);
    EXPECT_EQ(a == b, row.order == 0);
    EXPECT_EQ(a != b, row.order != 0);
    EXPECT_EQ(a > b, row.order > 0);
    EXPECT_EQ(a < b, row.order < 0);
    EXPECT_EQ(a >= b, row.order >= 0);
    EXPECT_EQ(a <= b, row.order <= 0);
  }
}

// With exactly one unknown side, == is false and does not throw. With two unknown sides, == throws
// through raw_addr. The ordering operators throw whenever either side is unknown.
TEST(CIPAddressTest, ComparisonWithUnknownType) {
  const CIPAddress unknown, other, known("10.0.0.1");
  EXPECT_FALSE(unknown == known);
  EXPECT_FALSE(known == unknown);
  EXPECT_TRUE(known != unknown);

  EXPECT_EQ(thrownBy([&] { (void)(unknown == other); }).text(),
            "Illegal operation. (Unknown address types cannot provide raw address values.)");
  const struct {
    const char* name;
    bool (*compare)(const CIPAddress&, const CIPAddress&);
  } comparisons[] = {
      {">", [](const CIPAddress& a, const CIPAddress& b) { return a > b; }},
      {"<", [](const CIPAddress& a, const CIPAddress& b) { return a < b; }},
      {">=", [](const CIPAddress& a, const CIPAddress& b) { return a >= b; }},
  };
  for (const auto& comparison : comparisons) {
    SCOPED_TRACE(comparison.name);
    CException e = thrownBy([&] { comparison.compare(known, unknown); });
    EXPECT_EQ(e.text(), "Illegal operation. (Cannot compare ip addresses of unknown type.)");
    // <, > and >= all report CIPAddress::operator>, so the others are reached through operator>.
    EXPECT_EQ(e.function(), "CIPAddress::operator>");
    EXPECT_EQ(thrownBy([&] { comparison.compare(unknown, known); }).text(),
              "Illegal operation. (Cannot compare ip addresses of unknown type.)");
  }
}

// An address enters a CMessage as its standard text. An unknown address throws because it cannot
// be serialized. Used through CObject, assignText and asText round-trip the text, and a refused
// text throws instead of returning false.
TEST(CIPAddressTest, IsAMessageArgumentAndAnObject) {
  tern::CMessage message("Cannot reach %1 from %2.");
  message << CIPAddress("10.0.0.1") << CIPAddress("fe80::1");
  EXPECT_EQ(message.text(), "Cannot reach 10.0.0.1 from fe80::1.");

  tern::CMessage unset("%1");
  EXPECT_THROW(unset << CIPAddress(), CException);

  CIPAddress address;
  tern::CObject& object = address;
  EXPECT_TRUE(object.assignText("::ffff:10.0.0.1"));
  EXPECT_EQ(object.asText(), "::ffff:10.0.0.1");
  EXPECT_THROW(object.assignText("10.0.0"), CException);
}

TEST(CIPAddressTest, IsValidTextNeverThrows) {
  const std::string texts[] = {"",
                               std::string(5000, '1'),
                               std::string(5000, ':'),
                               std::string("1.2.3.4\0", 8),
                               "::1%eth0",
                               "\xff\xfe:"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    bool valid = true;
    EXPECT_NO_THROW(valid = CIPAddress::isValidText(text));
    EXPECT_EQ(valid, text == std::string("1.2.3.4\0", 8)); // read up to the first zero
  }
}
