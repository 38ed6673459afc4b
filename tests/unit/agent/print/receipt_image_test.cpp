#include "agent/print/receipt_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/agent/print/picture_files.h"

namespace dravok::print {
namespace {

using test::base64;

std::size_t burnt(const printer::Picture& p) {
  std::size_t n = 0;
  for (auto d : p.dots) n += d;
  return n;
}

// A 40 × 24 black-and-white logo: squares of 8 dots, the top left one black.
std::vector<std::uint8_t> checkerboard(int width, int height) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back((x / 8 + y / 8) % 2 ? 255 : 0);
  }
  return pixels;
}

TEST(ReceiptImage, ABlackAndWhiteLogoPrintsDotForDot) {
  const auto pixels = checkerboard(40, 24);
  auto picture = decodeImage(base64(test::pngFile(40, 24, 1, pixels)), 576);
  ASSERT_TRUE(picture) << picture.error().message;
  ASSERT_EQ(picture->width, 40);
  ASSERT_EQ(picture->height, 24);
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 40; ++x) {
      ASSERT_EQ(picture->at(x, y), pixels[y * 40 + x] == 0) << x << "," << y;
    }
  }
}

TEST(ReceiptImage, GreyIsDitheredAndColourAndTransparencyBecomeGrey) {
  // Mid grey burns about half the dots, spread out: no row is solid, none is blank.
  auto grey = decodeImage(base64(test::greyPng(64, 64, 128)), 576);
  ASSERT_TRUE(grey);
  EXPECT_NEAR(static_cast<double>(burnt(*grey)) / (64 * 64), 0.5, 0.05);
  for (int y = 0; y < 64; ++y) {
    int row = 0;
    for (int x = 0; x < 64; ++x) row += grey->at(x, y);
    EXPECT_GT(row, 0);
    EXPECT_LT(row, 64);
  }
  // Pure red is dark enough to print; a fully transparent black pixel is paper.
  const std::vector<std::uint8_t> red(16 * 16 * 3, 0);
  std::vector<std::uint8_t> clear(16 * 16 * 4, 0);
  auto redPicture = decodeImage(base64(test::pngFile(16, 16, 3, red)), 576);
  auto clearPicture = decodeImage(base64(test::pngFile(16, 16, 4, clear)), 576);
  ASSERT_TRUE(redPicture && clearPicture);
  EXPECT_EQ(burnt(*redPicture), 16u * 16u);
  EXPECT_EQ(burnt(*clearPicture), 0u);
  // An 8 × 8 paletted PNG of two black entries, the second transparent (tRNS), in a
  // checkerboard: half its dots are paper.
  auto paletted = decodeImage(
      "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAMAAADz0U65AAAABlBMVEUAAAAAAAClZ7nPAAAAAnRSTlP/AOW3MEoAAAAQ"
      "SURBVHicY2BgRIMMZIkAAATIACGnRrZqAAAAAElFTkSuQmCC",
      576);
  ASSERT_TRUE(paletted) << paletted.error().message;
  EXPECT_EQ(burnt(*paletted), 32u);
  EXPECT_TRUE(paletted->at(0, 0) && !paletted->at(1, 0));
}

TEST(ReceiptImage, WiderThanThePaperIsScaledDownNeverUp) {
  const struct {
    int width, height, paper;
    int expectedWidth, expectedHeight;
  } cases[] = {
      {1152, 100, 576, 576, 50}, {1008, 84, 504, 504, 42}, {768, 30, 384, 384, 15},
      {100, 40, 576, 100, 40},   {384, 10, 384, 384, 10},  {4000, 1, 576, 576, 1},
  };
  for (const auto& c : cases) {
    auto picture = decodeImage(base64(test::greyPng(c.width, c.height, 0)), c.paper);
    ASSERT_TRUE(picture) << c.width;
    EXPECT_EQ(picture->width, c.expectedWidth) << c.width << " on " << c.paper;
    EXPECT_EQ(picture->height, c.expectedHeight) << c.width << " on " << c.paper;
    EXPECT_EQ(burnt(*picture), static_cast<std::size_t>(c.expectedWidth) * c.expectedHeight)
        << "black stays black when scaled";
  }
}

TEST(ReceiptImage, AJpegAndTheWebApplicationsUsualWrappingAreRead) {
  const auto black = std::vector<std::uint8_t>(32 * 32 * 3, 0);
  const std::string jpeg = test::jpegFile(32, 32, 3, black);
  std::string wrapped = base64(jpeg);
  for (std::size_t at = 76; at < wrapped.size(); at += 78) wrapped.insert(at, "\r\n");
  for (const std::string& text :
       {base64(jpeg), "data:image/jpeg;base64," + base64(jpeg), wrapped}) {
    auto picture = decodeImage(text, 576);
    ASSERT_TRUE(picture) << picture.error().message;
    EXPECT_EQ(picture->width, 32);
    EXPECT_GT(burnt(*picture), 32u * 32u * 9 / 10);
  }
}

