#include "bridge-program/console/console_modes.h"
#include "bridge-program/session/register_codes.h"

#include <array>

#include "bridge-program/commands/replies.h"
#include "bridge-program/service/run.h"
#include "bridge-program/session/connection_settings.h"
#include "bridge-program/session/error_text.h"

namespace dravok::kopru {

using M = ecr::Members;

namespace {

struct ConsoleMode {
  std::string_view name;
  std::string_view title;
  // Shown before the connection test, whose message is then green or red.
  std::string_view testStep;
  void (*work)(Technician&, const bj::object&);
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

int runConsoleMode(std::string_view mode, std::string_view connection, RegisterSession& session,
                   Console& console) {
  const ConsoleMode* m = findMode(mode);
  if (m == nullptr) throw BridgeError{"Bilinmeyen ekran: " + std::string(mode)};
  bj::object request;
  request["action"] = "test";
  connFromArg(request, connection);

  LockedSession locked = session.lock();
  Technician t(locked, console);
  t.say(m->title, Colour::Cyan);
  if (!m->testStep.empty()) t.say(m->testStep, Colour::Cyan);
  const bj::object test = run(locked, bridgeRequest(std::move(request)));
  const bool paid = replyText(test, "status") == "paid";
  const Colour colour = m->testStep.empty() ? Colour::Plain : (paid ? Colour::Green : Colour::Red);
  t.say("  -> " + replyText(test, "message"), colour);
  if (!paid) return 1;

  try {
    m->work(t, test);
  } catch (...) {
    t.say("\nHATA: " + errorText(std::current_exception()), Colour::Red);
  }
  locked.disconnect();
  t.say("\nKapatmak için Enter...", Colour::Plain);
  t.readLine();
  return 0;
}

bool inSaleMode(Technician& t, const bj::object& test) {
  return replyText(test, "ecr_mode") == t.session().modeExplain(kModeSale);
}

void loginForSale(Technician& t, std::string_view loginStep, std::string_view modeStep) {
  auto [id, password] = t.readCashier();
  t.step(loginStep, "Kasiyer girişi", ecr::Tags::msgREQ_CashierLogin,
         record({{&M::CashierId, std::move(id)}, {&M::CashierPwd, std::move(password)}}));
  t.step(modeStep, "Satış konumuna geç", ecr::Tags::msgREQ_ChangeEcrMode,
         record({{&M::EcrMode, std::string(kModeSaleText)}}));
}

ecr::Members zeroCashPayment() {
  return record({{&M::PaymentType, "1"}, {&M::Amount, "000000000000"}});
}

}  // namespace dravok::kopru
