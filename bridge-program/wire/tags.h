#pragma once
// The library's message tags, listed once: the seam, the wire and the library all take their
// values and names from here. A response carries its request's value plus one.

#include <chrono>
#include <optional>
#include <string_view>

namespace dravok::ecr::wire {

// X(name, value) for every tag that has a name.
#define DRAVOK_ECR_TAGS(X)    \
  X(msgREQ_GMP3Echo, 1)       \
  X(msgRSP_GMP3Echo, 2)       \
  X(msgREQ_GMP3Pair, 3)       \
  X(msgRSP_GMP3Pair, 4)       \
  X(msgREQ_Ping, 11)          \
  X(msgRSP_Ping, 12)          \
  X(msgREQ_RcptBegin, 15)     \
  X(msgRSP_RcptBegin, 16)     \
  X(msgREQ_ReceiptEnd, 17)    \
  X(msgRSP_ReceiptEnd, 18)    \
  X(msgREQ_DoTran, 19)        \
  X(msgRSP_DoTran, 20)        \
  X(msgREQ_GetReceiptTot, 21) \
  X(msgRSP_GetReceiptTot, 22) \
  X(msgREQ_DoPayment, 23)     \
  X(msgRSP_DoPayment, 24)     \
  X(msgREQ_InfoInquiry, 25)   \
  X(msgRSP_InfoInquiry, 26)   \
  X(msgREQ_PrintReport, 31)   \
  X(msgRSP_PrintReport, 32)   \
  X(msgREQ_CashierLogin, 41)  \
  X(msgRSP_CashierLogin, 42)  \
  X(msgREQ_ChangeEcrMode, 43) \
  X(msgRSP_ChangeEcrMode, 44) \
  X(msgREQ_BatchTran, 57)     \
  X(msgRSP_BatchTran, 58)     \
  X(msgREQ_GetVatRates, 61)   \
  X(msgRSP_GetVatRates, 62)   \
  X(msgREQ_GetDepList, 63)    \
  X(msgRSP_GetDepList, 64)

// Any number may travel ("raw" sends tags by name or value), so this is an open enumeration.
enum class Tags : int {
#define DRAVOK_ECR_TAG_VALUE(name, value) name = value,
  DRAVOK_ECR_TAGS(DRAVOK_ECR_TAG_VALUE)
#undef DRAVOK_ECR_TAG_VALUE
};

struct TagName {
  Tags tag;
  std::string_view name;
};

inline constexpr TagName kTagNames[] = {
#define DRAVOK_ECR_TAG_NAME(name, value) {Tags::name, #name},
    DRAVOK_ECR_TAGS(DRAVOK_ECR_TAG_NAME)
#undef DRAVOK_ECR_TAG_NAME
};

// The name of a known tag, or "" for any other number.
std::string_view knownTagName(Tags tag);
// The tag with this name (exact spelling), or nothing.
std::optional<Tags> knownTag(std::string_view name);

// The longest the library waits for the register's answer to one exchange with this tag: long
// enough for the slowest thing the register does for it (a customer at the card reader). The
// bridge plans a sale's time around these.
std::chrono::milliseconds exchangeLimit(Tags tag);

}  // namespace dravok::ecr::wire
