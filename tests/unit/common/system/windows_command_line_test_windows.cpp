// The quoting read back by the system's own parser.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include <gtest/gtest.h>

#include "common/system/windows_command_line.h"
#include "common/text/utf.h"
#include "tests/unit/common/system/windows_command_line_cases.h"

namespace dravok {
namespace {

// All the cases go into one command line, so an argument quoted wrongly also disturbs its
// neighbours.
TEST(WindowsCommandLine, CommandLineToArgvWReadsBackEveryArgument) {
  std::vector<std::string> args;
  for (const auto& c : testing::kQuotingCases) args.push_back(c.argument);
  for (const std::string program :
       {R"(C:\Program Files\p.exe)", R"(C:\Users\Ayşe Öz\AppData\Local\pos-kopru.exe)"}) {
    const std::wstring line = toWide(windowsCommandLine(program, args));
    int count = 0;
    LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
    ASSERT_NE(argv, nullptr);
    std::vector<std::string> back;
    for (int i = 0; i < count; ++i) back.push_back(fromWide(argv[i]));
    // The array and its strings are one allocation, freed once, after the loop has copied them
    // into back.
    LocalFree(argv);
    // The extra entry is the program. The size must hold before back[0] and begin() + 1 are used.
    ASSERT_EQ(back.size(), args.size() + 1);
    EXPECT_EQ(back[0], program);
    EXPECT_EQ(std::vector<std::string>(back.begin() + 1, back.end()), args);
  }
}

}  // namespace
}  // namespace dravok
