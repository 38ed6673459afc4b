#include "agent/scale/scale_read.h"

#include <chrono>

#include "agent/scale/scale_parser.h"
#include "agent/scale/serial_port.h"

namespace dravok::scale {

std::mutex scaleLock;

namespace {

constexpr char kEnq = 0x05, kAck = 0x06, kDc1 = 0x11;
constexpr std::chrono::milliseconds kHandshakeWindow{250};

ScaleResult failure(std::string message) {
  ScaleResult r;
  r.errorText = std::move(message);
  return r;
}

}  // namespace

ScaleConfig withScaleDefaults(ScaleConfig settings) {
  if (settings.baud <= 0) settings.baud = kDefaultBaud;
  if (settings.bits != 7) settings.bits = 8;
  if (settings.stop != 2) settings.stop = 1;
  if (settings.timeout < 150 || settings.timeout > 3000) settings.timeout = kDefaultTimeoutMs;
  return settings;
}

ScaleResult readScale(SerialPorts& ports, const ScaleConfig& request) {
  // The port is declared after the lock, so on every way out it is closed before the lock goes.
  std::lock_guard lock(scaleLock);
  const ScaleConfig settings = withScaleDefaults(request);

  auto opened = openSerial(ports, settings);
  if (!opened) return failure(request.port + " açılamadı: " + opened.error().message);
  SerialPort& port = *opened;

  std::string command;
  if (const auto entry = scaleCommands.find(settings.type); entry != scaleCommands.end()) {
    command = entry->second;
  }
  if (settings.type == "ozel") command = unescape(settings.command);
  if (settings.type == "enq") {
    (void)port.write(std::string(1, kEnq));
    const std::string answer = port.readFor(kHandshakeWindow);
    command = !answer.empty() && answer.front() == kAck ? std::string(1, kDc1) : std::string();
  }

  if (!command.empty()) {
    if (auto written = port.write(command); !written) {
      port.close();
      return failure("Teraziye komut gönderilemedi: " + written.error().message);
    }
  }

  const std::string reply = port.readFor(std::chrono::milliseconds(settings.timeout));
  port.close();
  if (reply.empty()) {
    return failure("Teraziden veri gelmedi. Port, hız (baud) ve terazi tipini kontrol edin.");
  }
  return parseScale(reply, settings.decimals);
}

}  // namespace dravok::scale
