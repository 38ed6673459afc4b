// parseScale on full 4,096-byte reads of streaming scales: replies parsed per second
// (items_per_second), and the stack one parse of each reply uses (stack_bytes: bytes of a
// painted thread stack that the parse overwrote, thread start-up included; the "5" reply shows
// that share alone).
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "agent/scale/scale_parser.h"

namespace {

// A scale streaming one reading after another, cut by the end of the read window.
std::string stream(const std::string& reading) {
  std::string out;
  while (out.size() < 4096) out += reading;
  out.resize(4096);
  return out;
}

// What a scale sends at another baud rate than the port's: bytes of every kind, no line breaks
// to speak of.
std::string noise() {
  std::mt19937 random(4096);
  std::string out(4096, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

struct ParseOnThread {
  const std::string* reply;
  std::int64_t decimals;
};

void* parseOnce(void* arg) {
  const auto* p = static_cast<const ParseOnThread*>(arg);
  const dravok::scale::ScaleResult r = dravok::scale::parseScale(*p->reply, p->decimals);
  benchmark::DoNotOptimize(r);
  return nullptr;
}

// Runs one parse on a thread whose 64 MiB stack is painted first; the stack grows down, so the
// painted bytes left at the low end are the ones never used.
double stackBytes(const std::string& reply, std::int64_t decimals) {
  constexpr std::size_t kSize = 64u << 20;
  constexpr unsigned char kPaint = 0xA5;
  auto* stack = static_cast<unsigned char*>(std::aligned_alloc(4096, kSize));
  std::memset(stack, kPaint, kSize);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstack(&attr, stack, kSize);
  ParseOnThread arg{&reply, decimals};
  pthread_t thread;
  double used = -1;
  if (pthread_create(&thread, &attr, parseOnce, &arg) == 0) {
    pthread_join(thread, nullptr);
    std::size_t untouched = 0;
    while (untouched < kSize && stack[untouched] == kPaint) ++untouched;
    used = static_cast<double>(kSize - untouched);
  }
  pthread_attr_destroy(&attr);
  std::free(stack);
  return used;
}

void parse(benchmark::State& state, const std::string& reply, std::int64_t decimals) {
  bool ok = false;
  for (auto _ : state) {
    const dravok::scale::ScaleResult r = dravok::scale::parseScale(reply, decimals);
    ok = r.ok;
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(reply.size()));
  state.counters["ok"] = ok;
  state.counters["stack_bytes"] = stackBytes(reply, decimals);
}

void BM_ParseSingleReading(benchmark::State& state) {
  parse(state, "5", 0);
}
void BM_ParseStreamCsv(benchmark::State& state) {
  parse(state, stream("ST,GS,+0001.234kg\r\n"), 0);
}
void BM_ParseStreamSics(benchmark::State& state) {
  parse(state, stream("S D     12.345 g\r\n"), 0);
}
void BM_ParseStreamFramed(benchmark::State& state) {
  parse(state, stream("\x02 +0001.234kg\x03"), 0);
}
void BM_ParseStreamImplied(benchmark::State& state) {
  parse(state, stream("ST,+001234\r\n"), 3);
}
void BM_ParseWrongBaudNoise(benchmark::State& state) {
  parse(state, noise(), 0);
}
// Garbage blanks after the reading.
void BM_ParseTrailingBlankRun(benchmark::State& state) {
  parse(state, "5 x" + std::string(4092, '\t') + "x", 0);
}
// A long blank run between two numbers: a backtracking pattern engine tries each of its start
// positions and gives each up at the letter after the run.
void BM_ParseInnerBlankRun(benchmark::State& state) {
  parse(state, "5 x" + std::string(4090, '\t') + "x 5", 0);
}
// The longest read (4,351 bytes): NULs (blanks once sanitised) between two numbers, and a
// number followed by one blank run that the match spans whole.
void BM_ParseInnerNulRun4351(benchmark::State& state) {
  parse(state, "5 x" + std::string(4345, '\0') + "x 5", 0);
}
void BM_ParseNumberThenBlankRun4351(benchmark::State& state) {
  parse(state, "5" + std::string(4349, ' ') + "x", 0);
}

BENCHMARK(BM_ParseSingleReading);
BENCHMARK(BM_ParseStreamCsv);
BENCHMARK(BM_ParseStreamSics);
BENCHMARK(BM_ParseStreamFramed);
BENCHMARK(BM_ParseStreamImplied);
BENCHMARK(BM_ParseWrongBaudNoise);
BENCHMARK(BM_ParseTrailingBlankRun);
BENCHMARK(BM_ParseInnerBlankRun)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseInnerNulRun4351)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNumberThenBlankRun4351)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
