// "/update", "/update/check" and "/update/install" as the web application sees them.
#include "agent/update/update_routes.h"

#include <gtest/gtest.h>

#include "tests/unit/agent/update/updater_rig.h"

namespace dravok::update {
namespace {

// Calls the router directly, with no socket. A reply's afterSent is handed back without being run,
// so a test that needs it must call it.
http::Reply ask(const http::Router& router, const std::string& method, const std::string& path) {
  http::Request r;
  r.method = method;
  r.path = r.target = path;
  http::Reply reply;
  router.serve(r, reply);
  return reply;
}

TEST(UpdateRoutes, TellWhatTheUpdatesDoAndRefuseWhatCannotBeDone) {
  UpdaterRig rig;
  http::Router router;
  addUpdateRoutes(router, *rig.updater);

  // The whole body is compared, with its keys in alphabetical order and its closing newline, so a
  // field added to the view has to be added here too.
  EXPECT_EQ(ask(router, "GET", "/update").body,
            "{\"available\":null,\"bad\":[],\"error\":null,\"last_check\":null,\"ok\":true,"
            "\"state\":\"idle\",\"version\":\"1.7.0\"}\n");
  http::Reply refused = ask(router, "POST", "/update/install");
  EXPECT_EQ(refused.status, 409u);
  EXPECT_EQ(refused.body,
            "{\"error\":\"Kurulmayı bekleyen doğrulanmış bir güncelleme yok.\",\"ok\":false}\n");
  // The path is known but takes no GET, hence 405; 409 is for a permitted method that cannot be
  // carried out now.
  EXPECT_EQ(ask(router, "GET", "/update/install").status, 405u);
  EXPECT_EQ(ask(router, "GET", "/update/check").status, 405u);

  // With no quiet time the release found at the first check stays waiting and does not switch in
  // the same turn.
  rig.idle.quiet = 0s;
  rig.at(5min);
  EXPECT_EQ(ask(router, "GET", "/update").body,
            "{\"available\":\"1.8.0\",\"bad\":[],\"error\":null,\"last_check\":\"2030-01-01T01:00:"
            "00Z\",\"ok\":true,\"state\":\"waiting_idle\",\"version\":\"1.7.0\"}\n");
  // The gauge's own sentence must reach the caller unchanged as the error.
  rig.idle.busy = "Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin.";
  refused = ask(router, "POST", "/update/install");
  EXPECT_EQ(refused.status, 409u);
  EXPECT_EQ(refused.body,
            "{\"error\":\"Satış sürerken güncelleme yapılamaz; satış bitince yeniden deneyin.\","
            "\"ok\":false}\n");

  // The quiet time is still zero: a requested install needs a till that is not busy, not one that
  // has been idle for long.
  rig.idle.busy.reset();
  http::Reply taken = ask(router, "POST", "/update/install");
  EXPECT_EQ(taken.status, 200u);
  EXPECT_NE(taken.body.find("\"state\":\"installing\""), std::string::npos) << taken.body;
  // The switch begins once this answer has gone out.
  ASSERT_TRUE(taken.afterSent);
  taken.afterSent();
  const auto before = rig.client.clock.now();
  rig.updater->runOnce();
  // FakeRunner fails unless told otherwise, which is why the view below shows 1.8.0 as bad and
  // nothing available.
  EXPECT_EQ(rig.runner.runs, Strings{"1.8.0 1"});
  EXPECT_EQ(rig.client.clock.now(), before);
  EXPECT_EQ(ask(router, "GET", "/update").body,
            "{\"available\":null,\"bad\":[\"1.8.0\"],\"error\":\"1.8.0 başladıktan hemen sonra "
            "kapandı\",\"last_check\":\"2030-01-01T01:00:00Z\",\"ok\":true,\"state\":\"failed\","
            "\"version\":\"1.7.0\"}\n");
}

TEST(UpdateRoutes, WithUpdatesOffACheckIsRefused) {
  UpdaterRig rig;
  rig.settings.feedUrl.clear();
  // The updater is rebuilt with the changed settings before the routes are added, because
  // restart() destroys the one they would otherwise refer to.
  rig.restart();
  http::Router router;
  addUpdateRoutes(router, *rig.updater);
  const http::Reply refused = ask(router, "POST", "/update/check");
  EXPECT_EQ(refused.status, 409u);
  // The message itself contains quotes, so they appear escaped in the JSON.
  EXPECT_EQ(refused.body,
            std::string("{\"error\":\"") +
                "Güncelleme kapalı: ayarlar.json'da güncelleme adresi (\\\"update\\\": "
                "{\\\"url\\\": ...}) yok." +
                "\",\"ok\":false}\n");
  EXPECT_NE(ask(router, "GET", "/update").body.find("\"state\":\"off\""), std::string::npos);
  EXPECT_TRUE(rig.client.feed.requests.empty());
}

}  // namespace
}  // namespace dravok::update
