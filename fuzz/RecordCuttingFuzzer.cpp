//===- RecordCuttingFuzzer.cpp - Response records under libFuzzer ---------===//
//
// A response is cut into records and each record is judged as it completes.
// However the server cuts its messages and TCP its reads, and whether the
// messages carry padding or not, the records up to the response's end, the
// verdict and the kept message must come out the same as from one read.
//
// Input: eight bytes that seed the cutting, then the response bytes.
//
//===----------------------------------------------------------------------===//
#include "WireSplits.h"

#include "rconsole_base/CRecordBuffer.h"
#include "rconsole_base/CRecordVerdict.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Outcome {
  std::vector<std::string> records;
  int32_t verdict = tern::CRecordVerdict::NONE;
  std::string lastMessage;
  bool ended = false;

  bool operator==(const Outcome& other) const {
    return records == other.records && verdict == other.verdict &&
           lastMessage == other.lastMessage && ended == other.ended;
  }
};

// The client's reading of one response, up to its end.
Outcome readResponse(const std::vector<std::string>& reads) {
  Outcome outcome;
  tern::CRecordBuffer buffer;
  std::string record;
  for (const std::string& read : reads) {
    buffer.append(read.data(), read.size());
    while (!outcome.ended && buffer.extract(record, outcome.ended)) {
      const int32_t verdict = tern::CRecordVerdict::judge(record, outcome.lastMessage);
      if (verdict != tern::CRecordVerdict::NONE)
        outcome.verdict = verdict;
      outcome.records.push_back(record);
    }
    if (outcome.ended)
      break;
  }
  return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  uint64_t seed = 0;
  std::string text;
  if (!fuzz::readInput(data, size, seed, text))
    return 0;
  fuzz::SplitRng rng(seed);
  fuzz::expectSameHoweverCut(text, rng, readResponse);
  return 0;
}
