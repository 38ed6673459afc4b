/*
 * Runs a table of names through isSerialPortName, which must accept COM in any letter case
 * followed by at least one ASCII digit and nothing else, so device paths, pipes and files are
 * refused.
 */
#include "common/text/serial_port_name.h"

#include <gtest/gtest.h>

#include <string>

namespace dravok {
namespace {

TEST(SerialPortName, OnlyComAndDigitsInAnyLetterCase) {
  using namespace std::string_literals;
  const struct {
    // A std::string keeps the bytes after an embedded NUL; as a C string, the COM1 case with a NUL
    // would be cut to the accepted COM1.
    std::string name;
    bool accepted;
  } cases[] = {
      {"COM1", true},
      {"COM3", true},
      {"com12", true},
      {"Com256", true},
      {"cOm0", true},
      {"", false},
      {"COM", false},
      {"COM 1", false},
      {" COM1", false},
      {"COM1 ", false},
      {"COM1:", false},
      {"COM-1", false},
      {"COM1a", false},
      {"COMx", false},
      {"CON1", false},
      {"LPT1", false},
      {"\\\\.\\COM3", false},
      {"\\\\.\\PhysicalDrive0", false},
      {"\\\\.\\pipe\\kasa", false},
      {"C:\\users\\kasa\\belge.txt", false},
      {"COM1\\..\\belge.txt", false},
      {"/dev/ttyS0", false},
      {"COM1\0X"s, false},
      {"COM١", false},  // an Arabic-Indic digit is no decimal digit here
  };
  for (const auto& c : cases) EXPECT_EQ(c.accepted, isSerialPortName(c.name)) << c.name;
}

}  // namespace
}  // namespace dravok
