#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge-program/program/bridge_entry.h"

namespace {

// The service bridge ends with the program that started it, as a job that kills on close makes
// it do on Windows: a bridge left behind would go on talking to the register beside the next
// one. Its parent's end shows here as a new parent, whichever thread of the parent started it.
void endWithParent() {
  const pid_t parent = ::getppid();
  std::thread([parent] {
    while (::getppid() == parent) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::_exit(1);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() > 1 && args[1] == "servis") endWithParent();
  return dravok::kopru::bridgeEntry(args);
}
