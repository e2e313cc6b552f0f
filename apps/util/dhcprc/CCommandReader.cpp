//===- CCommandReader.cpp - Command sequences from a file or standard input ===//
#include "CCommandReader.h"

#include "CLineReader.h"
#include "CStandardStreams.h"

#include "standard/tern_text.h"

#include <string_view>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

bool CCommandReader::openFile(const std::string& path) {
  path_ = path;
  file_.clear();
  atFileStart_ = true;
  return fileBuf_.open(path);
}

void CCommandReader::closeFile() { fileBuf_.close(); }

bool CCommandReader::readCommand(std::string& command) {
  return fileBuf_.isOpen() ? readCommandFromFile(command) : readCommandFromStdin(command);
}

bool CCommandReader::readLine(std::istream& in, std::string& line) {
  if (CLineReader::read(in, line))
    return true;
  if (&in != &file_) {
    CStandardStreams::checkRead(in);
    return false;
  }
  CStandardStreams::check(in, "CCommandReader::readLine", "Cannot read input file '%1'.", path_);
  return false;
}

bool CCommandReader::readCommandFromFile(std::string& command) {
  command.clear();
  std::string line;
  while (true) {
    // A last line without a line feed still counts: the end test comes after
    // the line has been handled.
    const bool more = readLine(file_, line);
    // Windows editors open a UTF-8 file with a byte-order mark; it belongs
    // to the file, not to its first line. Anywhere else it is text.
    if (atFileStart_) {
      atFileStart_ = false;
      if (line.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
        line.erase(0, kByteOrderMark.size());
    }
    tern::strip_leading_any(line, " \t");
    if (!line.empty()) {
      if (line[0] != '#') {
        command += line;
        command += '\n';
      }
    } else if (!command.empty()) {
      return true;
    }
    if (!more)
      return !command.empty();
  }
}

bool CCommandReader::readCommandFromStdin(std::string& command) {
  if (stdinAtEnd_)
    return false;
  std::string line;
  // A last line without a line feed is handled like any other line and the
  // end is seen next time.
  while (readLine(input_, line)) {
    if (line.empty() || line == "-") {
      command += '\n';
      return true;
    }
    if (line[0] != '#' && line[0] != ';') {
      command += line;
      command += '\n';
    }
  }
  stdinAtEnd_ = true;
  return true;
}
