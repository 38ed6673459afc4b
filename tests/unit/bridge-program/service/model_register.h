#pragma once
// A register that keeps its state across connections and bridge restarts, for the tests of what
// a repeated request does after a crash: receipts, their totals and payments, and the point at
// which the bridge "dies" (from then on nothing it sends reaches the register).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge-program/seam/ecr_interface.h"

namespace dravok::kopru::testing {

struct ModelReceipt {
  int number = 0;
  std::int64_t total = 0;  // kuruş
  std::int64_t paid = 0;
  bool cancelled = false;
};

struct ModelRegister {
  int tran = 1;  // finished
  int receiptNum = 6;
  int zNum = 43;
  std::optional<ModelReceipt> open;
  std::vector<ModelReceipt> closed;
  std::vector<std::int64_t> payments;  // every payment taken, in kuruş
  std::vector<std::string> exchanges;  // tag names, as the register saw them

  // The bridge dies just before sending this exchange, or just after the register took it (its
  // answer is lost); the nth exchange with the tag (1 = the first).
  struct Death {
    ecr::Tags tag;
    bool afterTaken = false;
    int nth = 1;
  };
  std::optional<Death> death;
  bool dead = false;
  std::function<void()> onDeath;  // runs once, at the moment of death

  // Brings the bridge back: its next connection reaches the register again.
  void revive() {
    dead = false;
    death.reset();
  }

  // The open receipt ends, by the bridge's exchange or at the register itself (a technician
  // beside the bridge); a Z report starts the receipt numbers again.
  void endOpenReceipt(bool cancelled) {
    open->cancelled = cancelled;
    closed.push_back(*open);
    open.reset();
    tran = 1;
  }
  void zReport() {
    ++zNum;
    receiptNum = 0;
  }
};

class ModelLibrary : public ecr::EcrLibrary {
 public:
  explicit ModelLibrary(ModelRegister& model) : model_(model) {}
  ecr::LibraryResult<std::unique_ptr<ecr::EcrInterface>> create() override;
  std::string GetErrorExplain(int code) override { return "hata " + std::to_string(code); }
  std::string GetECRStatExplain(int mode) override { return "mod " + std::to_string(mode); }
  std::string GetTranStatusExplain(int s) override { return "fiş durumu " + std::to_string(s); }

 private:
  ModelRegister& model_;
};

}  // namespace dravok::kopru::testing
