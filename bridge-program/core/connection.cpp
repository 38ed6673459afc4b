// Opening, pairing, reusing, checking and dropping the connection to the register.
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include "bridge-program/core/parse_int.h"
#include "bridge-program/core/pos_kopru.h"
#include "bridge-program/core/request_text.h"
#include "common/app_dir.h"
#include "common/platform.h"

namespace kopru {

namespace {

constexpr std::string_view kDefaultPort = "41200";

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

bool IsEthernet(const bj::object& request) {
  return TextOr(request, "conn", "usb") == "ethernet";
}

// The port as the library takes it: text that is no number gives 0, a fraction is cut off.
int PortNumber(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
  if (!std::isfinite(value) || value >= 2147483648.0 || value <= -2147483649.0) return 0;
  return static_cast<int>(std::trunc(value));
}

}  // namespace

std::string PosKopru::ConnKeyOf(const bj::object& request) {
  if (IsEthernet(request)) {
    return "tcp:" + TextOr(request, "ip", "") + ":" + TextOr(request, "port", kDefaultPort);
  }
  return "com:" + Upper(TextOr(request, "com", ""));
}

void PosKopru::ConnFromArg(bj::object& request, std::string_view text) {
  if (text.size() >= 3 && Upper(std::string(text.substr(0, 3))) == "COM") {
    request["conn"] = "usb";
    request["com"] = Upper(std::string(text));
    return;
  }
  request["conn"] = "ethernet";
  const auto colon = text.find(':');
  request["ip"] = std::string(text.substr(0, colon));
  if (colon == std::string_view::npos) {
    request["port"] = 41200;
    return;
  }
  std::string_view rest = text.substr(colon + 1);
  const std::string_view port = rest.substr(0, rest.find(':'));
  const auto number = TryParseInt(port);
  if (!number) throw BridgeError{"Port bir sayı değil: " + std::string(port)};
  request["port"] = *number;
}

std::optional<std::string> PosKopru::Connect(const bj::object& request) {
  const std::string key = ConnKeyOf(request);
  if (connected && key == connKey) return std::nullopt;
  Disconnect();

  ecr = Library().create();

  {
    const std::string folder =
        logOverride ? *logOverride : dravok::joinPath(env_.appFolder, "verifone-log");
    std::error_code ec;
    std::filesystem::create_directories(dravok::fsPath(folder), ec);
    try {
      ecr->SetLogStat(true, folder);
    } catch (...) {
      // The vendor's own log is a help, never a reason not to connect.
    }
  }
  ecr->SetDeviceInfo("TALVOREN", "NIMBREL", "1.0");

  pos::COMMTYPE type;
  pos::CommMedia media;
  if (IsEthernet(request)) {
    type = pos::COMMTYPE::TCPIP;
    media.iSelectedMedia = 2;
    media.strServerAddr = TextOr(request, "ip", "");
    media.iServerPort = PortNumber(TextOr(request, "port", kDefaultPort));
    if (media.strServerAddr.empty()) {
      return "Cihazın IP adresi girilmemiş (Entegrasyonlar → Kasa cihazı).";
    }
  } else {
    type = pos::COMMTYPE::RS232;
    media.iSelectedMedia = 1;
    media.strSerialPort = Upper(TextOr(request, "com", ""));
    if (media.strSerialPort.empty()) {
      return "Cihazın USB portu (COM) girilmemiş (Entegrasyonlar → Kasa cihazı).";
    }
  }

  const int opened = ecr->COMM_Open(type, media);
  if (opened != 0) {
    return "Cihaza bağlanılamadı (" + ErrorExplain(opened) +
           "). Kablo ve port ayarını kontrol edin; Bilsoft gibi başka bir program portu "
           "kullanıyorsa kapatın.";
  }

  try {
    Send(pos::Tags::msgREQ_GMP3Echo, {}, "Cihaz yanıt vermedi");
    Send(pos::Tags::msgREQ_GMP3Pair, {}, "Eşleşme yapılamadı");
  } catch (const CmdException& e) {
    Disconnect();
    return e.message;
  }
  connected = true;
  connKey = key;
  return std::nullopt;
}

void PosKopru::Disconnect() {
  if (ecr) {
    try {
      ecr->COMM_Close();
    } catch (...) {
      // Closing is best effort: the object is dropped either way.
    }
    // A closed object is never used again (every connect makes a new one), so it goes now and
    // the way out of the program does not close it a second time.
    ecr.reset();
  }
  connected = false;
  connKey.clear();
}

void PosKopru::CloseOnExit() {
  std::lock_guard lock(Gate);
  if (!ecr) return;
  try {
    ecr->COMM_Close();
  } catch (...) {
  }
  ecr.reset();
}

pos::Members PosKopru::PingOrReconnect(const bj::object& request) {
  int code = -1;
  pos::Members response;
  try {
    CmdResult r = Cmd(pos::Tags::msgREQ_Ping, {});
    code = CodeOf(r);
    response = std::move(r.response);
  } catch (...) {
    code = -1;
  }
  if (code == 0) return response;
  Disconnect();
  if (auto message = Connect(request)) throw CmdException{*message, -1, {}};
  return Send(pos::Tags::msgREQ_Ping, {}, "Cihaz durumu alınamadı");
}

void PosKopru::KeepaliveTick() {
  // A request in progress owns the register; this tick is then skipped.
  std::unique_lock lock(Gate, std::try_to_lock);
  if (!lock.owns_lock()) return;
  if (!connected || Now() - lastUse < kKeepaliveIdle) return;
  try {
    if (Cmd(pos::Tags::msgREQ_Ping, {}).result == 0) {
      lastUse = Now();
      return;
    }
  } catch (...) {
  }
  Disconnect();
}

}  // namespace kopru
