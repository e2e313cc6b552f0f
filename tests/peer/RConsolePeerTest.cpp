//===- RConsolePeerTest.cpp - Tests of the test console peer --------------===//
//
// Speaks to the peer as a correct client and as faulty ones, over loopback,
// so the tests that rely on the peer can trust what it accepts and refuses.
//
//===----------------------------------------------------------------------===//

#include "peer/PeerProcess.h"

#include <openssl/blowfish.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using tern_test::PeerProcess;
using ::testing::HasSubstr;

namespace {

// ---- loopback plumbing ----------------------------------------------------------

struct Sock {
  // -1 means no descriptor; the destructor closes only valid ones, so a failed socket() or
  // connectTo result is never closed.
  int fd = -1;
  explicit Sock(int f) : fd(f) {}
  ~Sock() {
    if (fd >= 0)
      close(fd);
  }
  // Copying is deleted so each descriptor is closed exactly once.
  Sock(const Sock&) = delete;
  Sock& operator=(const Sock&) = delete;
};

// length is set to the size of the family's own address struct rather than
// sizeof(sockaddr_storage), since sendto and connect take the real length. The port is stored in
// network byte order.
sockaddr_storage loopback(bool v6, uint16_t port, socklen_t& length) {
  sockaddr_storage s{};
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&s);
    a->sin6_family = AF_INET6;
    a->sin6_addr = in6addr_loopback;
    a->sin6_port = htons(port);
    length = sizeof(sockaddr_in6);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&s);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a->sin_port = htons(port);
    length = sizeof(sockaddr_in);
  }
  return s;
}

struct Datagram {
  std::string from; // sender address without port
  std::string text;
};

// Sends `query` to the peer's UDP port and collects the datagrams that come
// back within `waitMs`.
std::vector<Datagram> query(uint16_t port, const std::string& text, int waitMs = 300,
                            bool v6 = false) {
  // The socket is not bound, so the kernel gives it a port at sendto and the replies come back to
  // it.
  Sock s(socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0));
  socklen_t length;
  sockaddr_storage to = loopback(v6, port, length);
  sendto(s.fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), length);
  std::vector<Datagram> got;
  pollfd p{s.fd, POLLIN, 0};
  // Each datagram restarts the wait, so the loop ends only after waitMs pass with nothing
  // arriving; an empty result means no reply came in that time.
  while (poll(&p, 1, waitMs) > 0) {
    char buffer[512];
    sockaddr_storage from{};
    socklen_t fromLength = sizeof from;
    ssize_t n =
        recvfrom(s.fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0)
      break;
    // The reply's source address as text lets the spoofing tests tell a forged sender from the
    // real one.
    char host[INET6_ADDRSTRLEN] = "";
    if (from.ss_family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr, host, sizeof host);
    else
      inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&from)->sin_addr, host, sizeof host);
    got.push_back({host, std::string(buffer, static_cast<size_t>(n))});
  }
  return got;
}

