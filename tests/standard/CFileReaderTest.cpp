//===- CFileReaderTest.cpp - Reads a text file as records of lines --------===//
#include "standard/CFileReader.h"

#include "standard/CException.h"
#include "standard/CThrowSite.h"

#include "support/ExceptionCapture.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

using tern::CException;
using tern::CFileReader;

namespace {

// Writes down every hook and record, and can stop or throw on a record.
class Recorder : public CFileReader {
public:
  // Hook names and "line:record" entries, in the order the reader produced them.
  std::vector<std::string> events;
  bool stopOnRecord = false;
  int throwOnRecord = 0; // 1: the system's exception, 2: another one

protected:
  // `line` is the number of the line that ended the record. The stop flag and the throw both
  // happen after the record is logged.
  void _processRecord(const std::string& record, uint32_t line) override {
    events.push_back(std::to_string(line) + ":" + record);
    if (stopOnRecord)
      setStop(true);
    if (throwOnRecord == 1)
      TERN_THROW_SITE("standard", "Recorder::_processRecord").message("Bad record.").raise();
    if (throwOnRecord == 2)
      throw std::runtime_error("other");
  }
  void _onStart() override { events.push_back("start"); }
  void _onFinish() override { events.push_back("finish"); }
  void _onAbort() override { events.push_back("abort"); }
};

class CFileReaderTest : public ::testing::Test {
protected:
  void write(const std::string& name, const std::string& content) const {
    temp_.write(name, content);
  }

  tern::test::TemporaryDirectory temp_{"CFileReaderTest"};
  // Must stay declared after temp_, since members initialise in declaration order and the path is
  // read from it.
  const std::string dir_ = temp_.path();
};

using Events = std::vector<std::string>;

} // namespace

