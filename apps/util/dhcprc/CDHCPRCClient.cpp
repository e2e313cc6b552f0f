//===- CDHCPRCClient.cpp - The tool's console client ----------------------===//
#include "CDHCPRCClient.h"

#include "CLineReader.h"
#include "CSilentTerminal.h"
#include "CStandardStreams.h"

#include "standard/CSecretMemory.h"
#include "standard/tern_text.h"

CDHCPRCClient::CDHCPRCClient(const std::string& serviceName, uint16_t queryPort,
                             uint16_t queryPort6, int32_t timeoutSec, std::ostream& out,
                             std::istream& in, int inputFd)
    : CRConsoleClient(serviceName, queryPort, queryPort6, timeoutSec, 0), out_(out), in_(in),
      inputFd_(inputFd) {}

// The copies held here are overwritten before their memory goes back. The
// other copies the tool makes are overwritten where they are made: the
// login's own once it is done, a typed password's in the input stream's
// buffer once its line is taken, the command-line parser's as it parses and
// once this client has its own, and those that no variable names (inline
// storage and saved registers in the frames of returned calls) when the
// tool overwrites the dead stack after the parse and after the login.
CDHCPRCClient::~CDHCPRCClient() { forgetCredentials(); }

void CDHCPRCClient::forgetCredentials() {
  tern::CSecretMemory::wipe(user_);
  tern::CSecretMemory::wipe(password_);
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
    askPassword(password);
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
// line is the password. It is read straight into the login's own text,
// which the login overwrites when it is done, also when the read failed.
//
// The prompt is written once the echo is off, inside the silent terminal's
// scope: a script or a quick typist that answers it the moment it shows
// must not see the password echoed, and every stop and end that the silent
// terminal handles covers the prompt too. Started in the background, the
// tool so shows it only in the foreground, where the answer reaches the
// tool rather than the shell. What was typed before the prompt is kept and
// read as the password.
void CDHCPRCClient::askPassword(std::string& password) {
  {
    const CSilentTerminal silent(inputFd_);
    out_ << "password:";
    CStandardStreams::flush(out_);
    CLineReader::read(in_, password);
    CDescriptorBuf::wipeTakenOf(in_);
  }
  out_ << '\n';
  // A read that failed inside the line leaves only a piece of the password:
  // it ends the run with its reason rather than being sent as the password.
  CStandardStreams::checkRead(in_);
  CStandardStreams::flush(out_);
}