int connectTo(uint16_t port, bool v6 = false) {
  int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
  socklen_t length;
  sockaddr_storage to = loopback(v6, port, length);
  if (connect(fd, reinterpret_cast<sockaddr*>(&to), length) != 0) {
    // errno is saved around close so callers such as RefusesConnectionsWhenAsked can still check
    // the connect error after -1 comes back.
    int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Reads until `size` bytes came, the peer closed, or 5 seconds passed;
// `reads` counts the receive calls that returned data.
std::string readBytes(int fd, size_t size, int* reads = nullptr) {
  std::string got;
  while (got.size() < size) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0)
      break;
    char buffer[4096];
    // Asking for no more than is still missing leaves later bytes in the socket for the next read.
    ssize_t n = recv(fd, buffer, std::min(sizeof buffer, size - got.size()), 0);
    if (n <= 0)
      break;
    // Only receives that returned data are counted; the chunking tests use this count to see how
    // the bytes arrived.
    if (reads)
      ++*reads;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// Reads a clear response: until the text ends with an empty line.
std::string readResponse(int fd) {
  std::string got;
  // The loop checks the end of all text gathered so far, so a "\n\n" split across two receives
  // still ends it. Any bytes after it in the same receive are kept.
  while (got.size() < 2 || got.compare(got.size() - 2, 2, "\n\n") != 0) {
    pollfd p{fd, POLLIN, 0};
    char buffer[65536];
    // A poll timeout or error becomes -1, which ends the loop like a close.
    ssize_t n = poll(&p, 1, 5000) > 0 ? recv(fd, buffer, sizeof buffer, 0) : -1;
    if (n <= 0)
      break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

// True when the peer closes the connection within 5 seconds without sending more.
bool closedByPeer(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, 5000) <= 0)
    return false;
  char c;
  // Only an orderly close (recv returning 0) counts; data or an error gives false.
  return recv(fd, &c, 1, 0) == 0;
}

void sendBytes(int fd, const std::string& bytes) {
  // MSG_NOSIGNAL makes a send to an already closed peer return an error instead of raising SIGPIPE
  // and killing the test binary.
  ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

// ---- what a client computes ------------------------------------------------------

struct Client {
  // These defaults are the credentials the peer accepts with no options, as the "default" row
  // shows. Rows set the fields by position, so their order matters.
  std::string user = "admin";
  std::string password = "secret";
  // Faults a broken client could have:
  bool terminateUser = false; // writes a zero byte after the name
  bool ignoreFlag = false;    // leaves byte 254 alone and keys with 7 bytes
  bool blockByBlock = false;  // enciphers the challenge block by block
  size_t keyLength = 0;       // when not 0: cuts the key here instead
};

// An empty password is keyed as a single blank. The key is cut to 7 bytes, or to 75 when the block
// asks for a long key and the client honours it; keyLength overrides both. At most 56 bytes reach
// BF_set_key: "secretpassword" keys as "secretp", and 80 'k's with a long key are cut to 75, then
// 56.
BF_KEY keyFor(const Client& c, bool longKey) {
  std::string key = c.password.empty() ? " " : c.password;
  size_t cut = c.keyLength ? c.keyLength : (longKey && !c.ignoreFlag ? 75 : 7);
  key.resize(std::min(key.size(), cut));
  BF_KEY schedule;
  BF_set_key(&schedule, static_cast<int>(std::min<size_t>(key.size(), 56)),
             reinterpret_cast<const unsigned char*>(key.data()));
  return schedule;
}

// The answer is the received 1024-byte block edited in place: the name goes over bytes 0 to 249,
// the flag goes into byte 254, and bytes 256 to 1023 (768 bytes) are enciphered. The rest is
// echoed back unchanged.
std::string answerLogin(const std::string& block, const Client& c, BF_KEY& schedule) {
  std::string answer = block;
  size_t n = std::min<size_t>(c.user.size(), 250);
  answer.replace(0, n, c.user.substr(0, n));
  // A terminator is written only when the name is shorter than 250 bytes, keeping it inside the
  // name area.
  if (c.terminateUser && n < 250)
    answer[n] = '\0';
  bool longKey = block[255] != 0;
  if (longKey && !c.ignoreFlag)
    answer[254] = 1;
  // The schedule goes back to the caller, which enciphers and deciphers every later message with
  // it.
  schedule = keyFor(c, longKey);
  auto* challenge = reinterpret_cast<unsigned char*>(&answer[256]);
  if (c.blockByBlock) {
    for (size_t i = 0; i < 768; i += 8)
      BF_ecb_encrypt(challenge + i, challenge + i, &schedule, BF_ENCRYPT);
  } else {
    // CBC with a zero IV over all 768 bytes. The ECB branch gives the same first block but differs
    // from the second block on, which is how the peer can tell the two apart.
    unsigned char iv[8] = {0};
    BF_cbc_encrypt(challenge, challenge, 768, &schedule, iv, BF_ENCRYPT);
  }
  return answer;
}

// Each full 8-byte block is handled on its own with ECB; a trailing partial block would be left as
// is.
std::string perBlock(std::string bytes, const BF_KEY& schedule, int direction) {
  for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
    auto* b = reinterpret_cast<unsigned char*>(&bytes[i]);
    BF_ecb_encrypt(b, b, &schedule, direction);
  }
  return bytes;
}

// Pads with zeros to a multiple of 8, and an empty text becomes one zero block: "hi\n\n" (4 bytes)
// becomes 8 and the 35-byte header becomes 40.
std::string pad(std::string text) {
  text.resize(text.empty() ? 8 : (text.size() + 7) / 8 * 8, '\0');
  return text;
}

// ---- tests --------------------------------------------------------------------------

TEST(RConsolePeer, AnswersThePortQueryWithItsConfiguredReply) {
  struct Row {
    std::vector<std::string> args;
    std::string expected; // "{tcp}" = the peer's TCP port
  } rows[] = {
      {{}, "{tcp}"},
      {{"--clear"}, "{tcp},clear"},
      {{"--reply", "{tcp},clear,more"}, "{tcp},clear,more"},
      {{"--reply", "0"}, "0"},
      {{"--reply", "12\\0,clear"}, std::string("12\0,clear", 9)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args.empty() ? "(default)" : row.args.back());
    PeerProcess peer(row.args);
    std::string expected = row.expected;
    // Only a leading "{tcp}" is replaced, and only by the port this peer reported.
    if (expected.compare(0, 5, "{tcp}") == 0)
      expected.replace(0, 5, std::to_string(peer.tcpPort()));
    std::vector<Datagram> got = query(peer.udpPort(), "config_port");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, "127.0.0.1");
    EXPECT_EQ(got[0].text, expected);
  }
}

TEST(RConsolePeer, AnswersOnlyTheExactQuery) {
  PeerProcess peer({});
  // A trailing zero byte or a prefix of the query counts as a different query and gets no reply
  // within 300 ms.
  EXPECT_TRUE(query(peer.udpPort(), std::string("config_port\0", 12)).empty());
  EXPECT_TRUE(query(peer.udpPort(), "config_por").empty());
  EXPECT_EQ(query(peer.udpPort(), "config_port").size(), 1u);
  EXPECT_THAT(peer.log(), HasSubstr("ignored datagram"));
}

TEST(RConsolePeer, SilentAndSpoofingPeers) {
  {
    PeerProcess peer({"--silent"});
    EXPECT_TRUE(query(peer.udpPort(), "config_port").empty());
  }
  {
    PeerProcess peer({"--spoof"});
    std::vector<Datagram> got = query(peer.udpPort(), "config_port");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].from, "127.0.0.2");
    EXPECT_EQ(got[0].text, "0");
    EXPECT_EQ(got[1].from, "127.0.0.1");
    EXPECT_EQ(got[1].text, std::to_string(peer.tcpPort()));
  }
  {
    // --silent drops the real reply, and --spoof-reply sets the forged text.
    PeerProcess peer({"--silent", "--spoof", "--spoof-reply", "4000,clear"});
    std::vector<Datagram> got = query(peer.udpPort(), "config_port");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, "127.0.0.2");
    EXPECT_EQ(got[0].text, "4000,clear");
  }
}

