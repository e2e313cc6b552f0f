//===- CRConsoleClientTest.cpp - The console client object without a peer -===//
#include "rconsole_base/CRConsoleClient.h"
#include "rconsole_base/CExNoResponse.h"

#include "standard/CThrowSite.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reaches the internal operations that need no connection.
class OpenClient : public CRConsoleClient {
public:
  // The last argument, 0, is the read limit in seconds and gives no read timeout; the connect
  // limit of 3 gives a 3-second value.
  OpenClient() : CRConsoleClient("Test Console", 67, 547, 3, 0) {}
  using CRConsoleClient::_getReadTimeout;
  using CRConsoleClient::_getTimeout;
  using CRConsoleClient::_parseRecord;
  using CRConsoleClient::_prepareCommand;
};

TEST(CRConsoleClientTest, FreshClient) {
  OpenClient client;
  EXPECT_TRUE(client.isEncrypted());
  EXPECT_EQ(client.getLoginFailures(), 0);
  EXPECT_EQ(client.getRecordCount(), 0u);
  EXPECT_EQ(client.getServer(), "");
  EXPECT_EQ(client.getLastMessage(), "");
  // No limit for 0 seconds: the operation gets no time value at all.
  ASSERT_NE(client._getTimeout(), nullptr);
  EXPECT_EQ(client._getTimeout()->sec(), 3);
  EXPECT_EQ(client._getTimeout()->usec(), 0);
  EXPECT_EQ(client._getReadTimeout(), nullptr);
  // With no connection ever made, disconnect still returns 0.
  EXPECT_EQ(client.disconnect(), 0);
}

TEST(CRConsoleClientTest, BaseVirtualDefaults) {
  OpenClient client;
  std::string text = "was here";
  // The base class answers true with empty text for both password and user, and refuses every
  // reconnect.
  EXPECT_TRUE(client.getPassword(text));
  EXPECT_EQ(text, "");
  text = "was here";
  EXPECT_TRUE(client.getUser(text));
  EXPECT_EQ(text, "");
  EXPECT_FALSE(client.confirmReconnect());
  client.onRecord("code=ack\n");

  testing::internal::CaptureStdout();
  client.printHeader("Header\n\n");
  // Exactly `length` bytes go to standard output, zero bytes included, and a length of 0 writes
  // nothing; the expected string is built with its length, 8 + 5 = 13, so the embedded zeros are
  // compared too.
  client.printResponse("a\0b\0\0", 5);
  client.printResponse("ignored", 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("Header\n\na\0b\0\0", 13));
}

TEST(CRConsoleClientTest, PrepareCommandEndsWithOneEmptyLine) {
  struct Row {
    const char* command;
    const char* sent;
  };
  // Trailing line feeds are stripped and exactly two are appended, so the command ends with one
  // empty line. Only '\n' counts: "a\n\r\n" loses its last '\n', leaving "a\n\r", and then gets
  // "\n\n".
  const Row rows[] = {
      {"show\n\n\n", "show\n\n"},
      {"show", "show\n\n"},
      {"", "\n\n"},
      {"\n", "\n\n"},
      {"show\r", "show\r\n\n"},
      {"a\nb\n", "a\nb\n\n"},
      {"a\n\r\n", "a\n\r\n\n"},
      {"show\n\n", "show\n\n"},
  };
  OpenClient client;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    std::string command = row.command;
    client._prepareCommand(command);
    EXPECT_EQ(command, row.sent);
  }
}

TEST(CRConsoleClientTest, ParseRecordKeepsTheLastMessage) {
  OpenClient client;
  // Code ack gives 1 and code nak gives 2.
  EXPECT_EQ(client._parseRecord("code=ack\nmessage=Done.\n"), 1);
  EXPECT_EQ(client.getLastMessage(), "Done.");
  // With no code line the result is 0 and the last message is left as it was.
  EXPECT_EQ(client._parseRecord("name=x\n"), 0);
  EXPECT_EQ(client.getLastMessage(), "Done.");
  // Uppercase "NAK" still gives 2, so the code value is matched regardless of case.
  EXPECT_EQ(client._parseRecord("code=NAK\nmessage=Refused.\n"), 2);
  EXPECT_EQ(client.getLastMessage(), "Refused.");
  // Here a code without a message line also gives 0, but it empties the last message.
  EXPECT_EQ(client._parseRecord("code=ack\n"), 0);
  EXPECT_EQ(client.getLastMessage(), "");
}

TEST(CRConsoleClientTest, NoResponseExceptionIsACException) {
  tern::CException base;
  base.setFunction("CRConsoleClient::_queryPort");
  base.setErrorCode(7);
  // Copying from the base keeps its function, error code and time.
  const CExNoResponse copy(base);
  EXPECT_EQ(copy.function(), "CRConsoleClient::_queryPort");
  EXPECT_EQ(copy.errorCode(), 7);
  EXPECT_EQ(copy.time(), base.time());

  const CExNoResponse empty;
  EXPECT_EQ(empty.function(), "");
  EXPECT_EQ(empty.severity(), 0);

  try {
    TERN_STATIC_THROW_SITE("rconsole_base", "test")
        .message("Cannot connect.")
        .raise<CExNoResponse>();
  } catch (tern::CException& e) {
    // Caught through a base reference, the object is still the derived type that was raised.
    EXPECT_NE(dynamic_cast<CExNoResponse*>(&e), nullptr);
    EXPECT_EQ(e.text(), "Cannot connect.");
  }
}

} // namespace
