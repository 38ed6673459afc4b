#pragma once
// The technician modes run through bridgeMain against the scripted library and a recording
// console: each test lists its exchanges as rows and the lines the screen must show.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bridge-program/program/modes.h"
#include "tests/unit/bridge-program/console/recording_console.h"
#include "tests/unit/bridge-program/session/bridge_fixture.h"

namespace dravok::kopru::testing {

using Line = RecordingConsole::Line;

// One exchange of a mode: what the bridge must send and what the register answers.
struct Row {
  ecr::Tags tag;
  Fields fields = {};
  ecr::Members response = internal("0000");
  int result = 0;
};

// The first line the probe tries: every field of a sale line.
inline const Fields kFullProbeLine = {{"ProcessType", "1"},   {"DepartmentId", "1"},
                                      {"ItemName", "DENEME"}, {"Amount", "000000000100"},
                                      {"Quantity", "1000"},   {"UnitPrice", "000000000100"},
                                      {"TaxRate", "20"}};

// A response that the register accepted, with these text fields.
inline ecr::Members okWith(Fields fields) {
  fields.emplace("InternalErrNum", "0000");
  return members(ecr::Tags{0}, fields);
}

class ConsoleModeTest : public BridgeTest {
 protected:
  // Runs "pos-kopru <mode> <connection>" with these lines typed; returns the exit code.
  int runMode(const std::string& mode, std::vector<std::string> typed,
              const std::string& connection = "10.0.0.5:41200") {
    console.typed.assign(typed.begin(), typed.end());
    std::istringstream in;
    std::ostringstream out;
    ModeContext ctx{*session, in, out, console, exeFolder(), std::chrono::hours(1), ""};
    const int code = bridgeMain({"pos-kopru", mode, connection}, ctx);
    EXPECT_EQ("", out.str()) << "the technician modes write through the console only";
    return code;
  }

  // The folder of the executable, inside the test's throw-away folder.
  std::string exeFolder() const { return joinPath(appFolder, "exe"); }

  // The connection test: pairing and the status query with this answer.
  void expectConnectionTest(ecr::Members status = testing::status()) {
    expectPairing();
    expectPing(std::move(status));
  }
  void expectRows(const std::vector<Row>& rows) {
    for (const Row& r : rows) script.expect({r.tag, r.fields, r.result, r.response});
  }

  // The lines appear on the screen in this order (others may come between them).
  void expectScreen(const std::vector<Line>& expected) {
    const auto lines = console.lines();
    std::size_t at = 0;
    for (const Line& want : expected) {
      while (at < lines.size() && !(lines[at] == want)) ++at;
      ASSERT_LT(at, lines.size()) << "missing, or out of order: \"" << want.text << "\" in colour "
                                  << static_cast<int>(want.colour) << "\n"
                                  << console.screen();
      ++at;
    }
  }
  bool onScreen(std::string_view text) const {
    return console.screen().find(text) != std::string::npos;
  }

  RecordingConsole console;
};

}  // namespace dravok::kopru::testing
