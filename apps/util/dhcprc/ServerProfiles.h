//===- ServerProfiles.h - Server profiles by executable name, help text ---===//
//
// One program serves five servers; the name it runs under decides which one
// it talks to by default:
//
//   tftprc 69 "Corvid TFTP"     todrc 37 "Corvid TOD"      dhcprc 67 "Corvid DHCP"
//   syslogrc 514 "Corvid Syslog" (timeout 600)            snmprc 194 "Corvid SNMP"
//
// The base name is matched ignoring case, with or without ".exe".
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_SERVERPROFILES_H
#define APPS_UTIL_DHCPRC_SERVERPROFILES_H

#include <ostream>

namespace tern {
class CArgParser;
}

/// Writes the profile of `argv0`'s base name ("port", "app_name" and, for
/// syslog, "timeout") into the parser's values, over values given on the
/// command line. An unrecognised name writes nothing.
void selectProfile(tern::CArgParser& parser, const char* argv0);

/// The help text, naming the server by the parser's "app_name".
void printHelp(tern::CArgParser& parser, std::ostream& out);

#endif
