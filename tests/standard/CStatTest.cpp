//===- CStatTest.cpp - File-system tests, removal and directory listings --===//
#include "standard/CStat.h"

#include "standard/CException.h"
#include "support/ExceptionCapture.h"

#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <string>
#include <vector>

using tern::CDirEnt;
using tern::CException;
using tern::CStat;
using tern::wildcardMatch;
using tern::test::thrownBy;

namespace {

// A fresh directory under /tmp for each test, removed with all it holds.
class CStatTest : public ::testing::Test {
protected:
  // The test that changes into x/y needs a way back, so SetUp records the starting working
  // directory and TearDown changes back to it before temp_ is destroyed.
  void SetUp() override {
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
  }
  // Some tests move into the directory; leave it before it is removed.
  void TearDown() override { ASSERT_EQ(::chdir(cwd_.c_str()), 0); }

  // Each helper resolves its name inside the test directory through temp_.at, so tests can pass
  // plain relative names such as "full/inside".
  std::string at(const std::string& name) const { return temp_.at(name); }
  // One byte is written so that the file exists with content; the stream is a temporary, so it
  // closes before the next statement runs.
  void makeFile(const std::string& name) const { std::ofstream(at(name)) << "x"; }
  // Mode 0700 lets the test create, list and remove entries inside the new directory.
  void makeDir(const std::string& name) const { ASSERT_EQ(::mkdir(at(name).c_str(), 0700), 0); }

