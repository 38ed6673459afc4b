// The service loop over streams and the command-line modes.
#include <gtest/gtest.h>

#include "tests/unit/bridge-program/service/request_body.h"

#include <filesystem>
#include <sstream>

#include "bridge-program/program/modes.h"
#include "bridge-program/service/serve.h"
#include "common/files/file_lock.h"
#include "tests/unit/bridge-program/console/recording_console.h"
#include "tests/unit/bridge-program/session/bridge_fixture.h"

namespace dravok::kopru::testing {
namespace {

using namespace std::chrono_literals;

// A line that does not decode still adds an entry: requestBody() fails the test and gives an empty
// object, so the size equals the number of lines written.
std::vector<bj::object> replyLines(const std::string& out) {
  std::vector<bj::object> replies;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) replies.push_back(requestBody(line));
  return replies;
}

class Service : public BridgeTest {
 protected:
  int serveInput(std::istream& in) { return kopru::serve(*session, in, out, 1h); }
  std::ostringstream out;
};

// Seven input lines, three of them blank, give four replies. A single pairing is scripted, because
// the connection stays up from the first request until the release.
TEST_F(Service, AnswersEveryNonBlankLineOnceWithConnected) {
  expectPairing();
  expectPing();
  expectPing();
  std::istringstream in(
      "\n   \t\r\n{\"com\":\"COM1\"}\r\n[1,2]\n\n{\"action\":\"foo\",\"com\":\"COM1\"}\n"
      "{\"action\":\"release\"}\n");
  EXPECT_EQ(0, serveInput(in));

  const auto replies = replyLines(out.str());
  ASSERT_EQ(4u, replies.size()) << out.str();
  EXPECT_EQ("paid", replyText(replies[0], "status"));
  EXPECT_TRUE(replies[0].at("connected").as_bool());
  // rfind(prefix, 0) looks at position 0 alone, so this asks whether the message starts with the
  // prefix. An array is valid JSON but no request; it gets an error reply and the connection stays
  // up.
  EXPECT_EQ(0u, replyText(replies[1], "message").rfind("Köprü hatası: ", 0));
  EXPECT_TRUE(replies[1].at("connected").as_bool());
  EXPECT_EQ("Bilinmeyen işlem: foo", replyText(replies[2], "message"));
  EXPECT_TRUE(replies[2].at("connected").as_bool());
  // The release drops the connection. The comparison below finds this reply by its leading
  // connected:false and runs to the end of the output, so it also proves that nothing follows the
  // reply but one line feed.
  EXPECT_FALSE(replies[3].at("connected").as_bool());
  // One line each, compact, keys in order.
  EXPECT_EQ(R"({"connected":false,"message":"Yazarkasa bağlantısı bırakıldı; port başka )"
            R"(programlar için serbest.","status":"paid"})"
            "\n",
            out.str().substr(out.str().rfind("{\"connected\":false")));
  EXPECT_EQ("sonuç: paid Yazarkasa bağlantısı bırakıldı; port başka programlar için serbest.",
            log.back());
}

// The loop has to end on its own here, with input still waiting, rather than at the end of the
// stream.
TEST_F(Service, StopsReadingAfterARestartReply) {
  std::istringstream in("{\"conn\":\"ethernet\"}\n{\"com\":\"COM1\"}\n");
  EXPECT_EQ(0, serveInput(in));
  const auto replies = replyLines(out.str());
  ASSERT_EQ(1u, replies.size());
  EXPECT_TRUE(replies[0].at("restart").as_bool());
  EXPECT_FALSE(replies[0].at("connected").as_bool());
  std::string rest;
  // Reads on from the same stream: had the loop taken one more line before stopping, the second
  // request would be missing here.
  std::getline(in, rest);
  EXPECT_EQ("{\"com\":\"COM1\"}", rest) << "the next line is left for nobody";
}

// The last request counts even without its line feed, and the register is closed after it has been
// answered, so "close" is the last call.
TEST_F(Service, EndOfInputDisconnects) {
  expectPairing();
  expectPing();
  std::istringstream in("{\"com\":\"COM1\"}");  // no final line feed
  EXPECT_EQ(0, serveInput(in));
  ASSERT_EQ(1u, replyLines(out.str()).size());
  EXPECT_EQ("close", script.calls.back());
  EXPECT_FALSE(connected());
}

// The clock moves before the request is served, so a time noted when the session was made would be
// ten minutes behind.
TEST_F(Service, RequestTimeIsTheLastUse) {
  expectPairing();
  expectPing();
  clock.advance(10min);
  std::istringstream in("{\"com\":\"COM1\"}\n");
  serveInput(in);
  EXPECT_EQ(clock.now(), locked().lastUse());
}

class Modes : public BridgeTest {
 protected:
  int runMain(std::vector<std::string> args, const std::string& input = "",
              const std::string& lockPath = "") {
    std::istringstream in(input);
    // bridgeMain() expects the program's name first, as in argv, so an empty list from a test
    // means that no mode word was given.
    args.insert(args.begin(), "pos-kopru");
    ModeContext ctx{*session, in, out, console, "exefolder", 1h, "", lockPath, 100ms};
    return bridgeMain(args, ctx);
  }
  std::ostringstream out;
  RecordingConsole console;
};

// The connection is closed before bridgeMain() returns, unlike in the service loop, where it is
// kept for the next request.
TEST_F(Modes, OneShotAnswersOneRequestAndClosesOnTheWayOut) {
  expectPairing();
  expectPing();
  EXPECT_EQ(0, runMain({}, "{\"com\":\"COM1\"}\n\n"));
  const auto replies = replyLines(out.str());
  ASSERT_EQ(1u, replies.size());
  EXPECT_EQ("paid", replyText(replies[0], "status"));
  EXPECT_FALSE(replies[0].contains("connected")) << "only service replies carry it";
  EXPECT_EQ("close", script.calls.back());
}

