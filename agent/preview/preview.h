#pragma once
// The picture of a receipt, drawn from the ESC/POS bytes that go to the printer.

#include <string>
#include <string_view>

namespace dravok::preview {

// The PNG of what the printer makes of `escpos` on paper `widthDots` wide (8 dots per millimetre;
// 576 for 48 characters); empty only if compression fails.
std::string previewPng(std::string_view escpos, int widthDots);

}  // namespace dravok::preview
