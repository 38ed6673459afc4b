#include "agent/serial/serial_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/system/win_error.h"
#include "tests/unit/agent/serial/fake_serial.h"

namespace dravok::serial {
namespace {

using Calls = std::vector<std::string>;

LineSettings settings(std::string parity = "", std::int64_t stop = 1) {
  LineSettings c;
  c.port = "COM12";
  c.baud = 9600;
  c.bits = 8;
  c.parity = std::move(parity);
  c.stop = stop;
  return c;
}

TEST(OpenSerial, OpensThePortByDevicePathAndConfiguresIt) {
  FakeSerialPorts fake;
  LineSettings c = settings("E", 2);
  c.baud = 0x1'0000'2580;  // only the low 32 bits reach the port: 9600
  c.bits = 0x107;          // only the low 8 bits: 7
  auto port = openSerial(fake, c);
  ASSERT_TRUE(port);
  EXPECT_EQ(fake.path, "\\\\.\\COM12");
  EXPECT_EQ(fake.calls, (Calls{"open", "getState", "setState", "setTimeouts", "purge"}));

  const Dcb& w = fake.written;
  EXPECT_EQ(w.DCBlength, 28u);
  EXPECT_EQ(w.BaudRate, 9600u);
  EXPECT_EQ(w.ByteSize, 7);
  EXPECT_EQ(w.Parity, 2);
  EXPECT_EQ(w.StopBits, 2);
  EXPECT_EQ(w.Flags, 0x1013u);
  // Everything else stays as the port had it.
  EXPECT_EQ(w.XonLim, 2048);
  EXPECT_EQ(w.XoffLim, 512);
  EXPECT_EQ(w.XonChar, 0x11);
  EXPECT_EQ(w.XoffChar, 0x13);
  EXPECT_EQ(w.ErrorChar, '?');
  EXPECT_EQ(w.EofChar, 0x1A);
  EXPECT_EQ(w.EvtChar, '!');

  EXPECT_EQ(fake.timeouts.ReadIntervalTimeout, 60u);
  EXPECT_EQ(fake.timeouts.ReadTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(fake.timeouts.ReadTotalTimeoutConstant, 120u);
  EXPECT_EQ(fake.timeouts.WriteTotalTimeoutMultiplier, 0u);
  EXPECT_EQ(fake.timeouts.WriteTotalTimeoutConstant, 500u);
  EXPECT_EQ(fake.purgeFlags, 0x000Cu);

  port->close();
  port->close();  // a second close releases nothing more
  EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "close"), 1);
}

TEST(OpenSerial, ParityAndStopBits) {
  const struct {
    const char* parity;
    std::int64_t stop;
    std::uint8_t dcbParity, dcbStop;
    std::uint32_t flags;
  } cases[] = {
      {"E", 1, 2, 0, 0x1013}, {"O", 1, 1, 0, 0x1013},    {"e", 1, 0, 0, 0x1011},
      {"N", 1, 0, 0, 0x1011}, {"EVEN", 1, 0, 0, 0x1011}, {"", 1, 0, 0, 0x1011},
      {"o", 2, 0, 2, 0x1011}, {"E", 2, 2, 2, 0x1013},    {"N", 0, 0, 0, 0x1011},
      {"N", 3, 0, 0, 0x1011},
  };
  for (const auto& c : cases) {
    FakeSerialPorts fake;
    auto port = openSerial(fake, settings(c.parity, c.stop));
    ASSERT_TRUE(port) << c.parity;
    EXPECT_EQ(fake.written.Parity, c.dcbParity) << c.parity;
    EXPECT_EQ(fake.written.StopBits, c.dcbStop) << c.stop;
    EXPECT_EQ(fake.written.Flags, c.flags) << c.parity;
  }
}

TEST(OpenSerial, FlowControlHoldsOnlyWhatGoesOut) {
  const struct {
    Flow flow;
    const char* parity;
    std::uint32_t flags;
  } cases[] = {
      {Flow::none, "", 0x1011},    {Flow::dtrDsr, "", 0x1019},  {Flow::rtsCts, "", 0x1015},
      {Flow::xonXoff, "", 0x1111}, {Flow::dtrDsr, "E", 0x101B}, {Flow::xonXoff, "O", 0x1113},
  };
  for (const auto& c : cases) {
    FakeSerialPorts fake;
    fake.current.XonChar = 0x05;  // whatever the port had
    fake.current.XoffChar = 0x06;
    LineSettings line = settings(c.parity);
    line.flow = c.flow;
    auto port = openSerial(fake, line);
    ASSERT_TRUE(port) << c.flags;
    EXPECT_EQ(fake.written.Flags, c.flags);
    // XON and XOFF are the device's DC1 and DC3 when it sends them, else left as they were.
    const bool xon = c.flow == Flow::xonXoff;
    EXPECT_EQ(fake.written.XonChar, xon ? 0x11 : 0x05) << c.flags;
    EXPECT_EQ(fake.written.XoffChar, xon ? 0x13 : 0x06) << c.flags;
  }
  EXPECT_EQ(flowNamed(""), Flow::none);
  EXPECT_EQ(flowNamed("none"), Flow::none);
  EXPECT_EQ(flowNamed("dtr_dsr"), Flow::dtrDsr);
  EXPECT_EQ(flowNamed("rts_cts"), Flow::rtsCts);
  EXPECT_EQ(flowNamed("xon_xoff"), Flow::xonXoff);
  for (const char* name : {"DTR_DSR", "dtr", "xon", "hardware", " none"}) {
    EXPECT_EQ(flowNamed(name), std::nullopt) << name;
  }
}

TEST(OpenSerial, OpenErrors) {
  FakeSerialPorts inUse;
  inUse.failures.failFrom("open", 1, Error{"Access denied.", 5});
  auto busy = openSerial(inUse, settings());
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().message, "port başka bir program tarafından kullanılıyor");