TEST(RConsolePeer, AcceptsExactlyTheCorrectLoginBlock) {
  const std::string longName(300, 'u');
  struct Row {
    const char* name;
    std::vector<std::string> args;
    Client client;
    bool accepted;
  } rows[] = {
      // clang-format off
      {"default", {}, {}, true},
      {"empty password keyed as a blank", {"--password", ""}, {"admin", ""}, true},
      {"password cut to 7 bytes", {"--password", "secretpassword"}, {"admin", "secretpassword"},
       true},
      {"long key", {"--long-key", "--password", "a-password-of-twenty"},
       {"admin", "a-password-of-twenty"}, true},
      {"long key beyond 56 bytes", {"--long-key", "--password", std::string(80, 'k')},
       {"admin", std::string(80, 'k')}, true},
      {"user name cut to 250 bytes", {"--user", longName}, {longName}, true},
      {"empty user name", {"--user", ""}, {""}, true},
      {"wrong password", {}, {"admin", "secreT"}, false},
      {"wrong user", {}, {"root"}, false},
      {"terminator after the name", {}, {"admin", "secret", true}, false},
      {"flag ignored", {"--long-key", "--password", "a-password-of-twenty"},
       {"admin", "a-password-of-twenty", false, true}, false},
      {"challenge not chained", {}, {"admin", "secret", false, false, true}, false},
      {"key not cut", {"--password", "secretpassword"},
       {"admin", "secretpassword", false, false, false, 8}, false},
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PeerProcess peer(row.args);
    Sock s(connectTo(peer.tcpPort()));
    ASSERT_GE(s.fd, 0);
    // The peer speaks first with the 1024-byte login block.
    std::string block = readBytes(s.fd, 1024);
    ASSERT_EQ(block.size(), 1024u);
    bool longKey = std::find(row.args.begin(), row.args.end(), "--long-key") != row.args.end();
    // Byte 255 of the block requests the long key. The peer never sends byte 254 as 1, so only the
    // client's answer can set that flag.
    EXPECT_EQ(block[255] != 0, longKey);
    EXPECT_NE(block[254], 1);

    BF_KEY schedule;
    sendBytes(s.fd, answerLogin(block, row.client, schedule));
    if (!row.accepted) {
      // A refused login ends with an orderly close and no further bytes, and the peer logs the
      // refusal.
      EXPECT_TRUE(closedByPeer(s.fd));
      EXPECT_THAT(peer.log(), HasSubstr("login refused"));
      continue;
    }
    const std::string header = "Welcome to the test console peer.\n\n";
    // After login, every message in both directions is zero-padded to 8 bytes and enciphered block
    // by block with the login schedule.
    EXPECT_EQ(perBlock(readBytes(s.fd, pad(header).size()), schedule, BF_DECRYPT), pad(header));
    // A command ends with an empty line; the peer acknowledges it and echoes the command with the
    // tab written as \t.
    sendBytes(s.fd, perBlock(pad("show\tversion\n\n"), schedule, BF_ENCRYPT));
    const std::string response = "code=ack\nmessage=show\\tversion\n\n";
    EXPECT_EQ(perBlock(readBytes(s.fd, pad(response).size()), schedule, BF_DECRYPT), pad(response));
    EXPECT_THAT(peer.log(), HasSubstr("login accepted"));
  }
}

