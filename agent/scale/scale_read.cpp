#include "agent/scale/scale_read.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "agent/scale/scale_parser.h"

namespace dravok::scale {

namespace {

constexpr char kEnq = 0x05, kAck = 0x06, kDc1 = 0x11, kEtx = 0x03;
constexpr std::chrono::milliseconds kHandshakeWindow{250};

// `chars` character times at the line's speed, rounded up to whole milliseconds.
std::chrono::milliseconds characterTimes(const ScaleConfig& settings, std::int64_t chars) {
  const std::int64_t bitsPerChar = 1 + settings.bits +
                                   (settings.parity == "E" || settings.parity == "O" ? 1 : 0) +
                                   settings.stop;
  return std::chrono::milliseconds((chars * bitsPerChar * 1000 + settings.baud - 1) /
                                   settings.baud);
}

// Right after the prompt went out: long enough for a scale that streams, caught in the middle
// of a line, to show a byte, and too short for any answer to the prompt.
std::chrono::milliseconds listenSpan(const ScaleConfig& settings) {
  return std::max(std::chrono::milliseconds(1), characterTimes(settings, 2));
}

}  // namespace

std::chrono::milliseconds quietGap(const ScaleConfig& settings) {
  return std::max(std::chrono::milliseconds(2), characterTimes(settings, 3));
}

std::chrono::milliseconds streamSilence(const ScaleConfig& settings) {
  return std::max(std::chrono::milliseconds(20), characterTimes(settings, 4));
}

namespace {

// The whole lines, each with its terminator; the first only when it is known to be whole (else
// the port may have opened in the middle of it).
std::vector<std::string_view> wholeLines(std::string_view data, bool firstIsWhole) {
  std::vector<std::string_view> lines;
  std::size_t start = firstIsWhole ? 0 : std::string_view::npos;
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (!isTerminator(data[i])) continue;
    if (start != std::string_view::npos && i > start) {
      lines.push_back(data.substr(start, i + 1 - start));
    }
    start = i + 1;
  }
  return lines;
}

}  // namespace

bool isTerminator(char c) {
  return c == '\r' || c == '\n' || c == kEtx;
}

bool wholeReply(std::string_view data, std::int64_t decimals) {
  return !data.empty() && isTerminator(data.back()) && parseScale(data, decimals).ok;
}

bool steadyStream(std::string_view data, std::int64_t decimals, bool firstIsWhole) {
  const auto lines = wholeLines(data, firstIsWhole);
  if (lines.size() < 2) return false;
  const ScaleResult last = parseScale(lines[lines.size() - 1], decimals);
  const ScaleResult before = parseScale(lines[lines.size() - 2], decimals);
  return last.ok && before.ok && last.weight == before.weight && last.stable == before.stable;
}

serial::LineSettings lineOf(const ScaleConfig& settings) {
  return {settings.port, settings.baud, settings.bits, settings.parity, settings.stop};
}

ScaleConfig withScaleDefaults(ScaleConfig settings) {
  const serial::LineSettings line = serial::withLineDefaults(lineOf(settings));
  settings.baud = line.baud;
  settings.bits = line.bits;
  settings.stop = line.stop;
  if (settings.timeout < 150 || settings.timeout > 3000) settings.timeout = kDefaultTimeoutMs;
  return settings;
}

Result<serial::SerialPort> openScalePort(serial::SerialPorts& ports, const ScaleConfig& settings,
                                         Clock& clock) {
  return serial::openSerial(ports, lineOf(settings), clock);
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
  auto opened = openScalePort(ports_, settings, clock_);
  if (!opened) return failedReading(request.port + " açılamadı: " + opened.error().message);
  ScaleResult result = transact(*opened, settings);
  opened->close();
  return result;
}

ScaleResult transact(serial::SerialPort& port, const ScaleConfig& settings,
                     const std::atomic<bool>* stop) {
  std::string command = scaleCommand(settings.type).value_or("");
  if (settings.type == "ozel") command = unescape(settings.command);
  const auto gap = quietGap(settings);
  const auto none = std::chrono::milliseconds(0);
  if (settings.type == "enq") {
    // The request goes out as soon as the ACK is in; what came after it is no part of the
    // reading.
    (void)port.write(std::string(1, kEnq));
    const std::string answer = port.readUntil(
        kHandshakeWindow, none, [](std::string_view s) { return s.front() == kAck; }, stop);
    port.discardInput();
    command = !answer.empty() && answer.front() == kAck ? std::string(1, kDc1) : std::string();
  }

  // A scale that talks before it is asked streams, whatever its type says, and the first line
  // of a stream may be cut: only a silence right after the prompt lets the first whole reply end
  // the read. (A scale answering faster than that is read as a stream: the same reading, only
  // later.)
  std::string unprompted;
  auto window = std::chrono::milliseconds(settings.timeout);
  bool firstIsWhole = false;
  const auto anything = [](std::string_view) { return true; };
  if (!command.empty()) {
    if (auto written = port.write(command); !written) {
      return failedReading("Teraziye komut gönderilemedi: " + written.error().message);
    }
    const auto listening = port.now();
    unprompted = port.readUntil(listenSpan(settings), none, anything, stop);
    window -= std::min(
        window, std::chrono::duration_cast<std::chrono::milliseconds>(port.now() - listening));
  } else {
    // A stream first heard after a silence starts with a whole line. The silence is taken from
    // the window.
    const auto listening = port.now();
    unprompted = port.readUntil(streamSilence(settings), none, anything, stop);
    firstIsWhole = unprompted.empty();
    const auto listened =
        std::chrono::duration_cast<std::chrono::milliseconds>(port.now() - listening);
    window -= std::min(window, listened);
  }

  // A scale that answers a prompt is done with its first whole reply; one that streams, once two
  // lines in a row agree. Anything else runs the whole window.
  const std::int64_t decimals = settings.decimals;
  std::string reply = unprompted;
  if (!command.empty() && unprompted.empty()) {
    // A reply that ends in LF or ETX has ended; one that ends in CR may have its LF coming.
    reply = port.readUntil(
        window, gap,
        [decimals](std::string_view s) {
          if (!wholeReply(s, decimals)) return serial::SerialPort::Whole::no;
          return s.back() == '\r' ? serial::SerialPort::Whole::unlessMore
                                  : serial::SerialPort::Whole::yes;
        },
        stop);
  } else if (!steadyStream(unprompted, decimals, firstIsWhole)) {
    reply += port.readUntil(
        window, none,
        [&](std::string_view s) {
          return steadyStream(unprompted + std::string(s), decimals, firstIsWhole);
        },
        stop);
  }
  if (reply.empty()) return failedReading(std::string(kNoDataMessage));
  return parseScale(reply, settings.decimals);
}

}  // namespace dravok::scale
