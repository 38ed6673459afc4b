#pragma once
// When the till is busy, as the switch sees it: a request being served (but "/ping", the status
// page and "/update"), a scale watch open, a keyed request without an end in its journal, a
// held receipt printing. Each area tells its part through a probe; the words say what the
// cashier is doing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agent/http/activity.h"
#include "agent/update/updater.h"

namespace dravok::update {

enum class BusyWith { sale, print, scale, other };

// "Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin." and its kin.
std::string busyText(BusyWith what);
// What a request of this path is busy with.
BusyWith busyWithPath(const std::string& path);

struct BusyProbe {
  BusyWith what;
  std::function<bool()> busy;
};

// A keyed request received in the last hour still has no end: a sale or a print cut short,
// which its web application may repeat (the repeat is answered from the journal by any copy of
// the agent, so an older one holds the switch no longer).
inline constexpr std::chrono::seconds kOpenKeyHold{3600};

// Whether the bridge's journal at path ends with a keyed request received at `since` or later
// that has no reply yet (a missing or unreadable journal has none).
bool saleJournalOpen(const std::string& path, std::int64_t since);

class TillActivity : public IdleGauge {
 public:
  TillActivity(http::RequestActivity& requests, std::vector<BusyProbe> probes)
      : requests_(requests), probes_(std::move(probes)) {}

  std::optional<std::string> busyWhy() override;
  std::chrono::steady_clock::duration quietFor() override { return requests_.quietFor(); }

  // For the switch: requests that would make the till busy are refused from now on; why it is
  // busy all the same, or nothing.
  std::optional<std::string> hold();
  void release() { requests_.openGate(); }

 private:
  std::optional<std::string> probed();

  http::RequestActivity& requests_;
  std::vector<BusyProbe> probes_;
};

}  // namespace dravok::update
