//===- CRConsoleClientSessionTest.cpp - The console client against a peer -===//
//
// Every test runs the client against the test console peer on loopback. The
// peer ciphers with OpenSSL's Blowfish and refuses a login block that is not
// byte for byte the one a correct client builds, so an accepted login checks
// the whole challenge answer.
//
//===----------------------------------------------------------------------===//
#include "rconsole_base/CExNoResponse.h"
#include "rconsole_base/CRConsoleClient.h"

#include "peer/PeerProcess.h"
#include "standard/CEndpoint.h"
#include "support/ExceptionCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using tern::test::thrownBy;
using tern::test::thrownText;
using tern_test::PeerProcess;
using testing::HasSubstr;
using testing::Not;

const char* const kHeader = "Welcome to the test console peer.\n\n";

// A client that answers the login from its fields and keeps what it is
// shown.
class RecordingClient : public CRConsoleClient {
public:
  explicit RecordingClient(int32_t timeoutSec = 3, uint16_t queryPort = 67,
                           uint16_t queryPort6 = 547, int32_t readTimeoutSec = 10)
      : CRConsoleClient("Test Console", queryPort, queryPort6, timeoutSec, readTimeoutSec) {}

  // Successive answers of getPassword; the last one repeats.
  std::vector<std::string> passwords{"secret"};
  std::string user = "admin";
  int passwordAnswers = -1; // how many times getPassword answers true; -1: always
  bool giveUser = true;
  int reconnectAnswers = 0; // how many times confirmReconnect answers true

  int passwordAsked = 0;
  int userAsked = 0;
  int reconnectAsked = 0;
  std::vector<int32_t> failuresWhenAsked;
  std::string header;
  std::string printed;
  std::vector<std::string> records;

  bool getPassword(std::string& password) override {
    failuresWhenAsked.push_back(getLoginFailures());
    const std::size_t index = std::min<std::size_t>(passwordAsked, passwords.size() - 1);
    ++passwordAsked;
    password = passwords[index];
    return passwordAnswers < 0 || passwordAsked <= passwordAnswers;
  }
  bool getUser(std::string& name) override {
    ++userAsked;
    name = user;
    return giveUser;
  }
  void printHeader(std::string text) override { header += text; }
  void printResponse(const char* data, int32_t length) override { printed.append(data, length); }
  void onRecord(std::string record) override { records.push_back(record); }
  bool confirmReconnect() override { return ++reconnectAsked <= reconnectAnswers; }
};

std::string serverOf(const PeerProcess& peer, const char* host = "127.0.0.1") {
  return std::string(host) + ":" + std::to_string(peer.udpPort());
}

