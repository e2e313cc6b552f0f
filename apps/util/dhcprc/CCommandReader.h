//===- CCommandReader.h - Command sequences from a file or standard input -===//
//
// A command sequence is a group of lines sent to the server as one command.
// The two sources follow different rules:
//
//                      command file                 standard input
//   leading blanks     removed (blanks and tabs)    kept
//   comment lines      '#'                          '#' or ';'
//   sequence ends at   an empty line                an empty line or "-"
//   empty line first   skipped                      a sequence of one line feed
//   end of input       false when nothing is held   true once (what is held), then false
//   UTF-8 byte-order   skipped at the file's start  kept
//   mark (EF BB BF)    only
//
// A last line without a line feed is used by both readers; where a line
// ends is CLineReader's rule (CR LF reads as a line feed). A failed read is
// an error, not the end of input: it is thrown with the system's reason.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CCOMMANDREADER_H
#define APPS_UTIL_DHCPRC_CCOMMANDREADER_H

#include "CDescriptorBuf.h"

#include <istream>
#include <string>

class CCommandReader {
public:
  /// Reads standard input from `input` until a command file is opened.
  explicit CCommandReader(std::istream& input) : input_(input) {}

  /// Opens the command file; false when it cannot be opened or is a
  /// directory (errno tells why).
  bool openFile(const std::string& path);
  void closeFile();

  /// The next sequence from the command file when one is open, otherwise
  /// from standard input. False when the input is exhausted.
  bool readCommand(std::string& command);

  bool readCommandFromFile(std::string& command);
  /// Appends to `command`; the lines of one sequence each end in a line
  /// feed, plus one more when the sequence was ended by an empty or "-" line.
  bool readCommandFromStdin(std::string& command);

private:
  /// One line without its line end; false at the end of `in`. Throws when
  /// the read failed.
  bool readLine(std::istream& in, std::string& line);

  std::istream& input_;
  std::string path_;
  CDescriptorBuf fileBuf_;
  std::istream file_{&fileBuf_};
  bool stdinAtEnd_ = false;
  bool atFileStart_ = false;
};

#endif
