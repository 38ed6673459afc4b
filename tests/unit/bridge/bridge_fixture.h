#pragma once
// A bridge holder wired to the scripted library, a hand-moved clock and a recorded log.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bridge-program/core/pos_kopru.h"
#include "bridge-program/core/request_decode.h"
#include "common/app_dir.h"
#include "common/platform.h"
#include "tests/unit/bridge/scripted_ecr.h"

namespace kopru::testing {

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    // The vendor log folder is made inside the application folder: a throw-away one.
    appFolder = dravok::utf8Path(std::filesystem::temp_directory_path() /
                                 ("kopru-unit-" + std::to_string(std::random_device{}()) + "-" +
                                  std::to_string(++folderCount)));
    vendorLog = "log on " + dravok::joinPath(appFolder, "verifone-log");
    script.clock = &now;
    Environment env;
    env.loadLibrary = [this]() -> dravok::Result<std::unique_ptr<pos::EcrLibrary>> {
      ++libraryLoads;
      return std::unique_ptr<pos::EcrLibrary>(std::make_unique<ScriptedLibrary>(script));
    };
    env.now = [this] { return now; };
    env.log = [this](std::string_view text) { log.emplace_back(text); };
    env.appFolder = appFolder;
    kopru = std::make_unique<PosKopru>(std::move(env));
  }

  ~BridgeTest() override {
    kopru.reset();
    std::error_code ec;
    std::filesystem::remove_all(dravok::fsPath(appFolder), ec);
  }

  void TearDown() override {
    EXPECT_TRUE(script.exchanges.empty())
        << script.exchanges.size() << " scripted exchanges were not made, the first "
        << pos::tagName(script.exchanges.front().tag);
  }

  static bj::object Req(std::string_view json) { return DecodeRequest(json); }

  void ExpectPairing() {
    script.Expect({pos::Tags::msgREQ_GMP3Echo});
    script.Expect({pos::Tags::msgREQ_GMP3Pair});
  }
  void ExpectPing(pos::Members status = Status()) {
    script.Expect({pos::Tags::msgREQ_Ping, {}, 0, std::move(status)});
  }
  // Connects with the request and leaves the exchange list empty again.
  void Connected(std::string_view request = R"({"conn":"ethernet","ip":"10.0.0.5"})") {
    ExpectPairing();
    ExpectPing();
    kopru->Run(Req(request));
    ASSERT_TRUE(kopru->connected);
    script.calls.clear();
    log.clear();
  }

  inline static int folderCount = 0;
  std::string appFolder;
  std::string vendorLog;
  Script script;
  Clock::time_point now{};
  std::vector<std::string> log;
  int libraryLoads = 0;
  std::unique_ptr<PosKopru> kopru;
};

// The reply's text value, "" when missing.
inline std::string Text(const bj::object& reply, std::string_view key) {
  const auto* v = reply.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

}  // namespace kopru::testing