// A script file for the peer's --script option, removed with the object.
class ScriptFile {
public:
  explicit ScriptFile(const std::string& text) {
    char name[] = "/tmp/rconsole_script_XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0)
      ::close(fd);
    path_ = name;
    std::ofstream(path_) << text;
  }
  ~ScriptFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

// The peer's arguments to serve `script`, with `more`, on a clear or an
// enciphered console.
std::vector<std::string> scriptedPeer(const ScriptFile& script, bool clear,
                                      std::vector<std::string> more = {}) {
  std::vector<std::string> args{"--script", script.path()};
  args.insert(args.end(), more.begin(), more.end());
  if (clear)
    args.push_back("--clear");
  return args;
}

// "list" gets three records: a nak, then two acks with messages.
const char* const kListScript = "> list\n"
                                "code=nak\n"
                                "message=first\n"
                                "-\n"
                                "code=ack\n"
                                "message=second\n"
                                "- separator text\n"
                                "code=ack\n"
                                "message=third\n"
                                "\n";
const std::string kListResponse = "code=nak\nmessage=first\n-\ncode=ack\nmessage=second\n"
                                  "- separator text\ncode=ack\nmessage=third\n\n";
const std::vector<std::string> kListRecords = {"code=nak\nmessage=first\n",
                                               "\ncode=ack\nmessage=second\n",
                                               " separator text\ncode=ack\nmessage=third\n"};

//===----------------------------------------------------------------------===//
// Sessions
//===----------------------------------------------------------------------===//

TEST(CRConsoleClientSessionTest, EncipheredSession) {
  PeerProcess peer({});
  RecordingClient client;
  ASSERT_TRUE(client.connect(serverOf(peer)));
  EXPECT_TRUE(client.isEncrypted());
  EXPECT_EQ(client.header, kHeader);
  EXPECT_EQ(client.getServer(), serverOf(peer));
  EXPECT_THAT(peer.log(), HasSubstr("login accepted: user 'admin', short key of 6 bytes"));

  EXPECT_EQ(client.sendCommand("show version"), CRConsoleClient::RESULT_ACK);
  EXPECT_EQ(client.getLastMessage(), "show version");
  EXPECT_EQ(client.getRecordCount(), 1u);
  EXPECT_EQ(client.records, std::vector<std::string>{"code=ack\nmessage=show version\n"});
  // The response arrives deciphered, without the zero padding of its message.
  EXPECT_EQ(client.printed, "code=ack\nmessage=show version\n\n");

  client.records.clear();
  EXPECT_EQ(client.sendCommand("nak No such scope.\n\n\n"), CRConsoleClient::RESULT_NAK);
  EXPECT_EQ(client.getLastMessage(), "No such scope.");
  EXPECT_EQ(client.getRecordCount(), 1u);
}

TEST(CRConsoleClientSessionTest, ClearSessionSkipsTheLogin) {
  PeerProcess peer({"--clear"});
  RecordingClient client;
  ASSERT_TRUE(client.connect(serverOf(peer)));
  EXPECT_FALSE(client.isEncrypted());
  EXPECT_EQ(client.passwordAsked, 0);
  EXPECT_EQ(client.userAsked, 0);
  EXPECT_EQ(client.header, kHeader);
  EXPECT_THAT(peer.log(), Not(HasSubstr("login")));

  EXPECT_EQ(client.sendCommand("hello"), CRConsoleClient::RESULT_ACK);
  EXPECT_EQ(client.printed, "code=ack\nmessage=hello\n\n");
  EXPECT_EQ(client.getLastMessage(), "hello");
}

TEST(CRConsoleClientSessionTest, ScriptedRecordsInBothModes) {
  ScriptFile script(kListScript);
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "clear" : "enciphered");
    PeerProcess peer(scriptedPeer(script, clear));
    RecordingClient client;
    ASSERT_TRUE(client.connect(serverOf(peer)));
    EXPECT_EQ(client.sendCommand("list"), CRConsoleClient::RESULT_ACK);
    EXPECT_EQ(client.records, kListRecords);
    EXPECT_EQ(client.getRecordCount(), 3u);
    EXPECT_EQ(client.getLastMessage(), "third");
  }
}

TEST(CRConsoleClientSessionTest, IPv6Session) {
  PeerProcess peer({"--bind", "::1"});
  RecordingClient client;
  ASSERT_TRUE(client.connect("[::1]:" + std::to_string(peer.udpPort())));
  EXPECT_EQ(client.header, kHeader);
  EXPECT_EQ(client.sendCommand("over six"), CRConsoleClient::RESULT_ACK);
  EXPECT_EQ(client.getLastMessage(), "over six");
}

// Without a port in the server text the query goes to `port`, or to `port6`
// for an IPv6 server; the other one points nowhere here.
TEST(CRConsoleClientSessionTest, QueryPortByFamily) {
  {
    PeerProcess peer({});
    RecordingClient client(3, peer.udpPort(), 9);
    EXPECT_TRUE(client.connect("127.0.0.1"));
  }
  {
    PeerProcess peer({"--bind", "::1"});
    RecordingClient client(3, 9, peer.udpPort());
    EXPECT_TRUE(client.connect("::1"));
  }
}

//===----------------------------------------------------------------------===//
// Login
//===----------------------------------------------------------------------===//

