//===- CDHCPRCClient.cpp - The tool's console client ----------------------===//
#include "CDHCPRCClient.h"

#include "standard/tern_text.h"

#include <termios.h>

CDHCPRCClient::CDHCPRCClient(const std::string& serviceName, uint16_t queryPort, uint16_t queryPort6,
                             int32_t timeoutSec, std::ostream& out, std::istream& in, int inputFd)
    : CRConsoleClient(serviceName, queryPort, queryPort6, timeoutSec, 0), out_(out), in_(in), inputFd_(inputFd) {}

CDHCPRCClient::~CDHCPRCClient() {
  // The credentials should not outlive the client in freed memory.
  user_.assign(user_.size(), '\0');
  password_.assign(password_.size(), '\0');
  user_.clear();
  password_.clear();
}

int32_t CDHCPRCClient::sendCommand(std::string command) {
  const int32_t result = CRConsoleClient::sendCommand(command);
  out_.flush();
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
  out_.flush();

  termios saved{};
  const bool terminal = tcgetattr(inputFd_, &saved) == 0;
  if (terminal) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    silent.c_lflag |= ICANON;
    tcsetattr(inputFd_, TCSANOW, &silent);
  }

  std::string password;
  if (!std::getline(in_, password))
    password.clear();

  if (terminal)
    tcsetattr(inputFd_, TCSANOW, &saved);
  out_ << '\n';
  out_.flush();
  return password;
}
