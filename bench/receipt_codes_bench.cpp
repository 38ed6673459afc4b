// A receipt with a 576 × 200 logo, a QR code and a barcode: building its bytes (decoding and
// dithering the logo, making the codes) and drawing its preview, each natively; the goal is
// under 20 ms for each. Also the same receipt with its codes sent as pictures.
#include <benchmark/benchmark.h>

#include <boost/beast/core/detail/base64.hpp>
#include <cmath>

#include "agent/preview/png.h"
#include "agent/preview/preview.h"
#include "agent/preview/raster.h"
#include "agent/print/escpos.h"

namespace {

namespace print = dravok::print;
namespace preview = dravok::preview;

// A shop's logo as a web application has it: a grey-scale PNG, dark lettering on white with
// soft edges and a grey band, so both its exact black and white and its dithered greys count.
std::string logoBase64() {
  preview::Bitmap logo{576, 200, std::vector<std::uint8_t>(576 * 200, 255)};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 576; ++x) {
      const double ring = std::hypot(x - 100.0, y - 100.0);
      std::uint8_t& p = logo.pixels[static_cast<std::size_t>(y) * 576 + x];
      if (ring > 60 && ring < 90) p = 0;
      if (ring >= 90 && ring < 92) p = 128;  // anti-aliased edge
      if (x > 220 && x < 560 && (y / 20) % 3 == 1) p = 0;
      if (x > 220 && x < 560 && y > 160) p = static_cast<std::uint8_t>((x - 220) * 255 / 340);
    }
  }
  const std::string png = preview::encodePng(logo);
  namespace base64 = boost::beast::detail::base64;
  std::string out(base64::encoded_size(png.size()), '\0');
  out.resize(base64::encode(out.data(), png.data(), png.size()));
  return out;
}

print::PrintJob receipt(bool codesAsImage) {
  print::PrintJob job;
  job.width = 48;
  job.codepage = 13;
  job.cut = true;
  job.codesAsImage = codesAsImage;
  job.lines = {
      {.align = "c", .image = logoBase64()},
      {.text = "ŞİŞLİ KURUYEMİŞ", .align = "c", .bold = true, .doubleSize = true},
      {.text = "Antep fıstığı 250 g                     87,50 ₺"},
      {.text = "TOPLAM                                  87,50 ₺", .bold = true},
      {.text = "e-Arşiv faturanız",
       .align = "c",
       .qr = "https://örnek.com.tr/e-arsiv?fatura=GIB2027000000042&tutar=87.50"},
      {.text = "Hediye çeki", .align = "c", .barcode = "869000000001", .barcodeType = "ean13"},
  };
  return job;
}

void BM_BuildReceipt(benchmark::State& state) {
  const print::PrintJob job = receipt(state.range(0) != 0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    print::Receipt r = print::buildReceipt(job);
    if (!r.problems.empty()) state.SkipWithError(print::problemMessage(r.problems).c_str());
    bytes = r.bytes.size();
    benchmark::DoNotOptimize(r);
  }
  state.counters["escpos_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildReceipt)
    ->ArgName("codes_as_image")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_PreviewReceipt(benchmark::State& state) {
  const std::string bytes = print::buildReceipt(receipt(state.range(0) != 0)).bytes;
  std::size_t pngBytes = 0;
  for (auto _ : state) {
    std::string png = preview::previewPng(bytes, 576);
    pngBytes = png.size();
    benchmark::DoNotOptimize(png);
  }
  state.counters["png_bytes"] = static_cast<double>(pngBytes);
}
BENCHMARK(BM_PreviewReceipt)
    ->ArgName("codes_as_image")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
