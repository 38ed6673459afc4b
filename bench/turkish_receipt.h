#pragma once
// A long Turkish receipt for the benchmarks: every Turkish letter, symbols that print as ASCII,
// each alignment, bold and double-size lines, a cut and a drawer pulse; with lines that wrap, or
// with every line printing as one line of paper (24 characters at most, so that double-size lines
// fit too).

#include "agent/print/print_job.h"

namespace dravok::bench {

enum class Wrapping { someLines, none };

inline dravok::print::PrintJob turkishReceipt(int lines, Wrapping wrapping = Wrapping::someLines) {
  static const char* wrappingItems[] = {
      "Çay (ince belli) 2 × 15,00 ₺",
      "Şekerli türk kahvesi … orta",
      "Göbek salata — zeytinyağlı",
      "İskender kebap, yoğurtlu, tereyağlı, bol soslu porsiyon ve közlenmiş biber",
      "Ayran 300 ml",
      "Künefe (Hatay usulü), antep fıstıklı ve kaymaklı büyük boy tatlı tabağı",
      "ARA TOPLAM                                 482,50 ₺",
      "Teşekkür ederiz, yine bekleriz! “Afiyet olsun”",
  };
  static const char* oneLineItems[] = {
      "Çay 2 × 15,00 ₺", "Şekerli kahve … orta", "Göbek salata",        "İskender, yoğurtlu",
      "Ayran 300 ml",    "Künefe, fıstıklı",     "ARA TOPLAM 482,50 ₺", "Afiyet olsun!",
  };
  const char* const* items = wrapping == Wrapping::none ? oneLineItems : wrappingItems;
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
