//===- CRecordVerdict.h - The verdict of one response record --------------===//
//
// A response record is key=value lines; its "code" tells how the command
// went and its "message" what to tell the user:
//
//   code (any case)   verdict   last message
//   "nak"             NAK (2)   the record's "message"
//   "ack", message    ACK (1)   the record's "message"
//   "ack", none       NONE (0)  emptied
//   anything else     NONE (0)  unchanged
//
// The keys are looked up as a case-sensitive string map read from the record
// (line feed separator, no terminator) finds them: the first entry of a key
// counts, an empty value counts as missing, and each line is trimmed the way
// the map trims it. The lines are walked in place rather than copied into a
// map, since every record of every response passes through here.
//
//===----------------------------------------------------------------------===//
#ifndef FOUNDRY_RCONSOLE_BASE_CRECORDVERDICT_H
#define FOUNDRY_RCONSOLE_BASE_CRECORDVERDICT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace tern {

class CRecordVerdict {
public:
  enum : int32_t { NONE = 0, ACK = 1, NAK = 2 };

  /// The verdict of `record`; updates `lastMessage` as the table above says.
  static int32_t judge(const std::string& record, std::string& lastMessage);

  /// The value of the first entry of `key` in `record` read as a
  /// case-sensitive key=value map with line-feed separators, or `fallback`
  /// when the key is absent or its first value is empty.
  ///
  ///   lookup(" code = ack \nmessage=\n", "code", "")   // "ack"
  ///   lookup("code\ncode=ack\n", "code", "")           // "" (first entry is empty)
  static std::string lookup(const std::string& record, const std::string& key,
                            const std::string& fallback);
};

} // namespace tern

#endif
