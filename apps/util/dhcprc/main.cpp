//===- main.cpp - Entry point of dhcprc, tftprc, todrc, syslogrc, snmprc --===//
//
// The run itself is CDHCPRCTool; this file only hands it the process's
// arguments and standard streams.
//
//===----------------------------------------------------------------------===//
#include "CDHCPRCTool.h"
#include "CStandardStreams.h"
#include "EntryRecord.h"

#include "standard/CMutex.h"

#include <ace/OS_main.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

// The tool's process-wide registry of entries; the console run has no use
// for it and leaves it empty.
tern::CMutex g_mutex;
std::map<uint64_t, EntryRecord> g_entryMap;
std::vector<EntryRecord> g_entryList;
std::map<std::string, EntryRecord> g_namedEntryMap;

int ACE_TMAIN(int argc, ACE_TCHAR* argv[]) {
  // Before anything opens a socket, so that none can take a standard
  // descriptor that was closed.
  CStandardStreams streams;
  CDHCPRCTool tool(streams.in(), streams.out(), streams.err(), STDIN_FILENO);
  return tool.run(argc, argv);
}
