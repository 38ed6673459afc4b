#pragma once
// A register session wired to the scripted library, a hand-moved clock, an instant sleep and a
// recorded log.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bridge-program/commands/replies.h"
#include "bridge-program/service/run.h"
#include "bridge-program/session/register_session.h"
#include "common/files/app_dir.h"
#include "common/files/platform.h"
#include "tests/unit/bridge-program/service/request_body.h"
#include "tests/unit/bridge-program/session/scripted_ecr.h"

namespace dravok::kopru::testing {

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    // The vendor log folder is made inside the application folder: a throw-away one.
    appFolder = utf8Path(std::filesystem::temp_directory_path() /
                         ("kopru-unit-" + std::to_string(std::random_device{}()) + "-" +
                          std::to_string(++folderCount)));
    vendorLog = "log on " + joinPath(appFolder, "verifone-log");
    script.clock = &clock;
    Environment env;
    env.loadLibrary = [this]() -> Result<std::unique_ptr<ecr::EcrLibrary>> {
      ++libraryLoads;
      return std::unique_ptr<ecr::EcrLibrary>(std::make_unique<ScriptedLibrary>(script));
    };
    env.clock = &clock;
    env.log = [this](std::string_view text) { log.emplace_back(text); };
    env.appFolder = appFolder;
    session = std::make_unique<RegisterSession>(std::move(env));
  }

  ~BridgeTest() override {
    session.reset();
    std::error_code ec;
    std::filesystem::remove_all(fsPath(appFolder), ec);
  }

  void TearDown() override {
    EXPECT_TRUE(script.exchanges.empty())
        << script.exchanges.size() << " scripted exchanges were not made, the first "
        << ecr::tagName(script.exchanges.front().tag);
  }

  static bj::object req(std::string_view json) { return requestBody(json); }

  // The session while the test holds its lock (for one statement, as a temporary).
  LockedSession locked() { return session->lock(); }
  // Runs one request under the lock, as every mode does; the reply as the modes write it.
  bj::object ask(const bj::object& request) {
    LockedSession s = session->lock();
    return replyJson(replyOf(run(s, bridgeRequest(request))));
  }
  bool connected() { return locked().connected(); }

  void expectPairing() {
    script.expect({ecr::Tags::msgREQ_GMP3Echo});
    script.expect({ecr::Tags::msgREQ_GMP3Pair});
  }
  void expectPing(ecr::Members response = status()) {
    script.expect({ecr::Tags::msgREQ_Ping, {}, 0, std::move(response)});
  }
  // Connects with the request and leaves the exchange list empty again.
  void connect(std::string_view request = R"({"conn":"ethernet","ip":"10.0.0.5"})") {
    expectPairing();
    expectPing();
    ask(req(request));
    ASSERT_TRUE(connected());
    script.calls.clear();
    log.clear();
  }

  inline static int folderCount = 0;
  std::string appFolder;
  std::string vendorLog;
  Script script;
  dravok::testing::FakeClock clock;
  std::vector<std::string> log;
  int libraryLoads = 0;
  std::unique_ptr<RegisterSession> session;
};

}  // namespace dravok::kopru::testing
