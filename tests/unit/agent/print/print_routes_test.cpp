#include "agent/print/print_routes.h"

#include <gtest/gtest.h>

#include <sstream>

#include "agent/core/logger.h"
#include "agent/preview/preview.h"
#include "agent/print/escpos.h"
#include "agent/print/receipt_image.h"
#include "common/system/win_error.h"
#include "common/version.h"
#include "tests/unit/agent/print/link/fake_serial_printer.h"
#include "tests/unit/agent/print/link/fake_spooler.h"
#include "tests/unit/agent/print/picture_files.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/temp_folder.h"

namespace dravok::print {
namespace {

class PrintRoutes : public ::testing::Test {
 protected:
  // The spooler lists one queue, "Kasa", unless a test says otherwise.
  PrintRoutes() {
    spooler.queues = {u"Kasa"};
    addPrintRoutes(router, {spooler, direct, lastReceipt, clock});
  }
  http::Reply call(std::string method, std::string path, std::string body = "") {
    return call(router, std::move(method), std::move(path), std::move(body));
  }
  // The routes on a spooler of their own, for cases that each start from a fresh one.
  static http::Reply call(link::FakeSpooler& sp, std::string method, std::string path,
                          std::string body) {
    if (sp.queues.empty()) sp.queues = {u"Kasa"};
    http::Router own;
    LastReceipt last;
    link::DirectPrinters direct({});
    testing::FakeClock clock;
    addPrintRoutes(own, {sp, direct, last, clock});
    return call(own, std::move(method), std::move(path), std::move(body));
  }
  static http::Reply call(const http::Router& router, std::string method, std::string path,
                          std::string body) {
    http::Request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.target = r.path;
    r.body = std::make_shared<http::StringBody>(std::move(body));
    http::Reply reply;
    router.serve(r, reply);
    return reply;
  }
  std::size_t writes() const {
    std::size_t n = 0;
    for (const auto& c : spooler.calls) n += c.starts_with("WritePrinter");
    return n;
  }