TEST(CRConsoleClientSessionTest, LoginKeyAndUserName) {
  const std::string twenty = "abcdefghijklmnopqrst";
  const std::string otherTail = "abcdefgXXXXXXXXXXXXX"; // same first 7 bytes
  const std::string longUser(300, 'u');
  struct Row {
    const char* name;
    std::vector<std::string> peerArgs;
    std::string password;
    std::string user;
    bool accepted;
    const char* logged;
  };
  const Row rows[] = {
      {"long key: all 20 bytes count",
       {"--long-key", "--password", twenty},
       twenty,
       "admin",
       true,
       "long key of 20 bytes"},
      {"long key: a different tail is refused",
       {"--long-key", "--password", twenty},
       otherTail,
       "admin",
       false,
       "login refused"},
      {"short key: only 7 bytes count",
       {"--password", twenty},
       otherTail,
       "admin",
       true,
       "short key of 7 bytes"},
      {"empty password keyed as one blank",
       {"--password", " "},
       "",
       "admin",
       true,
       "short key of 1 bytes"},
      {"user name cut to 250 bytes",
       {"--user", longUser.substr(0, 250)},
       "secret",
       longUser,
       true,
       "login accepted"},
      {"wrong user name", {}, "secret", "root", false, "login refused"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PeerProcess peer(row.peerArgs);
    RecordingClient client;
    client.passwords = {row.password};
    client.user = row.user;
    if (row.accepted)
      EXPECT_NO_THROW(client.connect(serverOf(peer)));
    else
      EXPECT_THAT(thrownText([&] { client.connect(serverOf(peer)); }),
                  HasSubstr("(The password is incorrect.)"));
    EXPECT_THAT(peer.log(), HasSubstr(row.logged));
  }
}

TEST(CRConsoleClientSessionTest, WrongPassword) {
  PeerProcess peer({});
  RecordingClient client;
  client.passwords = {"wrong"};
  EXPECT_EQ(thrownText([&] { client.connect(serverOf(peer)); }),
            "Failed to login to remote server '127.0.0.1:" + std::to_string(peer.tcpPort()) +
                "'. (The password is incorrect.)");
  EXPECT_THAT(peer.log(), HasSubstr("login refused"));
}

TEST(CRConsoleClientSessionTest, RetriedLoginCountsFailures) {
  PeerProcess peer({});
  RecordingClient client;
  client.setRetryLogin(true);
  client.passwords = {"wrong", "also wrong", "secret"};
  ASSERT_TRUE(client.connect(serverOf(peer)));
  EXPECT_EQ(client.failuresWhenAsked, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(client.getLoginFailures(), 0);
  EXPECT_EQ(client.sendCommand("after retries"), CRConsoleClient::RESULT_ACK);
}

TEST(CRConsoleClientSessionTest, AbandonedLogin) {
  PeerProcess peer({});
  {
    RecordingClient client;
    client.passwordAnswers = 0;
    EXPECT_FALSE(client.connect(serverOf(peer)));
    EXPECT_EQ(client.userAsked, 0);
  }
  {
    RecordingClient client;
    client.giveUser = false;
    EXPECT_FALSE(client.connect(serverOf(peer)));
    EXPECT_EQ(client.passwordAsked, 1);
  }
}

TEST(CRConsoleClientSessionTest, LoginBlockFailures) {
  {
    PeerProcess peer({"--close-login-after", "100"});
    RecordingClient client;
    EXPECT_EQ(thrownText([&] { client.connect(serverOf(peer)); }),
              "Can't communicate with the server.");
  }
  {
    // The 1-second limit runs out before the block is complete.
    PeerProcess peer({"--chunk", "512", "--chunk-delay", "3000"});
    RecordingClient client(1);
    EXPECT_EQ(thrownText([&] { client.connect(serverOf(peer)); }),
              "Can't communicate with the server. (Timer expired)");
  }
}

TEST(CRConsoleClientSessionTest, RefusedConnection) {
  PeerProcess peer({"--refuse"});
  RecordingClient client;
  EXPECT_EQ(thrownText([&] { client.connect(serverOf(peer)); }),
            "Cannot connect to server 127.0.0.1:" + std::to_string(peer.tcpPort()) +
                ". (Connection refused)");
}

// 4294968 s in milliseconds wraps to 704 in an int: a read handed that
// limit whole would give up on a server that takes a second per message.
TEST(CRConsoleClientSessionTest, ReadLimitPastTheLongestSingleWaitStillWaits) {
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "clear" : "enciphered");
    std::vector<std::string> args{"--chunk", "4096", "--chunk-delay", "1000"};
    if (clear)
      args.push_back("--clear");
    PeerProcess peer(args);
    RecordingClient client(3, 67, 547, 4294968);
    const auto session = [&] {
      EXPECT_TRUE(client.connect(serverOf(peer)));
      EXPECT_EQ(client.sendCommand("x"), CRConsoleClient::RESULT_ACK);
    };
    EXPECT_EQ(thrownText(session), "");
    EXPECT_EQ(client.header, kHeader);
    EXPECT_EQ(client.printed, "code=ack\nmessage=x\n\n");
  }
}

