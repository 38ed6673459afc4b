#include "agent/scale/scale_read.h"

#include <chrono>

#include "agent/scale/scale_parser.h"
#include "agent/scale/serial_port.h"

namespace dravok {

std::mutex scaleLock;

namespace {

constexpr char kEnq = 0x05, kAck = 0x06, kDc1 = 0x11;
constexpr std::chrono::milliseconds kHandshakeWindow{250};

ScaleResult failure(std::string message) {
  ScaleResult r;
  r.Error = std::move(message);
  return r;
}

}  // namespace

ScaleConfig withScaleDefaults(ScaleConfig settings) {
  if (settings.Baud <= 0) settings.Baud = kDefaultBaud;
  if (settings.Bits != 7) settings.Bits = 8;
  if (settings.Stop != 2) settings.Stop = 1;
  if (settings.Timeout < 150 || settings.Timeout > 3000) settings.Timeout = kDefaultTimeoutMs;
  return settings;
}

ScaleResult readScale(SerialPorts& ports, const ScaleConfig& request) {
  // The port is declared after the lock, so on every way out it is closed before the lock goes.
  std::lock_guard lock(scaleLock);
  const ScaleConfig settings = withScaleDefaults(request);

  auto opened = openSerial(ports, settings);
  if (!opened) return failure(request.Port + " açılamadı: " + opened.error().message);
  serialPort& port = *opened;

  std::string command;
  if (const auto entry = scaleCommands.find(settings.Type); entry != scaleCommands.end()) {
    command = entry->second;
  }
  if (settings.Type == "ozel") command = unescape(settings.Command);
  if (settings.Type == "enq") {
    (void)port.Write(std::string(1, kEnq));
    const std::string answer = port.ReadFor(kHandshakeWindow);
    command = !answer.empty() && answer.front() == kAck ? std::string(1, kDc1) : std::string();
  }

  if (!command.empty()) {
    if (auto written = port.Write(command); !written) {
      port.Close();
      return failure("Teraziye komut gönderilemedi: " + written.error().message);
    }
  }

  const std::string reply = port.ReadFor(std::chrono::milliseconds(settings.Timeout));
  port.Close();
  if (reply.empty()) {
    return failure("Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin.");
  }
  return parseScale(reply, settings.Decimals);
}

}  // namespace dravok
