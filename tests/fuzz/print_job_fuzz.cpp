// A "/print" body: decoding, the round trip through our own encoder, line wrapping and the
// ESC/POS build; a receipt that is printed is drawn to its end by the preview.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "agent/preview/escpos_reader.h"
#include "agent/print/encode.h"
#include "agent/print/escpos.h"
#include "agent/print/print_job.h"
#include "agent/print/text_tables.h"
#include "agent/print/wrap.h"
#include "common/json/json_codec.h"
#include "common/text/utf.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

std::size_t characters(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) dravok::decodeUtf8(text, i);
  return n;
}

bool sameJob(const dravok::print::PrintJob& a, const dravok::print::PrintJob& b) {
  if (a.printer != b.printer || a.width != b.width || a.codepage != b.codepage || a.cut != b.cut ||
      a.drawer != b.drawer || a.copies != b.copies || a.lines.size() != b.lines.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.lines.size(); ++i) {
    const auto& x = a.lines[i];
    const auto& y = b.lines[i];
    if (x.text != y.text || x.align != y.align || x.bold != y.bold ||
        x.doubleSize != y.doubleSize) {
      return false;
    }
  }
  return true;
}

// A byte above ASCII in the printer's output is one the selected code page table holds.
bool tableByte(unsigned char b, std::int64_t codepage) {
  auto holds = [b](const auto& table) {
    for (const auto& e : table) {
      if (e.byte == b) return true;
    }
    return false;
  };
  switch (dravok::print::codePageTable(codepage)) {
    case dravok::print::CodePageTable::Cp857:
      return holds(dravok::print::cp857Table);
    case dravok::print::CodePageTable::Cp1254:
      return holds(dravok::print::cp1254Table);
    case dravok::print::CodePageTable::None:
      break;
  }
  return false;
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  dravok::print::PrintJob job;
  if (!dravok::decodeJson(body, job)) return 0;

  // What we decoded, encoded by us, decodes to the same job.
  dravok::print::PrintJob again;
  FUZZ_CHECK(dravok::decodeJson(dravok::encodeJson(job), again));
  FUZZ_CHECK(sameJob(job, again));

  // Every piece fits the paper, in characters, double-size lines in half the width.
  const std::int64_t width = dravok::print::effectiveWidth(job.width);
  for (const auto& line : job.lines) {
    for (const char c : dravok::print::encode(line.text, job.codepage)) {
      const auto b = static_cast<unsigned char>(c);
      FUZZ_CHECK(b < 0x80 || tableByte(b, job.codepage));
    }
    const std::int64_t lineWidth = line.doubleSize ? width / 2 : width;
    for (const auto& piece : dravok::print::wrap(line.text, lineWidth)) {
      FUZZ_CHECK(characters(piece) <= static_cast<std::size_t>(lineWidth));
    }
  }
  const dravok::print::Receipt receipt = dravok::print::buildReceipt(job);
  if (receipt.problems.empty()) {
    const auto printed =
        dravok::preview::readEscPos(receipt.bytes, dravok::print::paperDots(job.width));
    FUZZ_CHECK(printed.rows.back().kind != dravok::preview::Row::Kind::notDrawn);
  }
  return 0;
}