  link::FakeSpooler spooler;
  LastReceipt lastReceipt;
  // No printer reached directly: every job goes to the spooler.
  link::DirectPrinters direct{{}};
  testing::FakeClock clock;
  http::Router router;
};

TEST_F(PrintRoutes, PrintersListsQueuesWithDefaultAndVersion) {
  spooler.queues = {u"Kasa", u"Mutfak <&>"};
  spooler.defaultName = u"kasa";
  auto r = call("GET", "/printers");
  EXPECT_EQ(r.status, 200u);
  EXPECT_EQ(
      r.body,
      "{\"ok\":true,\"printers\":[{\"name\":\"Kasa\",\"default\":true,\"kind\":\"spooler\","
      "\"status\":\"ready\",\"drawer\":\"unknown\"},{\"name\":\"Mutfak \\u003c\\u0026\\u003e\","
      "\"default\":false,\"kind\":\"spooler\",\"status\":\"ready\",\"drawer\":\"unknown\"}],"
      "\"version\":\"" +
          std::string(kVersion) + "\"}\n");
}

// A serial printer of a queue's name is the one printed to, and the list shows it in the queue's
// place with its kind and status; the status page names its port.
TEST_F(PrintRoutes, ASerialPrinterWinsOverTheQueueOfItsName) {
  link::testing::FakeSerialPrinter till(clock);
  link::testing::FakeSerialPrinter back(clock);
  back.answers = {{1, 0x1A}, {2, 0x32}, {4, 0x72}};
  link::DirectPrinters serial({till.printer("Kasa"), back.printer("Depo", {.port = "COM5"})}, {},
                              clock);
  spooler.queues = {u"KASA", u"Mutfak"};
  spooler.defaultName = u"Kasa";
  http::Router own;
  addPrintRoutes(own, {spooler, serial, lastReceipt, clock});

  const auto printed =
      call(own, "POST", "/print", R"({"printer":"kasa","lines":[{"t":"TOPLAM 25,00"}]})");
  EXPECT_EQ(printed.status, 200u) << printed.body;
  EXPECT_NE(till.received().find("TOPLAM 25,00"), std::string::npos);
  const auto refused = call(own, "POST", "/print", R"({"printer":"Depo","lines":[{"t":"X"}]})");
  EXPECT_EQ(refused.status, 503u);
  EXPECT_EQ(refused.body,
            "{\"error\":\"Yazıcının kağıdı bitti: Depo\",\"ok\":false,\"printer_status\":"
            "\"paper_out\"}\n");
  EXPECT_EQ(back.received(), "");
  const auto drawer = call(own, "POST", "/drawer", R"({"printer":"KASA"})");
  EXPECT_EQ(drawer.status, 200u);
  EXPECT_TRUE(spooler.documents.empty()) << "the queue of the same name was printed to";

  const auto list = call(own, "GET", "/printers", "");
  EXPECT_EQ(list.status, 200u);
  EXPECT_EQ(list.body,
            "{\"ok\":true,\"printers\":[{\"name\":\"Mutfak\",\"default\":false,\"kind\":"
            "\"spooler\",\"status\":\"ready\",\"drawer\":\"unknown\"},{\"name\":\"Kasa\","
            "\"default\":true,\"kind\":\"serial\",\"status\":\"ready\",\"drawer\":\"closed\"},"
            "{\"name\":\"Depo\",\"default\":false,\"kind\":\"serial\",\"status\":\"paper_out\","
            "\"drawer\":\"closed\"}],\"version\":\"" +
                std::string(kVersion) + "\"}\n");
  const auto page = printerListing(spooler, serial)();
  ASSERT_TRUE(page);
  ASSERT_EQ(page->size(), 3u);
  EXPECT_EQ((*page)[0].reach, "");
  EXPECT_EQ((*page)[1].reach, "seri yazıcı, COM4");
  EXPECT_EQ((*page)[2].reach, "seri yazıcı, COM5");
  EXPECT_EQ((*page)[2].statusWords,
            std::string(printer::statusWords(printer::PrinterStatus::paperOut)));
  EXPECT_EQ((*page)[0].drawerWords, "") << "a queue tells nothing of its drawer";
  EXPECT_EQ((*page)[2].drawerWords, "kapalı");
}

TEST_F(PrintRoutes, PrintersEmptyAndFailing) {
  spooler.queues.clear();
  EXPECT_EQ(call("POST", "/printers").body,
            "{\"ok\":true,\"printers\":[],\"version\":\"" + std::string(kVersion) + "\"}\n");
  spooler.queues = {u"Kasa"};
  // The next listing's second enumeration, counted after the empty listing's call.
  spooler.failures.fail("EnumPrintersW", spooler.failures.count("EnumPrintersW") + 2, 5u);
  auto r = call("GET", "/printers");
  EXPECT_EQ(r.status, 500u);
  EXPECT_EQ(r.body, "{\"error\":\"Yazıcılar okunamadı: " + winErrorText(5) + "\",\"ok\":false}\n");
}

TEST_F(PrintRoutes, PrintRefusals) {
  struct Case {
    const char* what;
    std::string method;
    std::string body;
    unsigned status;
    std::string error;
  };
  const Case cases[] = {
      {"GET", "GET", R"({"printer":"Kasa"})", 405, "POST gerekli"},
      {"lower-case post", "post", R"({"printer":"Kasa"})", 405, "POST gerekli"},
      {"empty body", "POST", "", 400, "Geçersiz istek"},
      {"malformed", "POST", R"({"printer":)", 400, "Geçersiz istek"},
      {"width as text", "POST", R"({"printer":"Kasa","width":"48"})", 400, "Geçersiz istek"},
      {"fractional copies", "POST", R"({"printer":"Kasa","copies":2.0})", 400, "Geçersiz istek"},
      {"bad line", "POST", R"({"printer":"Kasa","lines":[{"t":1}]})", 400, "Geçersiz istek"},
      {"no printer", "POST", R"({"lines":[]})", 400, "Yazıcı seçilmedi"},
      {"null printer", "POST", R"({"printer":null})", 400, "Yazıcı seçilmedi"},
  };
  for (const auto& c : cases) {
    auto r = call(c.method, "/print", c.body);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.body, "{\"error\":\"" + c.error + "\",\"ok\":false}\n") << c.what;
    // The preview refuses the same bodies in the same words; it needs no printer.
    if (c.error == "Yazıcı seçilmedi") continue;
    auto preview = call(c.method, "/print/preview", c.body);
    EXPECT_EQ(preview.status, r.status) << c.what;
    EXPECT_EQ(preview.body, r.body) << c.what;
  }
  EXPECT_TRUE(spooler.calls.empty());
}

// The preview is drawn from the bytes "/print" sends for the same body.
TEST_F(PrintRoutes, PreviewIsThePictureOfTheBytesPrintSends) {
  const std::string lines =
      R"("width":32,"codepage":13,"cut":true,"drawer":true,"copies":3,"lines":[{"t":"Çay","a":"c","b":true,"h":true},{"t":"TOPLAM 12,50 ₺","a":"r"}]})";
  const auto preview = call("POST", "/print/preview", R"({"printer":"",)" + lines);
  EXPECT_EQ(preview.status, 200u);
  EXPECT_EQ(preview.header("Content-Type"), "image/png");
  EXPECT_TRUE(spooler.calls.empty()) << "a preview never reaches the spooler";
  ASSERT_EQ(call("POST", "/print", R"({"printer":"Kasa",)" + lines).status, 200u);
  ASSERT_EQ(spooler.documents.size(), 3u);
  EXPECT_EQ(preview.body, preview::previewPng(spooler.documents[0].bytes, 32 * 12));
  EXPECT_EQ(call("POST", "/print/preview", "{" + lines).body, preview.body)
      << "with no printer at all";
  // Widths other than 32, 42 and 48 print as 48: so does the picture.
  const auto odd = call("POST", "/print/preview", R"({"width":40,"lines":[{"t":"A"}]})");
  PrintJob job;
  job.lines = {Line{.text = "A"}};
  EXPECT_EQ(odd.body, preview::previewPng(buildEscPos(job), 48 * 12));
}

TEST_F(PrintRoutes, TheLastReceiptIsTheLastOneThatPrinted) {
  EXPECT_EQ(lastReceipt.png(), "") << "nothing printed yet";
  const auto print = [this](const std::string& text, const std::string& copies = "1") {
    return call("POST", "/print",
                R"({"printer":"Kasa","width":42,"copies":)" + copies + R"(,"lines":[{"t":")" +
                    text + R"("}]})");
  };
  const auto pictureOf = [](const std::string& text) {
    PrintJob job;
    job.width = 42;
    job.lines = {Line{.text = text}};
    return preview::previewPng(buildEscPos(job), 42 * 12);
  };
  ASSERT_EQ(print("Birinci").status, 200u);
  EXPECT_EQ(lastReceipt.png(), pictureOf("Birinci"));
  // A receipt the spooler refuses never printed.
  spooler.failures.fail("WritePrinter", spooler.failures.count("WritePrinter") + 1, 5u);
  ASSERT_EQ(print("Basılmayan").status, 500u);
  EXPECT_EQ(lastReceipt.png(), pictureOf("Birinci"));
  // The first of two copies printed before the second failed.
  spooler.failures.fail("WritePrinter", spooler.failures.count("WritePrinter") + 2, 5u);
  ASSERT_EQ(print("İkinci", "2").status, 500u);
  EXPECT_EQ(lastReceipt.png(), pictureOf("İkinci"));
  ASSERT_EQ(call("POST", "/print/preview", R"({"lines":[{"t":"Önizleme"}]})").status, 200u);
  EXPECT_EQ(lastReceipt.png(), pictureOf("İkinci")) << "a preview is not a printed receipt";
}

