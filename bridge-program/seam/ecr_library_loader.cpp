// The default EcrLibrary: PCPOSOKC loaded from a folder at run time, called through its C ABI.
// The library's failures cross that ABI as texts and become LibraryFailure values here.

#include <utility>

#include "bridge-program/pcposokc/pcposokc_api.h"
#include "bridge-program/seam/ecr_interface.h"
#include "bridge-program/seam/members_record.h"
#include "bridge-program/seam/shared_library.h"
#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/system/proc_table.h"
#include "common/system/unique_handle.h"

namespace dravok::ecr {
namespace {

// A text the library handed out, given back to the library on every path.
struct LibraryTextTraits {
  using Handle = char*;
  decltype(&PCPOS_Free) freeText = nullptr;
  static Handle invalid() noexcept { return nullptr; }
  void close(Handle text) const noexcept { freeText(text); }
};

class LibraryText {
 public:
  LibraryText(PcposOwnedText text, decltype(&PCPOS_Free) freeText)
      : data_(text.data, {freeText}), size_(text.size) {}
  bool empty() const { return !data_; }
  std::string str() const { return data_ ? std::string(data_.get(), size_) : std::string(); }

 private:
  UniqueHandle<LibraryTextTraits> data_;
  std::size_t size_;
};

struct Api {
  SharedLibrary library;  // declared first: it goes last
  decltype(&PCPOS_AbiVersion) abiVersion = nullptr;
  decltype(&PCPOS_Create) create = nullptr;
  decltype(&PCPOS_Destroy) destroy = nullptr;
  decltype(&PCPOS_SetLogStat) setLogStat = nullptr;
  decltype(&PCPOS_SetDeviceInfo) setDeviceInfo = nullptr;
  decltype(&PCPOS_CommOpen) commOpen = nullptr;
  decltype(&PCPOS_SendCmd) sendCmd = nullptr;
  decltype(&PCPOS_CommClose) commClose = nullptr;
  decltype(&PCPOS_GetErrorExplain) getErrorExplain = nullptr;
  decltype(&PCPOS_GetECRStatExplain) getECRStatExplain = nullptr;
  decltype(&PCPOS_GetTranStatusExplain) getTranStatusExplain = nullptr;
  decltype(&PCPOS_Free) freeText = nullptr;

  LibraryText own(PcposOwnedText text) const { return LibraryText(text, freeText); }
};

// Texts cross with their length: a NUL inside one does not cut it short.
PcposText pass(const std::string& s) {
  return {s.data(), s.size()};
}

// One EcrInterface object of the library, destroyed through the library.
struct EcrHandleTraits {
  using Handle = PcposEcr*;
  decltype(&PCPOS_Destroy) destroy = nullptr;
  static Handle invalid() noexcept { return nullptr; }
  void close(Handle ecr) const noexcept { destroy(ecr); }
};

class LoadedEcr : public EcrInterface {
 public:
  LoadedEcr(std::shared_ptr<const Api> api, PcposEcr* handle)
      : api_(std::move(api)), handle_(handle, {api_->destroy}) {}

  // The C functions that return nothing cannot fail as the bridge sees them.
  LibraryStatus SetLogStat(bool on, const std::string& folder) override {
    api_->setLogStat(handle_.get(), on ? 1 : 0, pass(folder));
    return {};
  }

  LibraryStatus SetDeviceInfo(const std::string& vendor, const std::string& model,
                              const std::string& version) override {
    api_->setDeviceInfo(handle_.get(), pass(vendor), pass(model), pass(version));
    return {};
  }

  LibraryResult<int> COMM_Open(COMMTYPE type, const CommMedia& media) override {
    return api_->commOpen(handle_.get(), static_cast<int>(type), media.iSelectedMedia,
                          pass(media.strSerialPort), pass(media.strServerAddr), media.iServerPort);
  }