TEST(RConsolePeer, EncipheredCommandsSplitAtEmptyLinesAndSkipPadding) {
  PeerProcess peer({"--header", "hi\\n\\n"});
  Sock s(connectTo(peer.tcpPort()));
  BF_KEY schedule;
  sendBytes(s.fd, answerLogin(readBytes(s.fd, 1024), Client{}, schedule));
  EXPECT_EQ(perBlock(readBytes(s.fd, 8), schedule, BF_DECRYPT), pad("hi\n\n"));
  // Two messages in one send, the first holding two commands; a block
  // boundary falls inside the second message's text.
  sendBytes(s.fd, perBlock(pad("a\n\nb\n\n") + pad("ccccccccc\n\n"), schedule, BF_ENCRYPT));
  const std::string expected = pad("code=ack\nmessage=a\n\n") + pad("code=ack\nmessage=b\n\n") +
                               pad("code=ack\nmessage=ccccccccc\n\n");
  EXPECT_EQ(perBlock(readBytes(s.fd, expected.size()), schedule, BF_DECRYPT), expected);
}

TEST(RConsolePeer, ClearSessionScriptsItsResponses) {
  char scriptName[] = "/tmp/rconsole_peer_script_XXXXXX";
  int fd = mkstemp(scriptName);
  ASSERT_GE(fd, 0);
  // A "> " line names a command, with \n decoded. The lines after it, up to an empty line, form
  // the response, with \t decoded. Lines starting with '#' are ignored.
  const std::string script = "# a comment\n"
                             "> show\\nversion\n"
                             "code=ack\n"
                             "message=3.2\n"
                             "-\n"
                             "name=x\\ty\n"
                             "\n";
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);

  PeerProcess peer({"--clear", "--script", scriptName, "--nak", "reboot"});
  Sock s(connectTo(peer.tcpPort()));
  // In a clear session the 35-byte header arrives unenciphered.
  EXPECT_EQ(readBytes(s.fd, 35), "Welcome to the test console peer.\n\n");
  struct Row {
    std::string command;
    std::string response;
  } rows[] = {
      {"show\nversion", "code=ack\nmessage=3.2\n-\nname=x\ty\n\n"},
      {"reboot", "code=nak\nmessage=Command refused.\n\n"},
      {"nak", "code=nak\nmessage=Command failed.\n\n"},
      {"nak No such lease.", "code=nak\nmessage=No such lease.\n\n"},
      {"a\\b\x01\r", "code=ack\nmessage=a\\\\b\\x01\\r\n\n"},
  };
  // "nak" alone gives a fixed failure message, and "nak <text>" uses the text. Other commands are
  // echoed, with backslashes and control bytes written as escapes.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    sendBytes(s.fd, row.command + "\n\n");
    EXPECT_EQ(readBytes(s.fd, row.response.size()), row.response);
  }
  std::remove(scriptName);
}

