// The health report as monitoring reads it: its fields and their nulls, and the problems a
// person must see to, each name first.
#include "agent/core/health.h"

#include <gtest/gtest.h>

#include "agent/printer/printer_status.h"
#include "common/json/json_codec.h"

namespace dravok::core {
namespace {

TEST(Health, TheReportHasEveryFieldWithNullsForWhatIsNotKnown) {
  HealthReport r;
  r.version = "1.7.0";
  r.uptimeSeconds = 42;
  r.printers = {{"Kasa", "spooler", "ready", "unknown", 3},
                {"Mutfak", "network", "unknown", "unknown", std::nullopt}};
  r.openKeys = 2;
  const auto json = parseJson(healthJson(r));
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, *parseJson(R"({
    "ok": true, "version": "1.7.0", "uptime_s": 42,
    "printers": [
      {"name": "Kasa", "kind": "spooler", "status": "ready", "drawer": "unknown", "age_s": 3},
      {"name": "Mutfak", "kind": "network", "status": "unknown", "drawer": "unknown",
       "age_s": null}],
    "held": {"count": 0, "oldest": null},
    "bridge": {"running": false, "connected": false, "last_error": null},
    "journal": {"open_keys": 2},
    "scale_watch": null,
    "problems": []})"));
}

TEST(Health, TheUpdatesAreToldInShortWithNullsForWhatIsNotThere) {
  HealthReport r;
  r.version = "1.7.0";
  r.update = HealthUpdate{"waiting_idle", "1.8.0", "2027-01-03T20:00:00Z", std::nullopt};
  const auto json = parseJson(healthJson(r));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->at("update"), *parseJson(R"({"state": "waiting_idle", "available": "1.8.0",
    "last_check": "2027-01-03T20:00:00Z", "error": null})"));
}

TEST(Health, APrinterNeedsAPersonInTheStatusesThatStopOrSoonStopIt) {
  using printer::PrinterStatus;
  const struct {
    PrinterStatus status;
    std::optional<std::string> problem;
  } cases[] = {
      {PrinterStatus::ready, std::nullopt},
      // A printer that tells nothing of itself still prints.
      {PrinterStatus::unknown, std::nullopt},
      {PrinterStatus::paperLow, "Mutfak yazıcısının kağıdı azaldı"},
      {PrinterStatus::paperOut, "Mutfak yazıcısının kağıdı bitti"},
      {PrinterStatus::coverOpen, "Mutfak yazıcısının kapağı açık"},
      {PrinterStatus::offline, "Mutfak yazıcısı çevrim dışı"},
      {PrinterStatus::unreachable, "Mutfak yazıcısına ulaşılamıyor"},
      {PrinterStatus::error, "Mutfak yazıcısı hata bildiriyor"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printer::statusProblem(c.status, "Mutfak"), c.problem)
        << printer::statusName(c.status);
  }
}

}  // namespace
}  // namespace dravok::core