TEST_F(CFileReaderTest, HandsOnRecordsWithTheLineThatEndedThem) {
  struct Row {
    const char* name;
    std::string content;
    Events events;
  };
  const Row rows[] = {
      {"empty file", "", {"start", "finish"}},
      {"two lines ended by line feeds", "a=1\nb=2\n", {"start", "3:a=1\nb=2\n", "finish"}},
      {"no final line feed", "a=1\nb=2", {"start", "2:a=1\nb=2\n", "finish"}},
      {"comments inside and empty lines between",
       "a=1\n# c\n  \t# indented\nb=2\n\n\n c=3 \t\r\n",
       {"start", "5:a=1\nb=2\n", "8:c=3\n", "finish"}},
      {"blanks and tabs end a record", "x\n \t \ny\n", {"start", "2:x\n", "4:y\n", "finish"}},
      {"only comments", "#one\n  #two\n", {"start", "finish"}},
      {"a final comment without line feed", "a\n#c", {"start", "2:a\n", "finish"}},
      {"carriage returns", "a=1\r\nb=2\r\n\r\nc\r\n", {"start", "3:a=1\nb=2\n", "5:c\n", "finish"}},
      {"not a comment after text", "a # b\n", {"start", "2:a # b\n", "finish"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The same file name is rewritten for each row, with a fresh reader each time.
    write("f.txt", row.content);
    Recorder reader;
    reader.execute(dir_, "f.txt");
    EXPECT_EQ(reader.events, row.events);
  }
}

// By default ';' is no comment, so "; note" stays part of the record.
TEST_F(CFileReaderTest, CommentCharactersCanBeAdded) {
  write("f.txt", "; note\na\n");
  Recorder reader;
  reader.execute(dir_, "f.txt");
  EXPECT_EQ(reader.events, (Events{"start", "3:; note\na\n", "finish"}));

  Recorder withSemicolon;
  withSemicolon.addCommentChar(';');
  EXPECT_EQ(withSemicolon.commentChars(), "#;");
  withSemicolon.execute(dir_, "f.txt");
  EXPECT_EQ(withSemicolon.events, (Events{"start", "3:a\n", "finish"}));
}

// The stop flag is checked after each record and replaces finish with abort. execute does not
// clear it, so a rerun stops after the first record again.
TEST_F(CFileReaderTest, StoppingEndsAfterTheCurrentRecordAndStaysSet) {
  write("f.txt", "a\n\nb\n");
  Recorder reader;
  reader.stopOnRecord = true;
  reader.execute(dir_, "f.txt");
  EXPECT_EQ(reader.events, (Events{"start", "2:a\n", "abort"}));
  EXPECT_TRUE(reader.isStopped());

  reader.stopOnRecord = false;
  reader.events.clear();
  reader.execute(dir_, "f.txt");
  EXPECT_EQ(reader.events, (Events{"start", "2:a\n", "abort"}));
}

// A CException runs the abort hook before it leaves execute. Any other exception passes through
// with no hook at all.
TEST_F(CFileReaderTest, OnlyTheSystemsExceptionRunsTheAbortHook) {
  write("f.txt", "a\n\nb\n");
  Recorder reader;
  reader.throwOnRecord = 1;
  EXPECT_THROW(reader.execute(dir_, "f.txt"), CException);
  EXPECT_EQ(reader.events, (Events{"start", "2:a\n", "abort"}));

  Recorder other;
  other.throwOnRecord = 2;
  EXPECT_THROW(other.execute(dir_, "f.txt"), std::runtime_error);
  EXPECT_EQ(other.events, (Events{"start", "2:a\n"}));
}

// Opening fails before any hook runs, yet the directory and joined path are already stored. The
// trailing slash of the directory is not doubled.
TEST_F(CFileReaderTest, AFileThatDoesNotOpenThrows) {
  Recorder reader;
  try {
    reader.execute(dir_ + "/", "missing.txt");
    FAIL() << "no exception thrown";
  } catch (const CException& caught) {
    CException e(caught);
    EXPECT_EQ(e.text(), "Cannot open file '" + dir_ + "/missing.txt'. (No such file or directory)");
    EXPECT_EQ(e.errorCode(), ENOENT);
    EXPECT_EQ(e.function(), "CFileReader::execute");
    EXPECT_EQ(e.className(), "tern::CFileReader*");
    EXPECT_EQ(e.object(), static_cast<CFileReader*>(&reader));
  }
  EXPECT_TRUE(reader.events.empty());
  EXPECT_EQ(reader.getDirectory(), dir_ + "/");
  EXPECT_EQ(reader.getFilePath(), dir_ + "/missing.txt");
}

// A directory opens as a stream on this system and only its first read
// fails; a catalogue pointed at one must not load nothing in silence.
TEST_F(CFileReaderTest, ADirectoryIsNoFile) {
  // 0700 gives the owner full access to the subdirectory.
  ASSERT_EQ(::mkdir(temp_.at("sub").c_str(), 0700), 0);
  struct Row {
    const char* file;
    std::string path;
  };
  const Row rows[] = {
      // clang-format off
      {"sub", dir_ + "/sub"},
      {"", dir_ + "/"}, // an empty file name names the directory itself
      // clang-format on
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("file '") + row.file + "'");
    Recorder reader;
    CException e = tern::test::thrownBy([&] { reader.execute(dir_, row.file); });
    EXPECT_EQ(e.text(), "Cannot open file '" + row.path + "'. (Is a directory)");
    EXPECT_EQ(e.errorCode(), EISDIR);
    EXPECT_EQ(e.function(), "CFileReader::execute");
    EXPECT_TRUE(reader.events.empty()); // no hook ran
  }
}

// Blanks and trailing '/' or '\' are cut from the directory before one '/' joins it to the file. A
// file of two or more characters starting with a separator is taken alone as the path. An empty
// directory still yields the leading '/'.
TEST(CFileReaderPathTest, JoinsDirectoryAndFileWithOneSeparator) {
  struct Row {
    const char* directory;
    const char* file;
    const char* path;
  };
  const Row rows[] = {
      {"/etc/app", "msg.txt", "/etc/app/msg.txt"},
      {"/etc/app/", "msg.txt", "/etc/app/msg.txt"},
      {"C:\\app\\", "msg.txt", "C:\\app/msg.txt"},
      {"/etc/app / \\", "  msg.txt", "/etc/app/msg.txt"},
      {"/etc/app", "/tmp/m", "/tmp/m"}, // two or more characters: the path alone
      {"/etc/app", "\\\\srv\\m", "\\\\srv\\m"},
      {"/etc/app", "/", "/etc/app/"}, // a single slash is dropped
      {"/etc/app", "", "/etc/app/"},
      {"", "m", "/m"},
      {"/etc/app", " /x", "/x"}, // blanks go before the test
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.directory) + " + " + row.file);
    // A reader that ignores records, only to reach _makePath.
    struct Plain : CFileReader {
      void _processRecord(const std::string&, uint32_t) override {}
    } reader;
    EXPECT_EQ(reader._makePath(row.directory, row.file), row.path);
  }
}
