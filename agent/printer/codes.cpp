/*
 * Encodes text with qrcodegen and unpacks the library's result into a QrCode of one byte per
 * module, row by row. Empty text, or text too long for the largest version at the level asked,
 * comes back as an Error.
 */
#include "agent/printer/codes.h"

#include <qrcodegen.h>

#include <algorithm>
#include <array>

namespace dravok::printer {

Result<QrCode> encodeQr(std::string_view text, QrLevel level) {
  // Indexed by the value of QrLevel, so the order must match that enum.
  static constexpr std::array<qrcodegen_Ecc, 4> kLevels{qrcodegen_Ecc_LOW, qrcodegen_Ecc_MEDIUM,
                                                        qrcodegen_Ecc_QUARTILE, qrcodegen_Ecc_HIGH};
  if (text.empty()) return Error{"QR kodu için metin boş"};
  // Keeps the copy below within the buffer; whether the text fits its level is decided by the
  // encoder.
  if (text.size() > qrcodegen_BUFFER_LEN_MAX) return Error{"QR kodu için metin çok uzun"};
  std::array<std::uint8_t, qrcodegen_BUFFER_LEN_MAX> data{};
  std::array<std::uint8_t, qrcodegen_BUFFER_LEN_MAX> qr{};
  // A copy, because the encoder overwrites its input buffer as working space.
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

}  // namespace dravok::printer
