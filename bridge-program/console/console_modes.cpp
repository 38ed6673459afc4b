#include "bridge-program/console/console_modes.h"
#include "bridge-program/session/register_codes.h"

#include <array>

#include "bridge-program/commands/replies.h"
#include "bridge-program/service/run.h"
#include "bridge-program/session/connection_settings.h"

namespace dravok::kopru {

using M = ecr::Members;

namespace {

struct ConsoleMode {
  std::string_view name;
  std::string_view title;
  // Shown before the connection test, whose message is then green or red.
  std::string_view testStep;
  CmdStatus (*work)(Technician&, const Reply&);
};

constexpr std::array<ConsoleMode, 4> kModes{{
    {"satis", "== HAVYA 2,00 TL nakit satış (Bilsoft kaydındaki biçimle) ==", "", satis},
    {"izle", "== Adım adım izleme: her komuttan sonra durur ==", "", izle},
    {"kurtar", "== Açık fişi iptal etme / teşhis ==", "", kurtar},
    {"adim", "== Verifone adım adım deneme ==", "\n[1] Bağlantı, eşleşme, cihaz durumu", adim},
}};

const ConsoleMode* findMode(std::string_view name) {
  for (const ConsoleMode& m : kModes) {
    if (m.name == name) return &m;
  }
  return nullptr;
}

}  // namespace

bool isConsoleMode(std::string_view mode) {
  return findMode(mode) != nullptr;
}

Result<int> runConsoleMode(std::string_view mode, std::string_view connection,
                           RegisterSession& session, Console& console) {
  const ConsoleMode* m = findMode(mode);
  if (m == nullptr) return Error{"Bilinmeyen ekran: " + std::string(mode)};
  bj::object request;
  request["action"] = "test";
  if (Status read = connFromArg(request, connection); !read) return read.error();

  LockedSession locked = session.lock();
  Technician t(locked, console);
  t.say(m->title, Colour::Cyan);
  if (!m->testStep.empty()) t.say(m->testStep, Colour::Cyan);
  const auto test = run(locked, bridgeRequest(std::move(request)));
  if (!test) return Error{test.error().message};
  const bool paid = test->outcome == Outcome::paid;
  const Colour colour = m->testStep.empty() ? Colour::Plain : (paid ? Colour::Green : Colour::Red);
  t.say("  -> " + test->message, colour);
  if (!paid) return 1;

  if (CmdStatus worked = m->work(t, *test); !worked) {
    t.say("\nHATA: " + worked.error().message, Colour::Red);
  }
  locked.disconnect();
  t.say("\nKapatmak için Enter...", Colour::Plain);
  t.readLine();
  return 0;
}

bool inSaleMode(Technician& t, const Reply& test) {
  return replyText(test.fields, "ecr_mode") == t.session().modeExplain(kModeSale);
}

CmdStatus loginForSale(Technician& t, std::string_view loginStep, std::string_view modeStep) {
  auto [id, password] = t.readCashier();
  if (auto r =
          t.step(loginStep, "Kasiyer girişi", ecr::Tags::msgREQ_CashierLogin,
                 record({{&M::CashierId, std::move(id)}, {&M::CashierPwd, std::move(password)}}));
      !r) {
    return r.error();
  }
  if (auto r = t.step(modeStep, "Satış konumuna geç", ecr::Tags::msgREQ_ChangeEcrMode,
                      record({{&M::EcrMode, std::string(kModeSaleText)}}));
      !r) {
    return r.error();
  }
  return {};
}

CmdStatus sayDurum(Technician& t) {
  const auto durum = t.durum();
  if (!durum) return durum.error();
  t.say("Durum: " + *durum, Colour::Cyan);
  return {};
}

ecr::Members zeroCashPayment() {
  return record({{&M::PaymentType, "1"}, {&M::Amount, "000000000000"}});
}

}  // namespace dravok::kopru
