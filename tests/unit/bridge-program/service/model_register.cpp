#include "tests/unit/bridge-program/service/model_register.h"

#include <map>

namespace dravok::kopru::testing {

namespace {

using ecr::Tags;

constexpr int kReceiptAlreadyOpen = 101;
constexpr int kNoReceipt = 102;
constexpr int kBadAmount = 103;
constexpr int kNotPaid = 104;
constexpr int kPaidCannotCancel = 105;

std::int64_t number(const std::string& text) {
  return text.empty() ? 0 : std::stoll(text);
}

std::string twelve(std::int64_t kurus) {
  const std::string digits = std::to_string(kurus);
  return std::string(12 - digits.size(), '0') + digits;
}

class ModelEcr : public ecr::EcrInterface {
 public:
  explicit ModelEcr(ModelRegister& model) : model_(model) {}

  ecr::LibraryStatus SetLogStat(bool, const std::string&) override { return {}; }
  ecr::LibraryStatus SetDeviceInfo(const std::string&, const std::string&,
                                   const std::string&) override {
    return {};
  }
  ecr::LibraryResult<int> COMM_Open(ecr::COMMTYPE, const ecr::CommMedia&) override { return 0; }
  ecr::LibraryStatus COMM_Close() override { return {}; }

  ecr::LibraryResult<int> SendCmd2ECR(Tags tag, const ecr::Members& request,
                                      ecr::Members& response) override {
    if (model_.dead) return kDead;
    const bool dies = model_.death && model_.death->tag == tag && ++seen_[tag] == model_.death->nth;
    if (dies && !model_.death->afterTaken) return die();
    model_.exchanges.push_back(ecr::tagName(tag));
    const int code = take(tag, request, response);
    if (dies) return die();
    response.InternalErrNum = code == 0 ? "0000" : std::to_string(code);
    response.ResponsedTag = static_cast<Tags>(static_cast<int>(tag) + 1);
    return 0;
  }

 private:
  // What the library says to a bridge that has died: nothing it sends arrives.
  inline static const ecr::LibraryFailure kDead{"köprü kapandı"};

  ecr::LibraryFailure die() {
    model_.dead = true;
    if (model_.onDeath) model_.onDeath();
    return kDead;
  }

  void status(ecr::Members& response) const {
    response.EcrMode = "2";
    response.TranStatus = std::to_string(model_.tran);
    response.ReceiptNum = std::to_string(model_.receiptNum);
    response.ZNum = std::to_string(model_.zNum);
    response.FiscalId = "JH20000123";
  }

  int take(Tags tag, const ecr::Members& request, ecr::Members& response) {
    ModelRegister& m = model_;
    switch (tag) {
      case Tags::msgREQ_Ping:
        status(response);
        return 0;
      case Tags::msgREQ_RcptBegin:
        if (m.open) return kReceiptAlreadyOpen;
        m.open = ModelReceipt{++m.receiptNum};
        m.tran = 3;
        status(response);
        return 0;
      case Tags::msgREQ_BatchTran:
        if (!m.open || m.tran != 3) return kNoReceipt;
        for (const auto& item : request.BatchTranItems) m.open->total += number(item.Amount);
        response.Amount = twelve(m.open->total);
        return 0;
      case Tags::msgREQ_GetReceiptTot:
        if (!m.open) return kNoReceipt;
        response.Amount = twelve(m.open->total);
        return 0;
      case Tags::msgREQ_DoPayment: {
        if (!m.open) return kNoReceipt;
        const std::int64_t amount = number(request.Amount);
        if (amount < 0 || amount > m.open->total - m.open->paid) return kBadAmount;
        if (amount > 0) m.payments.push_back(amount);
        m.open->paid += amount;
        m.tran = 4;
        response.AuthCode = "654321";
        response.CardNum = "454360******1234";
        return 0;
      }
      case Tags::msgREQ_ReceiptEnd:
        if (!m.open) return kNoReceipt;
        if (m.open->paid < m.open->total) return kNotPaid;
        response.ReceiptNum = std::to_string(m.open->number);
        response.ZNum = std::to_string(m.zNum);
        m.endOpenReceipt(/*cancelled=*/false);
        return 0;
      case Tags::msgREQ_DoTran:
        // Only the cancel of the open receipt is modelled.
        if (!m.open) return 0;
        if (m.open->paid > 0) return kPaidCannotCancel;
        m.endOpenReceipt(/*cancelled=*/true);
        return 0;
      default:
        return 0;
    }
  }

  ModelRegister& model_;
  std::map<Tags, int> seen_;
};

}  // namespace

ecr::LibraryResult<std::unique_ptr<ecr::EcrInterface>> ModelLibrary::create() {
  return std::unique_ptr<ecr::EcrInterface>(std::make_unique<ModelEcr>(model_));
}

}  // namespace dravok::kopru::testing
