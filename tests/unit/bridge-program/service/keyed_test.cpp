// Keyed requests against a register that keeps its state across bridge restarts: a repeat
// answers the first outcome, and after a crash at any step the repeat tells the truth without a
// second payment.
#include "bridge-program/service/keyed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "bridge-program/service/serve.h"
#include "common/json/json_codec.h"
#include "tests/unit/bridge-program/service/model_register.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/scratch_dir.h"

namespace dravok::kopru::testing {
namespace {

using dravok::testing::ScratchDir;
using ecr::Tags;

const std::string kConn = R"("conn":"ethernet","ip":"10.0.0.5")";
// 10 + 2.50 lira: 1250 kuruş.
const std::string kBasket =
    R"("method":"card","amount":12.5,"items":[{"name":"ekmek","unit_price":10},)"
    R"({"name":"çay","unit_price":2.5}])";

std::string sale(const std::string& key, const std::string& basket = kBasket) {
  return "{" + kConn + R"(,"action":"sale",)" + basket + R"(,"idempotency_key":")" + key + "\"}";
}

// The journal's file while another program holds it open without sharing: it cannot be read
// until `held` is cleared; everything else goes to the file on the disk.
struct HeldFile final : JournalFile {
  explicit HeldFile(std::string path) : disk(journalFileAt(std::move(path))) {}
  Result<std::optional<std::string>> read() override {
    if (held) return Error{"Dosya başka bir işlem tarafından kullanılıyor"};
    return disk->read();
  }
  std::optional<AppendFailure> append(std::string_view bytes) override {
    return disk->append(bytes);
  }
  Status replace(std::string_view bytes) override { return disk->replace(bytes); }
  Result<std::uint64_t> freeSpace() override { return disk->freeSpace(); }

  std::unique_ptr<JournalFile> disk;
  bool held = true;
};

class KeyedRequests : public ::testing::Test {
 protected:
  KeyedRequests() { start(); }

  void start() {
    Environment env;
    env.loadLibrary = [this]() -> Result<std::unique_ptr<ecr::EcrLibrary>> {
      return std::unique_ptr<ecr::EcrLibrary>(std::make_unique<ModelLibrary>(model));
    };
    env.clock = &clock;
    env.log = [this](std::string_view text) { log.emplace_back(text); };
    env.appFolder = dir.str();
    session = std::make_unique<RegisterSession>(std::move(env));
    journal = std::make_unique<SaleJournal>(JournalOptions{
        .path = journalPath(), .now = [this] { return wallClock; }, .file = journalFile});
  }

  // The bridge process ends and a new one starts: only the journal file and the register stay.
  void restart() {
    session.reset();
    journal.reset();
    start();
  }

  // The first attempt dies at the given exchange: whatever the dead bridge did afterwards never
  // reached the register or the disk. Then a new bridge starts.
  bj::object crashAt(ModelRegister::Death death, const std::string& request) {
    std::string onDisk;
    model.death = death;
    model.onDeath = [&] { onDisk = ScratchDir::read(fsPath(journalPath())); };
    post(request);
    EXPECT_TRUE(model.dead) << "the first attempt never reached " << ecr::tagName(death.tag);
    ScratchDir::write(fsPath(journalPath()), onDisk);
    model.revive();
    restart();
    return decode(onDisk);
  }

  static bj::object decode(const std::string& journalText) {
    journal::JournalIndex index;
    index.applyAll(journalText);
    bj::object steps;
    for (const std::string& key : index.order()) {
      bj::array names;
      for (const auto step : index.find(key)->steps) names.emplace_back(journal::stepName(step));
      steps[key] = names;
    }
    return steps;
  }

  bj::object post(const std::string& request) {
    LockedSession locked = session->lock();
    return serveLine(locked, request, journal.get());
  }

  std::string journalPath() const { return dir.sub("satis-gunlugu.jsonl"); }

  static std::string text(const bj::object& reply, std::string_view key) {
    const bj::value* v = reply.if_contains(key);
    return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
  }

