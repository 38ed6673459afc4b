#include "agent/printer/symbologies.h"

#include <zint.h>

#include <algorithm>
#include <array>
#include <memory>

// zint's encoders of the symbologies a receipt uses, entered below its dispatcher (see
// cmake/encoders.cmake): each fills the symbol's first row of modules and its readable text.
extern "C" {
int eanx(struct zint_symbol* symbol, unsigned char source[], int length);
int code39(struct zint_symbol* symbol, unsigned char source[], int length);
int code128(struct zint_symbol* symbol, unsigned char source[], int length);
int c25inter(struct zint_symbol* symbol, unsigned char source[], int length);
char gs1_check_digit(const unsigned char source[], int length);
}

namespace dravok::printer {

namespace {

using ZintEncoder = int (*)(zint_symbol*, unsigned char[], int);

// A symbology's row: what everyone reads of it, and zint's encoder of it with the zint
// symbology of its data without and with the check digit (a GS1 code's; zint reads eight
// digits as an EAN-13 padded with zeros unless told they end in one).
struct Row {
  SymbologyInfo info;
  ZintEncoder encoder;
  int zintWithoutCheck;
  int zintWithCheck;
};

using R = DataRule;
// Code 128 goes in code set B throughout, as the printer is told to use ("{B").
constexpr std::array<Row, 6> kRows{{
    {{Symbology::ean13, "ean13", "EAN-13", 67, R::gs1Digits, 13},
     eanx,
     BARCODE_EANX,
     BARCODE_EANX_CHK},
    {{Symbology::ean8, "ean8", "EAN-8", 68, R::gs1Digits, 8}, eanx, BARCODE_EANX, BARCODE_EANX_CHK},
    {{Symbology::upca, "upca", "UPC-A", 65, R::gs1Digits, 12},
     eanx,
     BARCODE_UPCA,
     BARCODE_UPCA_CHK},
    {{Symbology::code39, "code39", "Code 39", 69, R::code39Characters, 0},
     code39,
     BARCODE_CODE39,
     BARCODE_CODE39},
    {{Symbology::code128, "code128", "Code 128", 73, R::printableAscii, 0},
     code128,
     BARCODE_CODE128B,
     BARCODE_CODE128B},
    {{Symbology::itf, "itf", "ITF", 70, R::evenDigits, 0},
     c25inter,
     BARCODE_C25INTER,
     BARCODE_C25INTER},
}};

constexpr std::array<SymbologyInfo, kRows.size()> infos() {
  std::array<SymbologyInfo, kRows.size()> out{};
  for (std::size_t i = 0; i < kRows.size(); ++i) out[i] = kRows[i].info;
  return out;
}
constexpr std::array<SymbologyInfo, kRows.size()> kInfos = infos();

const Row& rowOf(Symbology symbology) {
  for (const Row& row : kRows) {
    if (row.info.symbology == symbology) return row;
  }
  return kRows.front();
}

constexpr std::string_view kCode39Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The character as the message shows it: itself when printable ASCII, else its code.
std::string shown(std::string_view text, std::size_t at) {
  const auto c = static_cast<unsigned char>(text[at]);
  if (c >= 0x20 && c < 0x7F) return std::string("“") + text[at] + "”";
  if (c < 0x80) return "kod " + std::to_string(c);
  // The whole UTF-8 character, so a Turkish letter reads as itself.
  std::size_t end = at + 1;
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  return "“" + std::string(text.substr(at, end - at)) + "”";
}

Error refusal(const SymbologyInfo& info, std::string what) {
  return Error{std::string(info.title) + " " + std::move(what)};
}

// What the caller's data must be before zint sees it: zint itself pads short EAN input with
// zeros and upper-cases Code 39, neither of which the printer does.
std::optional<Error> checkData(const SymbologyInfo& info, std::string_view data) {
  if (data.empty()) return refusal(info, "için veri boş");
  switch (info.rule) {
    case DataRule::gs1Digits: {
      const std::size_t digits = info.digits;
      if (!allDigits(data)) return refusal(info, "yalnızca rakam taşır");
      if (data.size() != digits && data.size() != digits - 1) {
        return refusal(info, std::to_string(digits - 1) + " ya da " + std::to_string(digits) +
                                 " rakam olmalı (" + std::to_string(data.size()) +
                                 " rakam verildi)");
      }
      if (data.size() == digits) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        const char expected = gs1_check_digit(bytes, static_cast<int>(digits - 1));
        if (data.back() != expected) {
          return refusal(info,
                         std::string("kontrol hanesi yanlış: son hane ") + expected + " olmalı");
        }
      }
      return std::nullopt;
    }
    case DataRule::evenDigits:
      if (!allDigits(data)) return refusal(info, "yalnızca rakam taşır");
      if (data.size() % 2 != 0) {
        return refusal(
            info, "çift sayıda rakam olmalı (" + std::to_string(data.size()) + " rakam verildi)");
      }
      return std::nullopt;
    case DataRule::code39Characters:
      for (std::size_t i = 0; i < data.size(); ++i) {
        if (kCode39Characters.find(data[i]) == std::string_view::npos) {
          return refusal(info, "bu karakteri taşımaz: " + shown(data, i) +
                                   " (büyük harf, rakam, boşluk ve - . $ / + %)");
        }
      }
      return std::nullopt;
    case DataRule::printableAscii:
      for (std::size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c > 0x7E) {
          return refusal(info,
                         "yalnızca yazdırılabilir ASCII karakterleri taşır: " + shown(data, i));
        }
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::span<const SymbologyInfo> symbologies() {
  return kInfos;
}

const SymbologyInfo& symbologyInfo(Symbology symbology) {
  return rowOf(symbology).info;
}

const SymbologyInfo* symbologyNamed(std::string_view name) {
  for (const SymbologyInfo& info : kInfos) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

const SymbologyInfo* symbologyOfGsK(unsigned char m) {
  for (const SymbologyInfo& info : kInfos) {
    if (info.gsK == m) return &info;
  }
  return nullptr;
}

std::string_view symbologyTitle(Symbology symbology) {
  return symbologyInfo(symbology).title;
}

std::string symbologyNames() {
  std::string names;
  for (std::size_t i = 0; i < kInfos.size(); ++i) {
    if (i > 0) names += i + 1 == kInfos.size() ? " ya da " : ", ";
    names += kInfos[i].name;
  }
  return names;
}

Result<LinearCode> encodeLinear(Symbology symbology, std::string_view data) {
  const Row& row = rowOf(symbology);
  const SymbologyInfo& info = row.info;
  if (auto refused = checkData(info, data)) return *refused;
  // zint's symbols are large (a 200-row module matrix) and its input must end in a NUL.
  auto symbol = std::make_unique<zint_symbol>();
  symbol->option_1 = -1;
  symbol->input_mode = DATA_MODE;
  symbol->show_hrt = 1;
  std::string source(data);
  const bool withCheck = info.rule == DataRule::gs1Digits && source.size() == info.digits;
  symbol->symbology = withCheck ? row.zintWithCheck : row.zintWithoutCheck;
  const int result = row.encoder(symbol.get(), reinterpret_cast<unsigned char*>(source.data()),
                                 static_cast<int>(source.size()));
  if (result >= ZINT_ERROR || symbol->rows < 1 || symbol->width < 1) {
    return refusal(info, "için veri çok uzun ya da geçersiz");
  }
  LinearCode code;
  code.symbology = symbology;
  code.bars.resize(static_cast<std::size_t>(symbol->width));
  for (int x = 0; x < symbol->width; ++x) {
    code.bars[static_cast<std::size_t>(x)] = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
  }
  code.humanText = reinterpret_cast<const char*>(symbol->text);
  // A GS1 code is sent with its check digit, as zint's readable text has it.
  code.data = info.rule == DataRule::gs1Digits ? code.humanText : std::string(data);
  return code;
}

}  // namespace dravok::printer