// An array, no input at all and an object cut short each get one error reply. The exit code stays
// 0 because the reply carries the failure, and the unknown word "bilinmeyen" falls back to
// one-shot.
TEST_F(Modes, OneShotInputErrors) {
  for (const char* input : {"[]", "", "{\"com\":"}) {
    // Emptied in each round, or the second round would count two replies.
    out.str("");
    EXPECT_EQ(0, runMain({"bilinmeyen"}, input));
    const auto replies = replyLines(out.str());
    ASSERT_EQ(1u, replies.size()) << input;
    EXPECT_EQ("error", replyText(replies[0], "status"));
    EXPECT_EQ(0u, replyText(replies[0], "message").rfind("Köprü hatası: ", 0));
  }
}

// With no action given, the request is taken as "test", which the first log line shows.
TEST_F(Modes, NullIsAnEmptyRequest) {
  EXPECT_EQ(0, runMain({}, "null"));
  EXPECT_EQ("istek: test", log.front());
}

// The input is not JSON, so a "paid" reply shows that the request came from the argument and not
// from the stream.
TEST_F(Modes, DenemeTestsTheConnectionText) {
  expectPairing();
  expectPing();
  EXPECT_EQ(0, runMain({"deneme", "10.0.0.5:41300"}, "ignored"));
  EXPECT_EQ("open tcp 2 10.0.0.5:41300", script.setup()[3]);
  EXPECT_EQ("paid", replyText(replyLines(out.str()).at(0), "status"));
}

// The port is checked before the library is called, so the script stays empty.
TEST_F(Modes, DenemeWithABadPortIsABridgeErrorReply) {
  EXPECT_EQ(0, runMain({"deneme", "10.0.0.5:x"}));
  EXPECT_EQ("Köprü hatası: Port bir sayı değil: x",
            replyText(replyLines(out.str()).at(0), "message"));
  EXPECT_TRUE(script.calls.empty());
}

// A blank line gets no reply in the service loop, so empty output shows that "COM1" was not tried
// as a connection.
TEST_F(Modes, ServisIgnoresFurtherArguments) {
  EXPECT_EQ(0, runMain({"servis", "COM1"}, "\n"));
  EXPECT_EQ("", out.str());
}

TEST_F(Modes, OneServiceBridgePerApplicationFolder) {
  const std::string lockPath = joinPath(appFolder, "kopru.kilit");
  // The test takes the lock itself before any bridge has run, so it has to make the folder first.
  std::filesystem::create_directories(fsPath(appFolder));
  const std::string request = R"({"conn":"ethernet","ip":"10.0.0.5","action":"status"})"
                              "\n";
  {
    // Another bridge runs in this folder: the request is answered with nothing sent, and the
    // agent is asked for a fresh bridge, which tries again.
    auto other = FileLock::tryTake(lockPath);
    // Two answers in one: the outer value says the attempt worked, the inner one that the lock is
    // ours. A lock held elsewhere is therefore a false and not an error, as the second attempt
    // shows.
    ASSERT_TRUE(other && *other);
    const auto second = FileLock::tryTake(lockPath);
    ASSERT_TRUE(second);
    EXPECT_FALSE(*second) << "a second holder of the lock";
    EXPECT_EQ(0, runMain({"servis"}, request, lockPath));
    const auto replies = replyLines(out.str());
    ASSERT_EQ(1u, replies.size());
    EXPECT_EQ("error", replyText(replies[0], "status"));
    EXPECT_EQ(replyText(replies[0], "message"),
              "Bu bilgisayarda başka bir köprü programı (pos-kopru) çalışıyor; istek "
              "yazarkasaya gönderilmedi. Biraz sonra yeniden deneyin.");
    EXPECT_EQ(replies[0].at("restart"), true);
    EXPECT_TRUE(script.calls.empty()) << "the register was reached";
  }
  // It has ended: this bridge serves, and lets the lock go when it ends.
  out.str("");
  // Scripted only now: the refused run above must not reach the register, and the other holder let
  // go at the end of its block.
  expectPairing();
  expectPing();
  EXPECT_EQ(0, runMain({"servis"}, request, lockPath));
  EXPECT_EQ("paid", replyText(replyLines(out.str()).at(0), "status"));
  // Taking the lock again succeeds only if the bridge released it before bridgeMain() returned.
  const auto after = FileLock::tryTake(lockPath);
  EXPECT_TRUE(after && *after);
}

TEST_F(Modes, AServiceBridgeMakesItsFolderForItsLock) {
  // The first bridge of a new till: its application folder is not there yet.
  const std::string lockPath = joinPath(joinPath(appFolder, "yeni"), "kopru.kilit");
  // Nothing here creates the "yeni" folder, so the bridge must make it before it can take the lock
  // and serve.
  expectPairing();
  expectPing();
  EXPECT_EQ(0, runMain({"servis"},
                       R"({"conn":"ethernet","ip":"10.0.0.5","action":"status"})"
                       "\n",
                       lockPath));
  EXPECT_EQ("paid", replyText(replyLines(out.str()).at(0), "status"));
}

// "adim" with no connection text after it reads a request from the input, as one-shot does.
// Releasing with no connection open still answers "paid", so no pairing is scripted.
TEST_F(Modes, ConsoleModeWordWithoutConnectionTextIsOneShot) {
  EXPECT_EQ(0, runMain({"adim"}, "{\"action\":\"release\"}"));
  EXPECT_EQ("paid", replyText(replyLines(out.str()).at(0), "status"));
}

}  // namespace
}  // namespace dravok::kopru::testing
