#include "agent/print/encode.h"

#include <array>
#include <stdexcept>

#include "agent/print/text_tables.h"
#include "common/text/utf.h"

namespace dravok::print {

namespace {

// What one character becomes: up to three bytes, and whether they stand for another character
// than the one in the text.
struct Output {
  unsigned char size;
  char bytes[3];
  bool replaced = true;
};

constexpr Output kUnknown{1, {'?', 0, 0}, true};

// Every table entry lies in one of two windows of code points, so the precedence of the tables
// (code page, transliteration, symbols, "?") is resolved at compile time into two flat arrays.
constexpr char32_t kLatinFirst = 0x80, kLatinEnd = 0x180;
constexpr char32_t kPunctFirst = 0x2000, kPunctEnd = 0x2220;

struct Lookup {
  std::array<Output, kLatinEnd - kLatinFirst> latin;
  std::array<Output, kPunctEnd - kPunctFirst> punct;

  constexpr Output* slot(char32_t cp) {
    if (cp >= kLatinFirst && cp < kLatinEnd) return &latin[cp - kLatinFirst];
    if (cp >= kPunctFirst && cp < kPunctEnd) return &punct[cp - kPunctFirst];
    return nullptr;
  }
  const Output& find(char32_t cp) const {
    if (cp >= kLatinFirst && cp < kLatinEnd) return latin[cp - kLatinFirst];
    if (cp >= kPunctFirst && cp < kPunctEnd) return punct[cp - kPunctFirst];
    return kUnknown;
  }
};

constexpr void putText(Lookup& lookup, char32_t cp, std::string_view text) {
  Output* o = lookup.slot(cp);
  if (!o || text.empty() || text.size() > 3) throw std::logic_error("table entry out of range");
  o->size = static_cast<unsigned char>(text.size());
  o->replaced = true;
  for (std::size_t i = 0; i < text.size(); ++i) o->bytes[i] = text[i];
}

template <std::size_t N>
constexpr void putBytes(Lookup& lookup, const std::array<ByteEntry, N>& table) {
  for (const auto& e : table) {
    Output* o = lookup.slot(e.codePoint);
    if (!o) throw std::logic_error("table entry out of range");
    *o = Output{1, {static_cast<char>(e.byte), 0, 0}, false};
  }
}

// Later writes win, so the tables are applied from the weakest to the strongest.
constexpr Lookup buildLookup(CodePageTable table) {
  Lookup lookup{};
  for (auto& o : lookup.latin) o = kUnknown;
  for (auto& o : lookup.punct) o = kUnknown;
  for (const auto& e : symbolTable) putText(lookup, e.codePoint, e.text);
  for (const auto& e : translitTable) putText(lookup, e.codePoint, e.text);
  if (table == CodePageTable::Cp857) putBytes(lookup, cp857Table);
  if (table == CodePageTable::Cp1254) putBytes(lookup, cp1254Table);
  return lookup;
}

constexpr Lookup kPlain = buildLookup(CodePageTable::None);
constexpr Lookup kCp857 = buildLookup(CodePageTable::Cp857);
constexpr Lookup kCp1254 = buildLookup(CodePageTable::Cp1254);

const Lookup& lookupFor(std::int64_t codepage) {
  switch (codePageTable(codepage)) {
    case CodePageTable::Cp857:
      return kCp857;
    case CodePageTable::Cp1254:
      return kCp1254;
    case CodePageTable::None:
      break;
  }
  return kPlain;
}

}  // namespace

std::size_t appendEncoded(std::string& out, std::string_view text, std::int64_t codepage) {
  const Lookup& lookup = lookupFor(codepage);
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t replaced = 0;
  while (i < n) {
    std::size_t ascii = i;
    while (ascii < n && static_cast<unsigned char>(text[ascii]) < 0x80) ++ascii;
    out.append(text.data() + i, ascii - i);
    i = ascii;
    if (i == n) break;
    const Output& o = lookup.find(decodeUtf8(text, i));
    out.append(o.bytes, o.size);
    replaced += o.replaced;
  }
  return replaced;
}

std::string encode(std::string_view text, std::int64_t codepage, std::size_t* replaced) {
  std::string out;
  out.reserve(text.size());
  const std::size_t count = appendEncoded(out, text, codepage);
  if (replaced) *replaced += count;
  return out;
}

}  // namespace dravok::print
