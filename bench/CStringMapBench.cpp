//===- CStringMapBench.cpp - Parsing large key=value texts ----------------===//
//
// A response record or a message catalogue can be megabytes. Cutting the
// text must stay linear in its size; what grows faster is only the multimap
// itself (O(log n) per insertion and its cache misses), which
// BM_InsertEntriesOnly measures alone for comparison.
//
//===----------------------------------------------------------------------===//
#include "standard/CStringMap.h"

#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Lines "key<n> = value of line <n>" (with `terminator` before each line feed
// when it is not 0) up to `size` bytes, and the entries they hold.
std::string makeText(std::size_t size, char terminator, Entries* entries = nullptr) {
  std::string text;
  text.reserve(size + 64);
  for (std::size_t n = 0; text.size() < size; ++n) {
    std::string key = "key" + std::to_string(n % 5000);
    std::string value = "value of line " + std::to_string(n);
    text += key;
    text += " = ";
    text += value;
    if (terminator != 0)
      text += terminator;
    text += '\n';
    if (entries != nullptr)
      entries->emplace_back(std::move(key), std::move(value));
  }
  return text;
}

void parseLines(benchmark::State& state, char terminator) {
  const std::string text = makeText(static_cast<std::size_t>(state.range(0)), terminator);
  for (auto _ : state) {
    tern::CStringMap map(text, "\n", terminator, false);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

void BM_ParseLines(benchmark::State& state) { parseLines(state, 0); }
void BM_ParseLinesWithTerminator(benchmark::State& state) { parseLines(state, ';'); }

// The same entries as BM_ParseLines, already split, inserted in the same
// order into the multimap base: the part of the parse that is not cutting.
void BM_InsertEntriesOnly(benchmark::State& state) {
  Entries entries;
  const std::string text = makeText(static_cast<std::size_t>(state.range(0)), 0, &entries);
  for (auto _ : state) {
    tern::CStringMap::Base map(less_string{true});
    for (const auto& entry : entries)
      map.emplace(entry.first, entry.second);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

// One value spanning the whole text: a terminator that never precedes a line
// feed makes every line feed part of the value, so this is the cutting alone.
void BM_ParseOneLongValue(benchmark::State& state) {
  const std::string text = makeText(static_cast<std::size_t>(state.range(0)), 0);
  for (auto _ : state) {
    tern::CStringMap map(text, "\n", ';', false);
    benchmark::DoNotOptimize(map.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

constexpr int64_t kMiB = 1 << 20;

#define TERN_SIZES(bench)                                                                          \
  BENCHMARK(bench)                                                                                 \
      ->RangeMultiplier(4)                                                                         \
      ->Range(kMiB, 16 * kMiB)                                                                     \
      ->Unit(benchmark::kMillisecond)                                                              \
      ->Complexity(benchmark::oN)

TERN_SIZES(BM_ParseLines);
TERN_SIZES(BM_ParseLinesWithTerminator);
TERN_SIZES(BM_InsertEntriesOnly);
TERN_SIZES(BM_ParseOneLongValue);

} // namespace

BENCHMARK_MAIN();