  LibraryResult<int> SendCmd2ECR(Tags tag, const Members& request, Members& response) override {
    const std::string text = wire::encodeRecordText(toRecordFields(request));
    PcposOwnedText out{};
    PcposOwnedText failure{};
    const int r = api_->sendCmd(handle_.get(), static_cast<int>(tag), pass(text), &out, &failure);
    const LibraryText responseText = api_->own(out);
    const LibraryText failureText = api_->own(failure);
    if (!failureText.empty()) return LibraryFailure{failureText.str()};
    auto fields = wire::decodeRecordText(responseText.str());
    std::optional<Members> decoded = fields ? fromRecordFields(*fields) : std::nullopt;
    if (!decoded) return LibraryFailure{"PCPOSOKC yanıt kaydı okunamadı"};
    response = std::move(*decoded);
    return r;
  }

  LibraryStatus COMM_Close() override {
    PcposOwnedText failure{};
    const int r = api_->commClose(handle_.get(), &failure);
    const std::string why = api_->own(failure).str();
    if (r != 0) return LibraryFailure{why.empty() ? "COMM_Close " + std::to_string(r) : why};
    return {};
  }

 private:
  std::shared_ptr<const Api> api_;  // declared first: the object goes before the library
  UniqueHandle<EcrHandleTraits> handle_;
};

class LoadedLibrary : public EcrLibrary {
 public:
  explicit LoadedLibrary(std::shared_ptr<const Api> api) : api_(std::move(api)) {}

  LibraryResult<std::unique_ptr<EcrInterface>> create() override {
    PcposEcr* handle = api_->create();
    if (handle == nullptr) return LibraryFailure{"PCPOSOKC nesnesi oluşturulamadı"};
    return std::unique_ptr<EcrInterface>(std::make_unique<LoadedEcr>(api_, handle));
  }
  std::string GetErrorExplain(int code) override {
    return api_->own(api_->getErrorExplain(code)).str();
  }
  std::string GetECRStatExplain(int mode) override {
    return api_->own(api_->getECRStatExplain(mode)).str();
  }
  std::string GetTranStatusExplain(int status) override {
    return api_->own(api_->getTranStatusExplain(status)).str();
  }

 private:
  std::shared_ptr<const Api> api_;
};

}  // namespace

dravok::Result<std::unique_ptr<EcrLibrary>> loadEcrLibrary(const std::string& folder) {
  const std::string path = dravok::joinPath(folder, kTerminalLibraryFileName);
  auto library = openSharedLibrary(path);
  if (!library) {
    return dravok::Error{
        "PCPOSOKC kütüphanesi yüklenemedi (" + path + "): " + library.error().message,
        library.error().code};
  }
  auto api = std::make_shared<Api>();
  const char* missing =
      resolveProcs(library->get(), {{"PCPOS_AbiVersion", api->abiVersion},
                                    {"PCPOS_Create", api->create},
                                    {"PCPOS_Destroy", api->destroy},
                                    {"PCPOS_SetLogStat", api->setLogStat},
                                    {"PCPOS_SetDeviceInfo", api->setDeviceInfo},
                                    {"PCPOS_CommOpen", api->commOpen},
                                    {"PCPOS_SendCmd", api->sendCmd},
                                    {"PCPOS_CommClose", api->commClose},
                                    {"PCPOS_GetErrorExplain", api->getErrorExplain},
                                    {"PCPOS_GetECRStatExplain", api->getECRStatExplain},
                                    {"PCPOS_GetTranStatusExplain", api->getTranStatusExplain},
                                    {"PCPOS_Free", api->freeText}});
  if (missing != nullptr) {
    return dravok::Error{"PCPOSOKC kütüphanesinde " + std::string(missing) + " bulunamadı (" +
                         path + ")"};
  }
  if (api->abiVersion() != PCPOS_ABI_VERSION) {
    return dravok::Error{"PCPOSOKC kütüphanesinin sürümü uyumsuz (" + path + ")"};
  }
  api->library = std::move(*library);
  return std::unique_ptr<EcrLibrary>(new LoadedLibrary(std::move(api)));
}

}  // namespace dravok::ecr
