/*
 * Drives ScaleReader against a fake serial port and checks what is sent, what comes back and when
 * the port is closed. A read fills in default settings, opens and configures the port, sends the
 * prompt its type calls for, collects the reply and parses it, then closes the port while still
 * holding the reader's lock. The fake's hooks supply replies and failures at chosen steps. Time is
 * real here, so hooks sleep briefly and the windows are short.
 */
#include "agent/scale/scale_read.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "tests/unit/agent/serial/fake_serial.h"

namespace dravok::scale {
namespace {

using serial::FakeSerialPorts;

using Bytes = std::vector<std::string>;

const std::string kReading = "ST,GS,+0001.234kg\r\n";
const std::string kNoData =
    "Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin.";

ScaleConfig request(std::string type, std::string command = "") {
  ScaleConfig c;
  c.port = "COM3";
  c.type = std::move(type);
  c.command = std::move(command);
  // The shortest window the defaults accept, as 149 would become 450; it keeps the tests that
  // receive nothing quick.
  c.timeout = 150;
  return c;
}

// A scale that answers every prompt (or nothing) with one reading.
void answerWithReading(FakeSerialPorts& fake) {
  fake.onWrite = [&fake](const std::string&) { fake.queue(kReading); };
  fake.onRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); };
}

TEST(ScaleDefaults, MissingAndUnsupportedSettings) {
  // Each setting falls back on its own, leaving the others alone: {19200, 6, 3, 149} keeps its
  // baud and becomes 8 bits, 1 stop bit and 450 ms. Only 7 or 8 bits and 1 or 2 stop bits are
  // kept, and the timeout must lie within 150 to 3000, both ends included.
  const struct {
    std::int64_t baud, bits, stop, timeout;
    std::int64_t wantBaud, wantBits, wantStop, wantTimeout;
  } cases[] = {
      {0, 0, 0, 0, 9600, 8, 1, 450},        {-1, 7, 2, 150, 9600, 7, 2, 150},
      {2400, 5, 1, 3000, 2400, 8, 1, 3000}, {19200, 6, 3, 149, 19200, 8, 1, 450},
      {1, 9, -2, 3001, 1, 8, 1, 450},       {9600, 8, 2, -5, 9600, 8, 2, 450},
      {9600, 8, 1, 100, 9600, 8, 1, 450},   {9600, 8, 1, 5000, 9600, 8, 1, 450},
  };
  for (const auto& c : cases) {
    ScaleConfig in;
    in.port = "COM3";
    in.baud = c.baud;
    in.bits = c.bits;
    in.stop = c.stop;
    in.timeout = c.timeout;
    // These must come through as given: the type is not lowercased, the command is not unescaped
    // and negative decimals are not corrected at this stage.
    in.parity = "e";
    in.type = "W";
    in.command = "\\x05";
    in.decimals = -3;
    const ScaleConfig out = withScaleDefaults(in);
    EXPECT_EQ(out.baud, c.wantBaud) << c.baud;
    EXPECT_EQ(out.bits, c.wantBits) << c.bits;
    EXPECT_EQ(out.stop, c.wantStop) << c.stop;
    EXPECT_EQ(out.timeout, c.wantTimeout) << c.timeout;
    EXPECT_EQ(out.port, "COM3");
    EXPECT_EQ(out.parity, "e");
    EXPECT_EQ(out.type, "W");
    EXPECT_EQ(out.command, "\\x05");
    EXPECT_EQ(out.decimals, -3);
  }
}

TEST(ReadScale, OnlyAPortReadsWithTheDefaultLine) {
  FakeSerialPorts fake;
  fake.queue(kReading);
  ScaleConfig only;
  only.port = "COM3";
  const ScaleResult r = ScaleReader(fake).read(only);
  EXPECT_TRUE(r.ok);
  // The Windows device path form, which ports numbered above 9 require.
  EXPECT_EQ(fake.path, "\\\\.\\COM3");
  EXPECT_EQ(fake.written.BaudRate, 9600u);
  EXPECT_EQ(fake.written.ByteSize, 8);
  EXPECT_EQ(fake.written.Parity, 0);
  // In the Windows line settings 0 stands for one stop bit, not for none.
  EXPECT_EQ(fake.written.StopBits, 0);
  EXPECT_TRUE(fake.writes.empty());
}

