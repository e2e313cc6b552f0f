//===- ServerProfilesTest.cpp - Profiles chosen by executable name --------===//
#include "ServerProfiles.h"

#include "standard/CArgParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// selectProfile looks only at the base name after the last '/' or '\\'. It matches regardless of
// case or a ".exe" suffix and overwrites port and app_name. Only the syslog profile sets timeout
// (to 600); the other rows keep the 9 given here.
TEST(ServerProfilesTest, BaseNamePicksTheProfile) {
  struct Row {
    const char* argv0;
    const char* port;
    const char* appName;
    const char* timeout;
  } rows[] = {
      {"dhcprc", "67", "Corvid DHCP", nullptr},
      {"/usr/local/bin/tftprc", "69", "Corvid TFTP", nullptr},
      {"C:\\tools\\DHCPRC.EXE", "67", "Corvid DHCP", nullptr},
      {"./ToDrc", "37", "Corvid TOD", nullptr},
      {"syslogrc.exe", "514", "Corvid Syslog", "600"},
      {"bin/snmprc", "194", "Corvid SNMP", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.argv0);
    tern::CArgParser parser;
    parser.add("port", "1000");
    parser.add("timeout", "9");
    selectProfile(parser, row.argv0);
    // The profile replaces values given on the command line.
    EXPECT_EQ(parser.get("port"), row.port);
    EXPECT_EQ(parser.get("app_name"), row.appName);
    EXPECT_EQ(parser.get("timeout"), row.timeout != nullptr ? row.timeout : "9");
  }
}

TEST(ServerProfilesTest, OtherNamesWriteNothing) {
  // A near match ("dhcprc2", a ".bak" suffix), a path ending in '/' and the empty string all leave
  // port at 1000 and add no app_name or timeout.
  for (const char* argv0 : {"client.exe", "dhcprc2", "/opt/dhcprc/", "", "dhcprc.exe.bak"}) {
    SCOPED_TRACE(argv0);
    tern::CArgParser parser;
    parser.add("port", "1000");
    selectProfile(parser, argv0);
    EXPECT_EQ(parser.get("port"), "1000");
    EXPECT_FALSE(parser.exists("app_name"));
    EXPECT_FALSE(parser.exists("timeout"));
  }
}

} // namespace