  // temp_ is declared before root_, and members are initialised in declaration order, so root_ can
  // copy the path of a directory that already exists.
  tern::test::TemporaryDirectory temp_{"CStatTest"};
  const std::string root_ = temp_.path();
  std::string cwd_;
};

// The listing order of findFiles is not relied on, so results are compared as sorted name lists.
std::vector<std::string> sortedNames(const std::vector<CDirEnt>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const CDirEnt& entry : entries)
    names.push_back(entry.name());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

// Each row gives a pattern, a name and whether they match; rows cover stars, question marks,
// backslash escapes and bracket sets.
TEST(WildcardMatchTest, FollowsTheGlobGrammar) {
  struct Row {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // In this grammar "[]" is an empty set that matches nothing and "[^]" matches any one character.
  // A leading '-' in a set matches neither '-' nor the following letter, and a set the pattern
  // never closes still works with the characters read so far.
  const Row rows[] = {
      {"*", "", true},
      {"*", "anything", true},
      {"**", "", true},
      {"", "", true},
      {"", "a", false},
      {"*.txt", "a.txt", true},
      {"*.txt", ".txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.txt", "a.txt.txt", true}, // the star tries a later split
      {"a*b*c", "abc", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "acb", false},
      {"a**c", "abbc", true},
      {"a*", "a", true},
      {"*a", "", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"?", "", false},
      {"\\*", "*", true},
      {"\\*", "a", false},
      {"\\*", "**", false},
      {"\\\\", "\\", true},
      {"a\\", "a\\", false}, // a trailing backslash matches nothing
      {"a\\", "a", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[^a-c]x", "dx", true},
      {"[^a-c]x", "bx", false},
      {"[]", "a", false},
      {"[]", "]", false},
      {"[]a]", "xa]", false}, // an empty set, then 'a' and ']' as such
      {"[^]a]", "xa]", true}, //
      {"[^]", "q", true},
      {"[^]", "", false},
      {"[-a]", "-", false},
      {"[-a]", "a", false},
      {"[a-]x]", "a", true},
      {"[a-]x]", "x", true},
      {"[a-]x]", "]", false},
      {"[a-c-e]", "d", true}, // the second range starts at the first's bound
      {"[a-c-e]", "f", false},
      {"[ace]", "c", true},
      {"[ace]", "b", false},
      {"[\\]", "\\", true}, // no escapes inside a set
      {"[ab", "b", true},   // the pattern ends inside the set
      {"[a-", "a", true},
      {"[a-", "-", false},
      {"[", "a", false},
      {"[a-z]", "\xE9", false},   // 0xE9 is below 'a' as a signed byte
      {"[\x80-a]", "\xE9", true}, //
      {"[\x80-a]", "b", false},   //
      {"A*", "abc", false},       // case matters
      {"*[0-9]?.log", "app12.log", true},
      {"*[0-9]?.log", "app1x.log", true},
      {"*[0-9]?.log", "app.log", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("pattern ") + row.pattern + ", name " + row.name);
    // The name comes first and the pattern second, the reverse of the order in each row.
    EXPECT_EQ(wildcardMatch(row.name, row.pattern), row.matches);
  }
}

TEST_F(CStatTest, TellsWhatAPathIs) {
  makeFile("file");
  makeDir("dir");
  struct Row {
    std::string path;
    bool exists;
    bool isDirectory;
    bool isFile;
  };
  // A trailing slash on a directory still counts as that directory, and an empty path is reported
  // as absent, neither a file nor a directory.
  const Row rows[] = {
      {at("file"), true, false, true},
      {at("dir"), true, true, false},
      {at("dir") + "/", true, true, false},
      {at("missing"), false, false, false},
      {"", false, false, false},
      {"/dev/null", true, false, true}, // anything that is not a directory
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(CStat::exists(row.path), row.exists);
    EXPECT_EQ(CStat::isDirectory(row.path), row.isDirectory);
    EXPECT_EQ(CStat::isFile(row.path), row.isFile);
  }
}

TEST_F(CStatTest, ListsEntriesByPatternAndKind) {
  makeFile("a.txt");
  makeFile("b.log");
  makeDir("sub");
  makeDir("d.txt");
  struct Row {
    const char* pattern;
    int kind;
    std::vector<std::string> names;
  };
  // The kind selects the entries. 0 lists only non-directories, 1 lists only directories including
  // "." and "..", and 2 lists both; any other value, such as 3 or -1, lists nothing. "?.*" with
  // kind 1 matches ".." because '?' takes the first dot.
  const Row rows[] = {
      {"*", 0, {"a.txt", "b.log"}},
      {"*", 1, {".", "..", "d.txt", "sub"}},
      {"*", 2, {".", "..", "a.txt", "b.log", "d.txt", "sub"}},
      {"*", 3, {}},
      {"*", -1, {}},
      {"*.txt", 0, {"a.txt"}},
      {"*.txt", 2, {"a.txt", "d.txt"}},
      {"?.*", 1, {"..", "d.txt"}},
      {"none", 2, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.pattern) + " kind " + std::to_string(row.kind));
    // The vector starts with a stale entry, and the expected names never include it, which shows
    // that findFiles replaces the vector's contents rather than appending to them.
    std::vector<CDirEnt> entries{CDirEnt("stale", "stale", false)};
    CStat::findFiles(root_, row.pattern, entries, row.kind);
    EXPECT_EQ(sortedNames(entries), row.names);
    for (const CDirEnt& entry : entries) {
      // Each path is the listed directory, a slash and the name, and the stored directory flag
      // agrees with a fresh isDirectory call on that path.
      EXPECT_EQ(entry.path(), root_ + "/" + entry.name());
      EXPECT_EQ(entry.isDirectory(), CStat::isDirectory(entry.path()));
    }
  }

  // The three wrappers correspond to kinds 0, 1 and 2. Reusing one vector across calls also checks
  // that each call replaces what the last one left.
  std::vector<CDirEnt> entries;
  CStat::findRegularFiles(root_, "*", entries);
  EXPECT_EQ(sortedNames(entries), (std::vector<std::string>{"a.txt", "b.log"}));
  CStat::findDirectories(root_, "s*", entries);
  EXPECT_EQ(sortedNames(entries), (std::vector<std::string>{"sub"}));
  CStat::findAll(root_, "*.log", entries);
  EXPECT_EQ(sortedNames(entries), (std::vector<std::string>{"b.log"}));

  // The separator is added even behind one that is there already.
  CStat::findRegularFiles(root_ + "/", "a.txt", entries);
  // Passing root_ + "/" with a plain name gives exactly one entry, whose path shows the doubled
  // slash.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].path(), root_ + "//a.txt");
}

TEST_F(CStatTest, ListingSomethingOtherThanADirectoryThrows) {
  makeFile("file");
  // The list covers a regular file, a missing path and an empty path, and all three fail with the
  // same "Not a directory" wording.
  for (const std::string& path : {at("file"), at("missing"), std::string()}) {
    SCOPED_TRACE(path);
    // The entry placed here must survive the throw, so the directory check happens before the
    // vector is touched.
    std::vector<CDirEnt> entries{CDirEnt("keep", "keep", false)};
    CException e = thrownBy([&] { CStat::findAll(path, "*", entries); });
    EXPECT_EQ(e.text(), "Cannot stat '" + path + "'. (Not a directory.)");
    EXPECT_EQ(e.className(), "static");
    EXPECT_EQ(e.function(), "CStat::findFiles");
    EXPECT_EQ(e.module(), "standard");
    // The error code is 0 because the failure comes from a kind check, not from a failing system
    // call. The function name is findFiles even though findAll was called, so findAll goes through
    // findFiles.
    EXPECT_EQ(e.errorCode(), 0);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path(), "keep");
  }
}

// rm reports errno and its system text when removal fails. rmdir treats a missing path as success,
// refuses a plain file without an errno, and passes ENOTEMPTY through for a non-empty directory.
TEST_F(CStatTest, RemovesFilesAndEmptyDirectories) {
  makeFile("file");
  CStat::rm(at("file"));
  EXPECT_FALSE(CStat::exists(at("file")));

  // The file was removed just above, so this second rm meets ENOENT.
  CException missing = thrownBy([&] { CStat::rm(at("file")); });
  EXPECT_EQ(missing.text(),
            "Failed to remove file '" + at("file") + "'. (No such file or directory)");
  EXPECT_EQ(missing.errorCode(), ENOENT);
  EXPECT_EQ(missing.function(), "CStat::rm");
  EXPECT_EQ(missing.className(), "static");

  // rmdir: a missing path is no failure, a file is, and so is a full directory.
  CStat::rmdir(at("nothing"));
  makeFile("plain");
  CException onFile = thrownBy([&] { CStat::rmdir(at("plain")); });
  EXPECT_EQ(onFile.text(),
            "Cannot remove directory '" + at("plain") + "'. (Path specification is a file.)");
  EXPECT_EQ(onFile.errorCode(), 0);
  // The refused rmdir leaves the plain file in place.
  EXPECT_TRUE(CStat::exists(at("plain")));

  makeDir("full");
  makeFile("full/inside");
  CException notEmpty = thrownBy([&] { CStat::rmdir(at("full")); });
  EXPECT_EQ(notEmpty.text(), "Cannot remove directory '" + at("full") + "'. (Directory not empty)");
  EXPECT_EQ(notEmpty.errorCode(), ENOTEMPTY);
  EXPECT_EQ(notEmpty.function(), "CStat::rmdir");

  makeDir("empty");
  CStat::rmdir(at("empty"));
  EXPECT_FALSE(CStat::exists(at("empty")));
}

TEST_F(CStatTest, RemovesMatchingFilesAndStopsAtTheFirstFailure) {
  makeFile("a.txt");
  makeFile("b.txt");
  makeFile("c.log");
  makeDir("d.txt");
  // Only regular files matching the pattern are removed, so the directory d.txt survives next to
  // c.log.
  CStat::rmFiles(root_, "*.txt");
  std::vector<CDirEnt> left;
  CStat::findAll(root_, "*", left);
  EXPECT_EQ(sortedNames(left), (std::vector<std::string>{".", "..", "c.log", "d.txt"}));

  makeFile("e");
  // The first entry names a file that does not exist. The throw from CStat::rm, together with "e"
  // still being present, shows that rmFiles stops at the first failure instead of going on to
  // later entries.
  const std::vector<CDirEnt> entries{CDirEnt(at("gone"), "gone", false),
                                     CDirEnt(at("e"), "e", false)};
  CException e = thrownBy([&] { CStat::rmFiles(entries); });
  EXPECT_EQ(e.function(), "CStat::rm");
  EXPECT_TRUE(CStat::exists(at("e")));
}

// findDirectoryUpwards tests the path, then prefixes "../" once per further try. On success it
// rewrites the path to the form that was found; on failure it leaves the path as given.
TEST_F(CStatTest, FindsADirectoryInTheEnclosingDirectories) {
  makeDir("target");
  makeDir("x");
  makeDir("x/y");
  ASSERT_EQ(::chdir(at("x/y").c_str()), 0);
  struct Row {
    int tries;
    bool found;
    const char* path;
  };
  // From x/y, three tries reach "../../target", where the directory lies.
  const Row rows[] = {
      {3, true, "../../target"},
      {2, false, "target"}, // tests target and ../target only
      {1, false, "target"},
      {0, false, "target"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tries);
    std::string path = "target";
    EXPECT_EQ(CStat::findDirectoryUpwards(path, row.tries), row.found);
    EXPECT_EQ(path, row.path);
  }

  // Zero tries still test the path itself.
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  std::string path = "target";
  EXPECT_TRUE(CStat::findDirectoryUpwards(path, 0));
  EXPECT_EQ(path, "target");
}

// Equality and ordering compare only the path; the name and the directory flag play no part.
TEST(CDirEntTest, ComparesByPathAlone) {
  const CDirEnt a("/d/a", "a", false);
  const CDirEnt sameAsA("/d/a", "other", true);
  const CDirEnt b("/d/b", "a", false);
  EXPECT_TRUE(a == sameAsA);
  EXPECT_FALSE(a != sameAsA);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);

  // A default-constructed entry has an empty path and is not a directory. The path and name
  // overloads that take an argument set those fields.
  CDirEnt entry;
  EXPECT_EQ(entry.path(), "");
  EXPECT_FALSE(entry.isDirectory());
  entry.path("/x");
  entry.name("x");
  EXPECT_EQ(entry.path(), "/x");
  EXPECT_EQ(entry.name(), "x");
}