//===----------------------------------------------------------------------===//
// Port query
//===----------------------------------------------------------------------===//

TEST(CRConsoleClientSessionTest, SilentServer) {
  PeerProcess peer({"--silent"});
  RecordingClient client(1);
  CExNoResponse e = thrownBy<CExNoResponse>([&] { client.connect(serverOf(peer)); });
  EXPECT_EQ(e.text(),
            "Cannot connect. (The Test Console service is not running on the remote server.)");
  EXPECT_EQ(e.function(), "CRConsoleClient::_queryPort");
  EXPECT_EQ(e.module(), "rconsole_base");
}

TEST(CRConsoleClientSessionTest, RepliesFromOtherAddressesAreIgnored) {
  {
    // The spoofed "0" would end in "Invalid port." if it were taken.
    PeerProcess peer({"--spoof"});
    RecordingClient client;
    EXPECT_TRUE(client.connect(serverOf(peer)));
    EXPECT_THAT(peer.log(), HasSubstr("spoofed"));
  }
  {
    // Only the spoofed reply comes: the query runs out of time.
    PeerProcess peer({"--spoof", "--silent", "--spoof-reply", "1,clear"});
    RecordingClient client(1);
    EXPECT_THROW(client.connect(serverOf(peer)), CExNoResponse);
  }
}

TEST(CRConsoleClientSessionTest, PortReplies) {
  {
    PeerProcess peer({"--reply", "0"});
    RecordingClient client;
    EXPECT_EQ(thrownText([&] { client.connect(serverOf(peer)); }),
              "Cannot connect to server '" + serverOf(peer) + "'. (Invalid port.)");
  }
  {
    PeerProcess peer({"--clear", "--reply", "{tcp},clear,and more"});
    RecordingClient client;
    EXPECT_TRUE(client.connect(serverOf(peer)));
    EXPECT_FALSE(client.isEncrypted());
  }
  {
    // A reply that does not fit the 199 bytes read is a failed receive.
    PeerProcess peer({"--reply", "{tcp}," + std::string(250, 'x')});
    RecordingClient client(1);
    EXPECT_THROW(client.connect(serverOf(peer)), CExNoResponse);
  }
}

//===----------------------------------------------------------------------===//
// Responses in pieces and cut short
//===----------------------------------------------------------------------===//

// However the server's messages are split into reads, and wherever their
// padding falls, the client sees the same header, bytes, records and verdict.
TEST(CRConsoleClientSessionTest, SplitDeliveryGivesTheSameRecords) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"one byte per read", {"--chunk", "1", "--chunk-delay", "0"}},
      {"each record a message of its own", {"--split-records"}},
      {"records as messages, 5 bytes per read",
       {"--split-records", "--chunk", "5", "--chunk-delay", "0"}},
      {"the header's empty line a message of its own",
       {"--header-message", "Welcome to the test console peer.\\n", "--header-message", "\\n"}},
  };
  ScriptFile script(kListScript);
  for (bool clear : {false, true}) {
    PeerProcess wholePeer(scriptedPeer(script, clear));
    RecordingClient whole;
    ASSERT_TRUE(whole.connect(serverOf(wholePeer)));
    const int32_t wholeResult = whole.sendCommand("list");
    EXPECT_EQ(whole.records, kListRecords);
    EXPECT_EQ(whole.printed, kListResponse);

    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (clear ? ", clear" : ", enciphered"));
      PeerProcess peer(scriptedPeer(script, clear, row.args));
      RecordingClient split;
      ASSERT_TRUE(split.connect(serverOf(peer)));
      EXPECT_EQ(split.header, whole.header);
      EXPECT_EQ(split.sendCommand("list"), wholeResult);
      EXPECT_EQ(split.records, whole.records);
      EXPECT_EQ(split.getRecordCount(), whole.getRecordCount());
      EXPECT_EQ(split.getLastMessage(), whole.getLastMessage());
      EXPECT_EQ(split.printed, whole.printed);
    }
  }
}