  FakeSerialPorts missing;
  missing.failures.failFrom("open", 1, Error{"The system cannot find the file specified.", 2});
  auto gone = openSerial(missing, settings());
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().message, "The system cannot find the file specified.");
  EXPECT_EQ(missing.calls, (Calls{"open"}));  // nothing to close
}

TEST(OpenSerial, NamesOtherThanComPortsAreNotOpened) {
  for (const char* name : {"..\\..\\Windows\\win.ini", "pipe\\scale", "C:/x", "COM3\\", "NUL",
                           "CONIN$", "COM", "COM3:", "LPT1"}) {
    FakeSerialPorts fake;
    LineSettings c = settings();
    c.port = name;
    auto port = openSerial(fake, c);
    ASSERT_FALSE(port) << name;
    EXPECT_EQ(port.error().message, winErrorText(123)) << name;
    EXPECT_TRUE(fake.calls.empty()) << name;
  }
}

TEST(OpenSerial, SettingFailuresCloseThePort) {
  FakeSerialPorts unreadable;
  unreadable.failures.failFrom("getState", 1, Error{"The parameter is incorrect.", 87});
  auto r1 = openSerial(unreadable, settings());
  ASSERT_FALSE(r1);
  EXPECT_EQ(r1.error().message, "port ayarı okunamadı (The parameter is incorrect.)");
  EXPECT_EQ(unreadable.calls, (Calls{"open", "getState", "close"}));

  FakeSerialPorts refused;
  refused.failures.failFrom("setState", 1, Error{"The parameter is incorrect.", 87});
  auto r2 = openSerial(refused, settings());
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().message, "port ayarlanamadı (The parameter is incorrect.)");
  EXPECT_EQ(refused.calls, (Calls{"open", "getState", "setState", "close"}));
}

std::vector<std::size_t> withLast(std::vector<std::size_t> v, std::vector<std::size_t> tail) {
  v.insert(v.end(), tail.begin(), tail.end());
  return v;
}

TEST(ReadFor, StopsAtTheCapAgainstAStreamingScale) {
  // (chunks the scale delivers per read) -> bytes returned; the cap is checked before each read.
  const struct {
    std::vector<std::size_t> chunks;  // the last one repeats
    std::size_t expected;
  } cases[] = {
      {{256}, 4096},
      {{255}, 4335},
      {{100}, 4100},
      {{1}, 4096},
      {withLast(std::vector<std::size_t>(15, 256), {255, 256}), 4351},
  };
  for (const auto& c : cases) {
    FakeSerialPorts fake;
    for (std::size_t i = 0; i < 5000; ++i) {
      fake.replies.push_back(std::string(c.chunks[std::min(i, c.chunks.size() - 1)], 'x'));
    }
    SerialPort port(fake, 42);
    const std::string got = port.readFor(std::chrono::minutes(5));
    EXPECT_EQ(got.size(), c.expected) << c.chunks.front();
    for (std::size_t size : fake.readSizes) EXPECT_EQ(size, 256u);
  }
}

