#pragma once
// Requests that carry an idempotency key: the first attempt runs with its steps in the journal;
// a repeat answers the first attempt's reply again, or, when that attempt ended without one,
// settles the truth from the register. One key is at most one payment.

#include <boost/json.hpp>
#include <string>

#include "bridge-program/journal/sale_journal.h"
#include "bridge-program/service/bridge_request.h"
#include "bridge-program/session/register_session.h"

namespace dravok::kopru {

// Answers a keyed request (its key not empty), as the reply to write: the first attempt's reply
// again, as the journal holds it, for a repeat.
bj::object runKeyed(LockedSession& session, SaleJournal& journal, const BridgeRequest& request);

// The journal's view of the steps of the request at hand (key "" for an unkeyed one, which notes
// nothing of its own but still settles the requests whose receipts it ends). Installed on the
// session for as long as it lives.
class JournalSteps : public StepLog {
 public:
  JournalSteps(SaleJournal& journal, std::string key, LockedSession& session);
  ~JournalSteps() override;
  JournalSteps(const JournalSteps&) = delete;
  JournalSteps& operator=(const JournalSteps&) = delete;

  Status step(journal::Step step, const boost::json::object& details) override;
  void receiptEnded(const std::string& receiptNo, const std::string& zNo, ReceiptEnd how) override;

 private:
  SaleJournal& journal_;
  std::string key_;
  LockedSession& session_;
};

}  // namespace dravok::kopru
