#pragma once
// Where a request notes the steps that may take money or change the receipt (the journal of
// keyed requests in the service; nothing in the console modes), so that a request repeated after
// a crash can tell what its first attempt did.

#include <boost/json.hpp>
#include <string>

#include "common/journal/journal_step.h"
#include "common/result.h"

namespace dravok::kopru {

// How a receipt that a request had opened and left ended in someone else's hands.
enum class ReceiptEnd {
  cancelled,  // cancelled here: the register cancels only a receipt with nothing paid on it
  closed,     // closed here: the register closes a receipt only once it is paid in full
  ended,      // found ended: closed or cancelled, the register's status does not tell which
};

class StepLog {
 public:
  virtual ~StepLog() = default;
  // On the disk when this returns; an error means it is not, and the step must not be taken.
  virtual Status step(journal::Step step, const boost::json::object& details) = 0;
  // The receipt with this number in this Z period ended outside the request that opened it: that
  // request's outcome may now be known.
  virtual void receiptEnded(const std::string& receiptNo, const std::string& zNo,
                            ReceiptEnd how) = 0;
};

}  // namespace dravok::kopru
