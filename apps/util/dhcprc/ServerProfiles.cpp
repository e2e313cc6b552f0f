//===- ServerProfiles.cpp - Server profiles by executable name, help text -===//
#include "ServerProfiles.h"

#include "dhcprc_build_sha.h" // generated at build time: DHCPRC_BUILD_SHA
#include "standard/CArgParser.h"
#include "standard/tern_text.h"

#include <cstdint>
#include <string>

namespace {

// One row of the profile table: the two names a base name is compared with, and the port,
// application name and timeout written into the parser when one matches.
struct Profile {
  const char* name;
  const char* exeName;
  uint16_t port;
  const char* appName;
  uint32_t timeout; // 0: leave the timeout alone
};

// In the order the names are compared.
const Profile kProfiles[] = {
    {"tftprc", "tftprc.exe", 69, "Corvid TFTP", 0},
    {"todrc", "todrc.exe", 37, "Corvid TOD", 0},
    {"dhcprc", "dhcprc.exe", 67, "Corvid DHCP", 0},
    {"syslogrc", "syslogrc.exe", 514, "Corvid Syslog", 600},
    {"snmprc", "snmprc.exe", 194, "Corvid SNMP", 0},
};

} // namespace

void selectProfile(tern::CArgParser& parser, const char* argv0) {
  const std::string path = argv0 != nullptr ? argv0 : "";
  // Both separators are searched, so a Windows path works too: "C:\tools\todrc.exe" gives the base
  // "todrc.exe", which matches the todrc row and sets port 37 and "Corvid TOD".
  const std::size_t separator = path.find_last_of("/\\");
  const std::string base = separator == std::string::npos ? path : path.substr(separator + 1);
  // A null argv0, an empty one, or a path ending in a separator leaves an empty base and writes
  // nothing.
  if (base.empty())
    return;
  for (const Profile& profile : kProfiles) {
    if (!tern::equal_nocase(base, profile.name) && !tern::equal_nocase(base, profile.exeName))
      continue;
    parser.set("port", profile.port);
    parser["app_name"] = profile.appName;
    if (profile.timeout != 0)
      parser.set("timeout", profile.timeout);
    // The first matching row wins; no later row is compared.
    return;
  }
}

void printHelp(tern::CArgParser& parser, std::ostream& out) {
  // Read from the parser, so the text names whatever "app_name" holds: the profile's name after a
  // match.
  const std::string appName = parser["app_name"];
  out << "Command line utility for the " << appName << " server, version 3.2 build sha "
      << DHCPRC_BUILD_SHA << "\n"
      << "Copyright (c) the dhcprc authors.\n"
      << "\n"
      << "Use this program to communicate with a " << appName << " server.\n"
      << "\n"
      << "Command line arguments:\n"
      << parser.usage() << "\n"
      << "This program can be run interactively or in batch mode using stdin/stdout.\n"
      << "\n"
      << "Press [ENTER] on a new line to send the command sequence when running in interactive "
         "mode.\n"
      << "\n"
      << "Refer to the server's documentation for a list of commands recognized by " << appName
      << ".\n"
      << "\n";
}
