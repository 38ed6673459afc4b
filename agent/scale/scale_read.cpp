#include "agent/scale/scale_read.h"

#include <chrono>

#include "agent/scale/scale_parser.h"
#include "agent/scale/serial_port.h"

namespace dravok::scale {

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

bool ScaleReader::busy() {
  if (!lock_.try_lock()) return true;
  lock_.unlock();
  return false;
}

ScaleResult ScaleReader::read(const ScaleConfig& request) {
  // The port is declared after the lock, so on every way out it is closed before the lock goes.
  std::lock_guard lock(lock_);
  const ScaleConfig settings = withScaleDefaults(request);

  auto opened = openSerial(ports_, settings);
  if (!opened) return failure(request.port + " açılamadı: " + opened.error().message);
  SerialPort& port = *opened;

  std::string command = scaleCommand(settings.type).value_or("");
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
