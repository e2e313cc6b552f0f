//===- CHeaderReader.h - Finds the end of the console's login header ------===//
//
// After an accepted login the server sends its login header, text that ends
// at its first empty line. The header may arrive in any number of reads,
// and the read that ends it may carry more: the first bytes of what the
// server sends next, which belong to the response reader. The reader takes
// received bytes (already without the padding of enciphered messages) and
// tells when the header is complete:
//
//   CHeaderReader reader;
//   reader.feed("Hello\n", 6);        // MORE
//   reader.feed("\ncode=", 6);        // DONE: header() "Hello\n\n",
//                                     //       rest() "code="
//
// A server that never ends its header is cut off at kLimit bytes (TOO_LONG),
// so memory stays bounded. Each byte is searched once, whatever the number
// of reads; the reader needs no socket, so it can be driven by any input.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CHEADERREADER_H
#define FOUNDRY_RCONSOLE_BASE_CHEADERREADER_H

#include <cstddef>
#include <string>

namespace tern {

class CHeaderReader {
public:
  /// The longest header accepted, its empty line included: far above any
  /// real banner.
  static constexpr std::size_t kLimit = std::size_t{1024} * 1024;

  enum Status {
    MORE,     ///< the header has not ended yet: feed more
    DONE,     ///< the header is complete
    TOO_LONG, ///< kLimit bytes came without the empty line
  };

  /// Takes the next received bytes (zero bytes are data). Once DONE or
  /// TOO_LONG has been answered, further bytes are ignored and the same
  /// answer is given.
  Status feed(const char* data, std::size_t length);

  /// The header up to and including its empty line once DONE; before that,
  /// what has arrived of it.
  const std::string& header() const { return header_; }
  /// The bytes that followed the header's end in the read that ended it.
  const std::string& rest() const { return rest_; }
  Status status() const { return status_; }

  /// Starts over for a new header.
  void clear();

private:
  std::string header_;
  std::string rest_;
  Status status_ = MORE;
};

} // namespace tern

#endif
