//===- main.cpp - Entry point of dhcprc, tftprc, todrc, syslogrc, snmprc --===//
//
// The run itself is CDHCPRCTool; this file only hands it the process's
// arguments and standard streams.
//
//===----------------------------------------------------------------------===//
#include "CDHCPRCTool.h"
#include "EntryRecord.h"

#include "standard/CMutex.h"

#include <ace/OS_main.h>

#include <ios>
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
  // Only the standard streams are used: they need not stay in step with C's
  // stdio, which would make every command line read one character at a time.
  std::ios::sync_with_stdio(false);
  CDHCPRCTool tool;
  return tool.run(argc, argv);
}