// A real JPEG whose first Huffman table claims 16 × 255 codes, past the 256 a table holds: the
// table that made older stb_image write beyond its arrays.
std::string jpegWithOverfullHuffmanTable() {
  std::string jpeg = test::jpegFile(16, 16, 3, std::vector<std::uint8_t>(16 * 16 * 3, 90));
  const std::size_t dht = jpeg.find("\xFF\xC4");
  if (dht != std::string::npos) jpeg.replace(dht + 5, 16, std::string(16, '\xFF'));
  return jpeg;
}

TEST(ReceiptImage, RefusalsSayWhatIsWrong) {
  const std::string png = test::greyPng(40, 40, 0);
  const std::string jpeg = test::jpegFile(64, 64, 1, std::vector<std::uint8_t>(64 * 64, 30));
  const struct {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"not base64", "bu bir resim değil!", "resim base64 değil"},
      {"a stray padding", base64(png) + "=A==", "resim base64 değil"},
      {"a data URL that is not base64", "data:image/png," + base64(png), "resim base64 değil"},
      {"text, not a picture", base64("merhaba dünya"), "resim PNG ya da JPEG değil"},
      {"a GIF", base64("GIF89a\x01\x00\x01\x00"), "resim PNG ya da JPEG değil"},
      {"a PNG cut short", base64(png.substr(0, png.size() / 2)),
       "resim çözülemedi: dosya bozuk ya da eksik"},
      {"a PNG header alone", base64(test::pngHeaderOnly(300, 200)),
       "resim çözülemedi: dosya bozuk ya da eksik"},
      {"wider than 4096", base64(test::inflatingPng(5000, 10, 100)),
       "resim çok büyük: 5000 × 10 nokta (en çok 4096 × 4096)"},
      {"a PNG header claiming 2^30 square", base64(test::pngHeaderOnly(1u << 30, 1u << 30)),
       "resim çok büyük: 1073741824 × 1073741824 nokta (en çok 4096 × 4096)"},
      {"a JPEG cut short before its end", base64(jpeg.substr(0, jpeg.size() - 40)),
       "resim çözülemedi: dosya bozuk ya da eksik"},
      {"a JPEG header claiming 60000 square", base64(test::jpegHeaderOnly(60000, 60000)),
       "resim çok büyük: 60000 × 60000 nokta (en çok 4096 × 4096)"},
      {"taller than 4096", base64(test::jpegHeaderOnly(100, 4097)),
       "resim çok büyük: 100 × 4097 nokta (en çok 4096 × 4096)"},
      {"a 16 × 16 PNG that unpacks to 64 MiB",
       base64(test::inflatingPng(16, 16, std::size_t{64} << 20)),
       "resim çözülemedi: dosya bozuk ya da eksik"},
  };
  for (const auto& c : cases) {
    auto picture = decodeImage(c.text, 576);
    ASSERT_FALSE(picture) << c.what;
    EXPECT_EQ(picture.error().message, c.message) << c.what;
  }
}

// stb_image takes a broken marker for the end of a JPEG and gives back what it decoded before
// it; the picture must then hold nothing but the file's own data (under the sanitizers, an
// overfull table also shows whether the decoder stays within its arrays).
TEST(ReceiptImage, AJpegThatBreaksOffEarlyDecodesTheSameEveryTime) {
  const std::string text = base64(jpegWithOverfullHuffmanTable());
  const auto first = decodeImage(text, 576);
  const auto second = decodeImage(text, 576);
  ASSERT_EQ(first.ok(), second.ok());
  if (first) {
    EXPECT_EQ(first->width, 16);
    EXPECT_EQ(first->height, 16);
    EXPECT_TRUE(*first == *second);
  }
}

