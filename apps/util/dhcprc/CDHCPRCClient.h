//===- CDHCPRCClient.h - The tool's console client ------------------------===//
//
// Supplies the login's user name and password (from the options, or a
// password typed at the terminal with echo off), prints the login header
// unless told not to, prints every response chunk as it arrives and flushes
// standard output after each command. It never reconnects.
//
// A write to the output that failed, now or earlier, is thrown at the next
// flush ("Cannot write to standard output."), so no further command is sent
// once the responses can no longer be shown.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CDHCPRCCLIENT_H
#define APPS_UTIL_DHCPRC_CDHCPRCCLIENT_H

#include "rconsole_base/CRConsoleClient.h"

#include <cstdint>
#include <iostream>
#include <string>

class CDHCPRCClient : public CRConsoleClient {
public:
  /// Waits up to `timeoutSec` for the port query and the login block, and
  /// without limit for the connect, the login header and the responses.
  /// `out` receives the header and the responses; the password is read from
  /// `in`, with echo switched off while `inputFd` is a terminal.
  CDHCPRCClient(const std::string& serviceName, uint16_t queryPort, uint16_t queryPort6,
                int32_t timeoutSec, std::ostream& out = std::cout, std::istream& in = std::cin,
                int inputFd = 0);
  ~CDHCPRCClient() override;

  void setNoHeader(bool noHeader) { noHeader_ = noHeader; }
  void setUser(const std::string& user) { user_ = user; }
  /// A single blank, the initial value, means "none given: ask".
  void setPassword(const std::string& password) { password_ = password; }
  /// Overwrites and drops the stored user name and password, as if none had
  /// been given: a later login would ask. The tool calls it once logged in.
  void forgetCredentials();

  /// The base exchange, then a flush, so each response is complete on the
  /// output before the next command goes out. Throws when the output failed.
  int32_t sendCommand(std::string command) override;
  void printHeader(std::string header) override;
  bool getPassword(std::string& password) override;
  bool getUser(std::string& user) override;
  /// Writes the chunk without its trailing zero bytes; inner ones stay. At
  /// a terminal the tool's output is unit-buffered (CStandardStreams), so
  /// the chunk shows at once; elsewhere it goes out with a whole block or at
  /// the command's end.
  void printResponse(const char* data, int32_t length) override;
  void onRecord(std::string record) override;

private:
  void askPassword(std::string& password);

  bool noHeader_ = false;
  std::string password_ = " ";
  std::string user_;
  std::ostream& out_;
  std::istream& in_;
  int inputFd_;
};

#endif
