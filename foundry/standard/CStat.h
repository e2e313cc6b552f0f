//===- CStat.h - File-system tests, removal and directory listings --------===//
//
// Static operations over path texts, handed to the system unchanged: whether
// a path exists and what it is, removal of files and of empty directories, a
// search for a directory in the enclosing directories, and directory
// listings filtered by a wildcard pattern and by entry kind. Failures throw
// tern::CException (class "static", module "standard").
//
//   std::vector<CDirEnt> logs;
//   CStat::findRegularFiles("/var/tmp", "*.log", logs);
//   // logs[i].path() is "/var/tmp/" + logs[i].name(), in directory order
//
// wildcardMatch is the glob grammar of the listings: '*' any run, '?' any
// one character, '\' quotes the next character, "[a-z]" and "[^a-z]" sets
// (ranges compare bytes as signed, so bytes of 0x80 and above lie below
// ASCII). Case matters.
//
//   wildcardMatch("a.txt", "*.txt");   // true
//   wildcardMatch("]", "[a-]x]");      // false: the ']' after '-' is a bound
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CSTAT_H
#define FOUNDRY_STANDARD_CSTAT_H

#include "standard/CDirEnt.h"

#include <string>
#include <vector>

namespace tern {

/// Whether `name` matches the glob `pattern` (name first). A null text is
/// taken as the empty one.
bool wildcardMatch(const char* name, const char* pattern);

class CStat {
public:
  virtual ~CStat();

  /// False for the empty path (without asking the system); otherwise whether
  /// the path's file status can be read.
  static bool exists(const std::string& path);
  static bool isDirectory(const std::string& path);
  /// Exists and is not a directory: devices, sockets and links to files too.
  static bool isFile(const std::string& path);

  /// Removes a file; throws when the system refuses.
  static void rm(const std::string& path);
  /// Removes an empty directory; throws when the system refuses (it is not
  /// empty, for instance) or when the path is a file. A missing path does
  /// nothing.
  static void rmdir(const std::string& path);

  /// Tests `path`, then "../" + path, "../../" + path, ... : max(tries, 1)
  /// candidates in all. The first directory found replaces `path` and gives
  /// true; otherwise `path` stays and the result is false.
  static bool findDirectoryUpwards(std::string& path, int tries);

  /// Fills `entries` with the entries of `directory` whose names match
  /// `pattern`, in the order the directory yields them ("." and ".."
  /// included), keeping by `kind`: 0 all but directories, 1 directories,
  /// 2 all, any other none. Entries whose status cannot be read are left out.
  /// Throws, leaving `entries` alone, when `directory` is no directory.
  static void findFiles(const std::string& directory, const std::string& pattern,
                        std::vector<CDirEnt>& entries, int kind);
  static void findRegularFiles(const std::string& directory, const std::string& pattern,
                               std::vector<CDirEnt>& entries);
  static void findDirectories(const std::string& directory, const std::string& pattern,
                              std::vector<CDirEnt>& entries);
  static void findAll(const std::string& directory, const std::string& pattern,
                      std::vector<CDirEnt>& entries);

  /// rm on each entry's path in order; the first failure throws and the
  /// rest stay.
  static void rmFiles(std::vector<CDirEnt> entries);
  /// Removes every non-directory entry of `directory` matching `pattern`.
  static void rmFiles(const std::string& directory, const std::string& pattern);
};

} // namespace tern

#endif
