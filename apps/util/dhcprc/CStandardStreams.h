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
// flush() and checkRead() turn a failed stream into the system's exception.
//
//===----------------------------------------------------------------------===//
#ifndef APPS_UTIL_DHCPRC_CSTANDARDSTREAMS_H
#define APPS_UTIL_DHCPRC_CSTANDARDSTREAMS_H

#include "CDescriptorBuf.h"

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

private:
  CDescriptorBuf inBuf_;
  CDescriptorBuf outBuf_;
  CDescriptorBuf errBuf_;
  std::istream in_;
  std::ostream out_;
  std::ostream err_;
};

#endif