// Records that arrive after the end marker, in the same read, are still cut
// and judged: here a nak after the end turns the result.
TEST(CRConsoleClientSessionTest, RecordsAfterTheEndMarkerStillCount) {
  ScriptFile script("> trailing\n"
                    "code=ack\n"
                    "message=one\\n\n" // the end marker
                    "code=nak\n"
                    "message=late\n"
                    "-\n"
                    "\n");
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "clear" : "enciphered");
    PeerProcess peer(scriptedPeer(script, clear));
    RecordingClient client;
    ASSERT_TRUE(client.connect(serverOf(peer)));
    EXPECT_EQ(client.sendCommand("trailing"), CRConsoleClient::RESULT_NAK);
    EXPECT_EQ(client.records, (std::vector<std::string>{"code=ack\nmessage=one\n",
                                                        "code=nak\nmessage=late\n", "\n"}));
    EXPECT_EQ(client.getRecordCount(), 3u);
    EXPECT_EQ(client.getLastMessage(), "late");
    // The next command starts afresh.
    EXPECT_EQ(client.sendCommand("next"), CRConsoleClient::RESULT_ACK);
    EXPECT_EQ(client.getRecordCount(), 1u);
  }
}

// A header sent as several messages that arrive in one read, padded apart,
// is one header: the empty line where the first two meet is an inner one,
// and the second, which reads like a record, is no answer to the first
// command.
TEST(CRConsoleClientSessionTest, HeaderMessagesReadTogetherAreOneHeader) {
  PeerProcess peer({"--header-message", "Hi\\n", "--header-message", "\\ncode=nak\\n-\\n",
                    "--header-message", "\\n"});
  RecordingClient client;
  ASSERT_TRUE(client.connect(serverOf(peer)));
  EXPECT_EQ(client.header, "Hi\n\ncode=nak\n-\n\n");
  EXPECT_EQ(client.sendCommand("first"), CRConsoleClient::RESULT_ACK);
  EXPECT_EQ(client.records, (std::vector<std::string>{"code=ack\nmessage=first\n"}));
  EXPECT_EQ(client.printed, "code=ack\nmessage=first\n\n");
  EXPECT_EQ(client.sendCommand("second"), CRConsoleClient::RESULT_ACK);
  EXPECT_EQ(client.getLastMessage(), "second");
}

TEST(CRConsoleClientSessionTest, HeaderWithoutEndIsCutOff) {
  PeerProcess peer({"--endless-header"});
  RecordingClient client;
  tern::CException e = thrownBy<tern::CException>([&] { client.connect(serverOf(peer)); });
  EXPECT_EQ(e.text(),
            "Failed to read the login header. (The header is longer than 1048576 bytes.)");
  EXPECT_EQ(e.function(), "CRConsoleClient::_readHeader");
  EXPECT_EQ(client.header, "");
}

