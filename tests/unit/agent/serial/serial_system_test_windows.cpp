// The Windows serial calls themselves, as far as they run without a device.
#include <gtest/gtest.h>

#include "agent/serial/serial_port.h"
#include "common/system/win_error.h"

namespace dravok::serial {
namespace {

TEST(WindowsSerialPorts, MissingPortGivesTheSystemText) {
  LineSettings c;
  c.port = "COM219";
  c.baud = 9600;
  c.bits = 8;
  auto port = openSerial(systemSerialPorts(), c);
  ASSERT_FALSE(port);
  EXPECT_NE(port.error().code, 0u);
  EXPECT_NE(port.error().code, 5u);
  EXPECT_EQ(port.error().message, winErrorText(port.error().code));

  c.port = std::string("COM1\0x", 6);  // no UTF-16 form: opened as no name at all
  auto unnamed = openSerial(systemSerialPorts(), c);
  ASSERT_FALSE(unnamed);
  EXPECT_EQ(unnamed.error().message, winErrorText(unnamed.error().code));
}

TEST(WindowsSerialPorts, ListingReadsTheSerialMapInOrder) {
  auto list = listSerialPorts(systemSerialPorts());
  ASSERT_TRUE(list);
  for (std::size_t i = 1; i < list->size(); ++i) {
    const std::string& a = (*list)[i - 1].at("name");
    const std::string& b = (*list)[i].at("name");
    EXPECT_TRUE(a.size() < b.size() || (a.size() == b.size() && a <= b)) << a << " " << b;
  }
}

}  // namespace
}  // namespace dravok::serial
