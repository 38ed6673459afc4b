// The receipt preview of the benchmarks' 100-line Turkish receipt: ESC/POS bytes to PNG, and each
// of its three stages (reading the bytes, drawing the dots, writing the PNG).
#include <benchmark/benchmark.h>

#include "agent/preview/escpos_reader.h"
#include "agent/preview/png.h"
#include "agent/preview/preview.h"
#include "agent/preview/raster.h"
#include "agent/print/escpos.h"
#include "bench/turkish_receipt.h"

namespace {

namespace preview = dravok::preview;
namespace printer = dravok::printer;

// Every line of the job prints as one line of paper.
std::string receiptBytes(int lines) {
  return dravok::print::buildEscPos(
      dravok::bench::turkishReceipt(lines, dravok::bench::Wrapping::none));
}

constexpr int kWidthDots = 48 * printer::kDotsPerCharacter;

void BM_PreviewPng(benchmark::State& state) {
  const std::string bytes = receiptBytes(static_cast<int>(state.range(0)));
  std::size_t pngBytes = 0;
  const preview::PrintedReceipt receipt = preview::readEscPos(bytes, kWidthDots);
  state.counters["printed_lines"] = static_cast<double>(preview::textLines(receipt).size());
  state.counters["height_dots"] = receipt.heightDots;
  for (auto _ : state) {
    std::string png = preview::previewPng(bytes, kWidthDots);
    pngBytes = png.size();
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_bytes"] = static_cast<double>(pngBytes);
}
BENCHMARK(BM_PreviewPng)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_ReadEscPos(benchmark::State& state) {
  const std::string bytes = receiptBytes(100);
  for (auto _ : state) benchmark::DoNotOptimize(preview::readEscPos(bytes, kWidthDots));
}
BENCHMARK(BM_ReadEscPos)->Unit(benchmark::kMicrosecond);

void BM_DrawReceipt(benchmark::State& state) {
  const preview::PrintedReceipt receipt = preview::readEscPos(receiptBytes(100), kWidthDots);
  for (auto _ : state) benchmark::DoNotOptimize(preview::drawReceipt(receipt));
}
BENCHMARK(BM_DrawReceipt)->Unit(benchmark::kMicrosecond);

void BM_EncodePng(benchmark::State& state) {
  const preview::Bitmap bitmap =
      preview::drawReceipt(preview::readEscPos(receiptBytes(100), kWidthDots));
  state.counters["dots"] = static_cast<double>(bitmap.pixels.size());
  for (auto _ : state) benchmark::DoNotOptimize(preview::encodePng(bitmap));
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
