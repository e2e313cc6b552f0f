//===- CHostInfoTest.cpp - Tests for CHostInfo -----------------------------===//
//
// Only lookups that the system answers without a name server: "localhost"
// and this computer's name from the hosts file, 127.0.0.1 back to
// "localhost", :: (which the resolver gives back as its numeric text without
// asking), names it refuses before any query, and services from the
// services file.
//
//===----------------------------------------------------------------------===//
#include "standard/CHostInfo.h"

#include "standard/CEndpoint.h"
#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <netdb.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tern::CEndpoint;
using tern::CIPAddress;
using tern::test::thrownBy;

// Reaches the internal steps so that they can be fed chosen inputs.
struct HostInfoProbe : CHostInfo {
  using CHostInfo::_reorder;
  using CHostInfo::_setName;
};

std::vector<std::string> texts(const std::vector<CIPAddress>& addresses) {
  std::vector<std::string> result;
  for (const CIPAddress& address : addresses)
    result.push_back(address.string());
  return result;
}

// True when the hosts file names `host`, so resolving it asks no server.
bool inHostsFile(const std::string& host) {
  std::ifstream hosts("/etc/hosts");
  std::string line;
  while (std::getline(hosts, line)) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string word;
    words >> word; // the address
    while (words >> word)
      if (word == host)
        return true;
  }
  return false;
}

TEST(CHostInfoTest, ReorderPutsThePreferredTypeFirstAndReversesTheRest) {
  struct Row {
    std::vector<const char*> resolved;
    int preference;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {{"2001:db8::a", "192.0.2.2", "2001:db8::c", "192.0.2.4"}, 0,
       {"192.0.2.2", "192.0.2.4", "2001:db8::c", "2001:db8::a"}},
      {{"2001:db8::a", "192.0.2.2", "2001:db8::c", "192.0.2.4"}, 1,
       {"2001:db8::a", "2001:db8::c", "192.0.2.4", "192.0.2.2"}},
      {{"2001:db8::a", "192.0.2.2", "2001:db8::c", "192.0.2.4"}, 7,
       {"2001:db8::a", "2001:db8::c", "192.0.2.4", "192.0.2.2"}},
      {{"2001:db8::a", "192.0.2.2", "2001:db8::c", "192.0.2.4"}, 2,
       {"2001:db8::a", "192.0.2.2", "2001:db8::c", "192.0.2.4"}},
      {{"::1", "127.0.0.1"}, 2, {"::1", "127.0.0.1"}},
      {{"::1", "127.0.0.1"}, 0, {"127.0.0.1", "::1"}},
      {{"127.0.0.1", "::1"}, 1, {"::1", "127.0.0.1"}},
      {{"192.0.2.1", "192.0.2.2", "192.0.2.3"}, 1, {"192.0.2.3", "192.0.2.2", "192.0.2.1"}},
      {{}, 0, {}},
  };
  for (const Row& row : rows) {
    HostInfoProbe info;
    std::string trace = "preference " + std::to_string(row.preference) + ":";
    for (const char* text : row.resolved) {
      info.addresses.emplace_back(text);
      trace += std::string(" ") + text;
    }
    SCOPED_TRACE(trace);
    info._reorder(row.preference);
    EXPECT_EQ(texts(info.addresses), row.expected);
  }
}

TEST(CHostInfoTest, NameRule) {
  HostInfoProbe shortOnly;
  shortOnly._setName("vm");
  EXPECT_EQ(shortOnly.shortName(), "vm");
  EXPECT_EQ(shortOnly.fqdn(), "vm"); // no fully qualified name was known

  HostInfoProbe fqdnOnly;
  fqdnOnly._setName("db.example.org");
  EXPECT_EQ(fqdnOnly.fqdn(), "db.example.org");
  EXPECT_EQ(fqdnOnly.shortName(), "db");

  HostInfoProbe both;
  both._setName("db.example.org");
  both._setName("db1");
  EXPECT_EQ(both.shortName(), "db1");
  EXPECT_EQ(both.fqdn(), "db.example.org"); // a short name does not replace it
  both._setName("db2.example.org");
  EXPECT_EQ(both.fqdn(), "db2.example.org"); // later names of a kind win

  CHostInfo empty;
  EXPECT_EQ(empty.shortName(), "");
  EXPECT_EQ(empty.fqdn(), "");
}

