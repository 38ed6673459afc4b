// The station's two waits across real threads and real deadlines: a read of the watched port
// waiting for the watch's first reading, and a watch waiting for a read under way to end. The
// scale's lines are held at a gate the test opens once the station says the wait has begun.

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "agent/scale/scale_station.h"
#include "common/scope_exit.h"
#include "tests/unit/agent/serial/fake_serial.h"
#include "tests/unit/common/eventually.h"

namespace dravok::scale {
namespace {

using serial::FakeSerialPorts;

using namespace std::chrono_literals;
using dravok::testing::eventually;

const std::string kReading = "ST,GS,+0001.250kg\r\n";

// A scale that talks by itself: every read of its port has a line, however fast or slow the
// reads come.
ScaleConfig streaming(std::string port, std::int64_t timeout) {
  ScaleConfig settings;
  settings.port = std::move(port);
  settings.type = "surekli";
  settings.timeout = timeout;
  return settings;
}

// Where the port's reads wait until the test opens it (a real ten seconds at most).
class Gate {
 public:
  void pass() {
    std::unique_lock lock(mutex_);
    ++inside_;
    changed_.notify_all();
    changed_.wait_for(lock, 10s, [&] { return open_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool waitInside(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return inside_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int inside_ = 0;
  bool open_ = false;
};

// A streaming scale whose lines come once the gate is open, on a port whose polls take a
// millisecond, at a station on the real clock.
struct Till {
  Gate lines;
  FakeSerialPorts port;
  ScaleStation station{port};

  Till() {
    port.onRead = [this] {
      lines.pass();
      std::this_thread::sleep_for(1ms);
    };
    port.stream = [] { return kReading; };
  }
  int opens() { return port.failures.count("open"); }
};

template <class T>
bool ready(std::future<T>& f) {
  return f.wait_for(10s) == std::future_status::ready;
}

void expectTheReading(const std::variant<ScaleResult, ScaleRefusal>& outcome) {
  ASSERT_TRUE(std::holds_alternative<ScaleResult>(outcome));
  const ScaleResult& r = std::get<ScaleResult>(outcome);
  EXPECT_TRUE(r.ok) << r.errorText;
  EXPECT_EQ(r.weight, 1.25);
}

TEST(ScaleStationAcrossThreads, AReadOfTheWatchedPortWaitsForTheFirstReadingOrForThePortToBeFree) {
  const struct {
    const char* name;
    bool watchEndsFirst;
  } cases[] = {
      {"the watch's first reading comes", false},
      {"the watch ends before it has one", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Till till;
    auto made = till.station.watch(streaming("COM3", 3000), 10s);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<ScaleWatch>>(made));
    const auto watch = std::get<std::shared_ptr<ScaleWatch>>(made);
    // The watch's first reading is held at the scale.
    auto first = std::async(std::launch::async, [&] { return watch->next(); });
    auto read =
        std::async(std::launch::async, [&] { return till.station.read(streaming("com3", 3000)); });
    const ScopeExit letGo([&] {
      till.lines.open();
      watch->stop();
    });
    ASSERT_TRUE(till.lines.waitInside(1));
    ASSERT_TRUE(eventually([&] { return till.station.waiting().reads == 1; }));
    EXPECT_EQ(till.opens(), 1) << "the read waits without touching the port";

    if (c.watchEndsFirst) watch->stop();
    till.lines.open();
    ASSERT_TRUE(ready(read));
    expectTheReading(read.get());
    ASSERT_TRUE(ready(first));
    EXPECT_EQ(first.get().has_value(), !c.watchEndsFirst);
    // The watch's reading, or one of the read's own once the watch had closed the port.
    EXPECT_EQ(till.opens(), c.watchEndsFirst ? 2 : 1);
    EXPECT_EQ(till.port.mostOpen, 1);
    EXPECT_EQ(till.station.waiting().reads, 0);
  }
}

TEST(ScaleStationAcrossThreads, AWatchWaitsForAReadUnderWayAndOpensThePortOnlyOnceItIsClosed) {
  Till till;
  // A read of the port is under way, held at the scale.
  auto read =
      std::async(std::launch::async, [&] { return till.station.read(streaming("COM3", 3000)); });
  ASSERT_TRUE(till.lines.waitInside(1));
  auto made = std::async(std::launch::async,
                         [&] { return till.station.watch(streaming("COM3", 3000), 10s); });
  const ScopeExit letGo([&] { till.lines.open(); });
  ASSERT_TRUE(eventually([&] { return till.station.waiting().watches == 1; }));
  // Meanwhile the watch already holds the scale: another port is refused at once.
  const auto other = till.station.read(streaming("COM4", 3000));
  ASSERT_TRUE(std::holds_alternative<ScaleRefusal>(other));
  EXPECT_EQ(std::get<ScaleRefusal>(other).status, 409u);
  EXPECT_EQ(till.opens(), 1) << "the watch has not opened the port";

  till.lines.open();
  ASSERT_TRUE(ready(read));
  expectTheReading(read.get());
  ASSERT_TRUE(ready(made));
  auto watched = made.get();
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<ScaleWatch>>(watched));
  const auto watch = std::get<std::shared_ptr<ScaleWatch>>(watched);
  EXPECT_EQ(till.opens(), 2);
  EXPECT_EQ(till.port.mostOpen, 1) << "the watch opened the port after the read had closed it";
  const auto event = watch->next();
  ASSERT_TRUE(event && event->reading);
  EXPECT_TRUE(event->reading->ok);
  EXPECT_EQ(event->reading->weight, 1.25);
  watch->stop();
  EXPECT_EQ(till.port.openNow, 0);
  EXPECT_EQ(till.station.waiting().watches, 0);
}

}  // namespace
}  // namespace dravok::scale
