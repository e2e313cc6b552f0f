//===- CStandardStreams.h - The process's standard streams ----------------===//
//
// Standard input, output and error of the tool, over descriptors 0, 1 and 2
// through CDescriptorBuf, so that a failed read or write is seen with its
// reason instead of looking like the end of input or vanishing.
//
// Building one also makes sure that none of the three descriptors is free: a
// descriptor closed at start is taken by /dev/null, since otherwise the
// console's socket would get it and the header and responses (or the error
// texts) would be written to the server. Standard output that was closed is
// still reported: its stream starts failed with EBADF.
//
// Standard output is unit-buffered when it is a terminal: each write, e.g.
// each received piece of a response, is shown at once. To a pipe or a file
// it is written in whole blocks.
//
// flush(), checkRead() and check() turn a failed stream into the system's
// exception.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CSTANDARDSTREAMS_H
#define APPS_UTIL_DHCPRC_CSTANDARDSTREAMS_H

#include "CDescriptorBuf.h"

#include "standard/CThrowSite.h"

#include <istream>
#include <ostream>

class CStandardStreams {
public:
  CStandardStreams();

  std::istream& in() { return in_; }
  std::ostream& out() { return out_; }
  std::ostream& err() { return err_; }

  /// Flushes `out`; throws "Cannot write to standard output." with the
  /// reason when this or an earlier write to it failed.
  static void flush(std::ostream& out);
  /// Throws "Cannot read standard input." with the reason when a read of
  /// `in` failed; the end of input is no failure.
  static void checkRead(const std::istream& in);
  /// Throws `format` with `args` as the message of `method`, with the reason
  /// of the failure, when a read or write of `stream` failed.
  template <typename... Args>
  static void check(const std::ios& stream, const char* method, const char* format,
                    const Args&... args) {
    const int code = CDescriptorBuf::errorOf(stream);
    // A stream that is not over a descriptor has no errno to tell; its
    // failure still ends the run, with the reason unknown.
    if (code != 0 || stream.bad())
      TERN_STATIC_THROW_SITE("dhcprc", method)
          .message(format, args...)
          .reason(code != 0 ? "" : "Reason unknown.")
          .code(code)
          .raise();
  }

private:
  CDescriptorBuf inBuf_;
  CDescriptorBuf outBuf_;
  CDescriptorBuf errBuf_;
  std::istream in_;
  std::ostream out_;
  std::ostream err_;
};

#endif
