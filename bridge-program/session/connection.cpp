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

namespace {

// The register cannot be reached with these settings: nothing to do but say why.
CmdFailure unreachable(int code, std::string message) {
  return {CmdFailure::Kind::refused, code, std::move(message)};
}

CmdFailure libraryFailed(std::string message) {
  return {CmdFailure::Kind::library, -1, std::move(message)};
}

}  // namespace

CmdStatus LockedSession::connect(const bj::object& request) {
  const std::string key = connKeyOf(request);
  if (connected() && key == connKey()) return {};
  disconnect();

  auto library = this->library();
  if (!library) return libraryFailed(library.error().message);
  auto& object = session_->ecr_;
  auto created = (*library)->create();
  if (!created) return libraryFailed(created.error().message);
  object = std::move(*created);

  {
    const std::string folder = vendorLogFolder();
    std::error_code ec;
    std::filesystem::create_directories(fsPath(folder), ec);
    // The vendor's own log is a help, never a reason not to connect.
    (void)object->SetLogStat(true, folder);
  }
  if (auto set = object->SetDeviceInfo("TALVOREN", "NIMBREL", "1.0"); !set) {
    return libraryFailed(set.error().message);
  }

  ecr::COMMTYPE type;
  ecr::CommMedia media;
  if (isEthernet(request)) {
    type = ecr::COMMTYPE::TCPIP;
    media.iSelectedMedia = 2;
    media.strServerAddr = serverAddressOf(request);
    media.iServerPort = serverPortOf(request);
    if (media.strServerAddr.empty()) {
      return unreachable(-1, "Cihazın IP adresi girilmemiş (Entegrasyonlar → Kasa cihazı).");
    }
  } else {
    type = ecr::COMMTYPE::RS232;
    media.iSelectedMedia = 1;
    media.strSerialPort = serialPortOf(request);
    if (media.strSerialPort.empty()) {
      return unreachable(-1, "Cihazın USB portu (COM) girilmemiş (Entegrasyonlar → Kasa cihazı).");
    }
  }

  const auto opened = object->COMM_Open(type, media);
  if (!opened) return libraryFailed(opened.error().message);
  if (*opened != 0) {
    return unreachable(*opened, "Cihaza bağlanılamadı (" + errorExplain(*opened) +
                                    "). Kablo ve port ayarını kontrol edin; Bilsoft gibi başka "
                                    "bir program portu kullanıyorsa kapatın.");
  }

  for (const auto& [tag, failure] : {std::pair{ecr::Tags::msgREQ_GMP3Echo, "Cihaz yanıt vermedi"},
                                     std::pair{ecr::Tags::msgREQ_GMP3Pair, "Eşleşme yapılamadı"}}) {
    auto answered = send(tag, {}, failure);
    if (answered) continue;
    // A register that does not answer or pair is let go; an object whose library failed is left
    // for the next connect to close.
    if (answered.error().kind != CmdFailure::Kind::library) disconnect();
    return answered.error();
  }
  session_->connected_ = true;
  session_->connKey_ = key;
  return {};
}

void LockedSession::disconnect() {
  auto& object = session_->ecr_;
  if (object) {
    // Closing is best effort: the object is dropped either way.
    (void)object->COMM_Close();
    // A closed object is never used again (every connect makes a new one), so it goes now and
    // the way out of the program does not close it a second time.
    object.reset();
  }
  session_->connected_ = false;
  session_->connKey_.clear();
}

Result<ecr::Members, CmdFailure> LockedSession::pingOrReconnect(const bj::object& request) {
  if (auto r = cmd(ecr::Tags::msgREQ_Ping, {}); r && codeOf(*r) == 0) {
    return std::move(r->response);
  }
  disconnect();
  if (CmdStatus connected = connect(request); !connected) return connected.error();
  return send(ecr::Tags::msgREQ_Ping, {}, "Cihaz durumu alınamadı");
}

void RegisterSession::keepaliveTick() {
  // A request in progress owns the register; this tick is then skipped.
  auto session = tryLock();
  if (!session) return;
  if (!session->connected() || now() - session->lastUse() < kKeepaliveIdle) return;
  if (auto r = session->cmd(ecr::Tags::msgREQ_Ping, {}); r && r->result == 0) {
    session->markUsed();
    return;
  }
  session->disconnect();
}

}  // namespace dravok::kopru
