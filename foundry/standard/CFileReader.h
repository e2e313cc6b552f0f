//===- CFileReader.h - Reads a text file as records of non-empty lines ----===//
//
// A record is a run of consecutive non-empty lines; empty lines (or lines of
// blanks and tabs) separate records, and comment lines, whose first
// non-blank character is a comment character ("#" unless more are added),
// are skipped wherever they stand without ending a record. Each record is
// handed to _processRecord as its lines, trimmed and each followed by "\n",
// with the number of the line that ended it:
//
//   "a=1\n# note\nb=2\n\nc=3"  gives  "a=1\nb=2\n" at line 4,
//                                     "c=3\n"      at line 5
//
// A file whose last line ends with a line feed counts the end of the file as
// one more empty line. _onStart, _onFinish and _onAbort frame a run; a
// subclass overrides what it needs.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_STANDARD_CFILEREADER_H
#define FOUNDRY_STANDARD_CFILEREADER_H

#include <cstdint>
#include <istream>
#include <string>

namespace tern {

class CFileReader {
public:
  /// Empty path and directory, not stopped, comment characters "#".
  CFileReader();
  virtual ~CFileReader();

  /// Opens directory/file (see _makePath) and hands every record of it to
  /// _processRecord. Throws when the file cannot be opened; an exception of
  /// the system thrown by _processRecord runs _onAbort and goes on.
  virtual void execute(std::string directory, std::string file);

  /// Ends reading after the current record. execute does not reset it: a
  /// stopped reader reads one record per execute.
  void setStop(bool stop) { stopped_ = stop; }
  bool isStopped() const { return stopped_; }

  void addCommentChar(char c) { commentChars_ += c; }
  std::string& commentChars() { return commentChars_; }
  const std::string& commentChars() const { return commentChars_; }

  std::string getFilePath() const { return filePath_; }
  std::string getDirectory() const { return directory_; }
  void setDirectory(const std::string& directory) { directory_ = directory; }

  /// The path execute opens. Blanks, '/' and '\' go from the end of the
  /// directory and blanks from the front of the file name; a name of two or
  /// more characters that then begins with '/' or '\' is the path alone,
  /// any other loses its leading '/' and '\' and follows the directory and
  /// one "/":
  ///   ("/etc/app/", "msg.txt")  -> "/etc/app/msg.txt"
  ///   ("/etc/app", "/tmp/m")    -> "/tmp/m"
  ///   ("/etc/app", "/")         -> "/etc/app/"
  ///   ("", "m")                 -> "/m"
  std::string _makePath(std::string directory, std::string file) const;

protected:
  /// Receives every non-empty record with the number of the line that ended
  /// it, counted from the start of the file.
  virtual void _processRecord(const std::string& record, uint32_t line) = 0;
  /// After the file is open, before the first record.
  virtual void _onStart();
  /// After the last record when reading was not stopped.
  virtual void _onFinish();
  /// After reading was stopped, or when _processRecord threw the system's
  /// exception.
  virtual void _onAbort();
  /// Fills `record` with the next record (empty at the end of the file) and
  /// returns the number of lines it consumed.
  virtual uint32_t _readRecord(std::istream& in, std::string& record);

private:
  std::string filePath_;
  std::string directory_;
  bool stopped_ = false;
  std::string commentChars_ = "#";
};

} // namespace tern

#endif
