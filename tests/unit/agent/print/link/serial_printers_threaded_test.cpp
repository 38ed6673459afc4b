// Serial printers among the printers reached directly, on threads of their own: jobs to one
// port take turns whatever its names (the port is never opened twice), and the list asks serial
// and network printers at once.
#include <gtest/gtest.h>

#include <thread>

#include "agent/print/link/direct_printers.h"
#include "agent/print/print_routes.h"
#include "tests/unit/agent/print/link/fake_printer.h"
#include "tests/unit/agent/print/link/fake_serial_printer.h"
#include "tests/unit/common/fake_clock.h"

namespace dravok::print::link {
namespace {

using dravok::testing::FakeClock;
using testing::FakePrinter;
using testing::FakeSerialPrinter;

TEST(SerialPrinterJobs, JobsToOnePortTakeTurnsWhateverItsNames) {
  FakeClock clock;
  FakeSerialPrinter fake(clock);
  // Each receipt write takes a while, so that the jobs would meet at the port without turns.
  fake.port.takes = [&, taking = fake.port.takes](std::string_view data) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return taking(data);
  };
  DirectPrinters printers(
      {fake.printer("Kasa", {.port = "COM4"}), fake.printer("İade", {.port = "com4"})}, {}, clock);
  const std::string first(600, 'a');
  const std::string second(600, 'b');
  std::thread one([&] {
    EXPECT_EQ(replyStatus(printers.send(printers.printers()[0], {first}).outcome), 200u);
  });
  std::thread two([&] {
    EXPECT_EQ(replyStatus(printers.send(printers.printers()[1], {second}).outcome), 200u);
  });
  one.join();
  two.join();
  EXPECT_EQ(fake.port.mostOpen, 1) << "the port opened twice at once";
  const std::string got = fake.received();
  EXPECT_TRUE(got == first + second || got == second + first) << "interleaved: " << got;
}

TEST(SerialPrinterList, SerialAndNetworkPrintersAreAskedAtOnce) {
  FakePrinter kitchen;
  kitchen.state.answers = {{1, 0x12}, {2, 0x12}, {4, 0x1E}};
  FakeClock clock;
  FakeSerialPrinter till(clock);
  FakeSerialPrinter back(clock);
  back.answers = {{1, 0x1A}, {2, 0x16}, {4, 0x12}};
  FakeSerialPrinter gone(clock);
  gone.port.failures.failFrom("open", 1, Error{"The system cannot find the file.", 2});
  DirectPrinters printers({testing::networkPrinter("Mutfak", kitchen), till.printer("Kasa"),
                           back.printer("Depo", {.port = "COM5"}),
                           gone.printer("Bar", {.port = "COM6"})});
  EXPECT_EQ(printers.statuses(),
            (std::vector<printer::PrinterStatus>{
                printer::PrinterStatus::paperLow, printer::PrinterStatus::ready,
                printer::PrinterStatus::coverOpen, printer::PrinterStatus::unreachable}));
  for (const FakeSerialPrinter* p : {&till, &back, &gone}) {
    EXPECT_EQ(p->received(), "");
    EXPECT_EQ(p->port.openNow, 0);
  }
}

}  // namespace
}  // namespace dravok::print::link
