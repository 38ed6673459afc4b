#include "bridge-program/wire/tags.h"

namespace dravok::ecr::wire {

std::string_view knownTagName(Tags tag) {
  for (const auto& [value, name] : kTagNames) {
    if (value == tag) return name;
  }
  return {};
}

std::optional<Tags> knownTag(std::string_view name) {
  for (const auto& [value, text] : kTagNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

std::chrono::milliseconds exchangeLimit(Tags tag) {
  switch (tag) {
    case Tags::msgREQ_DoPayment:
    case Tags::msgRSP_InfoInquiry:
      return std::chrono::seconds(90);
    case Tags::msgREQ_PrintReport:
      return std::chrono::seconds(60);
    case Tags::msgREQ_ReceiptEnd:
      return std::chrono::seconds(30);
    default:
      return std::chrono::seconds(15);
  }
}

}  // namespace dravok::ecr::wire
