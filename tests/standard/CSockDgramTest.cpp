//===- CSockDgramTest.cpp - Tests for CSockDgram ---------------------------===//
//
// Datagrams travel on loopback only: IPv4 sockets on 127.0.0.1 and IPv6
// dual-stack sockets bound to ::ffff:127.0.0.1, which take IPv4 loopback
// traffic. To reach the retry of send_blocked, this program supplies its own
// `sendto`, which the library reaches instead of the C library's: it counts
// the calls per descriptor and can make the next ones fail as if the socket
// would block. Its own `socket` can refuse one address family, as a system
// without IPv6 does.
//
//===----------------------------------------------------------------------===//
#include "standard/CSockDgram.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<int> watchedHandle{-2};
std::atomic<int> watchedSends{0};
std::atomic<int> fakeWouldBlock{0}; // how many of the next sends fail
std::atomic<int> refusedFamily{-1};
} // namespace

extern "C" int socket(int domain, int type, int protocol) {
  if (domain == refusedFamily.load()) {
    errno = EAFNOSUPPORT;
    return -1;
  }
  return static_cast<int>(syscall(SYS_socket, domain, type, protocol));
}

extern "C" ssize_t sendto(int fd, const void* buf, size_t n, int flags, const sockaddr* to,
                          socklen_t toLength) {
  if (fd == watchedHandle.load()) {
    ++watchedSends;
    if (fakeWouldBlock.load() > 0) {
      --fakeWouldBlock;
      errno = EAGAIN;
      return -1;
    }
  }
  return static_cast<ssize_t>(syscall(SYS_sendto, fd, buf, n, flags, to, toLength));
}

namespace {

using tern::CEndpoint;
using tern::CException;
using tern::CIPAddress;
using tern::CSockDgram;
using tern::test::thrownBy;
using Clock = std::chrono::steady_clock;

class CSockDgramTest : public ::testing::Test {
protected:
  void TearDown() override {
    watchedHandle = -2;
    fakeWouldBlock = 0;
    refusedFamily = -1;
    for (CSockDgram* socket : {&v4_, &v6_, &other_})
      socket->close();
  }

  // Opens `socket` on the endpoint text with a port the system picks and
  // gives the port.
  static uint16_t openOn(CSockDgram& socket, const char* text) {
    EXPECT_EQ(socket.open(CEndpoint(text), IPPROTO_UDP, false), 0) << text;
    CEndpoint bound;
    EXPECT_EQ(socket.get_local_addr(bound), 0);
    return bound.port();
  }

  // Receives one datagram within a few seconds.
  static std::string receive(const CSockDgram& socket, CEndpoint& sender) {
    char buffer[256];
    ACE_Time_Value limit(5);
    const ssize_t n = socket.recv(buffer, sizeof buffer, sender, 0, &limit);
    EXPECT_GE(n, 0) << "errno " << errno;
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
  }

