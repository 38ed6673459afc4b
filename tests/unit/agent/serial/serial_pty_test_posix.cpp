// The POSIX serial implementation against a real pseudo-terminal standing in for a scale.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "agent/serial/serial_port.h"

namespace dravok::serial {
namespace {

class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  std::string receive() {
    std::string got;
    char buf[64];
    pollfd p{master_, POLLIN, 0};
    while (poll(&p, 1, 500) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      p.revents = 0;
      if (got.size() >= 1) break;
    }
    return got;
  }

  int master_ = -1;
  std::string slave_;
};

TEST_F(PseudoTerminal, LineSettingsPromptAndReply) {
  SerialPorts& ports = systemSerialPorts();
  auto h = ports.open(slave_);
  ASSERT_TRUE(h) << h.error().message;
  SerialPort port(ports, *h);

  Dcb state;
  ASSERT_TRUE(ports.getState(*h, state));
  state.BaudRate = 2400;
  state.ByteSize = 7;
  state.Parity = 2;
  state.StopBits = 2;
  ASSERT_TRUE(ports.setState(*h, state));
  Dcb back;
  ASSERT_TRUE(ports.getState(*h, back));
  // A pseudo-terminal keeps its character size and parity whatever is asked; speed and stop
  // bits read back.
  EXPECT_EQ(back.BaudRate, 2400u);
  EXPECT_EQ(back.StopBits, 2);
  state.BaudRate = 12345;  // no such line speed here
  EXPECT_FALSE(ports.setState(*h, state));
  state.BaudRate = 9600;
  state.Parity = 0;
  state.StopBits = 0;
  state.ByteSize = 8;
  ASSERT_TRUE(ports.setState(*h, state));
  ports.setTimeouts(*h, CommTimeouts{60, 0, 120, 0, 500});

  const std::string stale = "ST,GS,+0009.999kg\r\n";
  ASSERT_EQ(write(master_, stale.data(), stale.size()), static_cast<ssize_t>(stale.size()));
  ports.purge(*h, 0x000C);  // what came before the prompt is gone

  ASSERT_TRUE(port.write("W"));
  EXPECT_EQ(receive(), "W");
  const std::string reading = "ST,GS,+0001.234kg\r\n";
  ASSERT_EQ(write(master_, reading.data(), reading.size()), static_cast<ssize_t>(reading.size()));
  EXPECT_EQ(port.readFor(std::chrono::milliseconds(300)), reading);
  // A read with nothing to get ends by its total time-out.
  char buf[256];
  auto none = ports.read(*h, buf, sizeof buf);
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, 0u);

  if (geteuid() != 0) {  // the exclusive open does not hold against root
    auto second = ports.open(slave_);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, 5u);
  }
  port.close();
}

TEST_F(PseudoTerminal, APrintersWritesKeepToTheirTimeOutsAndItsReadsTakeWhatCame) {
  SerialPorts& ports = systemSerialPorts();
  auto h = ports.open(slave_);
  ASSERT_TRUE(h) << h.error().message;
  Dcb state;
  ASSERT_TRUE(ports.getState(*h, state));
  state.BaudRate = 9600;
  state.ByteSize = 8;
  ASSERT_TRUE(ports.setState(*h, state));
  SerialPort port(ports, *h, systemClock(), 2);

  // Taken as it comes: every byte arrives, in order.
  std::string receipt;
  for (int i = 0; i < 200'000; ++i) receipt.push_back(static_cast<char>('a' + i % 26));
  std::string arrived;
  std::thread reader([&] {
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    while (arrived.size() < receipt.size() && poll(&p, 1, 5000) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      arrived.append(buf, static_cast<std::size_t>(n));
    }
  });
  const Status sent = port.writeAll(receipt, std::chrono::seconds(5));
  reader.join();
  EXPECT_TRUE(sent) << sent.error().message;
  EXPECT_EQ(arrived, receipt);

  // Nobody takes them: once the line's buffers are full, the write gives up with an error.
  const Status stalled = port.writeAll(std::string(1 << 22, 'x'), std::chrono::milliseconds(50));
  EXPECT_FALSE(stalled);
  EXPECT_FALSE(port.failed());  // the port itself still works
  ports.purge(*h, 0x000C);

  const std::string answer = "\x12";
  ASSERT_EQ(write(master_, answer.data(), answer.size()), 1);
  auto got = port.readSome(256, std::chrono::seconds(5));
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(*got, answer);
  port.close();
}

TEST(PosixSerialPorts, MissingDeviceIsASystemError) {
  LineSettings c;
  c.port = "COM987";  // /dev/COM987 does not exist
  c.baud = 9600;
  c.bits = 8;
  auto port = openSerial(systemSerialPorts(), c);
  ASSERT_FALSE(port);
  EXPECT_EQ(port.error().code, 2u);
  EXPECT_FALSE(port.error().message.empty());
}

}  // namespace
}  // namespace dravok::serial
