#include "bridge-program/pcposokc/ecr_link.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>

#include "bridge-program/pcposokc/ecr_errors.h"
#include "bridge-program/pcposokc/explain.h"
#include "bridge-program/pcposokc/tcp_transport.h"
#include "bridge-program/wire/tags.h"
#include "common/files/platform.h"

namespace dravok::pcposokc {
namespace wire = ecr::wire;
using wire::Tags;
namespace {

std::string tagText(Tags tag) {
  const auto name = wire::knownTagName(tag);
  return name.empty() ? std::to_string(static_cast<int>(tag)) : std::string(name);
}

std::optional<long long> envMilliseconds() {
  const std::string text = dravok::getEnv("PCPOSOKC_TIMEOUT_MS");
  long long v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || ec != std::errc{} || ptr != text.data() + text.size() || v <= 0) {
    return std::nullopt;
  }
  return v;
}

std::string randomToken() {
  // The token only tells this echo's answer from a stale one: seeded by the clock, not by
  // std::random_device, whose first use costs the first connection about 2 ms under Wine.
  static thread_local std::mt19937_64 gen{
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(gen()));
  return buf;
}

// The register's verdict: true when InternalErrNum is missing or reads as zero.
bool registerAccepted(const wire::RecordFields& fields) {
  const std::string* n = wire::findField(fields, "InternalErrNum");
  if (n == nullptr || n->empty()) return true;
  return n->find_first_not_of('0') == std::string::npos;
}

long long millisSince(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

}  // namespace

std::chrono::milliseconds exchangeTimeout(Tags tag) {
  if (auto ms = envMilliseconds()) return std::chrono::milliseconds(*ms);
  return wire::exchangeLimit(tag);
}

std::chrono::milliseconds connectTimeout() {
  if (auto ms = envMilliseconds()) return std::chrono::milliseconds(*ms);
  return std::chrono::seconds(5);
}

void EcrLink::setLog(bool on, const std::string& folder) {
  log_.configure(on, folder);
  log_.write("SetLogStat " + std::string(on ? "açık" : "kapalı"));
}

void EcrLink::setDeviceInfo(const std::string& vendor, const std::string& model,
                            const std::string& version) {
  vendor_ = vendor;
  model_ = model;
  version_ = version;
  log_.write("SetDeviceInfo " + vendor + " " + model + " " + version);
}

int EcrLink::open(int commType, const std::string& serialPort, const std::string& serverAddr,
                  int serverPort) {
  close();
  if (commType == 2) {
    transport_ = makeTcpTransport(serverAddr, serverPort, systemHostLookup());
  } else if (commType == 1) {
    transport_ = makeSerialTransport(serialPort);
  } else {
    log_.write("COMM_Open: bilinmeyen iletişim türü " + std::to_string(commType));
    return ECR_ERR_PARAM;
  }
  const int r = transport_->open(SteadyClock::now() + connectTimeout());
  log_.write("COMM_Open " + transport_->describe() + " -> " + std::to_string(r) +
             (r == 0 ? "" : " " + errorExplain(r)));
  if (r != 0) transport_.reset();
  return r;
}

void EcrLink::close() {
  if (transport_) {
    log_.write("COMM_Close " + transport_->describe());
    transport_->close();
    transport_.reset();
    // The day's file is held only while a link is open: a closed library keeps no file of the
    // folder from being removed.
    log_.close();
  }
  reader_.clear();
  paired_ = false;
  session_.clear();
}

int EcrLink::send(Tags tag, const wire::RecordFields& request, wire::RecordFields& response) {
  response.clear();
  const auto start = SteadyClock::now();
  auto fail = [&](int r, int seq) {
    log_.write("#" + std::to_string(seq) + " " + tagText(tag) + " -> " + std::to_string(r) + " " +
               errorExplain(r) + " (" + std::to_string(millisSince(start)) + " ms)");
    return r;
  };
  if (!transport_) return fail(ECR_ERR_NOT_OPEN, 0);
  if (tag != Tags::msgREQ_GMP3Echo && tag != Tags::msgREQ_GMP3Pair && !paired_)
    return fail(ECR_ERR_NOT_PAIRED, 0);
  const auto deadline = start + exchangeTimeout(tag);
  if (!transport_->isOpen()) {
    // The link broke during an earlier exchange (the register dropped it); the pairing is the
    // register's and survives a new connection.
    reader_.clear();
    const int r = transport_->open(std::min(deadline, SteadyClock::now() + connectTimeout()));
    log_.write("yeniden bağlanılıyor " + transport_->describe() + " -> " + std::to_string(r));
    if (r != 0) return fail(r, 0);
  }

  wire::Message req{++seq_, static_cast<int>(tag), request};
  std::string token;
  if (tag == Tags::msgREQ_GMP3Echo) {
    token = randomToken();
    req.fields.emplace_back("@echo", token);
  } else if (tag == Tags::msgREQ_GMP3Pair) {
    req.fields.emplace_back("@vendor", vendor_);
    req.fields.emplace_back("@model", model_);
    req.fields.emplace_back("@version", version_);
  } else {
    req.fields.emplace_back("@session", session_);
  }
  log_.write("#" + std::to_string(req.seq) + " -> " + tagText(tag) + " " + describeFields(request));

  wire::Message rsp;
  const int r = exchange(req, rsp, deadline);
  if (r != 0) return fail(r, static_cast<int>(req.seq));

  for (auto& field : rsp.fields) {
    if (!field.first.starts_with('@')) response.push_back(std::move(field));
  }
  response.emplace_back("ResponsedTag", std::to_string(rsp.tag));
  log_.write("#" + std::to_string(req.seq) + " <- " + tagText(Tags{rsp.tag}) + " " +
             describeFields(response) + " (" + std::to_string(millisSince(start)) + " ms)");

  const bool accepted = registerAccepted(rsp.fields);
  if (tag == Tags::msgREQ_GMP3Echo && accepted) {
    const std::string* back = wire::findField(rsp.fields, "@echo");
    if (back == nullptr || *back != token) return fail(ECR_ERR_ECHO, static_cast<int>(req.seq));
  }
  if (tag == Tags::msgREQ_GMP3Pair) {
    const std::string* session = wire::findField(rsp.fields, "@session");
    paired_ = accepted && session != nullptr && !session->empty();
    session_ = paired_ ? *session : std::string();
  }
  return ECR_OK;
}

int EcrLink::exchange(wire::Message& request, wire::Message& response,
                      SteadyClock::time_point deadline) {
  if (int r = transport_->write(wire::encodeFrame(wire::encodeMessage(request)), deadline)) {
    return r;
  }
  for (;;) {
    auto next = reader_.next();
    switch (next.status) {
      case wire::FrameReader::Status::BadChecksum:
        return ECR_ERR_CHECKSUM;
      case wire::FrameReader::Status::BadFrame:
        return ECR_ERR_FRAME;
      case wire::FrameReader::Status::Frame: {
        auto message = wire::decodeMessage(next.body);
        if (!message) return ECR_ERR_FRAME;
        // An answer to an earlier request that timed out: not ours.
        if (message->seq != request.seq) {
          log_.write("#" + std::to_string(message->seq) + " geç gelen yanıt atlandı");
          continue;
        }
        response = std::move(*message);
        return ECR_OK;
      }
      case wire::FrameReader::Status::Incomplete:
        break;
    }
    std::string bytes;
    const int r = transport_->read(bytes, deadline);
    if (r == 0 && !bytes.empty()) {
      reader_.feed(bytes);
      continue;
    }
    if (r == 0 && SteadyClock::now() < deadline) continue;
    // Time is up or the link broke: a frame begun but not finished was cut.
    const bool cut = reader_.hasPartial();
    reader_.clear();
    if (cut) return ECR_ERR_FRAME;
    return r == 0 ? ECR_ERR_TIMEOUT : r;
  }
}

}  // namespace dravok::pcposokc
