// Unpacking the gzip-packed bridge files: every byte back in order, in bounded pieces, and
// damaged or cut data refused rather than written out as a broken program.

#include "agent/terminal/unpack.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/unit/agent/terminal/gzip_pack.h"

namespace dravok::terminal {
namespace {

using testing::gzipPacked;

// Bytes that do not pack to nothing, so that the pieces are real deflate blocks.
std::string varied(std::size_t size) {
  std::string out(size, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x % 7 == 0 ? x >> 8 : 'a' + x % 3);
  }
  return out;
}

TEST(Unpack, GivesBackEveryByteInPiecesOfAtMost64KiB) {
  for (std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 300000u}) {
    const std::string original = varied(size);
    const std::string packed = gzipPacked(original);
    EXPECT_EQ(unpackedSize(packed), size);

    std::string joined;
    std::size_t pieces = 0;
    const Status done = unpackPieces(packed, [&](std::string_view piece) {
      EXPECT_GT(piece.size(), 0u);
      EXPECT_LE(piece.size(), 65536u);
      joined.append(piece);
      ++pieces;
      return true;
    });
    ASSERT_TRUE(done) << size << ": " << done.error().message;
    EXPECT_TRUE(joined == original) << size;
    EXPECT_EQ(pieces, (size + 65535) / 65536) << size;

    const auto whole = unpack(packed);
    ASSERT_TRUE(whole) << size;
    EXPECT_TRUE(*whole == original) << size;
  }
}

TEST(Unpack, StopsWhenThePieceIsRefused) {
  const std::string packed = gzipPacked(varied(300000));
  int calls = 0;
  EXPECT_TRUE(unpackPieces(packed, [&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

TEST(Unpack, RefusesDamagedCutOrForeignData) {
  const std::string packed = gzipPacked(varied(100000));
  std::string body = packed;
  body[body.size() / 2] ^= 0x55;
  std::string checksum = packed;
  checksum[checksum.size() - 7] ^= 0x01;
  struct Case {
    const char* what;
    std::string data;
  };
  const Case cases[] = {
      {"flipped in the middle", body},
      {"checksum wrong", checksum},
      {"cut before the trailer", packed.substr(0, packed.size() - 5)},
      {"cut in half", packed.substr(0, packed.size() / 2)},
      {"bytes after the end", packed + "xyz"},
      {"a second member after the first", packed + gzipPacked("more")},
      {"not gzip", std::string(64, 'x')},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    const auto whole = unpack(c.data);
    ASSERT_FALSE(whole) << c.what;
    EXPECT_TRUE(whole.error().message.starts_with("gömülü dosya bozuk: ")) << c.what;
    EXPECT_GT(whole.error().message.size(), std::string("gömülü dosya bozuk: ").size());
  }
  EXPECT_EQ(unpackedSize("short"), 0u);
}

}  // namespace
}  // namespace dravok::terminal
