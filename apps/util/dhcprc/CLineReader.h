//===- CLineReader.h - One line of command input or of a password ---------===//
//
// The one rule for where a line of typed or redirected text ends, shared by
// the command readers and the password prompt: a line feed ends the line,
// and a carriage return right before it belongs to the line end, so that
// text written with CR LF line ends reads like any other:
//
//   "a\r\nb\r"   gives "a", then "b\r" (no line feed follows that CR)
//
// The line is collected in storage that is overwritten whenever it is
// outgrown, so that a password read with it leaves no copies behind in
// memory given back to the heap.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CLINEREADER_H
#define APPS_UTIL_DHCPRC_CLINEREADER_H

#include <istream>
#include <string>

class CLineReader {
public:
  /// Reads the next line of `in` into `line`, without its line end. As
  /// std::getline: a last line without a line feed is a line (and sets
  /// eofbit); false, with failbit set, when nothing was left to read.
  static bool read(std::istream& in, std::string& line);
};

#endif
