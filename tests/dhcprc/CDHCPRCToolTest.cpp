//===- CDHCPRCToolTest.cpp - Runs of the tool without a process -----------===//
//
// Each case is a decision the tool makes before it connects: argv in, exit
// code and the texts on the two streams out. None of them touches the network.
//
//===----------------------------------------------------------------------===//
#include "CDHCPRCTool.h"
#include "CDescriptorBuf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// run() may rewrite its arguments, as it does a process's argv.
Outcome runTool(std::vector<std::string>& args, std::ostream* out = nullptr) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args)
    argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  std::istringstream in;
  std::ostringstream captured;
  std::ostringstream err;
  CDHCPRCTool tool(in, out != nullptr ? *out : captured, err, -1);
  const int code = tool.run(static_cast<int>(args.size()), argv.data());
  return {code, captured.str(), err.str()};
}

TEST(CDHCPRCToolTest, DecisionsBeforeAnyConnection) {
  struct Row {
    std::vector<std::string> args;
    int code;
    std::string outStart;
    std::string err;
  } rows[] = {
      // clang-format off
      {{"dhcprc", "-e"}, 1, "",
       "Error parsing command line arguments. (Missing argument for parameter '-e'.)\n"},
      {{"dhcprc", "--help", "-e", "x", "-f", "/tmp"}, 0,
       "Command line utility for the Corvid DHCP server, version 3.2 build sha ", ""},
      // Under a name without a profile the option is the query port; its low
      // 16 bits (4464) would query another port than the one asked for.
      {{"client", "--port", "70000", "-e", "x"}, 1, "",
       "Cannot deserialize number from text. (Value '70000' overflows 16 bits.)\n"},
      {{"client", "--port", "65536", "-e", "x"}, 1, "",
       "Cannot deserialize number from text. (Value '65536' overflows 16 bits.)\n"},
      {{"dhcprc", "-f", "/tmp", "-e", "x"}, 1, "",
       "Cannot open input file '/tmp'. (Is a directory).\n"},
      // A port written in the server or "direct" text is read as strictly,
      // before the command file is opened or anything is sent.
      {{"dhcprc", "127.0.0.1:70000", "-t", "1", "-f", "/tmp", "-e", "x"}, 1, "",
       "Cannot deserialize number from text. (Value '70000' overflows 16 bits.)\n"},
      {{"dhcprc", "-d", "[::1]:-1", "-e", "x"}, 1, "",
       "Cannot deserialize number from text. (Invalid format '-1' appears signed.)\n"},
      {{"dhcprc", "localhost:abc", "-t", "1", "-e", "x"}, 1, "",
       "Cannot deserialize number 'abc' from text.\n"},
      // An IPv6 zone would be dropped and another address reached than the
      // one named: refused before anything is sent. (Were it not, these
      // would reach ::1, and be refused there.)
      {{"dhcprc", "::1%1", "-t", "1", "-e", "x"}, 1, "",
       "Cannot use the server address '::1%1'. (IPv6 zones are not supported.)\n"},
      {{"dhcprc", "-d", "[::1%1]:1", "-e", "x"}, 1, "",
       "Cannot use the server address '[::1%1]:1'. (IPv6 zones are not supported.)\n"},
      // clang-format on
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.args[1]);
    const Outcome outcome = runTool(row.args);
    EXPECT_EQ(outcome.code, row.code);
    EXPECT_EQ(outcome.out.substr(0, row.outStart.size()), row.outStart);
    EXPECT_EQ(outcome.err, row.err);
  }
}

TEST(CDHCPRCToolTest, OutputThatCannotBeWrittenFails) {
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  CDescriptorBuf fullBuf(full);
  std::ostream toFull(&fullBuf);
  std::vector<std::string> help = {"dhcprc", "--help"};
  const Outcome helpOutcome = runTool(help, &toFull);
  EXPECT_EQ(helpOutcome.code, 1);
  EXPECT_EQ(helpOutcome.err, "Cannot write to standard output. (No space left on device)\n");
  close(full);

  // Standard output closed at start: nothing is queried. (Were it queried,
  // the run would wait a second and fail to connect instead.)
  CDescriptorBuf closedBuf;
  closedBuf.fail(EBADF);
  std::ostream toClosed(&closedBuf);
  toClosed.setstate(std::ios::badbit);
  std::vector<std::string> query = {"dhcprc", "127.0.0.1:1", "-t", "1", "-e", "x"};
  const Outcome queryOutcome = runTool(query, &toClosed);
  EXPECT_EQ(queryOutcome.code, 1);
  EXPECT_EQ(queryOutcome.err, "Cannot write to standard output. (Bad file descriptor)\n");
}

// Exactly the bytes the parser read a password from become 'x', and nothing
// else changes. "--help" ends each run right after the parse, before any
// network use.
TEST(CDHCPRCToolTest, PasswordArgumentIsOverwrittenInPlace) {
  const std::string kMissing =
      "Error parsing command line arguments. (Missing argument for parameter '-p'.)\n";
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> after;
    int code;
    std::string err;
  } rows[] = {
      // clang-format off
      {{"dhcprc", "-p", "secret", "--help"}, {"dhcprc", "-p", "xxxxxx", "--help"}, 0, ""},
      {{"dhcprc", "--pass", "secret", "--help"}, {"dhcprc", "--pass", "xxxxxx", "--help"}, 0, ""},
      {{"dhcprc", "--pass=se=cret", "--help"}, {"dhcprc", "--pass=xxxxxxx", "--help"}, 0, ""},
      {{"dhcprc", "-p=secret", "--help"}, {"dhcprc", "-p=xxxxxx", "--help"}, 0, ""},
      {{"dhcprc", "-px", "secret", "-p", "two", "--help"},
       {"dhcprc", "-px", "xxxxxx", "-p", "xxx", "--help"}, 0, ""},
      // The '=' form replaces the first value; the replaced one was typed too.
      {{"dhcprc", "-p", "first", "--pass=second", "--help"},
       {"dhcprc", "-p", "xxxxx", "--pass=xxxxxx", "--help"}, 0, ""},
      // A value is the next element whatever it holds: "-p" is the command
      // here and there is no password; "--user" is the password there.
      {{"dhcprc", "-e", "-p", "--help"}, {"dhcprc", "-e", "-p", "--help"}, 0, ""},
      {{"dhcprc", "-p", "--user", "--help"}, {"dhcprc", "-p", "xxxxxx", "--help"}, 0, ""},
      // As the parser reads them: "-p" is the user name and "secret" the server.
      {{"dhcprc", "-u", "-p", "secret", "--help"},
       {"dhcprc", "-u", "-p", "secret", "--help"}, 0, ""},
      {{"dhcprc", "--help", "-p", "secret"}, {"dhcprc", "--help", "-p", "secret"}, 0, ""},
      {{"dhcprc", "-u", "me", "-p"}, {"dhcprc", "-u", "me", "-p"}, 1, kMissing},
      // clang-format on
  };
  for (Row& row : rows) {
    std::string trace;
    for (const std::string& arg : row.args)
      trace += arg + " ";
    SCOPED_TRACE(trace);
    const Outcome outcome = runTool(row.args);
    EXPECT_EQ(outcome.code, row.code);
    EXPECT_EQ(outcome.err, row.err);
    EXPECT_EQ(row.args, row.after);
  }
}

} // namespace
