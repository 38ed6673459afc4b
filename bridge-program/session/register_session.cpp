#include "bridge-program/session/register_session.h"

#include "bridge-program/session/periodic_timer.h"

namespace dravok::kopru {

RegisterSession::RegisterSession(Environment env) : env_(std::move(env)) {
  lastUse_ = now();
}

RegisterSession::~RegisterSession() {
  stopKeepalive();
  // The object lives in the library's code: it goes before the library is unloaded.
  ecr_.reset();
  library_.reset();
}

LockedSession RegisterSession::lock() {
  return LockedSession(*this, std::unique_lock(mutex_));
}

std::optional<LockedSession> RegisterSession::tryLock() {
  std::unique_lock lock(mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return std::nullopt;
  return LockedSession(*this, std::move(lock));
}

void RegisterSession::startKeepalive(std::chrono::milliseconds period) {
  stopKeepalive();
  keepalive_ = std::make_unique<PeriodicTimer>(period, [this] { keepaliveTick(); });
}

void RegisterSession::stopKeepalive() {
  if (keepalive_) keepalive_->stop();
  keepalive_.reset();
}

void RegisterSession::log(std::string_view text) const {
  env_.log(text);
}

SteadyClock::time_point RegisterSession::now() const {
  return env_.clock->now();
}

void RegisterSession::sleep(SteadyClock::duration d) const {
  env_.clock->sleep(std::chrono::duration_cast<std::chrono::milliseconds>(d));
}

bool LockedSession::connected() const {
  return session_->connected_;
}

const std::string& LockedSession::connKey() const {
  return session_->connKey_;
}

SteadyClock::time_point LockedSession::lastUse() const {
  return session_->lastUse_;
}

void LockedSession::markUsed() {
  session_->lastUse_ = now();
}

void LockedSession::setStepLog(StepLog* stepLog) {
  session_->stepLog_ = stepLog;
}

Status LockedSession::noteStep(journal::Step step, const bj::object& details) {
  if (session_->stepLog_ == nullptr) return {};
  if (Status noted = session_->stepLog_->step(step, details); !noted) {
    return Error{std::string(kStepNotNoted) + noted.error().message, noted.error().code};
  }
  return {};
}

void LockedSession::noteFact(journal::Step step, const bj::object& details) {
  if (session_->stepLog_ == nullptr) return;
  if (Status noted = session_->stepLog_->step(step, details); !noted) {
    log("günlüğe yazılamadı (" + std::string(journal::stepName(step)) +
        "): " + noted.error().message);
  }
}

void LockedSession::noteReceiptEnded(const ecr::Members& status, ReceiptEnd how) {
  if (session_->stepLog_ != nullptr && !status.ReceiptNum.empty()) {
    session_->stepLog_->receiptEnded(status.ReceiptNum, status.ZNum, how);
  }
}

void LockedSession::beginRequest() {
  session_->requestStart_ = now();
  markUsed();
}

SteadyClock::time_point LockedSession::requestStart() const {
  return session_->requestStart_;
}

void LockedSession::limitExchanges(std::optional<SteadyClock::time_point> endBy) {
  session_->exchangesEndBy_ = endBy;
}

std::optional<SteadyClock::time_point> LockedSession::exchangesEndBy() const {
  return session_->exchangesEndBy_;
}

bool LockedSession::fits(ecr::Tags tag) const {
  const auto& endBy = session_->exchangesEndBy_;
  return !endBy || now() + ecr::wire::exchangeLimit(tag) <= *endBy;
}

void LockedSession::setVendorLogFolder(std::string folder) {
  session_->logOverride_ = std::move(folder);
}

Result<ecr::EcrLibrary*> LockedSession::library() {
  auto& library = session_->library_;
  if (!library) {
    const auto& load = session_->env_.loadLibrary;
    if (!load) return Error{"Yazarkasa kitaplığı tanımlı değil."};
    auto loaded = load();
    if (!loaded) return loaded.error();
    library = std::move(*loaded);
  }
  return library.get();
}

Status LockedSession::loadLibrary() {
  if (auto loaded = library(); !loaded) return loaded.error();
  return {};
}

std::string LockedSession::errorExplain(int code) {
  auto loaded = library();
  return loaded ? (*loaded)->GetErrorExplain(code) : std::string();
}

std::string LockedSession::modeExplain(int mode) {
  auto loaded = library();
  return loaded ? (*loaded)->GetECRStatExplain(mode) : std::string();
}

std::string LockedSession::tranStatusExplain(int status) {
  auto loaded = library();
  return loaded ? (*loaded)->GetTranStatusExplain(status) : std::string();
}

}  // namespace dravok::kopru