TEST(Unescape, Cases) {
  // Only \r, \n and \x with exactly two hex digits are converted; anything else stays as typed. A
  // backslash cannot escape another: in \\n the first is kept and the second forms a line feed
  // with the n. The rows with a sign after \x rule out a number parser that would accept one.
  const std::pair<std::string, std::string> cases[] = {
      {"\\x05W\\x03", std::string("\x05W\x03", 3)},
      {"", ""},
      {"\\xZZ", "\\xZZ"},
      {"\\t", "\\t"},
      {"W\\x0", "W\\x0"},
      {"\\x", "\\x"},
      {"\\", "\\"},
      {"P\\r\\n", "P\r\n"},
      {"\\x00\\xff\\xFF\\xaB", std::string("\x00\xff\xff\xab", 4)},
      {"\\x-1", "\\x-1"},
      {"\\x+f", "\\x+f"},
      {"\\\\n", "\\\n"},
      {"\\N\\R", "\\N\\R"},
      {"ağırlık\\n", "ağırlık\n"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unescape(in), out) << in;
}

TEST(ReadScale, EachProtocolSendsItsBytes) {
  // Types match by exact case, so "W", "ENQ" and "OZEL" send nothing and are read like a stream.
  // The command is used only by "ozel"; "w" ignores it.
  const std::pair<ScaleConfig, Bytes> cases[] = {
      {request("surekli"), {}},
      {request("w"), {"W"}},
      {request("p"), {"P\r\n"}},
      {request("si"), {"SI\r\n"}},
      {request("s"), {"S\r\n"}},
      {request("dibal"), {std::string("\x05W\x03", 3)}},
      {request("ozel", "\\x05W\\x03"), {std::string("\x05W\x03", 3)}},
      {request("ozel", "\\xZZ\\t"), {"\\xZZ\\t"}},
      {request("ozel", ""), {}},
      {request("W"), {}},
      {request("ENQ"), {}},
      {request("OZEL", "W"), {}},
      {request(""), {}},
      {request("w", "ignored"), {"W"}},
  };
  for (const auto& [config, sent] : cases) {
    FakeSerialPorts fake;
    answerWithReading(fake);
    if (sent.empty()) fake.queue(kReading);  // a streaming scale needs no prompt
    const ScaleResult r = ScaleReader(fake).read(config);
    EXPECT_EQ(fake.writes, sent) << config.type;
    EXPECT_TRUE(r.ok) << config.type;
    EXPECT_EQ(r.weight, 1.234) << config.type;
    EXPECT_EQ(r.raw, "ST,GS,+0001.234kg<d><a>");
    EXPECT_EQ(fake.calls.back(), "close");
  }
}

TEST(ReadScale, EnqHandshakeWithAck) {
  FakeSerialPorts fake;
  // The reading is released only by the second write, so the test passes only if the reader takes
  // 0x06 as leave to send 0x11.
  fake.onWrite = [&fake](const std::string& bytes) {
    fake.queue(bytes == "\x05" ? "\x06" : kReading);
  };
  const ScaleResult r = ScaleReader(fake).read(request("enq"));
  EXPECT_EQ(fake.writes, (Bytes{"\x05", "\x11"}));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.weight, 1.234);
  EXPECT_EQ(r.raw, "ST,GS,+0001.234kg<d><a>");  // the ACK is not part of the reply
}

TEST(ReadScale, EnqWithoutAckSendsOnlyEnqAndStillReads) {
  FakeSerialPorts fake;
  fake.onWrite = [&fake](const std::string&) { fake.queue("\x15"); };  // NAK first
  fake.stream = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return kReading;
  };
  const ScaleResult r = ScaleReader(fake).read(request("enq"));
  EXPECT_EQ(fake.writes, (Bytes{"\x05"}));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.weight, 1.234);

  // With no answer of any kind the result is the ordinary no-data message, not a handshake error.
  FakeSerialPorts silent;
  const ScaleResult none = ScaleReader(silent).read(request("enq"));
  EXPECT_EQ(silent.writes, (Bytes{"\x05"}));
  EXPECT_EQ(none.errorText, kNoData);
}

TEST(ReadScale, FailedEnqWriteIsNotAnError) {
  FakeSerialPorts fake;
  // For "enq" a failed prompt is passed over and the port is still read, unlike "p" in the
  // Failures test, where it ends the read.
  fake.failures.failFrom("write", 1, Error{"The semaphore timeout period has expired.", 121});
  fake.stream = [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return kReading;
  };
  const ScaleResult r = ScaleReader(fake).read(request("enq"));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(fake.writes, (Bytes{"\x05"}));
}