// A command of 2 GiB on the wire does not fit the sends' 32-bit lengths: it
// is refused before any byte of it goes out, and the connection stays usable.
TEST(CRConsoleClientSessionTest, CommandOf2GiBIsRefusedBeforeSending) {
#if defined(TERN_SANITIZED_BUILD)
  GTEST_SKIP() << "needs 2 GiB of memory, too much under the sanitizers";
#endif
  // Building and refusing 2 GiB takes seconds, and over 30 on a busy machine:
  // the peer must outlive it to answer the command after it.
  PeerProcess peer({"--time-limit", "300"});
  RecordingClient client;
  ASSERT_TRUE(client.connect(serverOf(peer)));
  // With the two line feeds appended: 2^31 bytes, already whole blocks.
  std::string command(static_cast<std::size_t>(INT32_MAX) - 1, 'x');
  EXPECT_EQ(thrownText([&] { client.sendCommand(std::move(command)); }),
            "Failed to send a command. (The command is longer than 2147483647 bytes.)");
  EXPECT_EQ(client.printed, "");
  EXPECT_EQ(client.sendCommand("after"), CRConsoleClient::RESULT_ACK);
  EXPECT_EQ(client.printed, "code=ack\nmessage=after\n\n");
}

// The peer closes after `cut` response bytes: the records cut so far stay
// counted and the result is "closed". On an enciphered connection the
// incomplete last block is dropped and the whole blocks are delivered.
TEST(CRConsoleClientSessionTest, CloseMidResponse) {
  ScriptFile script(kListScript);
  // Just past the marker of the second record.
  const std::size_t secondMarker = kListResponse.find("\n- separator") + 2;
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "clear" : "enciphered");
    const std::size_t delivered = clear ? secondMarker : (secondMarker + 7) / 8 * 8;
    const std::size_t cut = clear ? delivered : delivered + 3;
    PeerProcess peer(scriptedPeer(script, clear, {"--close-after", std::to_string(cut)}));
    RecordingClient client;
    ASSERT_TRUE(client.connect(serverOf(peer)));
    EXPECT_EQ(client.sendCommand("list"), CRConsoleClient::RESULT_CLOSED);
    EXPECT_EQ(client.getRecordCount(), 2u);
    EXPECT_EQ(client.records, (std::vector<std::string>{kListRecords[0], kListRecords[1]}));
    EXPECT_EQ(client.getLastMessage(), "second");
    EXPECT_EQ(client.printed, kListResponse.substr(0, delivered));
  }
}

// A read fails 100 bytes into an enciphered response, inside its 13th block:
// the 12 whole blocks before it are shown and the failure comes after them.
// It ends reading on that connection (the socket alone would by then say
// "closed", or hand on bytes that do not start a block); a reconnect starts
// afresh.
TEST(CRConsoleClientSessionTest, ReadFailureInsideABlockComesAfterTheWholeBlocks) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    int32_t readTimeoutSec;
    const char* text;
    int error;
  };
  const Row rows[] = {
      {"reset",
       {"--reset-after", "100", "--reset-delay", "300"},
       10,
       "Failed to read from a socket. (Connection reset by peer)",
       ECONNRESET},
      {"expired wait limit",
       {"--stall-after", "100"},
       1,
       "Failed to read from a socket. (Timer expired)",
       ETIME},
  };
  const char* const command = "bulk 2000";
  PeerProcess wholePeer({});
  RecordingClient whole;
  ASSERT_TRUE(whole.connect(serverOf(wholePeer)));
  ASSERT_EQ(whole.sendCommand(command), CRConsoleClient::RESULT_ACK);
  const std::string first = whole.printed.substr(0, 96);

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PeerProcess peer(row.args);
    RecordingClient client(3, 67, 547, row.readTimeoutSec);
    client.reconnectAnswers = 1;
    ASSERT_TRUE(client.connect(serverOf(peer)));
    // Reconnected once, and the same again on the new connection.
    tern::CException e = thrownBy<tern::CException>([&] { client.sendCommand(command); });
    EXPECT_EQ(e.text(), row.text);
    EXPECT_EQ(e.errorCode(), row.error);
    EXPECT_EQ(client.reconnectAsked, 2);
    EXPECT_EQ(client.printed, first + first);
    // The next command gets the same failure, and nothing more is shown.
    EXPECT_EQ(thrownText([&] { client.sendCommand(command); }), row.text);
    EXPECT_EQ(client.printed, first + first);
  }
}

