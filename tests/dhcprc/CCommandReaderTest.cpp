//===- CCommandReaderTest.cpp - Command sequences from files and stdin ----===//
#include "CCommandReader.h"

#include "standard/CException.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> readAllFromStdin(const std::string& input) {
  std::istringstream in(input);
  CCommandReader reader(in);
  std::vector<std::string> sequences;
  std::string command;
  while (reader.readCommand(command)) {
    sequences.push_back(command);
    command.clear();
    if (sequences.size() > 100)
      break;
  }
  return sequences;
}

std::vector<std::string> readAllFromFile(const std::string& content) {
  char path[] = "/tmp/dhcprc-commands-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  close(fd);

  std::istringstream unused("never read\n");
  CCommandReader reader(unused);
  EXPECT_TRUE(reader.openFile(path));
  std::vector<std::string> sequences;
  std::string command;
  while (reader.readCommand(command) && sequences.size() <= 100)
    sequences.push_back(command);
  reader.closeFile();
  unlink(path);
  return sequences;
}

using Sequences = std::vector<std::string>;

TEST(CCommandReaderTest, StandardInput) {
  struct Row {
    const char* input;
    Sequences expected;
  } rows[] = {
      {"x\n-\ny\n", {"x\n\n", "y\n"}},
      // The last line without a line feed is sent, not dropped.
      {"x\n-\ny", {"x\n\n", "y\n"}},
      {"", {""}},
      {"\nshow\n", {"\n", "show\n"}},
      // Input that ends right after an empty line gives one more, empty sequence.
      {"a\nb\n\n", {"a\nb\n\n", ""}},
      {"# comment\n; comment\n  indented\n\n", {"  indented\n\n", ""}},
      {"-\n", {"\n", ""}},
      // CR LF line ends: the CR belongs to the line end, so "\r" is empty and
      // "-\r" ends a sequence. A CR without a line feed after it stays.
      {"a\r\n\r\nb\r\n-\r\nc\r", {"a\n\n", "b\n\n", "c\r\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(readAllFromStdin(row.input), row.expected);
  }
}

TEST(CCommandReaderTest, CommandFile) {
  struct Row {
    const char* content;
    Sequences expected;
  } rows[] = {
      {"a\nb\n\nc\n", {"a\nb\n", "c\n"}},
      {"\n   \n# lead\n\t# indented comment\na\n\n\n#x\n\nb\n", {"a\n", "b\n"}},
      {";semi\n-\n", {";semi\n-\n"}},
      {"  a  \n\tb", {"a  \nb\n"}},
      {"", {}},
      {"\n\n# only comments\n", {}},
      {"a\r\nb\r\n\r\n  \r\n# c\r\nd\r\n", {"a\nb\n", "d\n"}},
      // A UTF-8 byte-order mark, as Windows editors write one, opens the file
      // and is no part of its first line; anywhere else it is text.
      {"\xEF\xBB\xBF# note\nshow\n", {"show\n"}},
      {"\xEF\xBB\xBF\r\n  a\r\n", {"a\n"}},
      {"a\n\n\xEF\xBB\xBF# c\n", {"a\n", "\xEF\xBB\xBF# c\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.content);
    EXPECT_EQ(readAllFromFile(row.content), row.expected);
  }
}

TEST(CCommandReaderTest, MissingFileOrDirectoryIsRefusedAtOpen) {
  std::istringstream in;
  CCommandReader reader(in);
  EXPECT_FALSE(reader.openFile("/nonexistent/dhcprc/commands"));
  EXPECT_EQ(errno, ENOENT);
  // A directory opens for reading on this platform; it must not pass for an
  // empty command file.
  EXPECT_FALSE(reader.openFile("/tmp"));
  EXPECT_EQ(errno, EISDIR);
}

std::string readFailure(CCommandReader& reader) {
  std::string command;
  try {
    reader.readCommand(command);
  } catch (tern::CException& e) {
    return e.text(nullptr, "en_US");
  }
  return "no failure, read '" + command + "'";
}

// A read that fails is not the end of the input: the run must not go on as
// if every command had been sent.
TEST(CCommandReaderTest, ReadErrorsAreFailures) {
  std::istringstream unused;
  CCommandReader fileReader(unused);
  // Opens, but reading address 0 of the process's memory fails with EIO.
  ASSERT_TRUE(fileReader.openFile("/proc/self/mem"));
  EXPECT_EQ(readFailure(fileReader),
            "Cannot read input file '/proc/self/mem'. (Input/output error)");

  const int directory = open("/tmp", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  CDescriptorBuf buf(directory);
  std::istream input(&buf);
  CCommandReader stdinReader(input);
  EXPECT_EQ(readFailure(stdinReader), "Cannot read standard input. (Is a directory)");
  close(directory);
}

} // namespace
