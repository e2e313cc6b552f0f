//===- CDHCPRCClient.cpp - The tool's console client ----------------------===//
#include "CDHCPRCClient.h"

#include "CSilentTerminal.h"
#include "CStandardStreams.h"

#include "standard/tern_text.h"

CDHCPRCClient::CDHCPRCClient(const std::string& serviceName, uint16_t queryPort,
                             uint16_t queryPort6, int32_t timeoutSec, std::ostream& out,
                             std::istream& in, int inputFd)
    : CRConsoleClient(serviceName, queryPort, queryPort6, timeoutSec, 0), out_(out), in_(in),
      inputFd_(inputFd) {}

// The copies held here are overwritten before their memory goes back; the
// ones that the streams and the login made on the way are out of its reach.
CDHCPRCClient::~CDHCPRCClient() { forgetCredentials(); }

void CDHCPRCClient::forgetCredentials() {
  wipe(user_);
  wipe(password_);
  password_ = " ";
}

int32_t CDHCPRCClient::sendCommand(std::string command) {
  const int32_t result = CRConsoleClient::sendCommand(command);
  CStandardStreams::flush(out_);
  return result;
}

void CDHCPRCClient::printHeader(std::string header) {
  if (!noHeader_)
    out_ << header;
}

bool CDHCPRCClient::getPassword(std::string& password) {
  if (password_.empty())
    password = " ";
  else if (password_ == " ")
    password = askPassword();
  else
    password = password_;
  return true;
}

bool CDHCPRCClient::getUser(std::string& user) {
  user = user_;
  return true;
}

void CDHCPRCClient::printResponse(const char* data, int32_t length) {
  std::string chunk(data, static_cast<std::size_t>(length));
  tern::strip_trailing(chunk, '\0', 0);
  out_ << chunk;
}

void CDHCPRCClient::onRecord(std::string) {}

// The typed password is not kept: every login asks again. When standard
// input is no terminal the mode calls fail harmlessly and the next input
// line is the password.
std::string CDHCPRCClient::askPassword() {
  out_ << "password:";
  CStandardStreams::flush(out_);

  std::string password;
  {
    const CSilentTerminal silent(inputFd_);
    if (!std::getline(in_, password)) {
      password.clear();
      CStandardStreams::checkRead(in_);
    }
  }
  out_ << '\n';
  CStandardStreams::flush(out_);
  return password;
}