// A receipt of tall pictures past the preview's length: the line that goes past is named, and
// nothing of it is printed or kept for the status page.
TEST_F(PrintRoutes, AReceiptTooLongIsRefusedNamingTheLineThatGoesPast) {
  ASSERT_EQ(call("POST", "/print", R"({"printer":"Kasa","lines":[{"t":"Önceki"}]})").status, 200u);
  const std::string kept = lastReceipt.png();
  const std::string picture = test::base64(test::greyPng(576, 4096, 0));
  std::string lines = R"([{"t":"UZUN FİŞ"})";
  for (int i = 0; i < 8; ++i) lines += R"(,{"image":")" + picture + R"(","a":"c"})";
  lines += "]";
  const std::string reply =
      "{\"error\":\"Satır 5: Fiş çok uzun: en fazla 16384 nokta (yaklaşık 2 m) basılabilir\","
      "\"ok\":false,\"problems\":[{\"error\":\"Fiş çok uzun: en fazla 16384 nokta (yaklaşık 2 m) "
      "basılabilir\",\"line\":5}]}\n";
  for (const char* path : {"/print", "/print/preview"}) {
    const auto r = call("POST", path, R"({"printer":"Kasa","lines":)" + lines + "}");
    EXPECT_EQ(r.status, 400u) << path;
    EXPECT_EQ(r.body, reply) << path;
  }
  EXPECT_EQ(spooler.documents.size(), 1u) << "only the receipt before";
  EXPECT_EQ(lastReceipt.png(), kept);
}

