#pragma once
// Where a request notes the steps that may take money or change the receipt (the journal of
// keyed requests in the service; nothing in the console modes), so that a request repeated after
// a crash can tell what its first attempt did.

#include <boost/json.hpp>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::kopru {

// How a receipt that a request had opened and left ended in someone else's hands.
enum class ReceiptEnd {
  cancelled,  // nothing was paid on it
  closed,     // the register closed it, which it does only once it is paid in full
};

class StepLog {
 public:
  virtual ~StepLog() = default;
  // On the disk when this returns; an error means it is not, and the step must not be taken.
  virtual Status step(std::string_view name, const boost::json::object& details) = 0;
  // The receipt with this number ended outside the request that opened it: that request's
  // outcome is now known.
  virtual void receiptEnded(const std::string& receiptNo, ReceiptEnd how) = 0;
};

}  // namespace dravok::kopru