// A decode is held to the memory its header says it needs (the share of the budget it takes):
// every kind of picture, as large as its kind may be, decodes within it.
TEST(ReceiptImage, EachKindOfPictureDecodesWithinWhatItsHeaderSaysItNeeds) {
  const std::vector<std::uint8_t> colour(2048 * 2048 * 3, 90);
  const struct {
    const char* what;
    std::string file;
    int width;
  } cases[] = {
      {"4096 × 4096 RGBA, the largest picture a canvas gives", test::solidPng(4096, 4096, 6, 8),
       4096},
      {"grey", test::solidPng(2048, 2048, 0, 8), 2048},
      {"grey with a transparent level", test::solidPng(2048, 2048, 0, 8, false, true), 2048},
      {"grey of 1, 2 and 4 bits", test::solidPng(2048, 2048, 0, 1), 2048},
      {"grey of 2 bits", test::solidPng(2048, 2048, 0, 2), 2048},
      {"grey of 4 bits", test::solidPng(2048, 2048, 0, 4), 2048},
      {"grey of 16 bits", test::solidPng(2048, 2048, 0, 16), 2048},
      {"grey and alpha", test::solidPng(2048, 2048, 4, 8), 2048},
      {"RGB", test::solidPng(2048, 2048, 2, 8), 2048},
      {"RGB with a transparent colour", test::solidPng(2048, 2048, 2, 8, false, true), 2048},
      {"RGBA of 16 bits", test::solidPng(2048, 2048, 6, 16), 2048},
      {"a palette", test::solidPng(2048, 2048, 3, 8), 2048},
      {"a palette of 4 bits with transparency", test::solidPng(2048, 2048, 3, 4, false, true),
       2048},
      {"interlaced grey", test::solidPng(2048, 2048, 0, 8, true), 2048},
      {"interlaced RGBA", test::solidPng(2048, 2048, 6, 8, true), 2048},
      {"interlaced RGB of 16 bits, odd sizes", test::solidPng(1999, 1001, 2, 16, true), 1999},
      {"a colour JPEG", test::jpegFile(2048, 2048, 3, colour), 2048},
      {"a grey JPEG", test::jpegFile(2048, 2048, 1, std::vector<std::uint8_t>(2048 * 2048, 90)),
       2048},
      {"a progressive colour JPEG", test::progressiveJpeg(), 256},
      {"narrower than the paper", test::solidPng(500, 4096, 6, 8), 500},
  };
  for (const auto& c : cases) {
    auto picture = decodeImage(base64(c.file), 576);
    ASSERT_TRUE(picture) << c.what << ": " << picture.error().message;
    EXPECT_EQ(picture->width, std::min(c.width, 576)) << c.what;
  }
}

// The pictures whose decoding would hold more than the whole budget are refused by their header,
// before any of it is decoded; every one that fits its size limits and the budget decodes.
TEST(ReceiptImage, APictureNeedingMoreThanTheWholeBudgetIsRefusedByItsHeader) {
  const std::string jpegEnd = "\xFF\xDA\xFF\xD9";  // a scan and the end, as a whole file has
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"4096 × 4096 RGBA of 16 bits", test::pngClaiming(4096, 4096, 6, 16)},
      {"4096 × 4096 RGB of 16 bits", test::pngClaiming(4096, 4096, 2, 16)},
      {"4096 × 4096 RGBA, interlaced", test::pngClaiming(4096, 4096, 6, 8, true)},
      {"a progressive colour JPEG of 4096 × 4096",
       test::jpegHeaderOnly(4096, 4096, true) + jpegEnd},
  };
  for (const auto& c : cases) {
    auto picture = decodeImage(base64(c.file), 576);
    ASSERT_FALSE(picture) << c.what;
    EXPECT_EQ(picture.error().kind, LineError::Kind::invalid) << c.what;
    EXPECT_TRUE(picture.error().message.starts_with(
        "resim çok büyük: 4096 × 4096 nokta, bu biçimde çözmek "))
        << c.what << ": " << picture.error().message;
    EXPECT_TRUE(picture.error().message.ends_with(" MiB bellek ister (en çok 144 MiB)"))
        << c.what << ": " << picture.error().message;
  }
  // The rows unpacked and the picture filtered from them lie side by side: 16 bytes a pixel.
  EXPECT_EQ(decodeImage(base64(test::pngClaiming(4096, 4096, 6, 16)), 576).error().message,
            "resim çok büyük: 4096 × 4096 nokta, bu biçimde çözmek 257 MiB bellek ister (en çok "
            "144 MiB)");
}

// While the pictures being decoded hold the whole budget, a picture waits its turn and then its
// line is busy (the receipt may be sent again); once the budget is free it decodes.
TEST(ReceiptImage, APictureThatFindsNoRoomInTimeIsBusy) {
  DecodeBudget budget(kDecodeBudgetBytes, std::chrono::milliseconds(20));
  const std::string logo = base64(test::solidPng(576, 200, 6, 8));
  {
    const auto everything = budget.take(budget.capacity());
    ASSERT_TRUE(everything);
    auto picture = decodeImage(logo, 576, budget);
    ASSERT_FALSE(picture);
    EXPECT_EQ(picture.error().kind, LineError::Kind::busy);
    EXPECT_EQ(picture.error().message,
              "Nimbrel şu anda başka büyük resimleri işliyor; biraz sonra yeniden deneyin.");
    // A picture refused by its header waits for nothing.
    auto bomb = decodeImage(base64(test::pngHeaderOnly(1u << 30, 1u << 30)), 576, budget);
    ASSERT_FALSE(bomb);
    EXPECT_EQ(bomb.error().kind, LineError::Kind::invalid);
  }
  auto picture = decodeImage(logo, 576, budget);
  ASSERT_TRUE(picture) << picture.error().message;
  EXPECT_EQ(picture->height, 200);
}

TEST(ReceiptImage, TheLargestPictureAllowedIsDecoded) {
  auto picture = decodeImage(base64(test::greyPng(4096, 64, 255)), 576);
  ASSERT_TRUE(picture) << picture.error().message;
  EXPECT_EQ(picture->width, 576);
  EXPECT_EQ(picture->height, 9);
}

}  // namespace
}  // namespace dravok::print
