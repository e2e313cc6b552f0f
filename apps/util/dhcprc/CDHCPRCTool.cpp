//===- CDHCPRCTool.cpp - One run of the console tool ----------------------===//
#include "CDHCPRCTool.h"

#include "CDHCPRCClient.h"
#include "CStandardStreams.h"
#include "ServerProfiles.h"

#include "standard/CEndpoint.h"
#include "standard/CException.h"
#include "standard/CNumberConversion.h"
#include "standard/CSecretMemory.h"
#include "standard/CThrowSite.h"
#include "standard/tern_text.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>

namespace {

using tern::CArgParser;

struct Option {
  const char* name;
  char letter;
  int32_t kind;
  int32_t position;
  const char* description;
};
constexpr char kNoLetter = 0;

// In the order of registration; the help lists them by name.
const Option kOptions[] = {
    {"timeout", 't', CArgParser::ARG_REQUIRED, 0,
     "The timeout value for connecting to the service"},
    {"help", 'h', CArgParser::ARG_OPTIONAL, -1, "Show help information"},
    {"noheader", kNoLetter, CArgParser::ARG_NONE, -1,
     "When defined, does not print the server's login header"},
    {"execute", 'e', CArgParser::ARG_REQUIRED, -1, "A command to be executed"},
    {"port", kNoLetter, CArgParser::ARG_REQUIRED, -1,
     "Use a non-standard port for querying the server"},
    {"direct", 'd', CArgParser::ARG_REQUIRED, -1,
     "Skip querying the server and connect directly to the TCP listener"},
    {"server", kNoLetter, CArgParser::ARG_REQUIRED, 0, "The server to connect to"},
    {"user", 'u', CArgParser::ARG_REQUIRED, -1, "The user name to use for login"},
    {"pass", 'p', CArgParser::ARG_REQUIRED, -1, "The password to use for login"},
    {"file", 'f', CArgParser::ARG_REQUIRED, -1, "Read commands from input file"},
    {"debug", kNoLetter, CArgParser::ARG_NONE, -1, "Show input/response on error"},
};

// The server ends a sequence at the first empty line, that is at the first
// line feed that follows another. The client ends every sequence with one
// after trimming its trailing line feeds, so one before those would reach
// the server as two sequences, and every later answer would be taken for
// the command before it. A carriage return is sent as it is, so "\r\n\r\n"
// is no empty line, and a text of line feeds alone is the empty command.
bool holdsEmptyLine(const std::string& command) {
  const std::size_t last = command.find_last_not_of('\n');
  return last != std::string::npos && command.find("\n\n") < last;
}

} // namespace

CDHCPRCTool::CDHCPRCTool(std::istream& in, std::ostream& out, std::ostream& err, int inputFd)
    : reader_(in), in_(in), out_(out), err_(err), inputFd_(inputFd) {}

void CDHCPRCTool::registerOptions() {
  for (const Option& option : kOptions) {
    if (option.letter != kNoLetter)
      parser_.addParam(option.description, option.name, option.letter, option.kind,
                       option.position);
    else
      parser_.addParam(option.description, option.name, option.kind, option.position);
  }
}

// The parser tells where it read each password, so that what is hidden is
// exactly what was taken as one: "-u -p secret" leaves "secret" alone (it is
// the bare server argument), and a password replaced by "--pass=..." is
// hidden all the same.
void CDHCPRCTool::hidePassword(int argc, char* argv[]) const {
  for (const CArgParser::ValueSource& source : parser_.valueSources("pass")) {
    if (source.index > 0 && source.index < argc) {
      char* const value = argv[source.index] + source.offset;
      std::memset(value, 'x', std::strlen(value));
    }
  }
}

int CDHCPRCTool::run(int argc, char* argv[]) {
  try {
    registerOptions();
    parser_.parse(argc, argv);
    hidePassword(argc, argv);
    // The parse overwrote its own copies of a password, but the calls it
    // made can have left more in their frames (registers that the dynamic
    // linker saved there while it bound a function). session()'s frames are
    // laid over that area and would keep whatever they do not overwrite.
    tern::CSecretMemory::wipeStack();
    return session(argc > 0 ? argv[0] : "");
  } catch (tern::CException& e) {
    fail(e.text(nullptr, "en_US"));
  } catch (const std::exception& e) {
    // Nothing the library throws ends here; a script still gets text and 1.
    fail(e.what());
  }
  return 1;
}

// An error text follows the output that came before it, also when both
// streams go to one place (2>&1): standard output is flushed first. When
// that flush fails, its failure is told too, after the error that ended the
// run (once, when it is that error).
void CDHCPRCTool::fail(const std::string& text) {
  std::string outputFailure;
  try {
    CStandardStreams::flush(out_);
  } catch (tern::CException& e) {
    outputFailure = e.text(nullptr, "en_US");
  }
  err_ << text << '\n';
  if (!outputFailure.empty() && outputFailure != text)
    err_ << outputFailure << '\n';
  err_.flush();
}

