#pragma once
// Arguments and their quoted form on a Windows command line: checked as text on every platform
// and read back through the system's own parser on Windows.

#include <string>

namespace dravok::testing {

struct QuotingCase {
  std::string argument;
  std::string quoted;
};

inline const QuotingCase kQuotingCases[] = {
    {"servis", "servis"},
    {"/F", "/F"},
    {"plain", "plain"},
    {"çalışıyor", "çalışıyor"},
    {"--app=https://talvoren.com.tr/", "--app=https://talvoren.com.tr/"},
    // Backslashes alone, even at the end, stay as they are when nothing is quoted.
    {R"(C:\dir\file)", R"(C:\dir\file)"},
    {R"(C:\Users\Ayşe\AppData\Local\Talvoren\Nimbrel\pos-kopru.exe)",
     R"(C:\Users\Ayşe\AppData\Local\Talvoren\Nimbrel\pos-kopru.exe)"},
    {R"(end\)", R"(end\)"},
    {R"(trailing\\)", R"(trailing\\)"},
    {"", R"("")"},
    {"two words", R"("two words")"},
    {"PID ne 4242", R"("PID ne 4242")"},
    {R"(C:\Users\Ali Veli\pos-kopru.exe)", R"("C:\Users\Ali Veli\pos-kopru.exe")"},
    {R"(C:\a b\c.exe)", R"("C:\a b\c.exe")"},
    {R"(--user-data-dir=C:\Users\Kasiyer Bey\AppData\Local\Talvoren\Nimbrel\Uygulama)",
     R"("--user-data-dir=C:\Users\Kasiyer Bey\AppData\Local\Talvoren\Nimbrel\Uygulama")"},
    {"a\tb", "\"a\tb\""},
    {"tab\there", "\"tab\there\""},
    {"tab\tand\nline", "\"tab\tand\nline\""},
    {"vertical\vtab", "\"vertical\vtab\""},
    // A backslash inside quotes stays single unless a quote follows it.
    {R"(a\b c)", R"("a\b c")"},
    {R"(end space\ )", R"("end space\ ")"},
    {R"(say "hi")", R"("say \"hi\"")"},
    {R"(no"space)", R"("no\"space")"},
    {R"(a"b)", R"("a\"b")"},
    {R"(q"uote)", R"("q\"uote")"},
    // Backslashes before a quote double, and one more escapes the quote.
    {R"(\")", R"("\\\"")"},
    {R"(\\"x")", R"("\\\\\"x\"")"},
    {R"(x\"y z)", R"("x\\\"y z")"},
    {R"(a\\"b c)", R"("a\\\\\"b c")"},
    // Before the closing quote they double too, or they would escape it.
    {R"(C:\dir with space\)", R"("C:\dir with space\\")"},
    {R"(C:\with space\)", R"("C:\with space\\")"},
};

}  // namespace dravok::testing
