// The settings' printers read into printers reached directly: addresses and ports that read,
// the serial line's defaults and flow control, and entries skipped with their reason.
#include <gtest/gtest.h>

#include <optional>

#include "agent/print/link/direct_printers.h"

namespace dravok::print::link {
namespace {

// Eight entries go in, two come out and six are skipped, so one bad address costs only its own
// printer. An address without a port gets 9100. A name counts as taken letter case aside: "mutfak"
// is refused after "Mutfak" although its address reads.
TEST(DirectPrinterSettings, AnEntryWhoseAddressDoesNotReadIsSkippedAndTheRestHold) {
  std::vector<std::string> skipped;
  std::vector<std::string> reached;  // the addresses the ways were made for
  // The null connector is enough, since the test looks only at names and places and never
  // connects. No serial way is given because the serial list below is empty.
  const PrinterWays ways{.network = [&](const NetworkAddress& address) {
    reached.push_back(addressText(address));
    return std::shared_ptr<PrinterConnector>();
  }};
  // 70000 is refused because a TCP port ends at 65535.
  const auto printers = directPrintersOf({{"Mutfak", "192.168.1.50"},
                                          {"Bar", "bar.local:9101"},
                                          {"Kötü", "http://192.168.1.9"},
                                          {"Boşluk", "192.168.1.9 9100"},
                                          {"UNC", R"(\\sunucu\yazici)"},
                                          {"IPv6", "[::1]:9100"},
                                          {"Port", "192.168.1.9:70000"},
                                          {"mutfak", "10.0.0.2"}},
                                         {}, ways, [&](PrinterKind kind, std::string_view why) {
                                           EXPECT_EQ(kind, PrinterKind::network);
                                           skipped.emplace_back(why);
                                         });
  // An ASSERT, since the lines below index the vector.
  ASSERT_EQ(printers.size(), 2u);
  EXPECT_EQ(printers[0].name, "Mutfak");
  EXPECT_EQ(printers[0].place, "192.168.1.50:9100");
  EXPECT_EQ(printers[1].place, "bar.local:9101");
  // No connector is asked for on behalf of a skipped entry, not even the repeated name with its
  // readable address.
  EXPECT_EQ(reached, (std::vector<std::string>{"192.168.1.50:9100", "bar.local:9101"}));
  EXPECT_EQ(skipped.size(), 6u);
  // Skips are reported in the order of the entries, so the repeated name comes last and "Kötü",
  // the third entry, comes first.
  EXPECT_EQ(skipped.back(), "mutfak: bu ad bir kez daha verilmiş");
  EXPECT_EQ(skipped.front(), "Kötü: adres okunamadı (http://192.168.1.9)");
}

// Numbers out of range fall back one by one while the printer stays: baud -5 becomes 9600, 9 data
// bits become 8, 3 stop bits become 1. The port is put in capitals ("com12" gives "COM12"), but
// parity "e" stays as written. An unknown flow word is stricter: "rts" skips the printer instead
// of falling back to no flow control.
TEST(DirectPrinterSettings, SerialPrintersGetTheScalesLineDefaultsAndOnlyComPorts) {
  const struct {
    core::SerialPrinterSetting setting;
    std::optional<serial::LineSettings> line;  // nothing: skipped
    const char* why;
  } cases[] = {
      {{"Kasa", "COM4"}, serial::LineSettings{"COM4", 9600, 8, "", 1, serial::Flow::none}, ""},
      {{"Kasa", "com12", 19200, 7, "O", 2, "xon_xoff"},
       serial::LineSettings{"COM12", 19200, 7, "O", 2, serial::Flow::xonXoff},
       ""},
      {{"Kasa", "COM4", -5, 9, "e", 3, "dtr_dsr"},
       serial::LineSettings{"COM4", 9600, 8, "e", 1, serial::Flow::dtrDsr},
       ""},
      {{"Kasa", "COM3", 0, 0, "", 0, "rts_cts"},
       serial::LineSettings{"COM3", 9600, 8, "", 1, serial::Flow::rtsCts},
       ""},
      {{"Kasa", "LPT1"}, std::nullopt, "Kasa: port okunamadı (LPT1)"},
      {{"Kasa", R"(\\.\COM4)"}, std::nullopt, R"(Kasa: port okunamadı (\\.\COM4))"},
      {{"Kasa", ""}, std::nullopt, "Kasa: port okunamadı ()"},
      {{"Kasa", "COM4", 9600, 8, "", 1, "rts"},
       std::nullopt,
       "Kasa: akış denetimi okunamadı (rts)"},
      // A name a network printer has already.
      {{"mutfak", "COM4"}, std::nullopt, "mutfak: bu ad bir kez daha verilmiş"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting.port + " " + c.setting.flow);
    std::vector<serial::LineSettings> lines;  // the lines the ways were made for
    std::vector<std::string> skipped;
    const PrinterWays ways{
        .network = [](const NetworkAddress&) { return std::shared_ptr<PrinterConnector>(); },
        .serial =
            [&](const serial::LineSettings& line) {
              lines.push_back(line);
              return std::shared_ptr<PrinterConnector>();
            }};
    // The network printer is there in every case: it gives the last case a name to clash with, and
    // makes the count 1 when the serial entry is skipped and 2 when it holds.
    const auto printers = directPrintersOf({{"Mutfak", "10.0.0.9"}}, {c.setting}, ways,
                                           [&](PrinterKind kind, std::string_view why) {
                                             EXPECT_EQ(kind, PrinterKind::serial);
                                             skipped.emplace_back(why);
                                           });
    if (!c.line) {
      EXPECT_EQ(printers.size(), 1u);
      // The entry is refused before a connector is made for its line.
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(skipped, std::vector<std::string>{c.why});
      continue;
    }
    ASSERT_EQ(printers.size(), 2u);
    EXPECT_TRUE(skipped.empty());
    // Serial printers follow the network ones in the list, so "Kasa" is at index 1.
    const DirectPrinter& p = printers[1];
    EXPECT_EQ(p.name, "Kasa");
    EXPECT_EQ(p.kind, PrinterKind::serial);
    // The place is the port in its capital form, not as the setting spelled it.
    EXPECT_EQ(p.place, c.line->port);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].port, c.line->port);
    EXPECT_EQ(lines[0].baud, c.line->baud);
    EXPECT_EQ(lines[0].bits, c.line->bits);
    EXPECT_EQ(lines[0].parity, c.line->parity);
    EXPECT_EQ(lines[0].stop, c.line->stop);
    EXPECT_EQ(lines[0].flow, c.line->flow);
  }
}