TEST(ReadFor, SilentScaleGivesNothingAfterTheSpan) {
  FakeSerialPorts fake;
  fake.onRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
  SerialPort port(fake, 42);
  EXPECT_EQ(port.readFor(std::chrono::milliseconds(30)), "");
  EXPECT_GT(fake.readSizes.size(), 1u);  // empty reads do not end the window
}

TEST(ReadFor, FailedReadEndsTheWindowWithWhatCame) {
  FakeSerialPorts fake;
  fake.replies = {"12.5", "kg\r\n"};
  // Every read once the two replies are taken fails.
  fake.failures.failFrom("read", 3, Error{"The device is not ready.", 21});
  SerialPort port(fake, 42);
  EXPECT_EQ(port.readFor(std::chrono::minutes(5)), "12.5kg\r\n");
  EXPECT_EQ(fake.readSizes.size(), 3u);
}

TEST(ReadFor, NoSpanNoRead) {
  FakeSerialPorts fake;
  fake.replies = {"12.5"};
  SerialPort port(fake, 42);
  EXPECT_EQ(port.readFor(std::chrono::milliseconds(0)), "");
  EXPECT_EQ(port.readFor(std::chrono::milliseconds(-5)), "");
  EXPECT_TRUE(fake.readSizes.empty());
}

TEST(SerialPort, WriteAndCloseOnDestruction) {
  FakeSerialPorts fake;
  {
    SerialPort port(fake, 42);
    EXPECT_TRUE(port.write("P\r\n"));
    fake.failures.failFrom("write", 2, Error{"The semaphore timeout period has expired.", 121});
    auto failed = port.write("W");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "The semaphore timeout period has expired.");
    SerialPort moved = std::move(port);
  }
  EXPECT_EQ(fake.writes, (std::vector<std::string>{"P\r\n", "W"}));
  EXPECT_EQ(fake.calls, (Calls{"write", "write", "close"}));
}

// A printer's port on a line of 9600 baud, 8N1: a character takes 1.04 ms, 2 ms in whole ones.
Result<SerialPort> printerPort(FakeSerialPorts& fake) {
  return openSerial(fake, withLineDefaults(settings()));
}

TEST(WriteAll, PiecesEachGivenTheirLineTimeAndTheStall) {
  const struct {
    const char* what;
    std::function<std::size_t(std::string_view)> takes;
    bool whole;
    std::size_t writes;
  } cases[] = {
      {"every piece goes out", nullptr, true, 4},
      // A line held now and then: what went out counts, the rest goes in the next write.
      {"100 bytes of each piece go out",
       [](std::string_view d) { return std::min<std::size_t>(d.size(), 100); }, true, 10},
      // Held for good: the piece's whole limit passes with nothing out.
      {"nothing goes out", [](std::string_view) { return std::size_t{0}; }, false, 1},
  };
  std::string receipt;
  for (int i = 0; i < 1000; ++i) receipt.push_back(static_cast<char>('a' + i % 26));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSerialPorts fake;
    std::string out;
    fake.takes = c.takes;
    fake.onWrite = [&](const std::string& taken) { out += taken; };
    auto port = printerPort(fake);
    ASSERT_TRUE(port);
    const Status sent = port->writeAll(receipt, std::chrono::seconds(10));
    EXPECT_EQ(sent.ok(), c.whole);
    EXPECT_EQ(out, c.whole ? receipt : "");
    EXPECT_EQ(fake.writes.size(), c.writes);
    for (const auto& w : fake.writes) EXPECT_LE(w.size(), kWritePiece);
    EXPECT_EQ(fake.timeouts.WriteTotalTimeoutMultiplier, 2u);
    EXPECT_EQ(fake.timeouts.WriteTotalTimeoutConstant, 10000u);
    // The port's time-outs are set once for all the pieces.
    EXPECT_EQ(std::count(fake.calls.begin(), fake.calls.end(), "setTimeouts"), 2);
  }
}

TEST(WriteAll, AFailedWriteEndsItAndMarksThePortFailed) {
  FakeSerialPorts fake;
  fake.failures.failFrom("write", 2, Error{"The device does not recognize the command.", 22});
  auto port = printerPort(fake);
  ASSERT_TRUE(port);
  const Status sent = port->writeAll(std::string(600, 'x'), std::chrono::seconds(1));
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message, "The device does not recognize the command.");
  EXPECT_TRUE(port->failed());
  EXPECT_EQ(fake.writes.size(), 2u);
}

