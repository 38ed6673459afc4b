#pragma once
// Requests that carry an idempotency key: the first attempt runs with its steps in the journal;
// a repeat answers the first attempt's reply again, or, when that attempt ended without one,
// settles the truth from the register. One key is at most one payment.

#include <boost/json.hpp>
#include <string>

#include "bridge-program/journal/sale_journal.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// The request's key when it has one and its action moves money or changes the register; ""
// otherwise (a read-only action ignores its key).
std::string requestKey(const bj::object& request);

// Answers a keyed request (key = requestKey(request), not empty).
bj::object runKeyed(LockedSession& session, SaleJournal& journal, const bj::object& request,
                    const std::string& key);

// The journal's view of the steps of the request at hand (key "" for an unkeyed one, which notes
// nothing of its own but still settles the requests whose receipts it ends). Installed on the
// session for as long as it lives.
class JournalSteps : public StepLog {
 public:
  JournalSteps(SaleJournal& journal, std::string key, LockedSession& session);
  ~JournalSteps() override;
  JournalSteps(const JournalSteps&) = delete;
  JournalSteps& operator=(const JournalSteps&) = delete;

  Status step(std::string_view name, const boost::json::object& details) override;
  void receiptEnded(const std::string& receiptNo, const std::string& zNo, ReceiptEnd how) override;

 private:
  SaleJournal& journal_;
  std::string key_;
  LockedSession& session_;
};

}  // namespace dravok::kopru
