#include "tests/unit/bridge-program/session/scripted_ecr.h"

namespace dravok::kopru::testing {

namespace {

class ScriptedEcr : public ecr::EcrInterface {
 public:
  explicit ScriptedEcr(Script& script) : script_(script) {}

  ecr::LibraryStatus SetLogStat(bool on, const std::string& folder) override {
    script_.calls.push_back(std::string("log ") + (on ? "on " : "off ") + folder);
    return {};
  }
  ecr::LibraryStatus SetDeviceInfo(const std::string& vendor, const std::string& model,
                                   const std::string& version) override {
    script_.calls.push_back("device " + vendor + " " + model + " " + version);
    return {};
  }
  ecr::LibraryResult<int> COMM_Open(ecr::COMMTYPE type, const ecr::CommMedia& m) override {
    script_.calls.push_back(type == ecr::COMMTYPE::TCPIP
                                ? "open tcp " + std::to_string(m.iSelectedMedia) + " " +
                                      m.strServerAddr + ":" + std::to_string(m.iServerPort)
                                : "open rs232 " + std::to_string(m.iSelectedMedia) + " " +
                                      m.strSerialPort);
    if (script_.openResults.empty()) return 0;
    const int r = script_.openResults.front();
    script_.openResults.pop_front();
    return r;
  }
  ecr::LibraryResult<int> SendCmd2ECR(ecr::Tags tag, const ecr::Members& request,
                                      ecr::Members& response) override {
    script_.calls.push_back("send " + ecr::tagName(tag));
    script_.requests.push_back(request);
    if (script_.exchanges.empty()) {
      ADD_FAILURE() << "unexpected exchange " << ecr::tagName(tag);
      return -99;
    }
    Exchange e = std::move(script_.exchanges.front());
    script_.exchanges.pop_front();
    EXPECT_EQ(ecr::tagName(e.tag), ecr::tagName(tag));
    EXPECT_EQ(e.fields, textFields(request)) << "request of " << ecr::tagName(tag);
    if (script_.clock) script_.clock->advance(e.takes);
    if (e.libraryFails) return ecr::LibraryFailure{"bağlantı koptu"};
    response = std::move(e.response);
    return e.result;
  }
  ecr::LibraryStatus COMM_Close() override {
    script_.calls.push_back("close");
    if (script_.closeFails) return ecr::LibraryFailure{"kapanmadı"};
    return {};
  }

 private:
  Script& script_;
};

}  // namespace

std::vector<std::string> Script::setup() const {
  std::vector<std::string> out;
  for (const auto& c : calls) {
    if (c.rfind("send ", 0) != 0) out.push_back(c);
  }
  return out;
}

ecr::LibraryResult<std::unique_ptr<ecr::EcrInterface>> ScriptedLibrary::create() {
  script_.calls.push_back("create");
  return std::unique_ptr<ecr::EcrInterface>(std::make_unique<ScriptedEcr>(script_));
}

std::string ScriptedLibrary::GetErrorExplain(int code) {
  if (script_.unexplained.count(code)) return "";
  return "açıklama " + std::to_string(code);
}

Fields textFields(const ecr::Members& m) {
  Fields out;
  for (const auto& f : ecr::membersTextFields()) {
    if (!(m.*(f.member)).empty()) out[std::string(f.name)] = m.*(f.member);
  }
  for (std::size_t i = 0; i < m.BatchTranItems.size(); ++i) {
    for (const auto& f : ecr::batchItemFields()) {
      const std::string& value = m.BatchTranItems[i].*(f.member);
      if (!value.empty()) out[itemKey(i, f.name)] = value;
    }
  }
  return out;
}

std::string itemKey(std::size_t index, std::string_view field) {
  return "BatchTranItems." + std::to_string(index) + "." + std::string(field);
}

ecr::Members members(ecr::Tags tag, const Fields& fields) {
  ecr::Members m;
  m.ResponsedTag = tag;
  for (const auto& [name, value] : fields) m.*ecr::findTextField(name)->member = value;
  return m;
}

ecr::Members status(std::string mode, std::string tran) {
  return members(ecr::Tags::msgREQ_Ping, {{"FiscalId", "FS123"},
                                          {"ZNum", "0042"},
                                          {"AppVersion", "3.1"},
                                          {"EcrMode", std::move(mode)},
                                          {"TranStatus", std::move(tran)}});
}

ecr::Members internal(std::string number) {
  return members(ecr::Tags{0}, {{"InternalErrNum", std::move(number)}});
}

}  // namespace dravok::kopru::testing