  // The register holds a paid receipt for the basket exactly when the reply says "paid".
  void expectTruth(const bj::object& reply) {
    int paidReceipts = 0;
    for (const auto& r : model.closed) {
      if (!r.cancelled && r.paid == 1250) ++paidReceipts;
    }
    EXPECT_LE(model.payments.size(), 1u) << "a second payment for one key";
    EXPECT_EQ(text(reply, "status") == "paid", paidReceipts == 1) << encodeJson(reply);
    EXPECT_FALSE(model.open) << "a receipt left open: " << encodeJson(reply);
  }

  ScratchDir dir;
  ModelRegister model;
  dravok::testing::FakeClock clock;
  std::int64_t wallClock = 1'765'000'000;
  std::vector<std::string> log;
  std::unique_ptr<RegisterSession> session;
  std::unique_ptr<SaleJournal> journal;
  std::shared_ptr<JournalFile> journalFile;  // the file at journalPath() when null
};

TEST_F(KeyedRequests, ARepeatAnswersTheFirstReplyWithoutTouchingTheRegister) {
  const bj::object first = post(sale("sepet-1"));
  ASSERT_EQ(text(first, "status"), "paid") << encodeJson(first);
  const auto exchanges = model.exchanges;

  for (int round = 0; round < 2; ++round) {
    bj::object again = post(sale("sepet-1"));
    EXPECT_EQ(again.at("replayed"), true);
    again.erase("replayed");
    EXPECT_EQ(again, first);
  }
  // The journal outlives the bridge.
  restart();
  bj::object afterRestart = post(sale("sepet-1"));
  afterRestart.erase("replayed");
  afterRestart.erase("connected");
  bj::object expected = first;
  expected.erase("connected");
  EXPECT_EQ(afterRestart, expected);
  EXPECT_EQ(model.exchanges, exchanges);
  EXPECT_EQ(model.payments.size(), 1u);
  EXPECT_EQ(journal->find("sepet-1")->replayed, 3);
}

TEST_F(KeyedRequests, AnotherRequestUnderAUsedKeyIsRefusedWithNothingSent) {
  post(sale("sepet-1"));
  const auto exchanges = model.exchanges;
  const bj::object other = post(
      sale("sepet-1", R"("method":"card","amount":10,"items":[{"name":"ekmek","unit_price":10}])"));
  EXPECT_EQ(other.at("key_conflict"), true);
  EXPECT_EQ(text(other, "status"), "error");
  EXPECT_NE(text(other, "message").find("başka bir istekle kullanıldı"), std::string::npos);
  EXPECT_EQ(model.exchanges, exchanges);
  EXPECT_EQ(model.payments.size(), 1u);
}

TEST_F(KeyedRequests, WithoutAKeyEveryPostIsASale) {
  const std::string unkeyed = "{" + kConn + R"(,"action":"sale",)" + kBasket + "}";
  EXPECT_EQ(text(post(unkeyed), "status"), "paid");
  EXPECT_EQ(text(post(unkeyed), "status"), "paid");
  EXPECT_EQ(model.payments.size(), 2u);
  EXPECT_EQ(journal->index().size(), 0u);
}

struct CrashCase {
  const char* name;
  ModelRegister::Death death;
  std::vector<std::string> stepsOnDisk;  // the journal's steps when the bridge died
  const char* status;                    // of the repeat
  const char* message;                   // a piece of it
  std::size_t payments;
};

TEST_F(KeyedRequests, ARepeatAfterACrashAtAnyStepTellsTheTruthWithAtMostOnePayment) {
  const std::vector<CrashCase> cases = {
      {"after the lines",
       {Tags::msgREQ_BatchTran, true},
       {"opened"},
       "paid",
       "Kart ödemesi alındı",
       1},
      {"before the payment",
       {Tags::msgREQ_DoPayment, false},
       {"opened", "lines", "payment"},
       "failed",
       "ödeme alınmamıştı; fiş iptal edildi",
       0},
      {"after the payment was sent",
       {Tags::msgREQ_DoPayment, true},
       {"opened", "lines", "payment"},
       "paid",
       "fiş şimdi kapatıldı",
       1},
      {"after the payment was answered",
       {Tags::msgREQ_ReceiptEnd, false},
       {"opened", "lines", "payment", "answered", "closing"},
       "paid",
       "fiş şimdi kapatıldı",
       1},
      {"after the close",
       {Tags::msgREQ_ReceiptEnd, true},
       {"opened", "lines", "payment", "answered", "closing"},
       "paid",
       "fiş cihazda kapanmış",
       1},
  };
  for (const CrashCase& c : cases) {
    SCOPED_TRACE(c.name);
    model = ModelRegister{};
    const std::string key = std::string("sepet ") + c.name;
    const bj::object onDisk = crashAt(c.death, sale(key));
    bj::array expectedSteps;
    for (const auto& step : c.stepsOnDisk) expectedSteps.emplace_back(step);
    EXPECT_EQ(onDisk.at(key), expectedSteps);

    const bj::object repeat = post(sale(key));
    EXPECT_EQ(text(repeat, "status"), c.status) << encodeJson(repeat);
    EXPECT_NE(text(repeat, "message").find(c.message), std::string::npos) << encodeJson(repeat);
    EXPECT_EQ(model.payments.size(), c.payments);
    expectTruth(repeat);

    // Settled once: the next repeat is a replay.
    const auto exchanges = model.exchanges;
    bj::object third = post(sale(key));
    EXPECT_EQ(third.at("replayed"), true);
    EXPECT_EQ(text(third, "status"), c.status);
    EXPECT_EQ(model.exchanges, exchanges);
  }
}

TEST_F(KeyedRequests, ALaterSaleThatEndsAnAbandonedReceiptRecordsHowItsKeyEnded) {
  struct Case {
    const char* name;
    ModelRegister::Death death;
    const char* status;  // of the abandoned key, as its repeat answers
  };
  const std::vector<Case> cases = {
      // Unpaid: the later sale cancels it.
      {"unpaid", {Tags::msgREQ_BatchTran, true}, "failed"},
      // Paid: the register will not cancel it; the later sale closes it.
      {"paid", {Tags::msgREQ_DoPayment, true}, "paid"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model = ModelRegister{};
    std::filesystem::remove(fsPath(journalPath()));
    restart();
    crashAt(c.death, sale("ilk"));
    EXPECT_EQ(text(post(sale("sonraki")), "status"), "paid");
    const auto exchanges = model.exchanges;
    const bj::object repeat = post(sale("ilk"));
    EXPECT_EQ(repeat.at("replayed"), true);
    EXPECT_EQ(text(repeat, "status"), c.status) << encodeJson(repeat);
    EXPECT_EQ(model.exchanges, exchanges);
    EXPECT_EQ(model.payments.size(), std::string(c.name) == "paid" ? 2u : 1u);
    EXPECT_FALSE(model.open);
  }
}

// A finished receipt looks the same on the register closed or cancelled, and its number starts
// again after a Z report: "paid" needs the register's own acceptance of this payment.
TEST_F(KeyedRequests, ARepeatSaysPaidOnlyOnTheRegistersWordOnThisPayment) {
  const char* const kUnknown = "sonucu yazarkasadan doğrulanamadı";
  struct Case {
    const char* name;
    ModelRegister::Death death;
    std::function<void(ModelRegister&)> byHand;  // at the register, before the repeat
    const char* status;
    const char* message;
    std::size_t payments;
    bool authCode;  // the repeat carries the first attempt's authorisation code
  };
  const std::vector<Case> cases = {
      {"the payment sent but never taken, the receipt cancelled at the register",
       {Tags::msgREQ_DoPayment, false},
       [](ModelRegister& m) { m.endOpenReceipt(/*cancelled=*/true); },
       "failed",
       kUnknown,
       0,
       false},
      {"the payment taken but its answer lost, the receipt closed at the register",
       {Tags::msgREQ_DoPayment, true},
       [](ModelRegister& m) { m.endOpenReceipt(/*cancelled=*/false); },
       "failed",
       kUnknown,
       1,
       false},
      {"the payment answered, the receipt closed at the register",
       {Tags::msgREQ_ReceiptEnd, false},
       [](ModelRegister& m) { m.endOpenReceipt(/*cancelled=*/false); },
       "paid",
       "fiş cihazda kapanmış (Z 43 / fiş 7)",
       1,
       true},
      {"the receipt cancelled, a Z report, and another sale's receipt 7 open now",
       {Tags::msgREQ_DoPayment, false},
       [](ModelRegister& m) {
         m.endOpenReceipt(/*cancelled=*/true);
         m.zReport();
         m.receiptNum = 7;
         m.open = ModelReceipt{7, 500};
         m.tran = 3;
       },
       "failed",
       kUnknown,
       0,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model = ModelRegister{};
    const std::string key = std::string("sepet ") + c.name;
    crashAt(c.death, sale(key));
    c.byHand(model);
    const std::optional<ModelReceipt> openBefore = model.open;

    const bj::object repeat = post(sale(key));
    EXPECT_EQ(text(repeat, "status"), c.status) << encodeJson(repeat);
    EXPECT_NE(text(repeat, "message").find(c.message), std::string::npos) << encodeJson(repeat);
    EXPECT_EQ(text(repeat, "auth_code"), c.authCode ? "654321" : "") << encodeJson(repeat);
    EXPECT_EQ(model.payments.size(), c.payments);
    // Another sale's receipt is neither closed nor cancelled by this repeat.
    EXPECT_EQ(model.open.has_value(), openBefore.has_value());
    EXPECT_EQ(std::count(model.exchanges.begin(), model.exchanges.end(), "msgREQ_DoTran"), 0);
  }
}

// The next customer's sale finds the abandoned receipt ended: it writes the abandoned key's
// outcome only when the register had accepted that key's payment.
TEST_F(KeyedRequests, ALaterSaleWritesAnAbandonedKeyPaidOnlyOnTheRegistersWord) {
  struct Case {
    const char* name;
    ModelRegister::Death death;
    bool cancelledByHand;
    const char* status;  // of the abandoned key's repeat
    bool replayed;       // its outcome was written by the later sale
  };
  const std::vector<Case> cases = {
      {"the payment never taken, the receipt cancelled at the register",
       {Tags::msgREQ_DoPayment, false},
       true,
       "failed",
       false},
      {"the payment answered, the receipt closed at the register",
       {Tags::msgREQ_ReceiptEnd, false},
       false,
       "paid",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model = ModelRegister{};
    std::filesystem::remove(fsPath(journalPath()));
    restart();
    crashAt(c.death, sale("ilk"));
    model.endOpenReceipt(c.cancelledByHand);
    EXPECT_EQ(text(post(sale("sonraki")), "status"), "paid");
    const bj::object repeat = post(sale("ilk"));
    EXPECT_EQ(repeat.contains("replayed"), c.replayed) << encodeJson(repeat);
    EXPECT_EQ(text(repeat, "status"), c.status) << encodeJson(repeat);
  }
}

TEST_F(KeyedRequests, ACommandCutShortIsNotSentAgain) {
  const std::string zReport =
      "{" + kConn + R"(,"action":"zreport","cmd":"zreport","idempotency_key":"z-15"})";
  crashAt({Tags::msgREQ_PrintReport, true}, zReport);
  const bj::object repeat = post(zReport);
  EXPECT_EQ(text(repeat, "status"), "failed");
  EXPECT_NE(text(repeat, "message").find("İstek yeniden gönderilmedi"), std::string::npos);
  EXPECT_EQ(std::count(model.exchanges.begin(), model.exchanges.end(), "msgREQ_PrintReport"), 1);
}

TEST_F(KeyedRequests, AnErrorBeforeAnyChangeLeavesTheKeyToTheNextAttempt) {
  // The register is unreachable: the attempt changes nothing and decides nothing.
  model.death = ModelRegister::Death{Tags::msgREQ_GMP3Echo, false};
  const bj::object first = post(sale("sepet-9"));
  EXPECT_EQ(text(first, "status"), "error") << encodeJson(first);
  model.revive();
  restart();
  EXPECT_EQ(text(post(sale("sepet-9")), "status"), "paid");
  EXPECT_EQ(model.payments.size(), 1u);
}

TEST_F(KeyedRequests, ATornLastLineIsIgnoredAndTheNextLineStillReads) {
  EXPECT_EQ(text(post(sale("a")), "status"), "paid");
  restart();
  const std::string whole = ScratchDir::read(fsPath(journalPath()));
  ScratchDir::write(fsPath(journalPath()), whole + R"({"time":1765000000,"key":"b","step":"rec)");
  restart();
  EXPECT_EQ(post(sale("a")).at("replayed"), true);
  EXPECT_EQ(text(post(sale("b")), "status"), "paid");
  restart();
  EXPECT_EQ(post(sale("b")).at("replayed"), true);
  EXPECT_EQ(model.payments.size(), 2u);
}

TEST_F(KeyedRequests, AJournalThatCannotBeReadRefusesKeyedRequestsUntilItReads) {
  ASSERT_EQ(text(post(sale("a")), "status"), "paid");
  // A bridge starts while another program holds the journal.
  auto held = std::make_shared<HeldFile>(journalPath());
  journalFile = held;
  restart();
  const auto exchanges = model.exchanges;
  const bj::object refused = post(sale("a"));
  EXPECT_EQ(text(refused, "status"), "error");
  EXPECT_EQ(text(refused, "message").rfind("Satış günlüğü okunamadı (", 0), 0u)
      << encodeJson(refused);
  EXPECT_EQ(model.exchanges, exchanges) << "a keyed request reached the register";
  // Requests without a key go on.
  const std::string status = "{" + kConn + R"(,"action":"status","cmd":"status"})";
  EXPECT_EQ(text(post(status), "status"), "paid");
  // Let go, the next keyed request reads the journal: the paid key is answered, not charged.
  held->held = false;
  const bj::object again = post(sale("a"));
  EXPECT_EQ(again.at("replayed"), true) << encodeJson(again);
  EXPECT_EQ(model.payments.size(), 1u);
}

TEST_F(KeyedRequests, AnUnfinishedSaleIsNotResumedWhenTheJournalCannotNoteIt) {
  crashAt({Tags::msgREQ_BatchTran, false}, sale("yarım"));
  const auto exchanges = model.exchanges;
  // A file that can be read but no longer written to: the resumed attempt sends nothing.
  struct Unwritable final : JournalFile {
    explicit Unwritable(std::shared_ptr<JournalFile> f) : file(std::move(f)) {}
    Result<std::optional<std::string>> read() override { return file->read(); }
    std::optional<AppendFailure> append(std::string_view) override {
      return AppendFailure{Error{"Erişim engellendi"}, false};
    }
    Status replace(std::string_view) override { return Error{"Erişim engellendi"}; }
    Result<std::uint64_t> freeSpace() override { return file->freeSpace(); }
    std::shared_ptr<JournalFile> file;
  };
  journalFile = std::make_shared<Unwritable>(journalFileAt(journalPath()));
  restart();
  const bj::object repeat = post(sale("yarım"));
  EXPECT_EQ(text(repeat, "status"), "error") << encodeJson(repeat);
  EXPECT_NE(text(repeat, "message").find("günlüğü diske yazılamadığı"), std::string::npos);
  for (std::size_t i = exchanges.size(); i < model.exchanges.size(); ++i) {
    EXPECT_TRUE(model.exchanges[i] == "msgREQ_GMP3Echo" || model.exchanges[i] == "msgREQ_Ping" ||
                model.exchanges[i] == "msgREQ_GMP3Pair")
        << "sent while the journal could not note it: " << model.exchanges[i];
  }
  EXPECT_TRUE(model.payments.empty());
}

TEST_F(KeyedRequests, ReadOnlyActionsIgnoreTheirKey) {
  const std::string status =
      "{" + kConn + R"(,"action":"status","cmd":"status","idempotency_key":"s"})";
  post(status);
  post(status);
  EXPECT_EQ(std::count(model.exchanges.begin(), model.exchanges.end(), "msgREQ_Ping"), 2);
  EXPECT_EQ(journal->index().size(), 0u);
}

}  // namespace
}  // namespace dravok::kopru::testing
