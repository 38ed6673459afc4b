#include "agent/print/wrap.h"

#include "common/text/utf.h"

namespace dravok::print {

void wrapInto(std::string_view text, std::int64_t width, std::string& scratch,
              std::vector<std::size_t>& offsets, std::vector<std::string_view>& pieces) {
  pieces.clear();
  if (text.find('\r') != std::string_view::npos) {
    scratch.clear();
    for (char c : text) {
      if (c != '\r') scratch.push_back(c);
    }
    text = scratch;
  }
  if (width <= 0 || static_cast<std::uint64_t>(width) >= text.size()) {
    // At most as many characters as bytes: it fits.
    pieces.push_back(text);
    return;
  }

  // offsets[k] is where character k starts; offsets[n] is the end.
  offsets.clear();
  for (std::size_t i = 0; i < text.size();) {
    offsets.push_back(i);
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
    } else {
      (void)decodeUtf8(text, i);
    }
  }
  const std::size_t n = offsets.size();
  offsets.push_back(text.size());
  const std::size_t w = static_cast<std::size_t>(width);
  if (n <= w) {
    pieces.push_back(text);
    return;
  }

  auto isSpace = [&](std::size_t k) { return text[offsets[k]] == ' '; };
  auto slice = [&](std::size_t from, std::size_t to) {
    return text.substr(offsets[from], offsets[to] - offsets[from]);
  };
  std::size_t start = 0;
  while (n - start > w) {
    std::size_t brk = w;
    for (std::size_t i = w; i > w / 2; --i) {
      if (isSpace(start + i)) {
        brk = i;
        break;
      }
    }
    std::size_t end = start + brk;
    while (end > start && isSpace(end - 1)) --end;
    pieces.push_back(slice(start, end));
    start += brk;
    while (start < n && isSpace(start)) ++start;
  }
  if (start < n) pieces.push_back(slice(start, n));
}

std::vector<std::string> wrap(std::string_view text, std::int64_t width) {
  std::string scratch;
  std::vector<std::size_t> offsets;
  std::vector<std::string_view> views;
  wrapInto(text, width, scratch, offsets, views);
  return std::vector<std::string>(views.begin(), views.end());
}

}  // namespace dravok::print
