//===- CHeaderReader.h - Finds the end of the console's login header ------===//
//
// After an accepted login the server sends its login header, text that ends
// with an empty line. The header may arrive in any number of reads; it is
// complete once a read leaves the bytes received so far (already without the
// padding of enciphered messages) ending with two line feeds, and every byte
// of that read is header:
//
//   CHeaderReader reader;
//   reader.feed("Welcome\n\nType", 13);      // MORE: an inner empty line
//   reader.feed(" help\n\n", 7);            // DONE: header()
//                                           //   "Welcome\n\nType help\n\n"
//
// A server sends nothing before it has a command to answer, so bytes after
// an inner empty line are more header, never an early response. The one
// limit, which the wire format leaves to any client: a header whose writes
// the network cuts exactly after an inner empty line ends there, and its
// rest is read as the answer to the first command.
//
// A server that never ends its header is cut off at kLimit bytes (TOO_LONG),
// so memory stays bounded. Each byte is copied once and the end is judged
// from the last two bytes held, whatever the number of reads; the reader
// needs no socket, so it can be driven by any input.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CHEADERREADER_H
#define FOUNDRY_RCONSOLE_BASE_CHEADERREADER_H

#include <cstddef>
#include <string>

namespace tern {

class CHeaderReader {
public:
  /// The longest header accepted, its final empty line included: far above
  /// any real banner.
  static constexpr std::size_t kLimit = std::size_t{1024} * 1024;

  enum Status {
    MORE,     ///< the header has not ended yet: feed more
    DONE,     ///< the header is complete
    TOO_LONG, ///< more than kLimit bytes came before the header ended
  };

  /// Takes the next received bytes (zero bytes are data). Once DONE or
  /// TOO_LONG has been answered, further bytes are ignored and the same
  /// answer is given.
  Status feed(const char* data, std::size_t length);

  /// Every byte fed, up to and including the read that gave DONE; before
  /// that, what has arrived of the header.
  const std::string& header() const { return header_; }
  Status status() const { return status_; }

  /// Starts over for a new header.
  void clear();

private:
  std::string header_;
  Status status_ = MORE;
};

} // namespace tern

#endif
