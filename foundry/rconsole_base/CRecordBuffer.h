//===- CRecordBuffer.h - Cuts a console response into records -------------===//
//
// Response bytes arrive in chunks of any size and are cut into records as
// soon as a record's marker has arrived. A record ends at a line feed that is
// followed by '-' (a separator line begins) or by a second line feed (an
// empty line ends the whole response). The record keeps its last line feed;
// only the marker character after it is consumed, so the rest of a separator
// line begins the next record:
//
//   "code=nak\n-\ncode=ack\n\n"  ->  "code=nak\n", then "\ncode=ack\n" (end)
//
// Cutting is linear in the size of the response: the search for the next
// marker resumes where the last one stopped, and consumed records are
// dropped from the front once per appended chunk rather than once per
// record. The buffer holds at most one unfinished record and one chunk.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CRECORDBUFFER_H
#define FOUNDRY_RCONSOLE_BASE_CRECORDBUFFER_H

#include <cstddef>
#include <string>

namespace tern {

class CRecordBuffer {
public:
  /// Drops every buffered byte (the storage is kept for the next response).
  void clear();

  /// Appends received bytes, zero bytes included.
  void append(const char* data, std::size_t length);

  /// Cuts the next complete record into `record` and answers true; sets
  /// `end` when the record's marker was the empty line. Answers false,
  /// leaving both untouched, when no complete record has arrived yet: a line
  /// feed that is the last byte received does not end a record until the
  /// next byte shows what follows it.
  bool extract(std::string& record, bool& end);

  /// Bytes received and not yet cut into records.
  std::size_t pending() const { return data_.size() - head_; }
  bool empty() const { return pending() == 0; }

private:
  std::string data_;
  std::size_t head_ = 0; // start of the first uncut record
  std::size_t scan_ = 0; // line feeds before this position end no record
};

} // namespace tern

#endif
