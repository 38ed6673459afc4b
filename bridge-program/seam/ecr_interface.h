#pragma once
// The bridge's only way to the register: the operations, message tags and record fields of the
// terminal vendor's integration library that the bridge uses. The default implementation loads
// PCPOSOKC.dll from the bridge's own folder; unit tests use a scripted fake.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bridge-program/wire/tags.h"
#include "common/result.h"

namespace dravok::ecr {

// Message tags: the library's own list (bridge-program/wire/tags.h).
using Tags = wire::Tags;

// The tag's name, or its number as text when it has none.
std::string tagName(Tags tag);
// A tag by its name, or by its value written as a decimal number.
std::optional<Tags> tagFromText(std::string_view text);

struct BatchTranItem {
  std::string ProcessType, DepartId, CollId, Quantity, UnitPrice, Barcode, Rate, TaxRate, UnitCode,
      ItemName, Amount, TranId, FreeText;
};

// One entry of the register's department list (msgREQ_GetDepList).
struct DepartmentItem {
  std::string Index, Name, TaxGroup, UnitPrice, Unit, Programmed;
};

// One process type the register offers (msgREQ_InfoInquiry).
struct ProcessItem {
  std::string ProcessType;
};

// One request or response record. Every field is text except the lists and ResponsedTag.
struct Members {
  // Set in requests.
  std::string DocumentType, PaymentType, Amount, CurrIndex, InstallmentCnt, TranAction,
      InternalErrNum, ProcessType, CollectionId, CashierId, CashierPwd, EcrMode, ReportType,
      BatchItemCnt, InfoQueryType;
  std::vector<BatchTranItem> BatchTranItems;
  // A single sale line (msgREQ_DoTran), beside ProcessType, CollectionId and Amount above.
  std::string DepartmentId, Quantity, UnitPrice, Barcode, TaxRate, UnitCode, ItemName;
  // Read from responses (InternalErrNum, EcrMode and Amount above too).
  Tags ResponsedTag{0};
  std::string FiscalId, ZNum, AppVersion, TranStatus, ReceiptNum, AuthCode, CardNum, CardPrefix,
      PointInfo;
  std::vector<DepartmentItem> DepartmentList;
  std::vector<ProcessItem> ProcessList;
};

// The text fields of Members by name, for "raw" and for carrying records over the library's ABI.
struct TextField {
  std::string_view name;
  std::string Members::*member;
};
std::span<const TextField> membersTextFields();
const TextField* findTextField(std::string_view name);

// The text fields of a list entry by name.
template <class Item>
struct ItemField {
  std::string_view name;
  std::string Item::*member;
};
using BatchItemField = ItemField<BatchTranItem>;
std::span<const BatchItemField> batchItemFields();
std::span<const ItemField<DepartmentItem>> departmentItemFields();
std::span<const ItemField<ProcessItem>> processItemFields();

enum class COMMTYPE : int { RS232 = 1, TCPIP = 2 };

struct CommMedia {
  int iSelectedMedia = 0;
  std::string strSerialPort;
  std::string strServerAddr;
  int iServerPort = 0;
};

// The library itself failed (not the register, whose errors come back as result codes): its
// own text, as it gave it. Every failure of the library reaches the bridge as one of these, here
// at the seam; callers tell failures apart by the call that failed, not by its text.
struct LibraryFailure {
  std::string message;
};
template <class T>
using LibraryResult = dravok::Result<T, LibraryFailure>;
using LibraryStatus = dravok::StatusOf<LibraryFailure>;

// One connection's worth of library state; made anew per connection.
class EcrInterface {
 public:
  virtual ~EcrInterface() = default;
  virtual LibraryStatus SetLogStat(bool on, const std::string& folder) = 0;
  virtual LibraryStatus SetDeviceInfo(const std::string& vendor, const std::string& model,
                                      const std::string& version) = 0;
  // 0 when open, else an error code.
  virtual LibraryResult<int> COMM_Open(COMMTYPE type, const CommMedia& media) = 0;
  // 0 when the exchange completed; negative values are link failures. Fills the response.
  virtual LibraryResult<int> SendCmd2ECR(Tags tag, const Members& request, Members& response) = 0;
  virtual LibraryStatus COMM_Close() = 0;
};

// The library as a whole: the constructor of EcrInterface and its three static explanation
// functions.
class EcrLibrary {
 public:
  virtual ~EcrLibrary() = default;
  // A fresh object.
  virtual LibraryResult<std::unique_ptr<EcrInterface>> create() = 0;
  virtual std::string GetErrorExplain(int code) = 0;
  virtual std::string GetECRStatExplain(int mode) = 0;
  virtual std::string GetTranStatusExplain(int status) = 0;
};

// Loads PCPOSOKC.dll (libPCPOSOKC.so natively) from the given folder; the error names the file.
// The library's exchanges honour PCPOSOKC_TIMEOUT_MS (one time-out for every exchange, for
// tests); natively a serial port COMn is PCPOSOKC_DOSDEVICES/comn when that is set.
dravok::Result<std::unique_ptr<EcrLibrary>> loadEcrLibrary(const std::string& folder);

}  // namespace dravok::ecr