TEST(CHostInfoTest, ResolvesLocalhostFromTheHostsFile) {
  CHostInfo info;
  ASSERT_TRUE(info.resolve("localhost", 2));
  ASSERT_FALSE(info.addresses.empty());
  for (const CIPAddress& address : info.addresses)
    EXPECT_TRUE(address.isLoopback()) << address.string();
  EXPECT_EQ(info.shortName(), "localhost");

  CHostInfo constructed(std::string("localhost"), 0);
  ASSERT_FALSE(constructed.addresses.empty());
  // Preference 0 puts an IPv4 address first whenever there is one.
  EXPECT_EQ(constructed.addresses.front().type(), 4);
}

TEST(CHostInfoTest, NullHostResolvesThisComputersName) {
  char name[1024] = {};
  ASSERT_EQ(gethostname(name, sizeof name - 1), 0);
  if (!inHostsFile(name))
    GTEST_SKIP() << "'" << name << "' is not in the hosts file; resolving it would ask a server";
  CHostInfo info;
  ASSERT_TRUE(info.resolve(nullptr, 2));
  EXPECT_FALSE(info.addresses.empty());
  const std::string own(name);
  EXPECT_EQ(info.shortName(), own.substr(0, own.find('.')));
}

TEST(CHostInfoTest, FailedResolutionChangesNothing) {
  CHostInfo info("localhost", 2);
  ASSERT_FALSE(info.addresses.empty());
  const std::vector<std::string> before = texts(info.addresses);
  for (const char* name : {"host:80:90", "bad..name"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(info.resolve(name, 2));
    EXPECT_EQ(texts(info.addresses), before);
    EXPECT_EQ(info.fqdn(), "localhost");
  }
  CHostInfo unresolved("bad..name", 1);
  EXPECT_TRUE(unresolved.addresses.empty());
  EXPECT_EQ(unresolved.fqdn(), "");
}

TEST(CHostInfoTest, ReverseResolution) {
  CHostInfo info;
  info.addresses.emplace_back("192.0.2.1");
  ASSERT_TRUE(info.reverse(CIPAddress("127.0.0.1")));
  EXPECT_EQ(info.fqdn(), "localhost");
  // The address list is not touched by a reverse lookup.
  EXPECT_EQ(texts(info.addresses), std::vector<std::string>{"192.0.2.1"});

  // An address without a name comes back as its numeric text.
  CHostInfo any((CIPAddress("::")));
  EXPECT_EQ(any.fqdn(), "::");
}

TEST(CHostInfoTest, ReverseOfAnUnknownAddressThrowsTheAddressError) {
  CHostInfo info;
  EXPECT_EQ(thrownBy([&] { info.reverse(CIPAddress()); }).text(),
            "Illegal operation. (Unknown address types cannot provide raw address values.)");
}

TEST(CHostInfoTest, HostNameOf) {
  EXPECT_EQ(hostNameOf(CIPAddress("127.0.0.1")), "localhost");
  EXPECT_EQ(hostNameOf(CEndpoint("127.0.0.1:53")), "localhost:53");
  EXPECT_EQ(hostNameOf(CEndpoint("[::]:7")), ":::7"); // numeric text, then ":7"
  // The names are reachable through the library's namespace as well.
  EXPECT_EQ(tern::hostNameOf(CIPAddress("127.0.0.1")), "localhost");
}

TEST(CHostInfoTest, ServicePort) {
  if (getservbyname("domain", "udp") == nullptr)
    GTEST_SKIP() << "no services file";
  struct Row {
    const char* service;
    int protocol;
    uint16_t port;
  };
  const Row rows[] = {
      {"domain", 17, 53},
      {"http", 6, 80},    // no datagram service: found through the tcp table
      {"5353", 17, 5353}, // numeric service text
      {"no-such-service", 6, 0},
      {"no-such-service", 17, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.service) + "/" + std::to_string(row.protocol));
    EXPECT_EQ(CHostInfo::servicePort(row.service, row.protocol, nullptr), row.port);
  }
  EXPECT_EQ(CHostInfo::servicePort("domain", 17, "127.0.0.1"), 53);
}

} // namespace