  CSockDgram v4_;
  CSockDgram v6_;
  CSockDgram other_;
};

TEST_F(CSockDgramTest, IPv6SocketReportsAnIPv4SenderAsMapped) {
  const uint16_t v6Port = openOn(v6_, "[::ffff:127.0.0.1]:0");
  const uint16_t v4Port = openOn(v4_, "127.0.0.1:0");
  EXPECT_EQ(v6_.family(), AF_INET6);
  EXPECT_EQ(v4_.family(), AF_INET);

  const CEndpoint to("127.0.0.1:" + std::to_string(v6Port));
  ASSERT_EQ(v4_.send("ping", 4, to, 0), 4);
  ASSERT_EQ(v4_.send("ping2", 5, to, 0), 5);
  CEndpoint sender;
  EXPECT_EQ(receive(v6_, sender), "ping");
  EXPECT_EQ(sender.string(), "[::ffff:127.0.0.1]:" + std::to_string(v4Port));
  EXPECT_EQ(sender.port(), v4Port);

  // The receive without a time limit maps the same way; the datagram is
  // already queued.
  char buffer[16];
  CEndpoint untimed("192.0.2.1:1"); // the shorter IPv4 form is filled safely
  ASSERT_EQ(v6_.recv(buffer, sizeof buffer, untimed, 0), 5);
  EXPECT_EQ(untimed.string(), "[::ffff:127.0.0.1]:" + std::to_string(v4Port));
}

TEST_F(CSockDgramTest, IPv6SocketSendsToAnIPv4EndpointLeavingItUnchanged) {
  const uint16_t v6Port = openOn(v6_, "[::ffff:127.0.0.1]:0");
  const uint16_t v4Port = openOn(v4_, "127.0.0.1:0");

  const CEndpoint to("127.0.0.1:" + std::to_string(v4Port));
  ASSERT_EQ(v6_.send("pong", 4, to, 0), 4);
  EXPECT_EQ(to.string(), "127.0.0.1:" + std::to_string(v4Port));
  EXPECT_EQ(to.addr_size(), 16);

  // The IPv4 socket reports the mapped sender as a plain IPv4 address.
  CEndpoint sender("[2001:db8::1]:1");
  EXPECT_EQ(receive(v4_, sender), "pong");
  EXPECT_EQ(sender.string(), "127.0.0.1:" + std::to_string(v6Port));
}

TEST_F(CSockDgramTest, IPv4SocketMapsAMappedDestinationBack) {
  openOn(v4_, "127.0.0.1:0");
  const uint16_t otherPort = openOn(other_, "127.0.0.1:0");
  const CEndpoint to("[::ffff:127.0.0.1]:" + std::to_string(otherPort));
  ASSERT_EQ(v4_.send("m", 1, to, 0, nullptr), 1);
  EXPECT_EQ(to.addr_size(), 28);
  CEndpoint sender;
  EXPECT_EQ(receive(other_, sender), "m");
}

TEST_F(CSockDgramTest, IPv4SocketRefusesAPlainIPv6Destination) {
  openOn(v4_, "127.0.0.1:0");
  watchedHandle = v4_.get_handle();
  watchedSends = 0;
  EXPECT_EQ(thrownBy([&] { v4_.send("x", 1, CEndpoint("[::1]:9"), 0); }).text(),
            "Cannot map address ::1 to ipv4. (Address is not a v6-mapped-v4 address.)");
  EXPECT_EQ(watchedSends.load(), 0); // nothing was sent
}

TEST_F(CSockDgramTest, TimedReceiveWithoutDatagramFails) {
  openOn(v6_, "[::ffff:127.0.0.1]:0");
  CEndpoint sender("192.0.2.1:7");
  char buffer[16];
  const ACE_Time_Value limit(0, suseconds_t{300} * 1000);
  const auto start = Clock::now();
  const ssize_t n = v6_.recv(buffer, sizeof buffer, sender, 0, &limit);
  const int error = errno;
  const auto waited = Clock::now() - start;
  EXPECT_EQ(n, -1);
  EXPECT_EQ(error, ETIME);
  // Loose: the call waited rather than failing at once.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_EQ(sender.string(), "192.0.2.1:7");
}

TEST_F(CSockDgramTest, BufferDescriptorReceives) {
  const uint16_t v6Port = openOn(v6_, "[::ffff:127.0.0.1]:0");
  const uint16_t v4Port = openOn(v4_, "127.0.0.1:0");
  const CEndpoint to("127.0.0.1:" + std::to_string(v6Port));
  const std::string mapped = "[::ffff:127.0.0.1]:" + std::to_string(v4Port);

  ASSERT_EQ(v4_.send("allocated", 9, to, 0), 9);
  iovec one{};
  CEndpoint sender;
  ACE_Time_Value limit(5);
  ASSERT_EQ(v6_.recv(&one, sender, 0, &limit), 9);
  EXPECT_EQ(std::string(static_cast<char*>(one.iov_base), one.iov_len), "allocated");
  delete[] static_cast<char*>(one.iov_base);
  EXPECT_EQ(sender.string(), mapped);

  ASSERT_EQ(v4_.send("scattered", 9, to, 0), 9);
  char first[4];
  char second[16];
  iovec parts[2] = {{first, sizeof first}, {second, sizeof second}};
  CEndpoint scatteredFrom;
  ASSERT_EQ(v6_.recv(parts, 2, scatteredFrom, 0), 9);
  EXPECT_EQ(std::string(first, 4) + std::string(second, 5), "scattered");
  EXPECT_EQ(scatteredFrom.string(), mapped);
}

// An empty datagram leaves nothing to read, yet it has a sender; it is
// taken off the queue, so the next receive gets the next datagram.
TEST_F(CSockDgramTest, BufferDescriptorReceiveOfAnEmptyDatagram) {
  const uint16_t v6Port = openOn(v6_, "[::ffff:127.0.0.1]:0");
  const uint16_t v4Port = openOn(v4_, "127.0.0.1:0");
  const uint16_t otherPort = openOn(other_, "127.0.0.1:0");
  struct Row {
    const char* name;
    const CSockDgram& receiver;
    uint16_t port;
    std::string sender;
  };
  const Row rows[] = {
      {"IPv6 receiver", v6_, v6Port, "[::ffff:127.0.0.1]:" + std::to_string(v4Port)},
      {"IPv4 receiver", other_, otherPort, "127.0.0.1:" + std::to_string(v4Port)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CEndpoint to("127.0.0.1:" + std::to_string(row.port));
    ASSERT_EQ(v4_.send("", 0, to, 0), 0);
    ASSERT_EQ(v4_.send("next", 4, to, 0), 4);
    ACE_Time_Value limit(5);
    iovec empty{};
    CEndpoint sender("192.0.2.1:7");
    EXPECT_EQ(row.receiver.recv(&empty, sender, 0, &limit), 0);
    EXPECT_EQ(empty.iov_len, 0u);
    EXPECT_EQ(sender.string(), row.sender);
    delete[] static_cast<char*>(empty.iov_base);

    iovec next{};
    ASSERT_EQ(row.receiver.recv(&next, sender, 0, &limit), 4);
    EXPECT_EQ(std::string(static_cast<char*>(next.iov_base), next.iov_len), "next");
    delete[] static_cast<char*>(next.iov_base);
  }
}

// getsockname writes no more than the endpoint's current length; an
// endpoint in the short IPv4 form must still get the whole IPv6 address.
TEST_F(CSockDgramTest, LocalAddressFillsAnEndpointOfEitherForm) {
  const uint16_t v6Port = openOn(v6_, "[::ffff:127.0.0.1]:0");
  const uint16_t v4Port = openOn(v4_, "127.0.0.1:0");
  struct Row {
    const char* name;
    const CSockDgram& socket;
    const char* before;
    std::string local;
  };
  const std::string v6Local = "[::ffff:127.0.0.1]:" + std::to_string(v6Port);
  const Row rows[] = {
      {"IPv6 socket, IPv4 form", v6_, "192.0.2.1:7", v6Local},
      {"IPv6 socket, IPv6 form", v6_, "[2001:db8::1]:7", v6Local},
      {"IPv4 socket, IPv6 form", v4_, "[2001:db8::1]:7", "127.0.0.1:" + std::to_string(v4Port)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CEndpoint local(row.before);
    EXPECT_EQ(row.socket.get_local_addr(local), 0);
    EXPECT_EQ(local.string(), row.local);
  }

  CSockDgram closed;
  CEndpoint untouched("192.0.2.1:7");
  EXPECT_EQ(closed.get_local_addr(untouched), -1);
  EXPECT_EQ(untouched.string(), "192.0.2.1:7");
}

TEST_F(CSockDgramTest, IPv6OnlyFlag) {
  // Dual-stack by default: an IPv4-mapped address can be bound.
  openOn(v6_, "[::ffff:127.0.0.1]:0");
  int value = -1;
  int length = sizeof value;
  ASSERT_EQ(v6_.get_option(IPPROTO_IPV6, IPV6_V6ONLY, &value, &length), 0);
  EXPECT_EQ(value, 0);

  other_.setIPv6Only(true);
  EXPECT_EQ(other_.open(CEndpoint("[::ffff:127.0.0.1]:0"), IPPROTO_UDP, false), -1);
  EXPECT_EQ(other_.family(), AF_INET6); // kept although the open failed
  ASSERT_EQ(other_.open(CEndpoint("[::1]:0"), IPPROTO_UDP, false), 0);
  value = -1;
  ASSERT_EQ(other_.get_option(IPPROTO_IPV6, IPV6_V6ONLY, &value, &length), 0);
  EXPECT_EQ(value, 1);
}

TEST_F(CSockDgramTest, OpenOnAPortBindsTheIPv6AnyAddress) {
  const CEndpoint bound = v6_.open(static_cast<uint16_t>(0));
  EXPECT_EQ(bound.string(), "[::]:0");
  EXPECT_EQ(v6_.family(), AF_INET6);
  EXPECT_NE(v6_.get_handle(), ACE_INVALID_HANDLE);
}

TEST_F(CSockDgramTest, OpenOnAPortFallsBackToIPv4WithoutIPv6) {
  refusedFamily = AF_INET6;
  const CEndpoint bound = v4_.open(static_cast<uint16_t>(0));
  EXPECT_EQ(bound.string(), "0.0.0.0:0");
  EXPECT_EQ(v4_.family(), AF_INET);
  CEndpoint local;
  ASSERT_EQ(v4_.get_local_addr(local), 0);
  EXPECT_EQ(local.ip_address().type(), 4);
  EXPECT_NE(local.port(), 0);
}

TEST_F(CSockDgramTest, OpenOnAPortThrowsWhenBothFamiliesFail) {
  v6_.open(static_cast<uint16_t>(0));
  CEndpoint taken;
  ASSERT_EQ(v6_.get_local_addr(taken), 0);
  // The dual-stack socket holds the port for IPv4 too.
  CException e = thrownBy([&] { other_.open(taken.port()); });
  EXPECT_EQ(e.text(), "Failed to open a datagram socket. (Address already in use)");
  EXPECT_EQ(e.errorCode(), EADDRINUSE);
  EXPECT_EQ(e.function(), "CSockDgram::open");
  EXPECT_EQ(e.className(), "tern::CSockDgram*");
  EXPECT_EQ(e.object(), static_cast<void*>(&other_));
  EXPECT_EQ(other_.get_handle(), ACE_INVALID_HANDLE);
}

TEST_F(CSockDgramTest, BlockedSendWaitsAndSendsOnceMore) {
  const uint16_t v6Port = openOn(v6_, "[::ffff:127.0.0.1]:0");
  openOn(v4_, "127.0.0.1:0");
  const CEndpoint to("127.0.0.1:" + std::to_string(v6Port));

  watchedHandle = v4_.get_handle();
  watchedSends = 0;
  EXPECT_EQ(v4_.send_blocked("a", 1, to, 0), 1);
  EXPECT_EQ(watchedSends.load(), 1);

  // The first attempt "would block"; the socket is writable, so the second
  // one goes out at once.
  watchedSends = 0;
  fakeWouldBlock = 1;
  EXPECT_EQ(v4_.send_blocked("b", 1, to, 0, ACE_Time_Value(10)), 1);
  EXPECT_EQ(watchedSends.load(), 2);

  // Both attempts failing: the second result is given, no third attempt.
  watchedSends = 0;
  fakeWouldBlock = 5;
  EXPECT_EQ(v4_.send_blocked("c", 1, to, 0, ACE_Time_Value(10)), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(watchedSends.load(), 2);
  fakeWouldBlock = 0;

  CEndpoint sender;
  EXPECT_EQ(receive(v6_, sender), "a");
  EXPECT_EQ(receive(v6_, sender), "b");
}

TEST_F(CSockDgramTest, BlockedSendWithoutHandleFailsTheWait) {
  CSockDgram closed;
  closed.open(CEndpoint("127.0.0.1:0"), IPPROTO_UDP, false);
  closed.close();
  watchedHandle = ACE_INVALID_HANDLE;
  watchedSends = 0;
  fakeWouldBlock = 1;
  EXPECT_EQ(closed.send_blocked("x", 1, CEndpoint("127.0.0.1:9"), 0), -1);
  EXPECT_EQ(watchedSends.load(), 1);
}

TEST_F(CSockDgramTest, UnopenedSocketMapsNothing) {
  CSockDgram socket;
  EXPECT_EQ(socket.family(), 0);
  CEndpoint v4("192.0.2.1:1");
  CEndpoint v6("[::1]:2");
  socket._mapPeer(v4);
  socket._mapPeer(v6);
  EXPECT_EQ(v4.string(), "192.0.2.1:1");
  EXPECT_EQ(v6.string(), "[::1]:2");
}

TEST_F(CSockDgramTest, PeerMappingKeepsThePort) {
  openOn(v4_, "127.0.0.1:0");
  openOn(v6_, "[::ffff:127.0.0.1]:0");
  CEndpoint mapped("[::ffff:192.0.2.1]:53");
  v4_._mapPeer(mapped);
  EXPECT_EQ(mapped.string(), "192.0.2.1:53");
  v6_._mapPeer(mapped);
  EXPECT_EQ(mapped.string(), "[::ffff:192.0.2.1]:53");
  // A peer already of the socket's family keeps its scope id.
  CEndpoint linkLocal("[fe80::1]:53");
  linkLocal.scope_id(2);
  v6_._mapPeer(linkLocal);
  EXPECT_EQ(linkLocal.scope_id(), 2u);
}

TEST_F(CSockDgramTest, CopiesNameTheSameSocket) {
  openOn(v6_, "[::ffff:127.0.0.1]:0");
  v6_.setIPv6Only(true);
  CSockDgram copy(v6_);
  EXPECT_EQ(copy.get_handle(), v6_.get_handle());
  EXPECT_EQ(copy.family(), AF_INET6);
  EXPECT_TRUE(copy.ipv6Only());
}

} // namespace
