//===- CFileReader.cpp - Reads a text file as records of non-empty lines --===//
#include "standard/CFileReader.h"

#include "standard/CThrowSite.h"
#include "standard/tern_text.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>

namespace tern {

CFileReader::CFileReader() = default;

CFileReader::~CFileReader() = default;

void CFileReader::execute(std::string directory, std::string file) {
  directory_ = directory;
  filePath_ = _makePath(directory, file);
  // errno is cleared so that the code read after opening belongs to this open; it may stay 0 if
  // the stream did not set it.
  errno = 0;
  std::ifstream in(filePath_);
  int error = errno;
  // A directory opens as a stream here and fails only at its first read,
  // which would end the run as an empty file.
  struct stat status;
  if (in.is_open() && ::stat(filePath_.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    in.close();
    error = EISDIR;
  }
  if (!in.is_open()) {
    TERN_THROW_SITE("standard", "CFileReader::execute")
        .message("Cannot open file '%1'.", filePath_)
        .code(error)
        .raise();
  }
  _onStart();
  uint32_t line = 0;
  std::string record;
  // After the record that reached the end of the file good() is false, so the loop ends without a
  // further empty read.
  while (in.good()) {
    // The number given with a record is the last line it consumed, counting the blank and comment
    // lines before it.
    line += _readRecord(in, record);
    if (!record.empty()) {
      try {
        _processRecord(record, line);
      } catch (const CException&) {
        _onAbort();
        throw;
      }
    }
    // Checked after each record, so a setStop(true) inside _processRecord ends the run right after
    // that record.
    if (stopped_)
      break;
  }
  if (stopped_)
    _onAbort();
  else
    _onFinish();
}

std::string CFileReader::_makePath(std::string directory, std::string file) const {
  strip_trailing_any(directory, " /\\");
  strip_leading_any(file, " ");
  if (file.size() >= 2 && (file[0] == '/' || file[0] == '\\'))
    return file;
  strip_leading_any(file, "/\\");
  return directory + "/" + file;
}

void CFileReader::_onStart() {}

void CFileReader::_onFinish() {}

void CFileReader::_onAbort() {}

uint32_t CFileReader::_readRecord(std::istream& in, std::string& record) {
  record.clear();
  uint32_t count = 0;
  std::string line;
  for (;;) {
    std::getline(in, line);
    ++count;
    // Taken from the stream state straight after getline, before trimming, so a final line without
    // a line feed still joins the record.
    const bool last = !in.good();
    strip_leading_any(line, " \t");
    // A comment line neither joins nor ends a record unless it is the last line of the file.
    if (!line.empty() && commentChars_.find(line[0]) != std::string::npos) {
      if (last)
        break;
      continue;
    }
    // Trimming happens after the comment test, so a line of only blanks becomes empty and ends the
    // record; removing '\r' makes CRLF files read like LF files.
    strip_trailing_any(line, " \r\n\t");
    if (line.empty())
      break;
    record += line;
    record += '\n';
    if (last)
      break;
  }
  return count;
}

} // namespace tern