TEST(ReadSome, WhatHasComeAtOnceElseWhatComesWithinTheLimit) {
  {
    FakeSerialPorts fake;
    fake.replies = {"\x12\x12", "\x12"};
    auto port = printerPort(fake);
    ASSERT_TRUE(port);
    auto got = port->readSome(1, std::chrono::milliseconds(0));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "\x12");
    got = port->readSome(256, std::chrono::seconds(5));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, "\x12");
    // Reads that return 1 ms after the last byte, or after 2 ms.
    EXPECT_EQ(fake.timeouts.ReadIntervalTimeout, 1u);
    EXPECT_EQ(fake.timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(fake.timeouts.ReadTotalTimeoutConstant, 2u);
    EXPECT_EQ(fake.readSizes, (std::vector<std::size_t>{1, 256}));
  }
  {
    // Nothing comes: reads until the limit, "" then; no limit is one read.
    FakeSerialPorts fake;
    fake.onRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    auto port = printerPort(fake);
    ASSERT_TRUE(port);
    auto none = port->readSome(256, std::chrono::milliseconds(30));
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, "");
    EXPECT_GT(fake.readSizes.size(), 1u);
    fake.readSizes.clear();
    none = port->readSome(256, std::chrono::milliseconds(0));
    ASSERT_TRUE(none);
    EXPECT_EQ(fake.readSizes.size(), 1u);
  }
  {
    FakeSerialPorts fake;
    fake.failures.failFrom("read", 1, Error{"The device is not ready.", 21});
    auto port = printerPort(fake);
    ASSERT_TRUE(port);
    auto failed = port->readSome(256, std::chrono::seconds(1));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "The device is not ready.");
    EXPECT_TRUE(port->failed());
  }
}

std::u16string u(const char* s) {
  return std::u16string(s, s + std::strlen(s));
}

TEST(ListSerialPorts, ShorterNamesFirstThenByteOrder) {
  FakeSerialPorts fake;
  fake.values = {{0, u("\\Device\\Serial9"), u("COM10")},
                 {0, u("\\Device\\Serial1"), u("COM2")},
                 {0, u("\\Device\\Serial0"), u("COM1")},
                 {0, u("\\Device\\VCP0"), std::u16string(u"COM9\0junk", 9)},
                 {0, u("\\Device\\USBSER000"), u("COM3")}};
  auto list = listSerialPorts(fake);
  ASSERT_TRUE(list);
  std::vector<std::string> names, devices;
  for (const auto& entry : *list) {
    EXPECT_EQ(entry.size(), 2u);
    names.push_back(entry.at("name"));
    devices.push_back(entry.at("device"));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"COM1", "COM2", "COM3", "COM9", "COM10"}));
  EXPECT_EQ(devices[0], "\\Device\\Serial0");
  EXPECT_EQ(devices[4], "\\Device\\Serial9");
  EXPECT_EQ(fake.keysOpen, 0);
}

TEST(ListSerialPorts, DataWithoutTerminatorAndAValueTooLargeEndTheListing) {
  FakeSerialPorts fake;
  fake.values = {{0, u("\\Device\\A"), std::u16string(128, u'Z')},
                 {234, u(""), u("")},  // ERROR_MORE_DATA: the values after it are not listed
                 {0, u("\\Device\\B"), u("COM4")}};
  auto list = listSerialPorts(fake);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().at("name"), std::string(128, 'Z'));
  EXPECT_EQ(fake.keysOpen, 0);
}

TEST(ListSerialPorts, AtMost256Values) {
  FakeSerialPorts fake;
  for (int i = 0; i < 300; ++i) {
    const std::string n = "COM" + std::to_string(i);
    fake.values.push_back({0, u(n.c_str()), u(n.c_str())});
  }
  auto list = listSerialPorts(fake);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 256u);
  EXPECT_EQ(fake.calls.back(), "closeKey");
}

TEST(ListSerialPorts, NoSerialMapIsAnEmptyList) {
  FakeSerialPorts fake;
  fake.hasMap = false;
  auto list = listSerialPorts(fake);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
  EXPECT_EQ(fake.calls, (Calls{"openSerialMap"}));
}

}  // namespace
}  // namespace dravok::serial
