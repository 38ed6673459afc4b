// The step names are the journal file's format: a journal that a bridge wrote before must read the
// same, so every name stays what the lines on the disk already carry.
#include "common/journal/journal_step.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/journal/journal_index.h"

namespace dravok::journal {
namespace {

TEST(JournalStep, EveryStepHasTheNameItsLinesCarry) {
  const std::pair<Step, std::string_view> onDisk[] = {
      {Step::received, "received"},     {Step::sent, "sent"},
      {Step::resumed, "resumed"},       {Step::opened, "opened"},
      {Step::lines, "lines"},           {Step::payment, "payment"},
      {Step::answered, "answered"},     {Step::closing, "closing"},
      {Step::closed, "closed"},         {Step::notClosed, "not_closed"},
      {Step::cancelling, "cancelling"}, {Step::cancelled, "cancelled"},
      {Step::reply, "reply"},           {Step::replayed, "replayed"},
  };
  std::set<std::string_view> names;
  for (const auto& [step, name] : onDisk) {
    EXPECT_EQ(stepName(step), name);
    EXPECT_EQ(stepNamed(name), step) << name;
    names.insert(stepName(step));
  }
  EXPECT_EQ(names.size(), std::size(onDisk)) << "two steps share a name";
  for (const char* other : {"", "Payment", "notClosed", "not closed", "paid"}) {
    EXPECT_EQ(stepNamed(other), std::nullopt) << other;
  }
}

TEST(JournalStep, ALineOfAStepNoBridgeWritesIsReadButNamesNoStep) {
  JournalIndex index;
  index.applyAll(R"({"time":1,"key":"k","step":"received","action":"sale"})"
                 "\n"
                 R"({"time":2,"key":"k","step":"opened","receipt_no":"7"})"
                 "\n"
                 R"({"time":3,"key":"k","step":"printed","z_no":"0043"})"
                 "\n"
                 R"({"time":4,"key":"k","step":"payment"})"
                 "\n");
  EXPECT_EQ(index.skippedLines(), 0u);
  const KeyedRequest* k = index.find("k");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->steps, (std::vector<Step>{Step::opened, Step::payment}));
  EXPECT_EQ(k->receiptNo, "7");
  EXPECT_EQ(k->zNo, "0043");
  EXPECT_EQ(k->lines.size(), 4u) << "a compaction keeps the line";
}

}  // namespace
}  // namespace dravok::journal
