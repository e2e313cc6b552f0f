//===- CDHCPRCTool.h - One run of the console tool ------------------------===//
//
// Registers the options, parses the command line, applies the server profile
// of the executable name, connects and logs in, then sends the "execute"
// values or the command sequences read from a file or standard input.
//
// run() answers the exit code: 0 when help was shown or every sequence was
// sent (a "nak" answer included), 1 on any failure, whose text goes to the
// error stream. The streams are parameters so that tests can drive a run
// without a process.
//
// The password given with -p, --pass or --pass=... is overwritten in argv
// once the command line is parsed, so that it does not stay in the process
// list for the whole run: the bytes the parser read it from, no others.
// No other copy of it outlives the login: the parser's are overwritten once
// the client has its own, the client's once it has logged in, and the dead
// stack below run() once the parse is done and below the session once the
// login is.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CDHCPRCTOOL_H
#define APPS_UTIL_DHCPRC_CDHCPRCTOOL_H

#include "CCommandReader.h"

#include "standard/CArgParser.h"

#include <cstdint>
#include <iostream>
#include <string>

class CDHCPRCClient;

class CDHCPRCTool {
public:
  CDHCPRCTool(std::istream& in = std::cin, std::ostream& out = std::cout,
              std::ostream& err = std::cerr, int inputFd = 0);

  int run(int argc, char* argv[]);

private:
  void registerOptions();
  void hidePassword(int argc, char* argv[]) const;
  int session(const char* argv0);
  void sendAll(CDHCPRCClient& client, bool debug);
  void send(CDHCPRCClient& client, const std::string& command, bool debug);
  /// Writes `text` and a line end to the error stream, after flushing the
  /// output.
  void fail(const std::string& text);

  tern::CArgParser parser_;
  CCommandReader reader_;
  std::istream& in_;
  std::ostream& out_;
  std::ostream& err_;
  int inputFd_;
};

#endif
