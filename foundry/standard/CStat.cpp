//===- CStat.cpp - File-system tests, removal and directory listings ------===//
#include "standard/CStat.h"

#include "standard/CThrowSite.h"

#include <ace/OS_NS_dirent.h>
#include <ace/OS_NS_stdlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tern {

namespace {

bool statOf(const std::string& path, struct stat& status) {
  return ::stat(path.c_str(), &status) == 0;
}

bool isDirectoryMode(const struct stat& status) { return (status.st_mode & S_IFMT) == S_IFDIR; }

// Reads one set starting just behind its '[' and tells whether `c` is in it;
// `p` is left behind the closing ']' (or at the end of the pattern).
bool matchSet(const char*& p, char c) {
  bool negated = false;
  if (*p == '^') {
    negated = true;
    ++p;
  }
  bool member = false;
  bool havePrevious = false;
  char previous = 0;
  while (*p != '\0' && *p != ']') {
    if (*p == '-') {
      ++p;
      if (*p == '\0')
        break; // a '-' at the very end adds nothing
      const char upper = *p++;
      // Ranges compare as signed bytes; a range without a lower bound
      // matches nothing but still uses up its upper bound.
      if (havePrevious && static_cast<signed char>(previous) <= static_cast<signed char>(c) &&
          static_cast<signed char>(c) <= static_cast<signed char>(upper))
        member = true;
      previous = upper;
      havePrevious = true;
      continue;
    }
    if (*p == c)
      member = true;
    previous = *p++;
    havePrevious = true;
  }
  if (*p == ']')
    ++p;
  return member != negated;
}

// Matches one pattern element other than '*' against `c`, moving `p` past it.
bool matchElement(const char*& p, char c) {
  switch (*p) {
  case '?':
    ++p;
    return true;
  case '\\':
    ++p;
    if (*p == '\0')
      return false; // a trailing backslash matches nothing
    return *p++ == c;
  case '[':
    ++p;
    return matchSet(p, c);
  default:
    return *p++ == c;
  }
}

} // namespace

// Every element but '*' takes exactly one character, so when the rest after
// a star fails, only that latest star needs to take one more character: the
// outcome is the one of trying every split, without its exponential cost.
bool wildcardMatch(const char* name, const char* pattern) {
  const char* s = name != nullptr ? name : "";
  const char* p = pattern != nullptr ? pattern : "";
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  for (;;) {
    if (*p == '*') {
      while (*p == '*')
        ++p;
      if (*p == '\0')
        return true;
      if (*s == '\0')
        return false;
      starPattern = p;
      starName = s;
      continue;
    }
    if (*p == '\0') {
      if (*s == '\0')
        return true;
    } else {
      if (*s == '\0')
        return false; // fewer characters are left after any later split
      const char* next = p;
      if (matchElement(next, *s)) {
        p = next;
        ++s;
        continue;
      }
    }
    if (starPattern == nullptr)
      return false;
    ++starName;
    if (*starName == '\0')
      return false;
    p = starPattern;
    s = starName;
  }
}

CStat::~CStat() = default;

bool CStat::exists(const std::string& path) {
  if (path.empty())
    return false;
  struct stat status;
  return statOf(path, status);
}

bool CStat::isDirectory(const std::string& path) {
  if (path.empty())
    return false;
  struct stat status;
  return statOf(path, status) && isDirectoryMode(status);
}

bool CStat::isFile(const std::string& path) { return exists(path) && !isDirectory(path); }

void CStat::rm(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    const int error = errno;
    TERN_STATIC_THROW_SITE("standard", "CStat::rm")
        .message("Failed to remove file '%1'.", path)
        .code(error)
        .raise();
  }
}

void CStat::rmdir(const std::string& path) {
  if (isDirectory(path)) {
    if (::rmdir(path.c_str()) < 0) {
      const int error = errno;
      TERN_STATIC_THROW_SITE("standard", "CStat::rmdir")
          .message("Cannot remove directory '%1'.", path)
          .code(error)
          .raise();
    }
  } else if (isFile(path)) {
    TERN_STATIC_THROW_SITE("standard", "CStat::rmdir")
        .message("Cannot remove directory '%1'.", path)
        .reason("Path specification is a file.")
        .raise();
  }
}

bool CStat::findDirectoryUpwards(std::string& path, int tries) {
  std::string candidate = path;
  int tested = 0;
  do {
    if (isDirectory(candidate)) {
      path = candidate;
      return true;
    }
    candidate = "../" + candidate;
    ++tested;
  } while (tested < tries);
  return false;
}

void CStat::findFiles(const std::string& directory, const std::string& pattern,
                      std::vector<CDirEnt>& entries, int kind) {
  if (!isDirectory(directory)) {
    TERN_STATIC_THROW_SITE("standard", "CStat::findFiles")
        .message("Cannot stat '%1'.", directory)
        .reason("Not a directory.")
        .raise();
  }
  entries.clear();
  ACE_DIRENT** list = nullptr;
  const int count = ACE_OS::scandir(directory.c_str(), &list, nullptr, nullptr);
  if (count < 0) {
    const int error = errno;
    TERN_STATIC_THROW_SITE("standard", "CStat::findFiles")
        .message("Cannot enumerate files in directory '%1'.", directory)
        .code(error)
        .raise();
  }
  // Every entry the scan handed out is released, also when appending throws.
  struct Release {
    ACE_DIRENT** list;
    int count;
    ~Release() {
      for (int i = 0; i < count; ++i)
        ACE_OS::free(list[i]);
      ACE_OS::free(list);
    }
  } release{list, count};

  for (int i = 0; i < count; ++i) {
    const std::string name = list[i]->d_name;
    std::string path = directory;
    path += '/';
    path += name;
    struct stat status;
    if (!statOf(path, status))
      continue;
    const bool isDir = isDirectoryMode(status);
    if (!wildcardMatch(name.c_str(), pattern.c_str()))
      continue;
    if (kind == 2 || (kind == 1 && isDir) || (kind == 0 && !isDir))
      entries.push_back(CDirEnt(path, name, isDir));
  }
}

void CStat::findRegularFiles(const std::string& directory, const std::string& pattern,
                             std::vector<CDirEnt>& entries) {
  findFiles(directory, pattern, entries, 0);
}

void CStat::findDirectories(const std::string& directory, const std::string& pattern,
                            std::vector<CDirEnt>& entries) {
  findFiles(directory, pattern, entries, 1);
}

void CStat::findAll(const std::string& directory, const std::string& pattern,
                    std::vector<CDirEnt>& entries) {
  findFiles(directory, pattern, entries, 2);
}

void CStat::rmFiles(std::vector<CDirEnt> entries) {
  for (const CDirEnt& entry : entries)
    rm(entry.path());
}

void CStat::rmFiles(const std::string& directory, const std::string& pattern) {
  std::vector<CDirEnt> entries;
  findRegularFiles(directory, pattern, entries);
  rmFiles(entries);
}

} // namespace tern