TEST(RConsolePeer, GeneratesLargeResponses) {
  PeerProcess peer({"--clear"});
  Sock s(connectTo(peer.tcpPort()));
  readBytes(s.fd, 35);

  // "bulk N" answers with at least N bytes and fewer than N+300, and the only empty line is the
  // final one.
  sendBytes(s.fd, "bulk 100000\n\n");
  std::string bulk = readResponse(s.fd);
  ASSERT_GE(bulk.size(), 100000u);
  EXPECT_LT(bulk.size(), 100300u);
  EXPECT_EQ(bulk.find("\n\n"), bulk.size() - 2);
  // Typical records: five lines each, separated by "-" lines.
  size_t records = 0;
  for (size_t at = bulk.find("\n-\n"); at != std::string::npos; at = bulk.find("\n-\n", at + 1))
    ++records;
  size_t lines = static_cast<size_t>(std::count(bulk.begin(), bulk.end(), '\n'));
  EXPECT_GT(records, 500u);
  EXPECT_EQ(lines, records * 6 + 3); // five lines and a "-" line each, then the last record

  // "huge N" is one record of about N bytes with no "-" separators.
  sendBytes(s.fd, "huge 50000\n\n");
  std::string huge = readResponse(s.fd);
  ASSERT_GE(huge.size(), 50000u);
  EXPECT_LT(huge.size(), 50100u);
  EXPECT_EQ(huge.find("\n\n"), huge.size() - 2);
  EXPECT_EQ(huge.find("\n-"), std::string::npos);
}

TEST(RConsolePeer, DeliversInPiecesWhenAsked) {
  PeerProcess peer({"--chunk", "100", "--chunk-delay", "20"});
  Sock s(connectTo(peer.tcpPort()));
  int reads = 0;
  std::string block = readBytes(s.fd, 1024, &reads);
  EXPECT_EQ(block.size(), 1024u);
  // Only 5 reads are required, because pieces that arrive before a recv can be merged into one
  // read.
  EXPECT_GE(reads, 5); // 11 pieces 20 ms apart
}

