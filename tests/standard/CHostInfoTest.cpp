//===- CHostInfoTest.cpp - Tests for CHostInfo -----------------------------===//
//
// Only lookups that the system answers without a name server: "localhost"
// and this computer's name from the hosts file, 127.0.0.1 back to
// "localhost", :: (which the resolver gives back as its numeric text without
// asking), names it refuses before any query, and services from the
// services file. For the rest this program supplies its own getaddrinfo,
// gethostbyname, getnameinfo and gethostbyaddr, which the library reaches
// instead of the C library's: while a test arms them they answer with
// chosen results and note what they were asked, otherwise they pass the
// call on.
//
//===----------------------------------------------------------------------===//
#include "standard/CHostInfo.h"

#include "standard/CEndpoint.h"
#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <netdb.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What the resolver functions below answer while `armed`.
struct FakeResolver {
  bool armed = false;
  const addrinfo* list = nullptr; // getaddrinfo: this list, or EAI_NONAME
  hostent* record = nullptr;      // gethostbyname, gethostbyaddr
  std::string askedName;          // by gethostbyname
  int askedLength = 0;            // by gethostbyaddr
  int askedFamily = 0;
} fake;

template <class F>
F* real(const char* name) {
  return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  if (!fake.armed)
    return real<decltype(getaddrinfo)>("getaddrinfo")(node, service, hints, result);
  if (fake.list == nullptr)
    return EAI_NONAME;
  *result = const_cast<addrinfo*>(fake.list);
  return 0;
}

extern "C" void freeaddrinfo(addrinfo* list) {
  if (list != fake.list)
    real<decltype(freeaddrinfo)>("freeaddrinfo")(list);
}

extern "C" hostent* gethostbyname(const char* name) {
  if (!fake.armed)
    return real<decltype(gethostbyname)>("gethostbyname")(name);
  fake.askedName = name;
  return fake.record;
}

extern "C" int getnameinfo(const sockaddr* address, socklen_t length, char* host,
                           socklen_t hostLength, char* service, socklen_t serviceLength,
                           int flags) {
  if (!fake.armed)
    return real<decltype(getnameinfo)>("getnameinfo")(address, length, host, hostLength, service,
                                                      serviceLength, flags);
  return EAI_NONAME;
}

extern "C" hostent* gethostbyaddr(const void* address, socklen_t length, int family) {
  if (!fake.armed)
    return real<decltype(gethostbyaddr)>("gethostbyaddr")(address, length, family);
  fake.askedLength = static_cast<int>(length);
  fake.askedFamily = family;
  return fake.record;
}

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
  result.reserve(addresses.size());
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
      // clang-format off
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
      // clang-format on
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
}

// Arms the fake resolver for one test and disarms it after.
class CHostInfoFakeTest : public ::testing::Test {
protected:
  void SetUp() override {
    fake = FakeResolver{};
    fake.armed = true;
  }
  void TearDown() override { fake = FakeResolver{}; }
};

TEST_F(CHostInfoFakeTest, TakesGetaddrinfosListInThePreferredOrder) {
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "2001:db8::6", &v6.sin6_addr);
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  inet_pton(AF_INET, "192.0.2.4", &v4.sin_addr);
  char canonical[] = "gateway.example.org";
  // An entry without an address and one of an unknown length are skipped.
  addrinfo odd{};
  odd.ai_addr = reinterpret_cast<sockaddr*>(&v4);
  odd.ai_addrlen = 8;
  addrinfo second{};
  second.ai_addr = reinterpret_cast<sockaddr*>(&v4);
  second.ai_addrlen = sizeof v4;
  second.ai_next = &odd;
  addrinfo first{};
  first.ai_addr = reinterpret_cast<sockaddr*>(&v6);
  first.ai_addrlen = sizeof v6;
  first.ai_next = &second;
  addrinfo bare{};
  bare.ai_canonname = canonical;
  bare.ai_next = &first;
  fake.list = &bare;

  struct Row {
    int preference;
    std::vector<std::string> expected;
  } rows[] = {
      {2, {"2001:db8::6", "192.0.2.4"}},
      {0, {"192.0.2.4", "2001:db8::6"}},
      {1, {"2001:db8::6", "192.0.2.4"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("preference " + std::to_string(row.preference));
    CHostInfo info(std::string("gateway"), row.preference);
    EXPECT_EQ(texts(info.addresses), row.expected);
    EXPECT_EQ(info.fqdn(), "gateway.example.org");
    EXPECT_EQ(info.shortName(), "gateway");
  }
}

// A host record as gethostbyname and gethostbyaddr give it.
struct HostRecord {
  char name[8] = "db";
  char alias[32] = "db.example.org";
  char* aliases[2] = {alias, nullptr};
  in_addr first{htonl(0xC0000201)};  // 192.0.2.1
  in_addr second{htonl(0xC0000202)}; // 192.0.2.2
  char* list[3] = {reinterpret_cast<char*>(&first), reinterpret_cast<char*>(&second), nullptr};
  hostent record{name, aliases, AF_INET, 4, list};
};

TEST_F(CHostInfoFakeTest, FallsBackToGethostbynameWithoutReordering) {
  HostRecord host;
  fake.record = &host.record;
  CHostInfo info;
  ASSERT_TRUE(info.resolve("db", 1));
  EXPECT_EQ(fake.askedName, "db");
  // Preference 1 would reverse a list of IPv4 addresses alone.
  EXPECT_EQ(texts(info.addresses), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
  EXPECT_EQ(info.shortName(), "db");
  EXPECT_EQ(info.fqdn(), "db.example.org"); // the first alias counts too

  fake.record = nullptr;
  EXPECT_FALSE(info.resolve("other", 1));
  EXPECT_EQ(fake.askedName, "other");
  EXPECT_EQ(texts(info.addresses), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
}

TEST_F(CHostInfoFakeTest, ReverseFallsBackToGethostbyaddr) {
  HostRecord host;
  fake.record = &host.record;
  CHostInfo info;
  ASSERT_TRUE(info.reverse(CIPAddress("192.0.2.1")));
  EXPECT_EQ(fake.askedLength, 4);
  EXPECT_EQ(fake.askedFamily, AF_INET);
  EXPECT_EQ(info.fqdn(), "db.example.org");
  EXPECT_EQ(texts(info.addresses), (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));

  fake.record = nullptr;
  EXPECT_FALSE(info.reverse(CIPAddress("2001:db8::1")));
  EXPECT_EQ(fake.askedLength, 16);
  EXPECT_EQ(fake.askedFamily, AF_INET6);
  EXPECT_EQ(hostNameOf(CEndpoint("[2001:db8::1]:7")), ":7");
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
