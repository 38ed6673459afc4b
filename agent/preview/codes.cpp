#include "agent/preview/codes.h"

#include <qrcodegen.h>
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

namespace dravok::preview {

namespace {

struct SymbologyName {
  Symbology symbology;
  std::string_view name;
  std::string_view title;
};

constexpr std::array<SymbologyName, 6> kSymbologies{{
    {Symbology::ean13, "ean13", "EAN-13"},
    {Symbology::ean8, "ean8", "EAN-8"},
    {Symbology::upca, "upca", "UPC-A"},
    {Symbology::code39, "code39", "Code 39"},
    {Symbology::code128, "code128", "Code 128"},
    {Symbology::itf, "itf", "ITF"},
}};

constexpr std::string_view kCode39Characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// A GS1 code (EAN, UPC): zint's symbologies for its digits without and with the check digit
// (zint reads eight digits as an EAN-13 padded with zeros unless told they end in one), and the
// digit count with it.
struct DigitCode {
  int withoutCheck;
  int withCheck;
  std::size_t digits;
};

DigitCode digitCode(Symbology symbology) {
  switch (symbology) {
    case Symbology::ean8:
      return {BARCODE_EANX, BARCODE_EANX_CHK, 8};
    case Symbology::upca:
      return {BARCODE_UPCA, BARCODE_UPCA_CHK, 12};
    default:
      return {BARCODE_EANX, BARCODE_EANX_CHK, 13};
  }
}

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

Error refusal(Symbology symbology, std::string what) {
  return Error{std::string(symbologyTitle(symbology)) + " " + std::move(what)};
}

// What the caller's data must be before zint sees it: zint itself pads short EAN input with
// zeros and upper-cases Code 39, neither of which the printer does.
std::optional<Error> checkData(Symbology symbology, std::string_view data) {
  if (data.empty()) return refusal(symbology, "için veri boş");
  switch (symbology) {
    case Symbology::ean13:
    case Symbology::ean8:
    case Symbology::upca: {
      const std::size_t digits = digitCode(symbology).digits;
      if (!allDigits(data)) return refusal(symbology, "yalnızca rakam taşır");
      if (data.size() != digits && data.size() != digits - 1) {
        return refusal(symbology, std::to_string(digits - 1) + " ya da " + std::to_string(digits) +
                                      " rakam olmalı (" + std::to_string(data.size()) +
                                      " rakam verildi)");
      }
      if (data.size() == digits) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
        const char expected = gs1_check_digit(bytes, static_cast<int>(digits - 1));
        if (data.back() != expected) {
          return refusal(symbology,
                         std::string("kontrol hanesi yanlış: son hane ") + expected + " olmalı");
        }
      }
      return std::nullopt;
    }
    case Symbology::itf:
      if (!allDigits(data)) return refusal(symbology, "yalnızca rakam taşır");
      if (data.size() % 2 != 0) {
        return refusal(symbology, "çift sayıda rakam olmalı (" + std::to_string(data.size()) +
                                      " rakam verildi)");
      }
      return std::nullopt;
    case Symbology::code39:
      for (std::size_t i = 0; i < data.size(); ++i) {
        if (kCode39Characters.find(data[i]) == std::string_view::npos) {
          return refusal(symbology, "bu karakteri taşımaz: " + shown(data, i) +
                                        " (büyük harf, rakam, boşluk ve - . $ / + %)");
        }
      }
      return std::nullopt;
    case Symbology::code128:
      for (std::size_t i = 0; i < data.size(); ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c < 0x20 || c > 0x7E) {
          return refusal(symbology,
                         "yalnızca yazdırılabilir ASCII karakterleri taşır: " + shown(data, i));
        }
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Symbology> symbologyNamed(std::string_view name) {
  for (const auto& s : kSymbologies) {
    if (s.name == name) return s.symbology;
  }
  return std::nullopt;
}

std::string_view symbologyTitle(Symbology symbology) {
  for (const auto& s : kSymbologies) {
    if (s.symbology == symbology) return s.title;
  }
  return "?";
}

Result<QrCode> encodeQr(std::string_view text, QrLevel level) {
  static constexpr std::array<qrcodegen_Ecc, 4> kLevels{qrcodegen_Ecc_LOW, qrcodegen_Ecc_MEDIUM,
                                                        qrcodegen_Ecc_QUARTILE, qrcodegen_Ecc_HIGH};
  if (text.empty()) return Error{"QR kodu için metin boş"};
  if (text.size() > qrcodegen_BUFFER_LEN_MAX) return Error{"QR kodu için metin çok uzun"};
  std::array<std::uint8_t, qrcodegen_BUFFER_LEN_MAX> data{};
  std::array<std::uint8_t, qrcodegen_BUFFER_LEN_MAX> qr{};
  std::copy(text.begin(), text.end(), data.begin());
  // The bytes as they are (UTF-8), in byte mode; the level exactly as asked.
  if (!qrcodegen_encodeBinary(data.data(), text.size(), qr.data(),
                              kLevels[static_cast<std::size_t>(level)], qrcodegen_VERSION_MIN,
                              qrcodegen_VERSION_MAX, qrcodegen_Mask_AUTO, false)) {
    return Error{"QR kodu için metin çok uzun (" + std::to_string(text.size()) + " bayt)"};
  }
  QrCode code;
  code.size = qrcodegen_getSize(qr.data());
  code.dark.resize(static_cast<std::size_t>(code.size) * code.size);
  for (int y = 0; y < code.size; ++y) {
    for (int x = 0; x < code.size; ++x) {
      code.dark[static_cast<std::size_t>(y) * code.size + x] = qrcodegen_getModule(qr.data(), x, y);
    }
  }
  return code;
}

Result<LinearCode> encodeLinear(Symbology symbology, std::string_view data) {
  if (auto refused = checkData(symbology, data)) return *refused;
  // zint's symbols are large (a 200-row module matrix) and its input must end in a NUL.
  auto symbol = std::make_unique<zint_symbol>();
  symbol->option_1 = -1;
  symbol->input_mode = DATA_MODE;
  symbol->show_hrt = 1;
  std::string source(data);
  auto* bytes = reinterpret_cast<unsigned char*>(source.data());
  const int length = static_cast<int>(source.size());
  int result = ZINT_ERROR;
  switch (symbology) {
    case Symbology::ean13:
    case Symbology::ean8:
    case Symbology::upca: {
      const DigitCode digits = digitCode(symbology);
      symbol->symbology = source.size() == digits.digits ? digits.withCheck : digits.withoutCheck;
      result = eanx(symbol.get(), bytes, length);
      break;
    }
    case Symbology::code39:
      symbol->symbology = BARCODE_CODE39;
      result = code39(symbol.get(), bytes, length);
      break;
    case Symbology::code128:
      // Code set B throughout, as the printer is told to use ("{B").
      symbol->symbology = BARCODE_CODE128B;
      result = code128(symbol.get(), bytes, length);
      break;
    case Symbology::itf:
      symbol->symbology = BARCODE_C25INTER;
      result = c25inter(symbol.get(), bytes, length);
      break;
  }
  if (result >= ZINT_ERROR || symbol->rows < 1 || symbol->width < 1) {
    return refusal(symbology, "için veri çok uzun ya da geçersiz");
  }
  LinearCode code;
  code.symbology = symbology;
  code.bars.resize(static_cast<std::size_t>(symbol->width));
  for (int x = 0; x < symbol->width; ++x) {
    code.bars[static_cast<std::size_t>(x)] = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
  }
  code.humanText = reinterpret_cast<const char*>(symbol->text);
  if (symbology == Symbology::ean13 || symbology == Symbology::ean8 ||
      symbology == Symbology::upca) {
    code.data = code.humanText;  // the digits with their check digit
  } else {
    code.data = std::string(data);
  }
  return code;
}

}  // namespace dravok::preview