// Nothing arrives before the pause is over, and everything after it.
TEST(RConsolePeer, PausesWhereAsked) {
  {
    PeerProcess peer({"--reply-delay", "1000"});
    Sock s(socket(AF_INET, SOCK_DGRAM, 0));
    socklen_t length;
    sockaddr_storage to = loopback(false, peer.udpPort(), length);
    sendto(s.fd, "config_port", 11, 0, reinterpret_cast<sockaddr*>(&to), length);
    pollfd p{s.fd, POLLIN, 0};
    // Nothing comes in the first 300 ms of the 1000 ms reply delay; the reply then arrives within
    // 5 seconds.
    EXPECT_EQ(poll(&p, 1, 300), 0);
    ASSERT_EQ(poll(&p, 1, 5000), 1);
    char reply[64];
    const ssize_t n = recv(s.fd, reply, sizeof reply, 0);
    EXPECT_EQ(std::string(reply, static_cast<size_t>(std::max<ssize_t>(n, 0))),
              std::to_string(peer.tcpPort()));
  }
  {
    PeerProcess peer({"--login-pause", "1000"});
    Sock s(connectTo(peer.tcpPort()));
    // --login-pause sends half the block (512 bytes) and then holds back the rest for the pause.
    std::string block = readBytes(s.fd, 1024 / 2);
    EXPECT_EQ(block.size(), 512u);
    pollfd p{s.fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 300), 0);
    block += readBytes(s.fd, 1024 / 2);
    ASSERT_EQ(block.size(), 1024u);
    // The halves make the block a correct client answers.
    BF_KEY schedule;
    sendBytes(s.fd, answerLogin(block, Client{}, schedule));
    const std::string header = "Welcome to the test console peer.\n\n";
    EXPECT_EQ(perBlock(readBytes(s.fd, pad(header).size()), schedule, BF_DECRYPT), pad(header));
  }
}

TEST(RConsolePeer, ClosesWhereAsked) {
  {
    PeerProcess peer({"--close-login-after", "100"});
    Sock s(connectTo(peer.tcpPort()));
    // The peer closes after 100 bytes of the login block, and readBytes stops at that close.
    EXPECT_EQ(readBytes(s.fd, 1024).size(), 100u);
  }
  {
    PeerProcess peer({"--clear", "--close-after", "10"});
    Sock s(connectTo(peer.tcpPort()));
    readBytes(s.fd, 35);
    sendBytes(s.fd, "hello\n\n");
    // The peer cuts the connection after 10 bytes of the response.
    EXPECT_EQ(readBytes(s.fd, 100), "code=ack\nm");
  }
  {
    PeerProcess peer({"--close-after", "13"}); // inside the second cipher block
    Sock s(connectTo(peer.tcpPort()));
    BF_KEY schedule;
    sendBytes(s.fd, answerLogin(readBytes(s.fd, 1024), Client{}, schedule));
    readBytes(s.fd, 40);
    sendBytes(s.fd, perBlock(pad("hello\n\n"), schedule, BF_ENCRYPT));
    // 13 bytes is one full cipher block and part of the next, so the client gets an incomplete
    // block before the close.
    EXPECT_EQ(readBytes(s.fd, 100).size(), 13u);
  }
}