TEST(ReadScale, Failures) {
  FakeSerialPorts busy;
  // Code 5 gets its own message about another program using the port; other open errors, such as
  // code 2 below, show the system's text.
  busy.failures.failFrom("open", 1, Error{"Access denied.", 5});
  ScaleResult r = ScaleReader(busy).read(request("w"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, "COM3 açılamadı: port başka bir program tarafından kullanılıyor");
  EXPECT_EQ(r.raw, "");

  FakeSerialPorts missing;
  missing.failures.failFrom("open", 1, Error{"The system cannot find the file specified.", 2});
  r = ScaleReader(missing).read(request("w"));
  EXPECT_EQ(r.errorText, "COM3 açılamadı: The system cannot find the file specified.");

  FakeSerialPorts refused;
  refused.failures.failFrom("setState", 1, Error{"The parameter is incorrect.", 87});
  r = ScaleReader(refused).read(request("w"));
  EXPECT_EQ(r.errorText, "COM3 açılamadı: port ayarlanamadı (The parameter is incorrect.)");

  FakeSerialPorts unwritable;
  unwritable.failures.failFrom("write", 1, Error{"The semaphore timeout period has expired.", 121});
  // A reading is ready on purpose: it must not be taken as the answer to a command that was never
  // sent.
  unwritable.queue(kReading);
  r = ScaleReader(unwritable).read(request("p"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, "Teraziye komut gönderilemedi: The semaphore timeout period has expired.");
  EXPECT_EQ(unwritable.calls.back(), "close");
  // Nothing is read for a command that never went out (the listen before it may read).
  const auto write = std::find(unwritable.calls.begin(), unwritable.calls.end(), "write");
  // Without a recorded write the range below would be empty, and its count of zero would prove
  // nothing.
  ASSERT_NE(write, unwritable.calls.end());
  EXPECT_EQ(std::count(write, unwritable.calls.end(), "read"), 0);

  FakeSerialPorts silent;
  r = ScaleReader(silent).read(request("w"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorText, kNoData);
  EXPECT_EQ(r.weight, 0);
  EXPECT_FALSE(r.stable);
  EXPECT_EQ(r.raw, "");

  FakeSerialPorts overloaded;
  overloaded.queue("ST,GS,OVER\r\n");
  r = ScaleReader(overloaded).read(request("surekli"));
  EXPECT_EQ(r.errorText, "Terazi aşırı yük gösteriyor.");
  EXPECT_EQ(r.raw, "ST,GS,OVER<d><a>");
}

// True when another thread finds the reader busy right now.
bool heldElsewhere(ScaleReader& reader) {
  // The close hook runs inside read(), so the question has to come from another thread. The async
  // policy forces one; a deferred call would run on the caller's own thread.
  return std::async(std::launch::async, [&reader] { return reader.busy(); }).get();
}

TEST(ReadScale, PortClosedBeforeTheLockIsReleasedOnEveryPath) {
  const std::function<void(FakeSerialPorts&)> paths[] = {
      [](FakeSerialPorts& f) { f.queue(kReading); },  // a weight
      [](FakeSerialPorts& f) { f.queue("OL\r\n"); },  // parse failure
      [](FakeSerialPorts&) {},                        // no data
      // write failure
      [](FakeSerialPorts& f) { f.failures.failFrom("write", 1, Error{"write failed"}); },
      // settings unreadable
      [](FakeSerialPorts& f) { f.failures.failFrom("getState", 1, Error{"no state"}); },
      // settings refused
      [](FakeSerialPorts& f) { f.failures.failFrom("setState", 1, Error{"refused"}); },
  };
  for (std::size_t i = 0; i < std::size(paths); ++i) {
    FakeSerialPorts fake;
    ScaleReader reader(fake);
    paths[i](fake);
    int closes = 0;
    bool heldAtEveryClose = true;
    // Called during read(), so it sees whether the lock is still held at the moment of closing;
    // the last check below sees it free once read() has returned.
    fake.onClose = [&] {
      ++closes;
      heldAtEveryClose = heldAtEveryClose && heldElsewhere(reader);
    };
    (void)reader.read(request("w"));
    EXPECT_EQ(closes, 1) << "path " << i;
    EXPECT_TRUE(heldAtEveryClose) << "path " << i;
    EXPECT_FALSE(heldElsewhere(reader)) << "path " << i;
  }
}

TEST(ReadScale, ConcurrentReadsRunOneAfterTheOther) {
  FakeSerialPorts fake;
  answerWithReading(fake);
  std::promise<void> secondStarting;
  auto started = secondStarting.get_future().share();
  std::atomic<bool> firstRead{true};
  // Replaces the read hook set by answerWithReading(), so it must be assigned after that call.
  fake.onRead = [&] {
    // The first transaction's first read waits until the second request is on its way, then
    // gives it time to reach the port if nothing held it back.
    if (firstRead.exchange(false)) {
      started.wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  ScaleResult first, second;
  ScaleReader reader(fake);
  // The loop below waits until this thread has the port open before the second starts, which
  // settles which request is first.
  std::thread a([&] { first = reader.read(request("w")); });
  while (fake.mostOpen == 0) std::this_thread::yield();
  std::thread b([&] {
    // Must come before read(): the first request holds the lock while waiting for this signal, so
    // signalling afterwards would leave both threads waiting forever.
    secondStarting.set_value();
    second = reader.read(request("w"));
  });
  a.join();
  b.join();
  EXPECT_TRUE(first.ok);
  EXPECT_TRUE(second.ok);
  // Had the second request not been held back, it could have opened the port during the 50 ms
  // pause and made this 2.
  EXPECT_EQ(fake.mostOpen, 1);
  // open ... close, open ... close: nothing of the second between the first's open and close.
  std::vector<std::string> opensAndCloses;
  for (const auto& c : fake.calls) {
    if (c == "open" || c == "close") opensAndCloses.push_back(c);
  }
  EXPECT_EQ(opensAndCloses, (std::vector<std::string>{"open", "close", "open", "close"}));
}

}  // namespace
}  // namespace dravok::scale
