// The serial link opens terminals by port name only: never a path, never a file behind a name.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "bridge-program/pcposokc/ecr_errors.h"
#include "bridge-program/pcposokc/transport.h"
#include "common/files/platform.h"

namespace dravok::pcposokc {
namespace {

namespace fs = std::filesystem;

class SerialTransportPosix : public ::testing::Test {
 protected:
  SerialTransportPosix()
      : devices_(fs::temp_directory_path() /
                 ("pcposokc-dosdevices-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
    fs::create_directories(devices_);
    setEnv("PCPOSOKC_DOSDEVICES", devices_.string());
  }
  ~SerialTransportPosix() override {
    setEnv("PCPOSOKC_DOSDEVICES", "");
    fs::remove_all(devices_);
  }

  fs::path file(const std::string& name, const std::string& content) {
    const fs::path path = devices_ / name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path devices_;
};

TEST_F(SerialTransportPosix, APathOrOtherNameIsRefusedAndTheFileLeftAsItWas) {
  const fs::path belge = file("belge.txt", "kasa defteri");
  for (const std::string& name : {belge.string(), std::string("belge.txt"), std::string("com"),
                                  std::string("COM1/../belge.txt")}) {
    auto port = makeSerialTransport(name);
    EXPECT_EQ(port->open(SteadyClock::now()), ECR_ERR_PARAM) << name;
    EXPECT_FALSE(port->isOpen());
  }
  EXPECT_EQ(read(belge), "kasa defteri");
}

TEST_F(SerialTransportPosix, APortNameBehindWhichLiesAFileIsNoPort) {
  const fs::path com5 = file("com5", "kasa defteri");
  auto port = makeSerialTransport("COM5");
  EXPECT_EQ(port->open(SteadyClock::now()), ECR_ERR_OPEN);
  EXPECT_FALSE(port->isOpen());
  EXPECT_EQ(port->write("\x02yankı\x03", SteadyClock::now()), ECR_ERR_LINK);
  EXPECT_EQ(read(com5), "kasa defteri");
}

TEST_F(SerialTransportPosix, APortNameBehindWhichLiesATerminalOpensInAnyLetterCase) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[256] = {};
  ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
  fs::create_symlink(name, devices_ / "com7");
  for (const char* portName : {"COM7", "com7"}) {
    auto port = makeSerialTransport(portName);
    EXPECT_EQ(port->open(SteadyClock::now()), ECR_OK) << portName;
    EXPECT_EQ(port->write("ok", SteadyClock::now() + std::chrono::seconds(60)), ECR_OK);
    char got[2] = {};
    EXPECT_EQ(::read(master, got, 2), 2);
    port->close();
  }
  close(slave);
  close(master);
}

}  // namespace
}  // namespace dravok::pcposokc
