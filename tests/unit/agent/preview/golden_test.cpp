// Receipts drawn dot for dot as the golden pictures beside the tests show them. When a change to
// the drawing is meant, the failing test writes its new picture to the temporary folder; look at
// it, then copy it over the golden one in tests/unit/agent/preview/golden/.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agent/preview/escpos_reader.h"
#include "agent/preview/png.h"
#include "agent/preview/raster.h"
#include "agent/print/escpos.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"
#include "tests/unit/agent/preview/receipt_jobs.h"
#include "tests/unit/agent/print/picture_files.h"

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace dravok::preview {
namespace {

using namespace std::string_literals;

// A PNG's dots as one grey channel, and how many channels the file itself holds.
std::optional<Bitmap> decodePng(std::string_view png, int* channels = nullptr) {
  int width = 0, height = 0, fileChannels = 0;
  unsigned char* pixels =
      stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                            static_cast<int>(png.size()), &width, &height, &fileChannels, 1);
  if (!pixels) return std::nullopt;
  Bitmap b{width, height, std::vector<std::uint8_t>(pixels, pixels + width * height)};
  stbi_image_free(pixels);
  if (channels) *channels = fileChannels;
  return b;
}

std::optional<Bitmap> readPng(const std::string& path) {
  auto data = readWholeFile(path);
  if (!data) return std::nullopt;
  return decodePng(*data);
}

std::filesystem::path goldenFolder() {
  return fsPath(executablePath()).parent_path() / "preview_golden";
}

struct Golden {
  const char* name;
  std::int64_t width;
  std::string bytes;
};

Golden fromJob(const char* name, std::int64_t width, std::int64_t codepage,
               std::vector<print::Line> lines, bool cut = false, bool drawer = false) {
  return {name, width, print::buildEscPos(job(width, codepage, std::move(lines), cut, drawer))};
}

const std::string kTurkish = "ÇĞİÖŞÜ çğıöşü â î û";

// A logo, a QR code, two barcodes, and underlined and reversed text.
Golden codesReceipt() {
  std::vector<std::uint8_t> logo;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 120; ++x) logo.push_back((x / 12 + y / 12) % 2 ? 255 : 0);
  }
  const std::string image = print::test::base64(print::test::pngFile(120, 48, 1, logo));
  return fromJob(
      "codes_48", 48, 13,
      {{.align = "c", .image = image},
       {.text = "Şişli Kuruyemiş", .align = "c", .bold = true, .underline = true},
       {.text = "İADE FİŞİ", .align = "c", .reverse = true},
       {.text = "e-Arşiv fatura", .align = "c", .qr = "https://örnek.com.tr/f/42"},
       {.align = "c", .barcode = "869000000001", .barcodeType = "ean13"},
       {.text = "Hediye çeki", .align = "r", .barcode = "CEK-42", .barcodeType = "code128"}},
      /*cut=*/true);
}

TEST(PreviewGolden, ReceiptsMatchTheirPicturesDotForDot) {
  const Golden cases[] = {
      fromJob("pc857_48", 48, 13, {line(kTurkish), line("Şişli Kuruyemiş", "c")}),
      fromJob("windows1254_48", 48, 48, {line(kTurkish), line("Şişli Kuruyemiş", "c")}),
      fromJob("no_code_page_32", 32, 0, {line(kTurkish), line("Fiyat: 12,50 ₺ · KDV dahil")}),
      fromJob("bold_double_alignment_48", 48, 13,
              {line("MERKEZ ŞUBE", "c", true, true), line("Sol", "l"), line("Orta", "c"),
               line("Sağ", "r"), line("Kalın satır", "l", true),
               line("TOPLAM 125,50", "r", true, true)}),
      fromJob("alignment_32", 32, 13,
              {line("Sol hizalı", "l"), line("Ortada", "c"), line("Sağda", "r"),
               line("Uzun bir satır otuz iki karakterlik kağıtta ikiye bölünür", "c")}),
      fromJob("cut_and_drawer_48", 48, 13, {line("Nakit satış", "c"), line("Çekmece açılır")},
              /*cut=*/true, /*drawer=*/true),
      {"unknown_bytes_32", 32, "\x1b\x40\x1b\x74\x0dYaz\xd5\n\x1b\x21\x30Sonra\r\nBitmedi"s},
      codesReceipt(),
  };
  const auto actualFolder = std::filesystem::temp_directory_path() / "dravok-preview-actual";
  for (const auto& c : cases) {
    const Bitmap actual =
        drawReceipt(readEscPos(c.bytes, static_cast<int>(c.width) * printer::kDotsPerCharacter));
    const auto goldenPath = goldenFolder() / (std::string(c.name) + ".png");
    const std::optional<Bitmap> golden = readPng(utf8Path(goldenPath));
    std::string verdict;
    if (!golden) {
      verdict = "no golden picture " + utf8Path(goldenPath);
    } else if (golden->width != actual.width || golden->height != actual.height) {
      verdict = "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
                ", golden " + std::to_string(golden->width) + "x" + std::to_string(golden->height);
    } else {
      std::size_t differing = 0;
      for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
        differing += actual.pixels[i] != golden->pixels[i];
      }
      if (differing) verdict = std::to_string(differing) + " dots differ";
    }
    if (!verdict.empty()) {
      std::filesystem::create_directories(actualFolder);
      const auto out = actualFolder / (std::string(c.name) + ".png");
      (void)replaceFile(utf8Path(out), encodePng(actual));
      ADD_FAILURE() << c.name << ": " << verdict << "; drawn now: " << utf8Path(out);
    }
  }
}

// The PNG holds exactly the drawn dots.
TEST(PreviewGolden, ThePngDecodesToTheBitmap) {
  const Bitmap drawn = drawReceipt(readEscPos("Çay\n\x1b\x45\x01Kalın\n", 384));
  const std::string png = encodePng(drawn);
  ASSERT_FALSE(png.empty());
  int channels = 0;
  const std::optional<Bitmap> decoded = decodePng(png, &channels);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(channels, 1);
  EXPECT_EQ(decoded->width, 384);
  EXPECT_EQ(decoded->height, 2 * printer::kLineSpacingDots);
  EXPECT_EQ(decoded->pixels, drawn.pixels);
}

}  // namespace
}  // namespace dravok::preview
