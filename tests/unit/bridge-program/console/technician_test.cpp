// The helpers the technician modes share: questions, steps and the status line.
#include "bridge-program/console/technician.h"

#include <gtest/gtest.h>

#include "tests/unit/bridge-program/console/console_mode_fixture.h"

namespace dravok::kopru::testing {
namespace {

using ecr::Tags;

class TechnicianTest : public ConsoleModeTest {};

TEST_F(TechnicianTest, AskIsYesOnlyForATrimmedEOrE) {
  const std::pair<const char*, bool> cases[] = {
      {"E", true}, {"e", true},     {" e ", true}, {"\tE\t", true}, {"H", false},
      {"", false}, {"evet", false}, {"EE", false}, {"Evet", false}, {"h", false},
  };
  for (const auto& [answer, yes] : cases) {
    console.typed = {answer};
    LockedSession s = locked();
    Technician t(s, console);
    EXPECT_EQ(t.ask("\nDevam?"), yes) << '"' << answer << '"';
  }
  expectScreen({{"", Colour::Plain}, {"Devam? (E/H): E", Colour::Plain}});
  // No input at all is no.
  console.typed.clear();
  LockedSession s = locked();
  Technician t(s, console);
  EXPECT_FALSE(t.ask("Devam?"));
}

TEST_F(TechnicianTest, StepShowsTheResponseFieldsAndTheOutcome) {
  struct Case {
    int result;
    ecr::Members response;
    std::vector<Line> fields;  // in the order of the record's fields, names padded to 20
    Line outcome;
    bool ok;
  };
  const Line accepted{"    InternalErrNum       0000", Colour::Grey};
  const Case cases[] = {
      {0,
       okWith({{"TranStatus", "3"}, {"ReceiptNum", "15"}}),
       {accepted,
        {"    TranStatus           3", Colour::Grey},
        {"    ReceiptNum           15", Colour::Grey}},
       {"  -> BAŞARILI", Colour::Green},
       true},
      {0,
       internal("0012"),
       {{"    InternalErrNum       0012", Colour::Grey}},
       {"  -> HATA 0 / cihaz: 12 açıklama 12", Colour::Red},
       false},
      {-4, {}, {}, {"  -> HATA -4: açıklama -4", Colour::Red}, false},
      {5,
       internal("0009"),
       {{"    InternalErrNum       0009", Colour::Grey}},
       {"  -> HATA 5 / cihaz: 9 açıklama 9", Colour::Red},
       false},
      {7, internal("0000"), {accepted}, {"  -> HATA 7: açıklama 7", Colour::Red}, false},
      {0,
       internal("-2"),
       {{"    InternalErrNum       -2", Colour::Grey}},
       {"  -> BAŞARILI", Colour::Green},
       true},
  };
  connect();
  for (const Case& c : cases) {
    console.writes.clear();
    script.expect({Tags::msgREQ_RcptBegin, {{"DocumentType", "0"}}, c.result, c.response});
    LockedSession s = locked();
    Technician t(s, console);
    const auto response = t.step("4-2", "Fiş başlat", Tags::msgREQ_RcptBegin,
                                 record({{&ecr::Members::DocumentType, "0"}}));
    ASSERT_TRUE(response.ok()) << response.error().message;
    EXPECT_EQ(response->InternalErrNum, c.response.InternalErrNum);
    EXPECT_EQ(t.lastOk(), c.ok) << c.outcome.text;
    std::vector<Line> expected = {{"", Colour::Cyan}, {"[4-2] Fiş başlat", Colour::Cyan}};
    expected.insert(expected.end(), c.fields.begin(), c.fields.end());
    expected.push_back(c.outcome);
    EXPECT_EQ(console.lines(), expected);
  }
}

TEST_F(TechnicianTest, DurumAndAcikReadTheStatus) {
  connect();
  ecr::Members open = status("2", "4");
  open.ReceiptNum = "15";
  expectPing(open);
  expectPing(status("3", "1"));
  expectPing(status("2", "3"));
  expectPing(status("2", ""));
  LockedSession s = locked();
  Technician t(s, console);
  EXPECT_EQ(t.durum().value(), "4 fiş durumu 4 / mod mod 2 / fiş 15");
  EXPECT_FALSE(t.acik().value());
  EXPECT_TRUE(t.acik().value());
  EXPECT_FALSE(t.acik().value());
}

TEST_F(TechnicianTest, CashierIsReadTrimmedAndNeverLogged) {
  console.typed = {" 01 ", "\tgizli şifre 9 "};
  LockedSession s = locked();
  Technician t(s, console);
  const auto [id, password] = t.readCashier();
  EXPECT_EQ(id, "01");
  EXPECT_EQ(password, "gizli şifre 9");
  expectScreen({{"Kasiyer no (ör. 01):  01 ", Colour::Plain},
                {"Kasiyer şifresi: \tgizli şifre 9 ", Colour::Plain}});
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace dravok::kopru::testing
