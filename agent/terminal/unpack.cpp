#include "agent/terminal/unpack.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace dravok::terminal {

namespace {

Error damaged(const z_stream& stream) {
  return Error{std::string("gömülü dosya bozuk: ") +
               (stream.msg != nullptr ? stream.msg : "sıkıştırılmış veri eksik ya da fazla")};
}

// zlib's state, ended whatever way the unpacking ends.
class Inflater {
 public:
  Inflater() { ready_ = inflateInit2(&stream_, 16 + MAX_WBITS) == Z_OK; }  // gzip wrapper only
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

std::uint64_t unpackedSize(std::string_view packed) {
  // The gzip header and trailer alone take 18 bytes; ISIZE is the last four, little-endian.
  if (packed.size() < 18) return 0;
  std::uint64_t size = 0;
  for (int i = 1; i <= 4; ++i)
    size = size << 8 | static_cast<unsigned char>(packed[packed.size() - static_cast<size_t>(i)]);
  return size;
}

Status unpackPieces(std::string_view packed, const std::function<bool(std::string_view)>& take) {
  Inflater inflater;
  z_stream& stream = inflater.stream();
  if (!inflater.ready() || packed.size() > UINT_MAX) return damaged(stream);
  // zlib takes its input through a pointer to non-const bytes but never writes through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
  stream.avail_in = static_cast<uInt>(packed.size());
  std::array<char, 65536> piece;
  for (;;) {
    stream.next_out = reinterpret_cast<Bytef*>(piece.data());
    stream.avail_out = static_cast<uInt>(piece.size());
    const int rc = inflate(&stream, Z_NO_FLUSH);
    // Z_BUF_ERROR here means no progress with fresh room to write: the data stops short.
    if (rc != Z_OK && rc != Z_STREAM_END) return damaged(stream);
    const std::size_t got = piece.size() - stream.avail_out;
    if (got > 0 && !take(std::string_view(piece.data(), got))) return {};
    if (rc == Z_STREAM_END) return stream.avail_in == 0 ? Status{} : damaged(stream);
  }
}

Result<std::string> unpack(std::string_view packed) {
  std::string whole;
  // The trailer is only a hint: a damaged one must not ask for gigabytes.
  whole.reserve(std::min<std::uint64_t>(unpackedSize(packed), std::uint64_t{64} << 20));
  const Status done = unpackPieces(packed, [&whole](std::string_view piece) {
    whole.append(piece);
    return true;
  });
  if (!done) return done.error();
  return whole;
}

}  // namespace dravok::terminal
