// buildReceipt on a long Turkish receipt, as long as a receipt may be (its preview draws 16,384
// dots; 300 of these lines take some 14,000): bytes produced per second.
#include <benchmark/benchmark.h>

#include "agent/print/escpos.h"
#include "bench/turkish_receipt.h"

namespace {

void BM_BuildEscPos(benchmark::State& state) {
  const dravok::print::PrintJob job =
      dravok::bench::turkishReceipt(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    dravok::print::Receipt receipt = dravok::print::buildReceipt(job);
    if (!receipt.problems.empty()) {
      state.SkipWithError(dravok::print::problemMessage(receipt.problems).c_str());
      return;
    }
    bytes += receipt.bytes.size();
    benchmark::DoNotOptimize(receipt.bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["stream_bytes"] = static_cast<double>(bytes / state.iterations());
}
BENCHMARK(BM_BuildEscPos)->Arg(300);

}  // namespace

BENCHMARK_MAIN();