// Only names must differ: "Kasa" and "İade" share COM4 and both stay in the list, one network and
// three serial printers in all. A lookup by that port gives the earlier entry.
TEST(DirectPrinterSettings, ASerialPrinterIsFoundByItsPortLetterCaseAside) {
  const PrinterWays ways{
      .network = [](const NetworkAddress&) { return std::shared_ptr<PrinterConnector>(); },
      .serial = [](const serial::LineSettings&) { return std::shared_ptr<PrinterConnector>(); }};
  DirectPrinters printers(directPrintersOf(
      {{"Mutfak", "10.0.0.9"}}, {{"Kasa", "COM4"}, {"İade", "com4"}, {"Bar", "COM5"}}, ways,
      [](PrinterKind, std::string_view why) { FAIL() << why; }));
  ASSERT_EQ(printers.printers().size(), 4u);
  // A port without a printer gives null, so this must hold before the name is read through the
  // pointer.
  ASSERT_NE(printers.onSerialPort("com4"), nullptr);
  EXPECT_EQ(printers.onSerialPort("com4")->name, "Kasa");
  EXPECT_EQ(printers.onSerialPort("COM5")->name, "Bar");
  EXPECT_EQ(printers.onSerialPort("COM7"), nullptr);
  // A network printer's place is no port.
  EXPECT_EQ(printers.onSerialPort("10.0.0.9:9100"), nullptr);
}

}  // namespace
}  // namespace dravok::print::link

namespace dravok::print::link {
namespace {

// A drawer setting that does not read is reported through the note callback, not the skip
// callback, and the printer stays with no sense. A setting left out is different: it means open
// when high.
TEST(DirectPrinterSettings, TheDrawersSenseIsReadAndOneThatDoesNotReadLeavesTheDrawerUntold) {
  using printer::DrawerSense;
  const struct {
    std::optional<std::string> written;
    std::optional<DrawerSense> sense;
    const char* noted;
  } cases[] = {
      {std::nullopt, DrawerSense::openWhenHigh, ""},
      {"high", DrawerSense::openWhenHigh, ""},
      {"low", DrawerSense::openWhenLow, ""},
      {"açık", std::nullopt,
       "Mutfak: çekmece ayarı okunamadı (\"drawer_open_when\": açık); yazdırır, çekmecesinin "
       "durumu bilinmez"},
      {"1", std::nullopt,
       "Mutfak: çekmece ayarı okunamadı (\"drawer_open_when\": 1); yazdırır, çekmecesinin durumu "
       "bilinmez"},
  };
  const PrinterWays ways{
      .network = [](const NetworkAddress&) { return std::shared_ptr<PrinterConnector>(); },
      .serial = [](const serial::LineSettings&) { return std::shared_ptr<PrinterConnector>(); }};
  for (const auto& c : cases) {
    std::vector<std::string> noted;
    const auto note = [&](PrinterKind, std::string_view what) { noted.emplace_back(what); };
    // Any skip fails the test, as both entries have a good address or port whatever the drawer
    // setting says.
    const auto never = [](PrinterKind, std::string_view why) { ADD_FAILURE() << why; };
    core::SerialPrinterSetting serial{"Kasa", "COM4"};
    // The serial entry gets a setting only in the "low" case, which shows that serial printers
    // read it too. In the unreadable cases it is left out, so the single note expected comes from
    // "Mutfak" alone.
    serial.drawerOpenWhen = c.written == "low" ? c.written : std::nullopt;
    const auto printers =
        directPrintersOf({{"Mutfak", "10.0.0.9", c.written}}, {serial}, ways, never, note);
    ASSERT_EQ(printers.size(), 2u) << "the printer prints whatever its drawer setting";
    EXPECT_EQ(printers[0].drawerSense, c.sense) << c.written.value_or("(none)");
    EXPECT_EQ(printers[1].drawerSense,
              c.written == "low" ? DrawerSense::openWhenLow : DrawerSense::openWhenHigh);
    // An empty text in the table, whose first character is the terminating zero, means that no
    // note at all is expected.
    EXPECT_EQ(noted, c.noted[0] ? std::vector<std::string>{c.noted} : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace dravok::print::link
