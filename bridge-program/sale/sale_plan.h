#pragma once
// The sale worked out from the request before the register is touched: the register's lines,
// the payment type and the amount to pay. Every number is checked here, so a value the
// register cannot take refuses the sale before anything is sent.

#include <boost/json.hpp>
#include <string>
#include <vector>

#include "bridge-program/sale/decimal.h"
#include "bridge-program/seam/ecr_interface.h"
#include "common/result.h"

namespace dravok::kopru {

namespace bj = boost::json;

// One basket line as the register gets it.
struct RegisterLine {
  ecr::BatchTranItem item;
  // Upper-cased, at most 60 characters: the one-line fallback cuts it to shorter names.
  std::string fullName;
  Decimal total;   // quantity × unit price, to the kuruş
  int number = 0;  // position in the sale, from 1
};

struct SalePlan {
  bool card = true;
  std::string paymentType;  // "2" card, "1" cash
  std::vector<RegisterLine> lines;
  Decimal payment;            // the amount paid: the lines' total
  std::string paymentAmount;  // the same as the register's 12 digits
};

// The Turkish reason when the amount is not positive or a number does not fit the register.
Result<SalePlan> planSale(const bj::object& request);

// Amount fields differ when they are a kuruş or more apart.
bool differ(const Decimal& a, const Decimal& b);

}  // namespace dravok::kopru
