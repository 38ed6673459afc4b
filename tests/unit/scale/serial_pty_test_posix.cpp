// The POSIX serial implementation against a real pseudo-terminal standing in for a scale.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "agent/scale/serial_port.h"

namespace dravok {
namespace {

// The test holds the master side and plays the scale, while openSerial opens the slave side by its
// path, as it would a real port.
class PseudoTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    // The slave side can't be opened until grantpt and unlockpt have succeeded.
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  // Waits up to 500 ms for data and returns after the first successful read, or empty on a
  // timeout. That is enough for the one-byte prompt; a longer message could come back in part.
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

TEST_F(PseudoTerminal, WritesThePromptAndReadsTheReply) {
  ScaleConfig c;
  c.Port = slave_;
  c.Baud = 9600;
  c.Bits = 7;
  c.Parity = "E";
  c.Stop = 2;
  auto port = openSerial(systemSerialPorts(), c);
  ASSERT_TRUE(port) << port.error().message;
  ASSERT_TRUE(port->Write("W"));
  EXPECT_EQ(receive(), "W");
  const std::string reading = "ST,GS,+0001.234kg\r\n";
  ASSERT_EQ(write(master_, reading.data(), reading.size()), static_cast<ssize_t>(reading.size()));
  EXPECT_EQ(port->ReadFor(std::chrono::milliseconds(300)), reading);

  if (geteuid() != 0) {  // the exclusive open does not hold against root
    // The first port is still open here, which is what must make this open fail.
    auto second = openSerial(systemSerialPorts(), c);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message, "port başka bir program tarafından kullanılıyor");
  }
  port->Close();
}

TEST(PosixSerialPorts, MissingDeviceIsASystemError) {
  ScaleConfig c;
  c.Port = "ttyNoSuchScale";
  c.Baud = 9600;
  c.Bits = 8;
  auto port = openSerial(systemSerialPorts(), c);
  ASSERT_FALSE(port);
  // 2 is ENOENT, the system's code for a file that does not exist.
  EXPECT_EQ(port.error().code, 2u);
  EXPECT_FALSE(port.error().message.empty());
}

}  // namespace
}  // namespace dravok