// While other pictures hold all of the memory of the pictures decoded at once, a receipt with a
// picture waits its turn for a while, then is refused as the large bodies are: 503, nothing
// printed, to be sent again.
TEST_F(PrintRoutes, APictureThatFindsNoRoomInTimeRefusesTheReceiptAsBusy) {
  const std::string job = R"({"printer":"Kasa","lines":[{"t":"Fiş"},{"image":")" +
                          test::base64(test::solidPng(576, 200, 6, 8)) + R"("}]})";
  {
    const auto everything = pictureBudget().take(pictureBudget().capacity());
    ASSERT_TRUE(everything);
    for (const char* path : {"/print", "/print/preview"}) {
      const auto r = call("POST", path, job);
      EXPECT_EQ(r.status, 503u) << path;
      EXPECT_EQ(r.body,
                "{\"error\":\"Nimbrel şu anda başka büyük resimleri işliyor; biraz sonra yeniden "
                "deneyin.\",\"ok\":false}\n")
          << path;
    }
    EXPECT_TRUE(spooler.documents.empty());
    EXPECT_EQ(lastReceipt.png(), "");
  }
  EXPECT_EQ(call("POST", "/print", job).status, 200u);
  EXPECT_EQ(spooler.documents.size(), 1u);
}

TEST_F(PrintRoutes, CopiesRule) {
  const std::pair<const char*, std::size_t> cases[] = {{"0", 1},  {"1", 1}, {"5", 5},   {"6", 1},
                                                       {"-2", 1}, {"3", 3}, {"null", 1}};
  for (const auto& [copies, documents] : cases) {
    link::FakeSpooler sp;
    auto r = call(sp, "POST", "/print",
                  std::string(R"({"Printer":"Kasa","cut":true,"copies":)") + copies + "}");
    EXPECT_EQ(r.status, 200u) << copies;
    EXPECT_EQ(r.body, "{\"ok\":true}\n");
    ASSERT_EQ(sp.documents.size(), documents) << copies;
    for (const auto& d : sp.documents) {
      EXPECT_EQ(d.printer, "Kasa");
      EXPECT_EQ(d.name, "Talvoren fiş");
      EXPECT_EQ(d.bytes, std::string("\x1b\x40\x1b\x61\x00\x1b\x64\x04\x1d\x56\x42\x00", 12));
    }
  }
}

TEST_F(PrintRoutes, PrintSendsTheBuiltStreamAndIgnoresWhatFollowsTheJson) {
  const std::string body =
      R"({"printer":"Kasa","width":32,"codepage":13,"cut":true,"lines":[{"t":"Çay","a":"c","b":true}]} trailing)";
  auto r = call("POST", "/print", body);
  EXPECT_EQ(r.status, 200u);
  ASSERT_EQ(spooler.documents.size(), 1u);
  PrintJob job;
  job.width = 32;
  job.codepage = 13;
  job.cut = true;
  job.lines = {Line{.text = "Çay", .align = "c", .bold = true}};
  EXPECT_EQ(spooler.documents[0].bytes, buildEscPos(job));
}

