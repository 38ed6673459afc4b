// A Windows command line must split back into the same arguments in the started program.

#include "common/system/windows_command_line.h"

#include <gtest/gtest.h>

#include "tests/unit/common/system/windows_command_line_cases.h"

namespace dravok {
namespace {

TEST(QuoteWindowsArgument, QuotesOnlyWhatTheSplitWouldChange) {
  for (const auto& c : testing::kQuotingCases) {
    EXPECT_EQ(quoteWindowsArgument(c.argument), c.quoted) << c.argument;
  }
}

TEST(WindowsCommandLine, ProgramInPlainQuotesThenEachArgument) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {R"(C:\Windows\system32\taskkill.exe)",
       {"/F", "/FI", "PID ne 7", "/IM", "dravok.exe"},
       R"("C:\Windows\system32\taskkill.exe" /F /FI "PID ne 7" /IM dravok.exe)"},
      {R"(C:\Program Files\a.exe)", {}, R"("C:\Program Files\a.exe")"},
      {R"(C:\Program Files\x\pos-kopru.exe)",
       {"servis"},
       R"("C:\Program Files\x\pos-kopru.exe" servis)"},
      // The program name is read back without escapes: its backslashes are never doubled.
      {"a.exe", {"", "b c"}, R"("a.exe" "" "b c")"},
  };
  for (const auto& c : cases) EXPECT_EQ(windowsCommandLine(c.program, c.args), c.line);
}

}  // namespace
}  // namespace dravok
