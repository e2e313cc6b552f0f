//===- CSockStreamTest.cpp - Tests for CSockStream -------------------------===//
//
// The stream is tested against a real peer on 127.0.0.1. To see how many
// times send_blocked calls send(2), this program supplies its own `send`,
// which the library and ACE reach instead of the C library's: it counts the
// calls per descriptor, can fake a send that would block, and otherwise
// hands the call to the kernel.
//
//===----------------------------------------------------------------------===//
#include "standard/CSockStream.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include <ace/Flag_Manip.h>
#include <ace/INET_Addr.h>
#include <ace/SOCK_Acceptor.h>
#include <ace/SOCK_Connector.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
std::atomic<int> watchedHandle{-2};
std::atomic<int> watchedSends{0};
std::atomic<bool> fakeWouldBlock{false};
} // namespace

extern "C" ssize_t send(int fd, const void* buf, size_t n, int flags) {
  if (fd == watchedHandle.load()) {
    ++watchedSends;
    if (fakeWouldBlock.load()) {
      errno = EAGAIN;
      return -1;
    }
  }
  return static_cast<ssize_t>(syscall(SYS_sendto, fd, buf, n, flags, nullptr, 0));
}

namespace {

using tern::CException;
using tern::CSockStream;
using tern::test::thrownBy;
using Clock = std::chrono::steady_clock;

// A connected pair on loopback with small buffers, so that filling the
// client's send path takes little data.
class CSockStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    ACE_INET_Addr local(static_cast<u_short>(0), "127.0.0.1");
    ASSERT_EQ(acceptor_.open(local), 0);
    int small = 4096;
    acceptor_.set_option(SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ACE_INET_Addr bound;
    ASSERT_EQ(acceptor_.get_local_addr(bound), 0);
    ACE_SOCK_Connector connector;
    ASSERT_EQ(connector.connect(client_, bound), 0);
    ASSERT_EQ(acceptor_.accept(peer_), 0);
    client_.set_option(SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  }
  void TearDown() override {
    watchedHandle = -2;
    fakeWouldBlock = false;
    client_.close();
    peer_.close();
    acceptor_.close();
  }

  // Makes the client non-blocking and writes until the kernel takes no more,
  // also after a pause (loopback moves data on in the background); gives the
  // number of bytes written.
  size_t fillClient() {
    ACE::set_flags(client_.get_handle(), ACE_NONBLOCK);
    std::vector<char> chunk(16384, 'f');
    size_t total = 0;
    for (int round = 0; round < 50; ++round) {
      size_t added = 0;
      for (;;) {
        ssize_t n = ::send(client_.get_handle(), chunk.data(), chunk.size(), MSG_NOSIGNAL);
        if (n < 0) {
          EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
          break;
        }
        added += static_cast<size_t>(n);
        if (added > (64u << 20)) {
          ADD_FAILURE() << "the send buffer never filled";
          return total + added;
        }
      }
      total += added;
      if (added == 0 && round > 0)
        return total;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "the send buffer never stayed full";
    return total;
  }

  // Reads from the peer until the client closes; gives the byte count.
  size_t drainPeer() {
    char buffer[16384];
    size_t total = 0;
    ACE_Time_Value limit(10);
    for (;;) {
      ssize_t n = peer_.recv(buffer, sizeof buffer, &limit);
      if (n <= 0)
        return total;
      total += static_cast<size_t>(n);
    }
  }

  void watchClientSends() {
    watchedSends = 0;
    watchedHandle = client_.get_handle();
  }

  ACE_SOCK_Acceptor acceptor_;
  CSockStream client_;
  ACE_SOCK_Stream peer_;
};

TEST_F(CSockStreamTest, SendsOnceWhenTheSocketTakesTheData) {
  watchClientSends();
  EXPECT_EQ(client_.send_blocked("hello", 5, 0), 5);
  EXPECT_EQ(watchedSends.load(), 1);
  char buffer[8] = {};
  ACE_Time_Value limit(5);
  ASSERT_EQ(peer_.recv_n(buffer, 5, &limit), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
}

TEST_F(CSockStreamTest, FullBufferWaitsForWritabilityAndSendsOnceMore) {
  const size_t filled = fillClient();
  ASSERT_GT(filled, 0u);
  // The peer starts reading only after send_blocked has met the full buffer.
  size_t received = 0;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    received = drainPeer();
  });
  watchClientSends();
  std::vector<char> data(1000, 'x');
  const ssize_t sent = client_.send_blocked(data.data(), data.size(), 0, ACE_Time_Value(10));
  const int sends = watchedSends.load();
  watchedHandle = -2;
  client_.close();
  reader.join();

  EXPECT_GT(sent, 0);
  EXPECT_EQ(sends, 2);
  EXPECT_EQ(received, filled + static_cast<size_t>(sent > 0 ? sent : 0));
}

TEST_F(CSockStreamTest, WaitThatRunsOutGivesTheSecondAttemptsResult) {
  const size_t filled = fillClient();
  ASSERT_GT(filled, 0u);
  watchClientSends();
  std::vector<char> data(1000, 'x');
  const auto start = Clock::now();
  const ssize_t sent =
      client_.send_blocked(data.data(), data.size(), 0, ACE_Time_Value(0, suseconds_t{200} * 1000));
  const int error = errno;
  const auto waited = Clock::now() - start;

  EXPECT_EQ(sent, -1);
  EXPECT_TRUE(error == EAGAIN || error == EWOULDBLOCK) << error;
  EXPECT_EQ(watchedSends.load(), 2);
  // Loose bound: the call did wait rather than give up at once.
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  watchedHandle = -2;
  client_.close();
  EXPECT_EQ(drainPeer(), filled);
}

TEST_F(CSockStreamTest, ClosedPeerGivesAnErrorWithoutWaitingOrSignal) {
  peer_.close();
  // The first write after the peer's close may still be accepted; the reset
  // it provokes fails a later one. SIGPIPE would end this test program.
  ssize_t result = 0;
  int error = 0;
  watchClientSends();
  for (int attempt = 0; attempt < 50 && result >= 0; ++attempt) {
    watchedSends = 0;
    result = client_.send_blocked("data", 4, 0);
    error = errno;
    if (result >= 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(error == EPIPE || error == ECONNRESET) << error;
  // No wait and no second attempt for an error that is not a time-out.
  EXPECT_EQ(watchedSends.load(), 1);
}

TEST(CSockStreamNoHandleTest, RealSendFailureIsReturned) {
  CSockStream stream;
  errno = 0;
  EXPECT_EQ(stream.send_blocked("x", 1, 0), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(CSockStreamNoHandleTest, ThrowsWhenASendWithoutHandleWouldBlock) {
  CSockStream stream;
  watchedHandle = ACE_INVALID_HANDLE;
  watchedSends = 0;
  fakeWouldBlock = true;
  CException e = thrownBy([&] { stream.send_blocked("x", 1, 0); });
  EXPECT_EQ(e.text(), "Cannot transmit buffer. (Invalid handle.)");
  EXPECT_EQ(e.function(), "CSockStream::send_blocked");
  EXPECT_EQ(e.module(), "standard");
  EXPECT_EQ(e.className(), "tern::CSockStream const*");
  EXPECT_EQ(e.errorCode(), 0);
  EXPECT_EQ(e.severity(), CException::SEVERITY_ERROR);
  EXPECT_EQ(e.object(), static_cast<const void*>(&stream));
  EXPECT_EQ(e.file(), "foundry/standard/CSockStream.cpp");
  EXPECT_EQ(watchedSends.load(), 1);
  fakeWouldBlock = false;
  watchedHandle = -2;
}

} // namespace