// A printed receipt tells how many characters its code page could not hold, over all its lines
// and copies once, the text below a code included; none is left out of the reply. A receipt
// that did not print says nothing of them.
TEST_F(PrintRoutes, APrintedReceiptTellsHowManyCharactersWereReplaced) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("codepage":13,"lines":[{"t":"TEŞEKKÜRLER"}])", "{\"ok\":true}\n"},
      {R"("lines":[{"t":"TEŞEKKÜRLER"}])", "{\"ok\":true,\"replaced\":2}\n"},
      {R"("codepage":13,"copies":3,"lines":[{"t":"Çay 25,00 ₺"},{"t":"ß","h":true}])",
       "{\"ok\":true,\"replaced\":2}\n"},
      {R"("codepage":48,"width":32,"lines":[{"t":"äääääääää äääääääää äääääääää äääääääää"}])",
       "{\"ok\":true,\"replaced\":36}\n"},
      {R"("lines":[{"t":"İade edilmez","qr":"https://örnek.com.tr/ş"}])",
       "{\"ok\":true,\"replaced\":1}\n"},
  };
  for (const auto& [fields, reply] : cases) {
    link::FakeSpooler sp;
    const auto r = call(sp, "POST", "/print", std::string(R"({"printer":"Kasa",)") + fields + "}");
    EXPECT_EQ(r.status, 200u) << fields;
    EXPECT_EQ(r.body, reply) << fields;
  }
  link::FakeSpooler gone;
  gone.queues = {u"Mutfak"};
  const auto failed = call(gone, "POST", "/print", R"({"printer":"Kasa","lines":[{"t":"₺"}]})");
  EXPECT_EQ(failed.status, 500u);
  EXPECT_EQ(failed.body.find("replaced"), std::string::npos) << failed.body;
}

TEST_F(PrintRoutes, BodyLimitIsOneMebibyte) {
  const std::size_t limit = 1 << 20;
  // The bulk in a key the job does not know: a megabyte of text would be too long to print.
  const std::string job = R"({"printer":"Kasa","lines":[{"t":"A"}],"x":")";
  // Whole value inside the limit, padding after it.
  std::string fits = job + std::string(1000, 'x') + "\"}";
  fits += std::string(limit + 10 - fits.size(), ' ');
  EXPECT_EQ(call("POST", "/print", fits).status, 200u);
  EXPECT_EQ(spooler.documents.size(), 1u);
  // The value ends exactly at the limit.
  std::string exact = job + std::string(limit - job.size() - 2, 'x') + "\"}";
  ASSERT_EQ(exact.size(), limit);
  EXPECT_EQ(call("POST", "/print", exact).status, 200u);
  // One byte more and the value is cut off.
  std::string past = job + std::string(limit - job.size() - 1, 'x') + "\"}";
  auto r = call("POST", "/print", past);
  EXPECT_EQ(r.status, 400u);
  EXPECT_EQ(r.body, "{\"error\":\"Geçersiz istek\",\"ok\":false}\n");
  EXPECT_EQ(spooler.documents.size(), 2u);
}

TEST_F(PrintRoutes, TheServerReadsEachBodyUpToItsHandlersLimit) {
  http::Router router;
  addPrintRoutes(router, {spooler, direct, lastReceipt, clock});
  const struct {
    const char* path;
    std::size_t limit;
  } cases[] = {
      {"/print", 1 << 20}, {"/print/preview", 1 << 20}, {"/drawer", 64 << 10}, {"/printers", 0}};
  for (const auto& c : cases) {
    http::Request r;
    r.method = "POST";
    r.path = r.target = c.path;
    EXPECT_EQ(router.bodyLimit(r), c.limit) << c.path;
  }
}

TEST_F(PrintRoutes, DeeplyNestedJobIsRefused) {
  const std::string deep =
      R"({"printer":"Kasa","x":)" + std::string(7500, '[') + std::string(7500, ']') + "}";
  EXPECT_EQ(call("POST", "/print", deep).status, 400u);
  EXPECT_EQ(call("POST", "/drawer", deep).status, 400u);
  EXPECT_TRUE(spooler.documents.empty());
}

TEST_F(PrintRoutes, SecondOfThreeCopiesFails) {
  spooler.failures.fail("StartDocPrinterW", 2, 1804u);
  auto r = call("POST", "/print", R"({"printer":"Kasa","copies":3})");
  EXPECT_EQ(r.status, 500u);
  EXPECT_EQ(r.body, "{\"error\":\"Yazdırılamadı: yazdırma başlatılamadı (" + winErrorText(1804) +
                        ")\",\"ok\":false}\n");
  EXPECT_EQ(spooler.documents.size(), 1u);  // the first copy stays; the third is never tried
  EXPECT_EQ(writes(), 1u);
  // Each copy's own, and the first one's again while it is followed.
  EXPECT_EQ(std::count(spooler.calls.begin(), spooler.calls.end(), "OpenPrinterW(Kasa, null)"), 3);
}

