/*
 * Decides whether the till is busy and words the reason for the cashier. Requests in service are
 * looked at first and the probes after them, and the first hit gives the reason. busyWhy() only
 * looks, while hold() also closes the gate to new requests before it looks.
 */
#include "agent/update/till_activity.h"

#include "common/journal/journal_index.h"

namespace dravok::update {

std::string busyText(BusyWith what) {
  switch (what) {
    case BusyWith::sale:
      return "Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin.";
    case BusyWith::print:
      return "Fiş yazdırılırken güncelleme yapılamaz; yazdırma bitince yeniden deneyin.";
    case BusyWith::scale:
      return "Tartı kullanılırken güncelleme yapılamaz; tartım bitince yeniden deneyin.";
    case BusyWith::other:
      break;
  }
  return "Kasada bir işlem sürerken güncelleme yapılamaz; işlem bitince yeniden deneyin.";
}

BusyWith busyWithPath(const std::string& path) {
  // Matches whole path segments: "/print" and "/print/x" are under "/print", "/printer" is not.
  const auto under = [&](const std::string& prefix) {
    return path == prefix || path.starts_with(prefix + "/");
  };
  if (under("/terminal")) return BusyWith::sale;
  if (under("/print") || under("/drawer")) return BusyWith::print;
  if (under("/scale")) return BusyWith::scale;
  return BusyWith::other;
}

bool saleJournalOpen(const std::string& path, std::int64_t since) {
  // The newest requests suffice: an older one without an end holds nothing any more.
  const journal::JournalIndex index = journal::readJournalTail(path, 50);
  for (const journal::KeyedRequest* r : index.newest(index.size())) {
    // Counts only a request that was received, has no reply and is not older than since.
    if (r->received && !r->reply && r->time >= since) return true;
  }
  return false;
}

std::optional<std::string> TillActivity::probed() {
  for (const BusyProbe& probe : probes_) {
    if (probe.busy()) return busyText(probe.what);
  }
  return std::nullopt;
}

std::optional<std::string> TillActivity::busyWhy() {
  const std::vector<std::string> serving = requests_.inService();
  if (!serving.empty()) return busyText(busyWithPath(serving.front()));
  return probed();
}

std::optional<std::string> TillActivity::hold() {
  // The gate stays closed even when a reason is returned; the caller must call release() to open
  // it again.
  const std::vector<std::string> serving = requests_.closeGate();
  if (!serving.empty()) return busyText(busyWithPath(serving.front()));
  return probed();
}

}  // namespace dravok::update
