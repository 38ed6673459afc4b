// buildEscPos on a long Turkish receipt: bytes produced per second.
#include <benchmark/benchmark.h>

#include "agent/print/escpos.h"

namespace {

dravok::print::PrintJob turkishReceipt(int lines) {
  static const char* items[] = {
      "Çay (ince belli) 2 × 15,00 ₺",
      "Şekerli türk kahvesi … orta",
      "Göbek salata — zeytinyağlı",
      "İskender kebap, yoğurtlu, tereyağlı, bol soslu porsiyon ve közlenmiş biber",
      "Ayran 300 ml",
      "Künefe (Hatay usulü), antep fıstıklı ve kaymaklı büyük boy tatlı tabağı",
      "ARA TOPLAM                                 482,50 ₺",
      "Teşekkür ederiz, yine bekleriz! “Afiyet olsun”",
  };
  dravok::print::PrintJob job;
  job.printer = "Kasa";
  job.width = 48;
  job.codepage = 13;
  job.cut = true;
  job.drawer = true;
  for (int i = 0; i < lines; ++i) {
    dravok::print::Line line;
    line.text = items[i % 8];
    line.align = i % 5 == 0 ? "c" : (i % 7 == 0 ? "r" : "");
    line.bold = i % 4 == 0;
    line.doubleSize = i % 10 == 0;
    job.lines.push_back(line);
  }
  return job;
}

void BM_BuildEscPos(benchmark::State& state) {
  const dravok::print::PrintJob job = turkishReceipt(static_cast<int>(state.range(0)));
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
