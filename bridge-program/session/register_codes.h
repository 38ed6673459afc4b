#pragma once
// The register's numbers that the bridge acts on, by name: its transaction statuses, its modes
// and the result codes the bridge reacts to. The register simulator names the same numbers
// (tools/till/register_state.py); kSimulatorNames holds the two to each other in a test.

#include <string_view>

namespace dravok::kopru {

// Transaction status (TranStatus).
inline constexpr int kTranFinished = 1;      // no receipt open: the last one has ended
inline constexpr int kTranReceiptOpen = 3;   // a receipt is open, before its payment
inline constexpr int kTranPaymentPhase = 4;  // the open receipt is in its payment phase

// Register modes (EcrMode), as numbers and as the text a mode change sends.
inline constexpr int kModeSale = 2;
inline constexpr int kModeAdmin = 3;
inline constexpr std::string_view kModeSaleText = "2";
inline constexpr std::string_view kModeAdminText = "3";

// Result codes the bridge reacts to.
inline constexpr int kCodeBadItem = 3;          // a sale line the register would not take
inline constexpr int kCodeNoCashier = 9;        // no cashier logged in
inline constexpr int kCodeNotSaleMode = 15;     // the register is not in sale mode
inline constexpr int kCodeNotAdminMode = 16;    // a report asked outside admin mode
inline constexpr int kCodeLoginRequired = 208;  // the register asks for a cashier login
inline constexpr int kCodeCardTimeout = 244;    // no card read at the terminal in time

struct SimulatorName {
  std::string_view name;  // as tools/till/register_state.py spells it
  int value;
};

inline constexpr SimulatorName kSimulatorNames[] = {
    {"TRAN_FINISHED", kTranFinished},
    {"TRAN_RECEIPT_OPEN", kTranReceiptOpen},
    {"TRAN_PAYMENT_PHASE", kTranPaymentPhase},
    {"MODE_SALE", kModeSale},
    {"MODE_ADMIN", kModeAdmin},
    {"BAD_ITEM", kCodeBadItem},
    {"NO_CASHIER", kCodeNoCashier},
    {"NOT_SALE_MODE", kCodeNotSaleMode},
    {"NOT_ADMIN_MODE", kCodeNotAdminMode},
    {"LOGIN_REQUIRED", kCodeLoginRequired},
    {"CARD_TIMEOUT", kCodeCardTimeout},
};

}  // namespace dravok::kopru
