#include "bridge-program/wire/tag_names.h"

#include <array>
#include <utility>

namespace pos::wire {
namespace {

// Responses carry the request's value plus one.
constexpr std::array<std::pair<int, std::string_view>, 26> kTags{{
    {1, "msgREQ_GMP3Echo"},       {2, "msgRSP_GMP3Echo"},       {3, "msgREQ_GMP3Pair"},
    {4, "msgRSP_GMP3Pair"},       {11, "msgREQ_Ping"},          {12, "msgRSP_Ping"},
    {15, "msgREQ_RcptBegin"},     {16, "msgRSP_RcptBegin"},     {17, "msgREQ_ReceiptEnd"},
    {18, "msgRSP_ReceiptEnd"},    {19, "msgREQ_DoTran"},        {20, "msgRSP_DoTran"},
    {21, "msgREQ_GetReceiptTot"}, {22, "msgRSP_GetReceiptTot"}, {23, "msgREQ_DoPayment"},
    {24, "msgRSP_DoPayment"},     {25, "msgREQ_InfoInquiry"},   {26, "msgRSP_InfoInquiry"},
    {31, "msgREQ_PrintReport"},   {32, "msgRSP_PrintReport"},   {41, "msgREQ_CashierLogin"},
    {42, "msgRSP_CashierLogin"},  {43, "msgREQ_ChangeEcrMode"}, {44, "msgRSP_ChangeEcrMode"},
    {57, "msgREQ_BatchTran"},     {58, "msgRSP_BatchTran"},
}};

}  // namespace

std::string_view knownTagName(int tag) {
  for (const auto& [value, name] : kTags) {
    if (value == tag) return name;
  }
  return {};
}

std::optional<int> knownTagValue(std::string_view name) {
  for (const auto& [value, text] : kTags) {
    if (text == name) return value;
  }
  return std::nullopt;
}

}  // namespace pos::wire
