// buildEscPos on a long Turkish receipt: bytes produced per second.
#include <benchmark/benchmark.h>

#include "agent/print/escpos.h"
#include "bench/turkish_receipt.h"

namespace {

void BM_BuildEscPos(benchmark::State& state) {
  const dravok::print::PrintJob job =
      dravok::bench::turkishReceipt(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = dravok::print::buildEscPos(job);
    bytes += out.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["stream_bytes"] = static_cast<double>(bytes / state.iterations());
}
BENCHMARK(BM_BuildEscPos)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