// A name the spooler does not list is never opened: a UNC path or an address would have the
// spooler reach another computer. The error is the one OpenPrinterW gives for such a name.
TEST_F(PrintRoutes, UnknownQueue) {
  for (const char* name : {"Yok", R"(\\\\sunucu\\Kasa)", "10.0.0.7:9100", "kasa.local"}) {
    spooler.calls.clear();
    auto r = call("POST", "/print", std::string(R"({"printer":")") + name + "\"}");
    EXPECT_EQ(r.status, 500u) << name;
    EXPECT_EQ(r.body, "{\"error\":\"Yazdırılamadı: yazıcı açılamadı (" + winErrorText(1801) +
                          ")\",\"ok\":false}\n")
        << name;
    for (const auto& c : spooler.calls) EXPECT_FALSE(c.starts_with("OpenPrinterW")) << name;
    auto drawer = call("POST", "/drawer", std::string(R"({"printer":")") + name + "\"}");
    EXPECT_EQ(drawer.status, 500u) << name;
  }
  EXPECT_TRUE(spooler.documents.empty());
}

TEST_F(PrintRoutes, DrawerSendsOnlyThePulse) {
  struct Case {
    const char* what;
    std::string method;
    std::string body;
    unsigned status;
    std::string reply;
  };
  const Case cases[] = {
      {"GET without body", "GET", "", 400, "{\"error\":\"Yazıcı seçilmedi\",\"ok\":false}\n"},
      {"malformed", "POST", "{\"printer\":\"Kasa\"", 400,
       "{\"error\":\"Yazıcı seçilmedi\",\"ok\":false}\n"},
      {"other fields of the wrong type still count", "POST",
       R"({"printer":"Kasa","width":"48","cut":true,"codepage":13})", 200, "{\"ok\":true}\n"},
      {"any method", "DELETE", R"({"PRINTER":"Kasa"})", 200, "{\"ok\":true}\n"},
  };
  for (const auto& c : cases) {
    link::FakeSpooler sp;
    auto r = call(sp, c.method, "/drawer", c.body);
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.body, c.reply) << c.what;
    if (c.status == 200) {
      ASSERT_EQ(sp.documents.size(), 1u) << c.what;
      EXPECT_EQ(sp.documents[0].name, "Talvoren çekmece");
      EXPECT_EQ(sp.documents[0].bytes, std::string("\x1b\x70\x00\x19\xfa", 5));
    } else {
      EXPECT_TRUE(sp.calls.empty()) << c.what;
    }
  }
}

TEST_F(PrintRoutes, DrawerBodyLimitAndFailure) {
  std::string big = R"({"printer":"Kasa","x":")" + std::string(70000, 'x') + "\"}";
  EXPECT_EQ(call("POST", "/drawer", big).status, 400u);
  spooler.failures.fail("WritePrinter", 1, 1802u);
  auto r = call("POST", "/drawer", R"({"printer":"Kasa"})");
  EXPECT_EQ(r.status, 500u);
  EXPECT_EQ(r.body, "{\"error\":\"Çekmece açılamadı: yazıcıya yazılamadı (" + winErrorText(1802) +
                        ")\",\"ok\":false}\n");
}

TEST_F(PrintRoutes, PrinterNameCannotForgeALogLine) {
  const TempFolder folder;
  ASSERT_TRUE(core::logToFile(folder.file("nimbrel.log")));
  const auto r =
      call("POST", "/print", R"({"printer":"Kasa\r\n2025/03/01 09:15:02 sahte\u0000satır"})");
  EXPECT_EQ(r.status, 500u);

  std::istringstream in(folder.read("nimbrel.log"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(
      " yazdırma hatası (Kasa\\r\\n2025/03/01 09:15:02 sahte\\x00satır): yazıcı açılamadı (" +
      winErrorText(1801) + ")"))
      << lines[0];
}

}  // namespace
}  // namespace dravok::print