TEST(RConsolePeer, ResetsWhereAsked) {
  PeerProcess peer({"--clear", "--reset-after", "10"});
  Sock s(connectTo(peer.tcpPort()));
  readBytes(s.fd, 35);
  sendBytes(s.fd, "hello\n\n");
  EXPECT_EQ(readBytes(s.fd, 10), "code=ack\nm");
  pollfd p{s.fd, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  char c;
  // A reset shows up as recv returning -1 with ECONNRESET, not as the 0 of an orderly close.
  EXPECT_EQ(recv(s.fd, &c, 1, 0), -1);
  EXPECT_EQ(errno, ECONNRESET);
}

// Several messages leave in one write, each padded on its own.
TEST(RConsolePeer, SendsHeaderAndRecordsAsSeparateMessagesWhenAsked) {
  PeerProcess peer({"--header-message", "Hello\\n", "--header-message", "\\n", "--split-records"});
  Sock s(connectTo(peer.tcpPort()));
  BF_KEY schedule;
  sendBytes(s.fd, answerLogin(readBytes(s.fd, 1024), Client{}, schedule));
  int reads = 0;
  // "Hello\n" and "\n" are padded to 8 bytes each, and the single read shows that both 16 bytes
  // arrived together.
  EXPECT_EQ(perBlock(readBytes(s.fd, 16, &reads), schedule, BF_DECRYPT),
            pad("Hello\n") + pad("\n"));
  EXPECT_EQ(reads, 1);

  sendBytes(s.fd, perBlock(pad("nak x\n\n"), schedule, BF_ENCRYPT));
  const std::string expected = pad("code=nak\nmessage=x\n") + pad("\n");
  reads = 0;
  EXPECT_EQ(perBlock(readBytes(s.fd, expected.size(), &reads), schedule, BF_DECRYPT), expected);
  EXPECT_EQ(reads, 1);
}

TEST(RConsolePeer, SplitsScriptedRecordsBeforeTheirMarkers) {
  char scriptName[] = "/tmp/rconsole_peer_script_XXXXXX";
  int fd = mkstemp(scriptName);
  ASSERT_GE(fd, 0);
  // With --split-records, each line starting with "-" begins a new message, and the closing empty
  // line is sent as a message of its own.
  const std::string script = "> list\ncode=nak\n-\ncode=ack\n- more\nname=x\n\n";
  ASSERT_EQ(write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  close(fd);
  PeerProcess peer({"--script", scriptName, "--split-records"});
  Sock s(connectTo(peer.tcpPort()));
  BF_KEY schedule;
  sendBytes(s.fd, answerLogin(readBytes(s.fd, 1024), Client{}, schedule));
  readBytes(s.fd, 40);
  sendBytes(s.fd, perBlock(pad("list\n\n"), schedule, BF_ENCRYPT));
  const std::string expected =
      pad("code=nak\n") + pad("-\ncode=ack\n") + pad("- more\nname=x\n") + pad("\n");
  EXPECT_EQ(perBlock(readBytes(s.fd, expected.size()), schedule, BF_DECRYPT), expected);
  std::remove(scriptName);
}

TEST(RConsolePeer, EndlessHeaderNeverEnds) {
  PeerProcess peer({"--clear", "--endless-header"});
  Sock s(connectTo(peer.tcpPort()));
  const std::string header = readBytes(s.fd, 300000);
  EXPECT_EQ(header.size(), 300000u);
  // 300000 bytes arrive without any empty line, so a reader waiting for "\n\n" never finishes.
  EXPECT_EQ(header.find("\n\n"), std::string::npos);
}

TEST(RConsolePeer, RefusesConnectionsWhenAsked) {
  PeerProcess peer({"--refuse"});
  EXPECT_EQ(query(peer.udpPort(), "config_port").size(), 1u);
  // The UDP query is still answered, but the TCP connect is refused.
  EXPECT_EQ(connectTo(peer.tcpPort()), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
}

TEST(RConsolePeer, ServesOnIPv6Loopback) {
  PeerProcess peer({"--bind", "::1", "--clear"});
  std::vector<Datagram> got = query(peer.udpPort(), "config_port", 300, true);
  ASSERT_EQ(got.size(), 1u);
  // Bound to ::1, the peer replies from ::1 and serves the console over IPv6 too.
  EXPECT_EQ(got[0].from, "::1");
  Sock s(connectTo(peer.tcpPort(), true));
  ASSERT_GE(s.fd, 0);
  EXPECT_EQ(readBytes(s.fd, 35), "Welcome to the test console peer.\n\n");
}

TEST(RConsolePeer, ExitsAfterTheGivenNumberOfSessions) {
  PeerProcess peer({"--clear", "--sessions", "2"});
  for (int i = 0; i < 2; ++i) {
    // Each Sock closes at the end of its iteration, ending the session; after the second session
    // the peer exits with status 0 by itself.
    Sock s(connectTo(peer.tcpPort()));
    readBytes(s.fd, 35);
  }
  EXPECT_EQ(peer.waitExit(5000), 0);
}

} // namespace