TEST(CRConsoleClientSessionTest, CloseBeforeTheResponse) {
  PeerProcess peer({"--close-after", "0"});
  RecordingClient client;
  ASSERT_TRUE(client.connect(serverOf(peer)));
  EXPECT_EQ(client.sendCommand("anything"), CRConsoleClient::RESULT_CLOSED);
  EXPECT_EQ(client.getRecordCount(), 0u);
  EXPECT_EQ(client.reconnectAsked, 1);
}

TEST(CRConsoleClientSessionTest, ReconnectSendsTheCommandAgain) {
  {
    // The new connection closes as well; the second time no reconnect.
    PeerProcess peer({"--close-after", "0"});
    RecordingClient client;
    client.reconnectAnswers = 1;
    ASSERT_TRUE(client.connect(serverOf(peer)));
    EXPECT_EQ(client.sendCommand("again"), CRConsoleClient::RESULT_CLOSED);
    EXPECT_EQ(client.reconnectAsked, 2);
    EXPECT_EQ(client.passwordAsked, 2);
    const std::string log = peer.log();
    EXPECT_NE(log.find("login accepted"), log.rfind("login accepted"));
  }
  {
    // The login of the reconnect is abandoned.
    PeerProcess peer({"--close-after", "0"});
    RecordingClient client;
    client.reconnectAnswers = 1;
    client.passwordAnswers = 1;
    ASSERT_TRUE(client.connect(serverOf(peer)));
    EXPECT_EQ(thrownText([&] { client.sendCommand("again"); }),
              "Failed to reconnect to remote server. (Reconnect cancelled by user request.)");
  }
}

TEST(CRConsoleClientSessionTest, DestroyingClosesTheConnection) {
  PeerProcess peer({});
  {
    RecordingClient client;
    ASSERT_TRUE(client.connect(serverOf(peer)));
  }
  std::string log;
  for (int i = 0; i < 500 && log.find("ended") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    log = peer.log();
  }
  EXPECT_THAT(log, HasSubstr("ended"));
  EXPECT_THAT(log, Not(HasSubstr("receive failed")));
}

// The descriptor of this process's connection to `port` on loopback, or -1.
int connectionTo(uint16_t port) {
  for (int fd = 3; fd < 1024; ++fd) {
    sockaddr_storage peerAddress{};
    socklen_t length = sizeof peerAddress;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peerAddress), &length) != 0)
      continue;
    if (peerAddress.ss_family == AF_INET &&
        ntohs(reinterpret_cast<const sockaddr_in&>(peerAddress).sin_port) == port)
      return fd;
  }
  return -1;
}

// A close alone ends a connection only when no other descriptor shares it;
// shutting the sending side down first tells the server at once. A second
// descriptor of the connection shows which of the two the client did.
TEST(CRConsoleClientSessionTest, ClosingShutsTheSendingSideDownFirst) {
  struct Row {
    const char* way;
    std::function<void(std::unique_ptr<RecordingClient>&)> close;
  };
  const Row rows[] = {
      {"disconnect", [](std::unique_ptr<RecordingClient>& client) { client->disconnect(); }},
      {"destructor", [](std::unique_ptr<RecordingClient>& client) { client.reset(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.way);
    PeerProcess peer({});
    auto client = std::make_unique<RecordingClient>();
    ASSERT_TRUE(client->connect(serverOf(peer)));
    const int connection = connectionTo(peer.tcpPort());
    ASSERT_GE(connection, 0);
    const int shared = dup(connection);
    ASSERT_GE(shared, 0);
    row.close(client);
    std::string log;
    for (int i = 0; i < 500 && log.find("ended") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      log = peer.log();
    }
    close(shared);
    EXPECT_THAT(log, HasSubstr("ended"));
  }
}

TEST(CRConsoleClientSessionTest, DirectConnectLogsInEnciphered) {
  PeerProcess peer({});
  RecordingClient client;
  ASSERT_TRUE(client.directConnect(tern::CEndpoint("127.0.0.1:" + std::to_string(peer.tcpPort()))));
  EXPECT_EQ(client.header, kHeader);
  EXPECT_EQ(client.sendCommand("direct"), CRConsoleClient::RESULT_ACK);
  EXPECT_EQ(client.disconnect(), 0);
  EXPECT_EQ(client.getServer(), "");
}

} // namespace
