// Draws a received ESC/POS document as the agent's receipt preview does, so the simulated till
// can show what its capture printer got and the end-to-end tests can hold "/print/preview" to
// the bytes that really reached the printer.
//
//   receipt_preview WIDTH IN OUT.png    WIDTH in characters (32, 42 or 48), IN the printer's bytes

#include <cstdio>
#include <string>

#include "agent/preview/escpos_reader.h"
#include "agent/preview/preview.h"
#include "common/files/whole_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "kullanım: receipt_preview GENİŞLİK GİRDİ ÇIKTI.png\n");
    return 2;
  }
  const std::string width = argv[1];
  if (width != "32" && width != "42" && width != "48") {
    std::fprintf(stderr, "genişlik 32, 42 ya da 48 karakter olmalı: %s\n", argv[1]);
    return 2;
  }
  auto bytes = dravok::readWholeFile(argv[2]);
  if (!bytes) {
    std::fprintf(stderr, "%s okunamadı: %s\n", argv[2], bytes.error().message.c_str());
    return 1;
  }
  const std::string png =
      dravok::preview::previewPng(*bytes, std::stoi(width) * dravok::printer::kDotsPerCharacter);
  if (png.empty() || dravok::replaceFile(argv[3], png)) {
    std::fprintf(stderr, "%s yazılamadı\n", argv[3]);
    return 1;
  }
  return 0;
}