int CDHCPRCTool::session(const char* argv0) {
  // Output that cannot be shown (standard output closed at start) ends the
  // run before anything is sent.
  CStandardStreams::flush(out_);
  selectProfile(parser_, argv0);
  if (parser_.exists("help")) {
    printHelp(parser_, out_);
    CStandardStreams::flush(out_);
    return 0;
  }

  const uint32_t timeout = parser_.getULong("timeout", 3);
  // The map's 16-bit getter keeps the low bits, which would query another
  // port than the one asked for: a port that does not fit is an error here.
  const uint16_t port =
      parser_.hasValue("port") ? tern::CNumberConversion::toUShort(parser_.get("port"), 10) : 67;
  // The endpoint keeps only the low 16 bits of the port written in a server
  // or "direct" text, which would reach another port than the one asked for:
  // its port text is read like "--port" before anything is sent. No port,
  // an empty one and "0" read as 0, the default port, as before.
  const bool direct = parser_.exists("direct");
  const std::string target =
      direct ? parser_.get("direct", "<unknown>") : parser_.get("server", "127.0.0.1");
  const tern::CEndpoint::TextParts parts = tern::CEndpoint::splitText(target);
  tern::CNumberConversion::toUShort(parts.port, 10);
  // An endpoint keeps no zone ("fe80::1%eth1"): the resolver reads it, but
  // the address is taken without it, and another host than the one named
  // would be reached, on whatever link the system picks.
  if (parts.host.find(':') != std::string::npos && parts.host.find('%') != std::string::npos)
    TERN_STATIC_THROW_SITE("dhcprc", "main")
        .message("Cannot use the server address '%1'.", target)
        .reason("IPv6 zones are not supported.")
        .raise();
  const bool debug = parser_.exists("debug");

  // The client counts seconds in a signed 32-bit value; a longer wait than it
  // can hold is the longest it can, not a negative one.
  const auto seconds = static_cast<int32_t>(std::min<uint32_t>(timeout, INT32_MAX));
  CDHCPRCClient client(parser_["app_name"], port, port, seconds, out_, in_, inputFd_);
  if (parser_.exists("pass")) {
    client.setPassword(parser_["pass"]);
    const auto values = parser_.equal_range("pass");
    for (auto it = values.first; it != values.second; ++it)
      tern::CSecretMemory::wipe(it->second);
  }
  if (parser_.exists("user"))
    client.setUser(parser_["user"]);
  if (parser_.exists("noheader"))
    client.setNoHeader(true);

  if (parser_.exists("file")) {
    const std::string name = parser_["file"];
    if (!reader_.openFile(name)) {
      fail("Cannot open input file '" + name + "'. (" + tern::CException::errorText(errno) + ").");
      return 1;
    }
  }

  if (direct) {
    const tern::CEndpoint endpoint(target);
    client.directConnect(endpoint);
  } else {
    client.connect(target);
  }
  client.forgetCredentials();
  // The login's calls can have left copies in their frames below this one
  // the same way, which the commands' frames would then be laid over.
  tern::CSecretMemory::wipeStack();
  // The header, when it cannot be shown, stops the run before any command.
  CStandardStreams::flush(out_);

  sendAll(client, debug);
  reader_.closeFile();
  return 0;
}

void CDHCPRCTool::sendAll(CDHCPRCClient& client, bool debug) {
  if (parser_.exists("execute")) {
    const auto values = parser_.equal_range("execute");
    for (auto it = values.first; it != values.second; ++it) {
      const std::string command = tern::process_control_chars(it->second);
      if (holdsEmptyLine(command))
        TERN_STATIC_THROW_SITE("dhcprc", "main")
            .message("Cannot send command '%1'.", tern::escape_control_chars(command))
            .reason("An empty line inside a command would end it there.")
            .raise();
      send(client, command, debug);
    }
    return;
  }
  std::string command;
  while (reader_.readCommand(command)) {
    send(client, command, debug);
    command.clear();
  }
}

void CDHCPRCTool::send(CDHCPRCClient& client, const std::string& command, bool debug) {
  const int32_t result = client.sendCommand(command);
  if (result == CRConsoleClient::RESULT_NAK && debug) {
    out_ << "Failed: " << tern::escape_control_chars(command) << '\n'
         << "Response: " << client.getLastMessage() << '\n';
    CStandardStreams::flush(out_);
  } else if (result == CRConsoleClient::RESULT_CLOSED) {
    TERN_STATIC_THROW_SITE("dhcprc", "main")
        .message("Connection closed by server.")
        .reason("Reason unknown.")
        .raise();
  }
}
