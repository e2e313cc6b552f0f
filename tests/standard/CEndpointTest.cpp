//===- CEndpointTest.cpp - Tests for CEndpoint -----------------------------===//
//
// Names used here resolve without a name server: "localhost" from the hosts
// file, "127.1" through the resolver's numeric reader, and names holding ':'
// or ".." are refused before any query is sent.
//
//===----------------------------------------------------------------------===//
#include "standard/CEndpoint.h"

#include "standard/CException.h"
#include "standard/CMessage.h"
#include "support/ExceptionCapture.h"

#include <ace/INET_Addr.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/un.h>

namespace {

using tern::CEndpoint;
using tern::CException;
using tern::CIPAddress;
using tern::test::thrownBy;

// Ports are read with atoi and cut to 16 bits: 70000 minus 65536 is 4464, 65536 becomes 0 and -1
// becomes 65535. Text after a second colon is ignored, and a missing or non-numeric port gives 0.
// Brackets around an IPv4 address are trimmed. In an IPv6 literal one character after ']' is
// skipped before the port, and an unbracketed IPv6 literal takes no port.
TEST(CEndpointTest, GrammarOfLiteralAddresses) {
  struct Row {
    const char* text;
    const char* expected; // string() of the result
  };
  const Row rows[] = {
      {"192.0.2.1", "192.0.2.1:0"},
      {"192.0.2.1:8080", "192.0.2.1:8080"},
      {"192.0.2.1:", "192.0.2.1:0"},
      {"192.0.2.1:80:90", "192.0.2.1:80"},
      {"192.0.2.1:70000", "192.0.2.1:4464"}, // cut to 16 bits
      {"192.0.2.1:65536", "192.0.2.1:0"},
      {"192.0.2.1:65535", "192.0.2.1:65535"},
      {"192.0.2.1:abc", "192.0.2.1:0"},
      {"192.0.2.1:  81x", "192.0.2.1:81"}, // atoi: leading blanks, stops at x
      {"192.0.2.1:-1", "192.0.2.1:65535"},
      {"192.0.2.1:53", "192.0.2.1:53"},
      {"[192.0.2.1]:80", "192.0.2.1:80"}, // brackets trimmed in the dotted branch
      {"[[192.0.2.1]]", "192.0.2.1:0"},
      {"[2001:db8::1]:8080", "[2001:db8::1]:8080"},
      {"[2001:db8::1]", "[2001:db8::1]:0"},
      {"[2001:db8::1]80", "[2001:db8::1]:0"}, // the 8 after ']' is skipped
      {"[2001:db8::1]x443", "[2001:db8::1]:443"},
      {"[2001:db8::1]:", "[2001:db8::1]:0"},
      {"2001:db8::1", "[2001:db8::1]:0"},
      {"::ffff:192.0.2.1", "[::ffff:192.0.2.1]:0"},
      {"[::ffff:192.0.2.1]:7", "[::ffff:192.0.2.1]:7"},
      {"[::1]:53", "[::1]:53"},
      {"::", "[::]:0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Catching lets one failing row report the exception text while the loop goes on to the rest.
    try {
      CEndpoint endpoint(row.text);
      EXPECT_EQ(endpoint.string(), row.expected);
    } catch (const CException& e) {
      ADD_FAILURE() << CException(e).text();
    }
  }
}

// The port text as written, before set() cuts it with atoi: what a caller
// validates must be exactly what set() would read.
TEST(CEndpointTest, SplitTextCutsAsTheGrammarDoes) {
  // splitText returns host and port as text without converting the port. A missing port reads "0"
  // for IPv4, names and empty text but "" for IPv6 literals. A name holding colons but no dot
  // stays whole as the host, and nested brackets around IPv4 are all trimmed.
  struct Row {
    const char* text;
    const char* host;
    const char* port;
  };
  const Row rows[] = {
      {"192.0.2.1", "192.0.2.1", "0"},
      {"192.0.2.1:", "192.0.2.1", "0"},
      {"192.0.2.1:70000", "192.0.2.1", "70000"},
      {"192.0.2.1:-1", "192.0.2.1", "-1"},
      {"192.0.2.1:abc", "192.0.2.1", "abc"},
      {"192.0.2.1:80:90", "192.0.2.1", "80"},
      {"192.0.2.1:  81x", "192.0.2.1", "  81x"},
      {"[[192.0.2.1]]:80", "192.0.2.1", "80"},
      {"host.example:8080", "host.example", "8080"},
      {"localhost:70000", "localhost", "70000"},
      {"[2001:db8::1]:70000", "2001:db8::1", "70000"},
      {"[2001:db8::1]", "2001:db8::1", ""},
      {"[2001:db8::1]:", "2001:db8::1", ""},
      {"[2001:db8::1]80", "2001:db8::1", "0"}, // the 8 after ']' is skipped
      {"2001:db8::1", "2001:db8::1", ""},
      {"host:80:90", "host:80:90", ""},
      {"", "", "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const CEndpoint::TextParts parts = CEndpoint::splitText(row.text);
    EXPECT_EQ(parts.host, row.host);
    EXPECT_EQ(parts.port, row.port);
  }
}

// Each row only has to end at some loopback address, so it passes whichever family the resolver
// gives for the name; the port still comes from the text.
TEST(CEndpointTest, GrammarResolvesNamesThatAreNoLiteral) {
  struct Row {
    const char* text;
    uint16_t port;
  };
  const Row rows[] = {
      {"localhost", 0},
      {"localhost:8080", 8080}, // a name without dots and a port
      {"127.1:8080", 8080},     // dotted, not a strict dotted quad: resolved
      {"[localhost]:99", 99},   // a bracketed name
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    CEndpoint endpoint(row.text);
    EXPECT_TRUE(endpoint.ip_address().isLoopback()) << endpoint.string();
    EXPECT_EQ(endpoint.port(), row.port);
  }
}

// Empty text is refused with its own message, while the other rows reach name resolution and name
// the whole text as given, brackets and port included. Each failure reports the endpoint itself as
// the object.
TEST(CEndpointTest, GrammarFailures) {
  struct Row {
    const char* text;
    const char* expected;
  };
  const Row rows[] = {
      {"", "Cannot create endpoint. (Text '' is not a valid ip address or host name.)"},
      // No dot and two colons: the whole text is the host name.
      {"host:80:90", "Failed to resolve host name 'host:80:90'. (Name does not resolve.)"},
      {"[bad..name]:80", "Failed to resolve host name '[bad..name]:80'. (Name does not resolve.)"},
      {"bad..name", "Failed to resolve host name 'bad..name'. (Name does not resolve.)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Starts from a known value so the check below can show that a failed set changed nothing.
    CEndpoint endpoint("192.0.2.9:53");
    CException e = thrownBy([&] { endpoint.set(row.text); });
    EXPECT_EQ(e.text(), row.expected);
    EXPECT_EQ(e.function(), "CEndpoint::set");
    EXPECT_EQ(e.module(), "standard");
    EXPECT_EQ(e.errorCode(), 0);
    EXPECT_EQ(e.className(), "tern::CEndpoint*");
    EXPECT_EQ(e.object(), static_cast<void*>(&endpoint));
    EXPECT_EQ(e.file(), "foundry/standard/CEndpoint.cpp");
    // A failed set leaves the endpoint as it was.
    EXPECT_EQ(endpoint.string(), "192.0.2.9:53");
  }
}

TEST(CEndpointTest, DefaultIsTheIPv6AnyAddress) {
  CEndpoint endpoint;
  EXPECT_EQ(endpoint.protocol_family(), AF_INET6);
  // 28 is the size of sockaddr_in6; the 16 seen for IPv4 below is the size of sockaddr_in.
  EXPECT_EQ(endpoint.addr_size(), 28);
  EXPECT_EQ(endpoint.string(), "[::]:0");
}

TEST(CEndpointTest, ConstructionForms) {
  CEndpoint fromText(std::string("[2001:db8::5]:443"));
  // The copy constructor is one of the forms under test.
  CEndpoint copy(fromText); // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(copy.string(), "[2001:db8::5]:443");
  EXPECT_TRUE(copy == fromText);

  // ACE_INET_Addr takes the port first, then the host text; the endpoint made from it has the IPv4
  // size of 16.
  ACE_INET_Addr ace(static_cast<u_short>(53), "192.0.2.1");
  CEndpoint fromAce(ace);
  EXPECT_EQ(fromAce.string(), "192.0.2.1:53");
  EXPECT_EQ(fromAce.addr_size(), 16);

  CEndpoint fromAddress(CIPAddress("::1"), 8080);
  EXPECT_EQ(fromAddress.string(), "[::1]:8080");

  CEndpoint assigned;
  assigned = "192.0.2.7:1";
  EXPECT_EQ(assigned.string(), "192.0.2.7:1");
  assigned = std::string("[::2]:2");
  EXPECT_EQ(assigned.string(), "[::2]:2");
  assigned = fromAce;
  EXPECT_EQ(assigned.string(), "192.0.2.1:53");

  // Through the object interface, which reaches the endpoint's own parser.
  tern::CObject& object = assigned;
  EXPECT_TRUE(object.assignText("192.0.2.8:8"));
  EXPECT_EQ(object.asText(), "192.0.2.8:8");
  // The object interface call and fromString both report a successful parse with true.
  EXPECT_TRUE(assigned.fromString("[::3]:3"));
  EXPECT_EQ(assigned.string(), "[::3]:3");
}

// Building from a raw socket address reads its family first. IPv6 keeps the scope id and the flow
// info, which is set in network order and reads back as 0x12345. AF_UNIX is refused.
TEST(CEndpointTest, FromSocketAddress) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(67);
  inet_pton(AF_INET, "192.0.2.3", &v4.sin_addr);
  CEndpoint e4(reinterpret_cast<const sockaddr*>(&v4));
  EXPECT_EQ(e4.string(), "192.0.2.3:67");
  EXPECT_EQ(e4.protocol_family(), AF_INET);

  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(547);
  v6.sin6_scope_id = 3;
  v6.sin6_flowinfo = htonl(0x12345);
  inet_pton(AF_INET6, "fe80::1", &v6.sin6_addr);
  CEndpoint e6(reinterpret_cast<const sockaddr*>(&v6));
  EXPECT_EQ(e6.string(), "[fe80::1]:547");
  EXPECT_EQ(e6.scope_id(), 3u);
  EXPECT_EQ(e6.flow_info(), 0x12345u);

  sockaddr_un local{};
  local.sun_family = AF_UNIX;
  CException e = thrownBy([&] { CEndpoint bad(reinterpret_cast<const sockaddr*>(&local)); });
  EXPECT_EQ(e.text(), "Cannot construct endpoint. (Unknown protocol family.)");
  EXPECT_EQ(e.function(), "CEndpoint::CEndpoint");
}

// Port 53 survives each change of address, while the family and size follow the new address.
// Passing through IPv4 drops the flow info 7 and scope 2, so both read 0 once the address is IPv6
// again.
TEST(CEndpointTest, SettingTheAddressKeepsThePortAndTakesTheType) {
  CEndpoint endpoint("[::1]:53");
  endpoint.flow_info(7);
  endpoint.scope_id(2);
  endpoint.ip_address(CIPAddress("192.0.2.1"));
  EXPECT_EQ(endpoint.string(), "192.0.2.1:53");
  EXPECT_EQ(endpoint.protocol_family(), AF_INET);
  EXPECT_EQ(endpoint.addr_size(), 16);

  endpoint.ip_address(CIPAddress("2001:db8::9"));
  EXPECT_EQ(endpoint.string(), "[2001:db8::9]:53");
  EXPECT_EQ(endpoint.addr_size(), 28);
  EXPECT_EQ(endpoint.flow_info(), 0u);
  EXPECT_EQ(endpoint.scope_id(), 0u);

  // A default CIPAddress has no known type, so the set throws and leaves the endpoint as it was.
  CException e = thrownBy([&] { endpoint.ip_address(CIPAddress()); });
  EXPECT_EQ(e.text(), "Cannot set endpoint address. (Unknown ip address type.)");
  EXPECT_EQ(e.function(), "CEndpoint::ip_address");
  EXPECT_EQ(endpoint.string(), "[2001:db8::9]:53");
}

TEST(CEndpointTest, AddressReadingFollowsTheSocketAddress) {
  CEndpoint endpoint("192.0.2.1:1");
  const CIPAddress& cached = endpoint.ip_address();
  EXPECT_EQ(cached.string(), "192.0.2.1");
  // A change made through ACE is seen by the next reading.
  endpoint.ACE_INET_Addr::set(static_cast<u_short>(2), "192.0.2.2");
  EXPECT_EQ(endpoint.ip_address().string(), "192.0.2.2");
  EXPECT_EQ(endpoint.port(), 2);
}

// port() works in host order and net_port() in network order on the same field, so a value set
// through one is seen through the other.
TEST(CEndpointTest, PortsFlowLabelAndScope) {
  CEndpoint endpoint("[2001:db8::1]:0");
  endpoint.port(0x1234);
  EXPECT_EQ(endpoint.port(), 0x1234);
  EXPECT_EQ(endpoint.net_port(), htons(0x1234));
  endpoint.net_port(htons(80));
  EXPECT_EQ(endpoint.port(), 80);
  EXPECT_EQ(endpoint.string(), "[2001:db8::1]:80");

  endpoint.flow_info(0xABCDE);
  EXPECT_EQ(endpoint.flow_info(), 0xABCDEu);
  // raw points into the endpoint, so the setters called after this line show through it.
  const auto* raw = reinterpret_cast<const sockaddr_in6*>(endpoint.sock_addr());
  EXPECT_EQ(raw->sin6_flowinfo, htonl(0xABCDE)); // network order in the socket address
  endpoint.scope_id(4);
  EXPECT_EQ(endpoint.scope_id(), 4u);
  EXPECT_EQ(raw->sin6_scope_id, 4u); // an interface index, as the system keeps it

  CEndpoint v4("192.0.2.1:9");
  // Flow info and scope exist only for IPv6: on an IPv4 endpoint the setters have no visible
  // effect and both values read 0.
  v4.flow_info(5);
  v4.scope_id(5);
  EXPECT_EQ(v4.flow_info(), 0u);
  EXPECT_EQ(v4.scope_id(), 0u);
  EXPECT_EQ(v4.string(), "192.0.2.1:9");
}

TEST(CEndpointTest, SetTypeAnyAndLoopback) {
  CEndpoint endpoint("[2001:db8::1]:53");
  // Type 255 zeroes every byte of the socket address but keeps its IPv6 size of 28.
  endpoint.set_type(255);
  const auto* raw = reinterpret_cast<const unsigned char*>(endpoint.sock_addr());
  bool allZero = true;
  for (int i = 0; i < endpoint.addr_size(); ++i)
    allZero = allZero && raw[i] == 0;
  EXPECT_TRUE(allZero);
  EXPECT_EQ(endpoint.addr_size(), 28);

  endpoint.port(53);
  // Types 4 and 6 also reset the port, so the 53 set just before is gone; 5 is rejected below.
  endpoint.set_type(4);
  EXPECT_EQ(endpoint.string(), "0.0.0.0:0");
  endpoint.set_type(6);
  EXPECT_EQ(endpoint.string(), "[::]:0");

  CException e = thrownBy([&] { endpoint.set_type(5); });
  EXPECT_EQ(e.text(), "Cannot set endpoint address. (Unknown ip address type.)");

  CEndpoint v4("192.0.2.1:67");
  // Loopback and any-address keep both the port and the family.
  v4.setLoopback();
  EXPECT_EQ(v4.string(), "127.0.0.1:67");
  v4.set_inaddr_any();
  EXPECT_EQ(v4.string(), "0.0.0.0:67");
  CEndpoint v6("[2001:db8::1]:68");
  v6.setLoopback();
  EXPECT_EQ(v6.string(), "[::1]:68");
  v6.set_inaddr_any();
  EXPECT_EQ(v6.string(), "[::]:68");
}

TEST(CEndpointTest, UnknownLengthThrows) {
  CEndpoint endpoint("192.0.2.1:1");
  // A length of 8 matches neither the IPv4 size of 16 nor the IPv6 size of 28, so the family
  // cannot be told.
  endpoint.set_size(8);
  CException family = thrownBy([&] { endpoint.protocol_family(); });
  EXPECT_EQ(family.text(), "Cannot resolve protocol family. (Unknown protocol family.)");
  EXPECT_EQ(family.function(), "CEndpoint::protocol_family");
  // The class name ends in const* because both readers are const members.
  EXPECT_EQ(family.className(), "tern::CEndpoint const*");
  CException address = thrownBy([&] { endpoint.ip_address(); });
  EXPECT_EQ(address.text(), "Cannot resolve endpoint ip address. (Unknown protocol family.)");
  EXPECT_EQ(address.function(), "CEndpoint::ip_address");
  EXPECT_EQ(address.className(), "tern::CEndpoint const*");
}

TEST(CEndpointTest, ComparisonByAddressThenPortThenScope) {
  // Scope and flow are set after parsing, because the text carries neither.
  auto make = [](const char* text, uint32_t scope, uint32_t flow) {
    CEndpoint e(text);
    e.scope_id(scope);
    e.flow_info(flow);
    return e;
  };
  struct Row {
    const char* name;
    CEndpoint a;
    CEndpoint b;
    int order; // -1: a < b, 0: equal, 1: a > b
  };
  // Flow info takes no part in the ordering. Any IPv6 address sorts above any IPv4 one, even [::]
  // above 255.255.255.255. The port decides before the scope, so port 6 beats port 5 although its
  // scope, 1, is below 2.
  const Row rows[] = {
      {"same", make("192.0.2.1:5", 0, 0), make("192.0.2.1:5", 0, 0), 0},
      {"flow label only", make("[::1]:5", 0, 1), make("[::1]:5", 0, 2), 0},
      {"address first", make("192.0.2.1:9", 0, 0), make("192.0.2.2:1", 0, 0), -1},
      {"IPv6 above IPv4", make("[::]:1", 0, 0), make("255.255.255.255:9", 0, 0), 1},
      {"then port", make("192.0.2.1:80", 0, 0), make("192.0.2.1:443", 0, 0), -1},
      {"then scope", make("[fe80::1]:5", 3, 0), make("[fe80::1]:5", 2, 0), 1},
      {"port before scope", make("[fe80::1]:6", 1, 0), make("[fe80::1]:5", 2, 0), 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.a == row.b, row.order == 0);
    EXPECT_EQ(row.a != row.b, row.order != 0);
    EXPECT_EQ(row.a < row.b, row.order < 0);
    EXPECT_EQ(row.a > row.b, row.order > 0);
    EXPECT_EQ(row.a <= row.b, row.order <= 0);
    EXPECT_EQ(row.a >= row.b, row.order >= 0);
    // Swapping the operands must flip the order, so < is checked both ways.
    EXPECT_EQ((row.b < row.a), row.order > 0);
  }
}

TEST(CEndpointTest, MessageArgumentIsTheText) {
  // %1 marks where the first streamed argument goes, and an endpoint is inserted as its string()
  // text.
  tern::CMessage message("Cannot connect to server '%1'.");
  message << CEndpoint("[::1]:53");
  EXPECT_EQ(message.text(), "Cannot connect to server '[::1]:53'.");
}

} // namespace
