// "kurtar": shows what the register says about its receipt, then cancels an open one.
#include <chrono>

#include "bridge-program/console/console_modes.h"
#include "bridge-program/session/parse_int.h"

namespace dravok::kopru {

using M = ecr::Members;

namespace {

// The register needs a moment after a cancel before its status shows it.
constexpr std::chrono::milliseconds kAfterCancel{1500};

std::string inquiryLine(const std::string& type, const CmdResult& r) {
  std::string line = "  bilgi sorgu " + type + ": kod " + std::to_string(r.result) + " / iç " +
                     r.response.InternalErrNum;
  if (!r.response.ProcessList.empty()) {
    line += " / işlem tipleri: ";
    for (std::size_t i = 0; i < r.response.ProcessList.size(); ++i) {
      if (i > 0) line += ',';
      line += r.response.ProcessList[i].ProcessType;
    }
  }
  if (!r.response.PointInfo.empty()) line += " / " + r.response.PointInfo;
  return line;
}

}  // namespace

CmdStatus kurtar(Technician& t, const Reply&) {
  using ecr::Tags;
  LockedSession& session = t.session();
  if (CmdStatus shown = sayDurum(t); !shown) return shown;
  const auto totalQuery = session.cmd(Tags::msgREQ_GetReceiptTot, {});
  if (!totalQuery) return totalQuery.error();
  const std::string total = totalQuery->response.Amount;
  t.say("Fiş toplamı: " + total, Colour::Cyan);
  for (const char* type : {"1", "2", "3", "4", "5"}) {
    const auto r = session.cmd(Tags::msgREQ_InfoInquiry, record({{&M::InfoQueryType, type}}));
    if (!r) return r.error();
    t.say(inquiryLine(type, *r), Colour::Grey);
  }

  auto open = t.acik();
  if (!open) return open.error();
  if (!*open) {
    t.say("Açık fiş yok.", Colour::Green);
    return {};
  }

  const std::pair<const char*, ecr::Members> cancels[] = {
      {"iptal A7 + CollectionId 0", record({{&M::ProcessType, "A7"}, {&M::CollectionId, "0"}})},
      {"iptal A7", record({{&M::ProcessType, "A7"}})},
      {"iptal A7 + tutar",
       record({{&M::Amount, total}, {&M::ProcessType, "A7"}, {&M::CollectionId, "0"}})},
  };
  for (const auto& [title, request] : cancels) {
    if (auto r = t.step("I", title, Tags::msgREQ_DoTran, request); !r) return r.error();
    session.sleep(kAfterCancel);
    if (CmdStatus shown = sayDurum(t); !shown) return shown;
    open = t.acik();
    if (!open) return open.error();
    if (!*open) break;
  }

  // An empty receipt cannot be cancelled as a sale, but closes with a payment of nothing.
  if (*open && parseInt(total) <= 0) {
    if (auto r = t.step(
            "K1", "0 TL nakit", Tags::msgREQ_DoPayment,
            record({{&M::PaymentType, "1"}, {&M::Amount, "000000000000"}, {&M::CurrIndex, "0"}}));
        !r) {
      return r.error();
    }
    if (auto r = t.step("K2", "Fişi kapat", Tags::msgREQ_ReceiptEnd, {}); !r) return r.error();
    open = t.acik();
    if (!open) return open.error();
  }

  if (*open) {
    t.say(
        "\nFiş hâlâ açık (içinde ürün var). Bu ekranı Talvoren'e iletin; isterseniz fişi "
        "Bilsoft'tan iptal edin.",
        Colour::Yellow);
  } else {
    t.say("\nFİŞ İPTAL EDİLDİ.", Colour::Green);
  }
  return {};
}

}  // namespace dravok::kopru
