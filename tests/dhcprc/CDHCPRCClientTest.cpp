//===- CDHCPRCClientTest.cpp - The tool's console client ------------------===//
#include "CDHCPRCClient.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Standard input of these clients is a pipe-like stream, never a terminal.
constexpr int kNoTerminal = -1;

// printResponse drops only the zero bytes at the end of a chunk and keeps any zero inside the
// text. For example, the 13-byte "code=ack\n\n" chunk with three trailing zeros prints its first
// 10 bytes, "a\0b\0" prints 3 bytes with the inner zero kept, and a chunk of only zeros prints
// nothing.
TEST(CDHCPRCClientTest, ResponsesLoseTrailingZeroBytesOnly) {
  struct Row {
    std::string chunk;
    std::string printed;
  } rows[] = {
      {std::string("code=ack\n\n\0\0\0", 13), "code=ack\n\n"},
      {std::string("a\0b\0", 4), std::string("a\0b", 3)},
      {std::string("\0\0", 2), ""},
      {"plain", "plain"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.printed);
    std::ostringstream out;
    std::istringstream in;
    // Each row gets a fresh client and stream, so nothing printed for an earlier row can show up
    // in out.
    CDHCPRCClient client("Corvid DHCP", 67, 67, 3, out, in, kNoTerminal);
    // The size is passed explicitly because the chunks hold zero bytes, and a length taken from
    // the C string would stop at the first zero.
    client.printResponse(row.chunk.data(), static_cast<int32_t>(row.chunk.size()));
    EXPECT_EQ(out.str(), row.printed);
  }
}

TEST(CDHCPRCClientTest, HeaderUnlessSuppressed) {
  std::ostringstream out;
  std::istringstream in;
  CDHCPRCClient client("", 67, 67, 3, out, in, kNoTerminal);
  client.printHeader("Welcome.\n\n");
  client.setNoHeader(true);
  // After setNoHeader(true), printHeader writes nothing, so only the first text reaches out.
  client.printHeader("Hidden.\n\n");
  EXPECT_EQ(out.str(), "Welcome.\n\n");
}

// Without a stored password, getPassword writes "password:\n", reads one line and strips "\n" or
// "\r\n". A stored single blank still prompts. A stored empty password yields " " without reading
// or prompting. Empty input still returns true, with an empty password.
TEST(CDHCPRCClientTest, PasswordRules) {
  struct Row {
    const char* stored; // nullptr: none given
    const char* input;
    const char* password;
    const char* output;
  } rows[] = {
      {nullptr, "typed\nnext\n", "typed", "password:\n"},
      {nullptr, "typed\r\nnext\r\n", "typed", "password:\n"},
      {" ", "typed\n", "typed", "password:\n"},
      {nullptr, "", "", "password:\n"},
      {"", "unread\n", " ", ""},
      {"given", "unread\n", "given", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    std::ostringstream out;
    std::istringstream in(row.input);
    CDHCPRCClient client("", 67, 67, 3, out, in, kNoTerminal);
    if (row.stored != nullptr)
      client.setPassword(row.stored);
    // Seeded with "old" so each row proves that getPassword overwrites the value rather than
    // leaving it.
    std::string password = "old";
    EXPECT_TRUE(client.getPassword(password));
    EXPECT_EQ(password, row.password);
    EXPECT_EQ(out.str(), row.output);
  }
}

TEST(CDHCPRCClientTest, EveryLoginAsksAgain) {
  std::ostringstream out;
  std::istringstream in("first\nsecond\n");
  CDHCPRCClient client("", 67, 67, 3, out, in, kNoTerminal);
  std::string password;
  client.getPassword(password);
  EXPECT_EQ(password, "first");
  // A second call reads the next line instead of reusing the first answer.
  client.getPassword(password);
  EXPECT_EQ(password, "second");

  std::string user = "old";
  EXPECT_TRUE(client.getUser(user));
  // With no user set, getUser still succeeds and clears the caller's value.
  EXPECT_EQ(user, "");
  client.setUser("admin");
  EXPECT_TRUE(client.getUser(user));
  EXPECT_EQ(user, "admin");
}

TEST(CDHCPRCClientTest, ForgottenCredentialsAreGone) {
  std::ostringstream out;
  std::istringstream in("typed\n");
  CDHCPRCClient client("", 67, 67, 3, out, in, kNoTerminal);
  client.setUser("admin");
  client.setPassword("given");
  // forgetCredentials clears both the user and the stored password, so the next getPassword
  // prompts and reads from in.
  client.forgetCredentials();
  std::string user = "old";
  client.getUser(user);
  EXPECT_EQ(user, "");
  // As if none had been given: a later login asks.
  std::string password;
  client.getPassword(password);
  EXPECT_EQ(password, "typed");
  EXPECT_EQ(out.str(), "password:\n");
}

} // namespace
