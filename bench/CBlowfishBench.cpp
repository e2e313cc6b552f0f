//===- CBlowfishBench.cpp - Blowfish throughput against OpenSSL -----------===//
//
// Over 16 MiB: one encrypt and one decrypt call per 8-byte block (the
// pattern of the enciphered connection), one CBC call over the whole
// buffer, and keying. The per-block pattern also runs through OpenSSL's
// BF_ecb_encrypt as the reference; after the runs the program prints our
// per-block throughput as a ratio of OpenSSL's. On a busy machine, repeat
// and interleave the runs so that drift does not favour either side:
//
//   CBlowfishBench --benchmark_repetitions=6
//       --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
//
//===----------------------------------------------------------------------===//
#include "security/CBlowfish.h"

#include <benchmark/benchmark.h>

// BF_* is deprecated in OpenSSL 3 but is the one low-level Blowfish it has;
// this only drops the deprecation attributes, the declarations stay.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using tern::CBlowfish;

namespace {

constexpr size_t kBufferSize = 16u << 20;
const unsigned char kKey[] = "benchmark password";
constexpr size_t kKeyLength = sizeof(kKey) - 1;

std::vector<unsigned char>& buffer() {
  static std::vector<unsigned char> data = [] {
    std::vector<unsigned char> bytes(kBufferSize);
    uint32_t state = 12345;
    for (unsigned char& b : bytes) {
      state = state * 1103515245u + 12345u;
      b = static_cast<unsigned char>(state >> 16);
    }
    return bytes;
  }();
  return data;
}

// Runs `transform` over the whole buffer per iteration, 8 bytes at a call or
// in one call, and reports the bytes processed.
template <class Transform>
void perBlock(benchmark::State& state, Transform transform) {
  unsigned char* data = buffer().data();
  for (auto _ : state) {
    for (size_t at = 0; at < kBufferSize; at += 8)
      transform(data + at);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kBufferSize));
}

template <class Transform>
void wholeBuffer(benchmark::State& state, Transform transform) {
  unsigned char* data = buffer().data();
  for (auto _ : state) {
    transform(data, kBufferSize);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kBufferSize));
}

CBlowfish keyedCipher() {
  CBlowfish cipher;
  cipher.init(kKey, kKeyLength);
  return cipher;
}

BF_KEY opensslKey() {
  BF_KEY key;
  BF_set_key(&key, static_cast<int>(kKeyLength), kKey);
  return key;
}

void BM_TernEncryptPerBlock(benchmark::State& state) {
  const CBlowfish cipher = keyedCipher();
  perBlock(state, [&](unsigned char* block) { cipher.encrypt(block, 8, CBlowfish::MODE_CBC); });
}

void BM_TernDecryptPerBlock(benchmark::State& state) {
  const CBlowfish cipher = keyedCipher();
  perBlock(state, [&](unsigned char* block) { cipher.decrypt(block, 8, CBlowfish::MODE_CBC); });
}

void BM_OpenSSLEncryptPerBlock(benchmark::State& state) {
  const BF_KEY key = opensslKey();
  perBlock(state, [&](unsigned char* block) { BF_ecb_encrypt(block, block, &key, BF_ENCRYPT); });
}

void BM_OpenSSLDecryptPerBlock(benchmark::State& state) {
  const BF_KEY key = opensslKey();
  perBlock(state, [&](unsigned char* block) { BF_ecb_encrypt(block, block, &key, BF_DECRYPT); });
}

void BM_TernEncryptCbcWhole(benchmark::State& state) {
  const CBlowfish cipher = keyedCipher();
  wholeBuffer(state, [&](unsigned char* data, size_t length) {
    cipher.encrypt(data, length, CBlowfish::MODE_CBC);
  });
}

void BM_TernDecryptCbcWhole(benchmark::State& state) {
  const CBlowfish cipher = keyedCipher();
  wholeBuffer(state, [&](unsigned char* data, size_t length) {
    cipher.decrypt(data, length, CBlowfish::MODE_CBC);
  });
}

void BM_TernInit(benchmark::State& state) {
  CBlowfish cipher;
  for (auto _ : state) {
    cipher.init(kKey, kKeyLength);
    benchmark::DoNotOptimize(&cipher);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_TernEncryptPerBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSLEncryptPerBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TernDecryptPerBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenSSLDecryptPerBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TernEncryptCbcWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TernDecryptCbcWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TernInit)->Unit(benchmark::kMicrosecond);

// The console output plus, at the end, our per-block throughput over
// OpenSSL's for each direction (the median of repeated runs, else the last run).
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      auto rate = run.counters.find("bytes_per_second");
      if (rate == run.counters.end())
        continue;
      // With --benchmark_repetitions the median stands for the name.
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[name] = rate->second.value;
      else if (run.run_type == Run::RT_Iteration)
        rates_[name] = rate->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    for (const auto& median : medians_)
      rates_[median.first] = median.second;
    printRatio("encrypt per block", "BM_TernEncryptPerBlock", "BM_OpenSSLEncryptPerBlock");
    printRatio("decrypt per block", "BM_TernDecryptPerBlock", "BM_OpenSSLDecryptPerBlock");
    ConsoleReporter::Finalize();
  }

private:
  void printRatio(const char* what, const std::string& ours, const std::string& theirs) {
    auto a = rates_.find(ours);
    auto b = rates_.find(theirs);
    if (a == rates_.end() || b == rates_.end() || b->second <= 0)
      return;
    char line[160];
    std::snprintf(line, sizeof(line), "ratio %-18s tern / OpenSSL = %.3f (%.1f vs %.1f MiB/s)\n",
                  what, a->second / b->second, a->second / (1 << 20), b->second / (1 << 20));
    GetOutputStream() << line << std::flush;
  }

  std::map<std::string, double> rates_;
  std::map<std::string, double> medians_;
};

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
