// Opening, pairing, reusing, checking and dropping the connection to the register.
#include <filesystem>

#include "bridge-program/session/connection_settings.h"
#include "bridge-program/session/register_session.h"
#include "common/files/app_dir.h"
#include "common/files/file_names.h"
#include "common/files/platform.h"

namespace dravok::kopru {

std::string LockedSession::vendorLogFolder() const {
  const auto& override = session_->logOverride_;
  return override ? *override : joinPath(session_->env_.appFolder, kTerminalLogFolderName);
}

std::optional<std::string> LockedSession::connect(const bj::object& request) {
  const std::string key = connKeyOf(request);
  if (connected() && key == connKey()) return std::nullopt;
  disconnect();

  auto& object = session_->ecr_;
  object = library().create();

  {
    const std::string folder = vendorLogFolder();
    std::error_code ec;
    std::filesystem::create_directories(fsPath(folder), ec);
    try {
      object->SetLogStat(true, folder);
    } catch (...) {
      // The vendor's own log is a help, never a reason not to connect.
    }
  }
  object->SetDeviceInfo("TALVOREN", "NIMBREL", "1.0");

  ecr::COMMTYPE type;
  ecr::CommMedia media;
  if (isEthernet(request)) {
    type = ecr::COMMTYPE::TCPIP;
    media.iSelectedMedia = 2;
    media.strServerAddr = serverAddressOf(request);
    media.iServerPort = serverPortOf(request);
    if (media.strServerAddr.empty()) {
      return "Cihazın IP adresi girilmemiş (Entegrasyonlar → Kasa cihazı).";
    }
  } else {
    type = ecr::COMMTYPE::RS232;
    media.iSelectedMedia = 1;
    media.strSerialPort = serialPortOf(request);
    if (media.strSerialPort.empty()) {
      return "Cihazın USB portu (COM) girilmemiş (Entegrasyonlar → Kasa cihazı).";
    }
  }

  const int opened = object->COMM_Open(type, media);
  if (opened != 0) {
    return "Cihaza bağlanılamadı (" + errorExplain(opened) +
           "). Kablo ve port ayarını kontrol edin; Bilsoft gibi başka bir program portu "
           "kullanıyorsa kapatın.";
  }

  try {
    send(ecr::Tags::msgREQ_GMP3Echo, {}, "Cihaz yanıt vermedi");
    send(ecr::Tags::msgREQ_GMP3Pair, {}, "Eşleşme yapılamadı");
  } catch (const CmdException& e) {
    disconnect();
    return e.message;
  }
  session_->connected_ = true;
  session_->connKey_ = key;
  return std::nullopt;
}

void LockedSession::disconnect() {
  auto& object = session_->ecr_;
  if (object) {
    try {
      object->COMM_Close();
    } catch (...) {
      // Closing is best effort: the object is dropped either way.
    }
    // A closed object is never used again (every connect makes a new one), so it goes now and
    // the way out of the program does not close it a second time.
    object.reset();
  }
  session_->connected_ = false;
  session_->connKey_.clear();
}

ecr::Members LockedSession::pingOrReconnect(const bj::object& request) {
  int code = -1;
  ecr::Members response;
  try {
    CmdResult r = cmd(ecr::Tags::msgREQ_Ping, {});
    code = codeOf(r);
    response = std::move(r.response);
  } catch (...) {
    code = -1;
  }
  if (code == 0) return response;
  disconnect();
  if (auto message = connect(request)) throw CmdException{*message, -1, {}};
  return send(ecr::Tags::msgREQ_Ping, {}, "Cihaz durumu alınamadı");
}

void RegisterSession::keepaliveTick() {
  // A request in progress owns the register; this tick is then skipped.
  auto session = tryLock();
  if (!session) return;
  if (!session->connected() || now() - session->lastUse() < kKeepaliveIdle) return;
  try {
    if (session->cmd(ecr::Tags::msgREQ_Ping, {}).result == 0) {
      session->markUsed();
      return;
    }
  } catch (...) {
  }
  session->disconnect();
}

}  // namespace dravok::kopru
