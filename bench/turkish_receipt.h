#pragma once
// A long Turkish receipt for the benchmarks: every Turkish letter, symbols that print as ASCII,
// lines that wrap, each alignment, bold and double-size lines, a cut and a drawer pulse.

#include "agent/print/print_job.h"

namespace dravok::bench {

inline dravok::print::PrintJob turkishReceipt(int lines) {
  static const char* items[] = {
      "Çay (ince belli) 2 × 15,00 ₺",
      "Şekerli türk kahvesi … orta",
      "Göbek salata — zeytinyağlı",
      "İskender kebap, yoğurtlu, tereyağlı, bol soslu porsiyon ve közlenmiş biber",
      "Ayran 300 ml",
      "Künefe (Hatay usulü), antep fıstıklı ve kaymaklı büyük boy tatlı tabağı",
      "ARA TOPLAM                                 482,50 ₺",
      "Teşekkür ederiz, yine bekleriz! “Afiyet olsun”",
  };
  dravok::print::PrintJob job;
  job.printer = "Kasa";
  job.width = 48;
  job.codepage = 13;
  job.cut = true;
  job.drawer = true;
  for (int i = 0; i < lines; ++i) {
    dravok::print::Line line;
    line.text = items[i % 8];
    line.align = i % 5 == 0 ? "c" : (i % 7 == 0 ? "r" : "");
    line.bold = i % 4 == 0;
    line.doubleSize = i % 10 == 0;
    job.lines.push_back(line);
  }
  return job;
}

}  // namespace dravok::bench
