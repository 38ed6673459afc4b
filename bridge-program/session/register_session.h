#pragma once
// The bridge's state and its only way to the register: the library, the connection, the request
// lock and the keepalive, in one object per process (and per test). The library object is
// reachable only through a LockedSession, which holds the lock for as long as it lives, so no two
// threads ever use the library at once.

#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "bridge-program/seam/ecr_interface.h"
#include "bridge-program/session/cmd_failure.h"
#include "bridge-program/session/step_log.h"
#include "common/clock.h"
#include "common/journal/journal_step.h"
#include "common/result.h"

namespace dravok::kopru {

namespace bj = boost::json;
using SteadyClock = std::chrono::steady_clock;

class PeriodicTimer;

// What the session needs from outside; tests replace each piece.
struct Environment {
  // Loads the vendor library; called once, at the first use of the library.
  std::function<Result<std::unique_ptr<ecr::EcrLibrary>>()> loadLibrary;
  // The time, and the waits between exchanges (the sale's and the console modes' pauses);
  // tests move it by hand.
  Clock* clock = &systemClock();
  std::function<void(std::string_view)> log = [](std::string_view) {};
  // The application folder; the vendor log goes into its "verifone-log" unless overridden.
  std::string appFolder;
};

// One exchange's outcome: the library's result and the response record.
struct CmdResult {
  int result = 0;
  ecr::Members response;
};

// The result-code rule: the library's result, or the register's internal error number when the
// library reports success.
int codeOf(const CmdResult& r);

// The keepalive leaves a connection alone that was used more recently than this.
inline constexpr std::chrono::seconds kKeepaliveIdle{50};

class LockedSession;

class RegisterSession {
 public:
  explicit RegisterSession(Environment env);
  // Stops the keepalive; the library object goes before the library itself.
  ~RegisterSession();
  RegisterSession(const RegisterSession&) = delete;
  RegisterSession& operator=(const RegisterSession&) = delete;

  // Waits as long as needed for the lock.
  LockedSession lock();
  // The lock only when nobody holds it at this moment.
  std::optional<LockedSession> tryLock();

  // Runs keepaliveTick on a thread of its own every period, the first time one period from now,
  // until stopKeepalive (service mode). stopKeepalive waits for a running tick.
  void startKeepalive(std::chrono::milliseconds period);
  void stopKeepalive();
  // Pings a connection idle for kKeepaliveIdle and drops it when the ping fails; does nothing
  // while a request holds the lock.
  void keepaliveTick();

  // Safe from any thread, with or without the lock.
  void log(std::string_view text) const;
  SteadyClock::time_point now() const;
  void sleep(SteadyClock::duration d) const;

 private:
  friend class LockedSession;

  Environment env_;
  std::mutex mutex_;
  std::unique_ptr<PeriodicTimer> keepalive_;
  // Only through a LockedSession.
  std::unique_ptr<ecr::EcrLibrary> library_;
  std::unique_ptr<ecr::EcrInterface> ecr_;
  bool connected_ = false;
  std::string connKey_;
  SteadyClock::time_point lastUse_;
  SteadyClock::time_point requestStart_;
  std::optional<SteadyClock::time_point> exchangesEndBy_;
  std::optional<std::string> logOverride_;
  StepLog* stepLog_ = nullptr;
};

// The session while its lock is held: every use of the register goes through here. Handlers,
// the sale and the console modes are functions over a LockedSession.
class LockedSession {
 public:
  LockedSession(LockedSession&&) noexcept = default;
  LockedSession& operator=(LockedSession&&) noexcept = default;

  // ---- State ----
  // True while an opened and paired connection is believed usable.
  bool connected() const;
  // The connection key of that connection, "" when not connected.
  const std::string& connKey() const;
  SteadyClock::time_point lastUse() const;
  // Sets the time of the last use to now.
  void markUsed();
  // A request begins now: notes its start and marks the session used.
  void beginRequest();
  SteadyClock::time_point requestStart() const;
  // The folder for the vendor library's own log from the next connect on (console modes).
  void setVendorLogFolder(std::string folder);
  std::string vendorLogFolder() const;

  // ---- Connection ----
  // Connected (anew or reused), or why not: the register that cannot be reached, or the library
  // that failed (Kind::library: one that cannot be loaded, say).
  CmdStatus connect(const bj::object& request);
  // Closes the connection; never fails.
  void disconnect();
  // The register's status; reconnects once when the query fails, and fails as connect or the
  // status query after it does.
  Result<ecr::Members, CmdFailure> pingOrReconnect(const bj::object& request);

  // ---- Time limit ----
  // Until lifted, no exchange starts that could outlast endBy by the library's own limit for
  // its tag (ecr::wire::exchangeLimit): cmd fails with Kind::noTimeLeft instead, having sent
  // nothing. nullopt lifts the limit.
  void limitExchanges(std::optional<SteadyClock::time_point> endBy);
  std::optional<SteadyClock::time_point> exchangesEndBy() const;
  // Whether an exchange with this tag may start now.
  bool fits(ecr::Tags tag) const;

  // ---- Exchange ----
  // One logged exchange, whatever result code the register gives. Fails with Kind::library
  // (logged) when the library fails or no connection is open, and with Kind::noTimeLeft when the
  // exchange does not fit the time limit.
  Result<CmdResult, CmdFailure> cmd(ecr::Tags tag, const ecr::Members& request);
  // cmd plus the result-code rule: a code other than 0 fails with Kind::refused, the code, the
  // response and failure + ": " + the code's explanation.
  Result<ecr::Members, CmdFailure> send(ecr::Tags tag, const ecr::Members& request,
                                        std::string_view failure);
  // The explanation of a code as failure messages show it.
  std::string explainCode(int code, const ecr::Members& response);

  // ---- Steps that may take money or change the receipt ----
  // Where the current request notes them; nullptr (the default) notes nothing.
  void setStepLog(StepLog* stepLog);
  // Notes a step before it is taken; an error (kStepNotNoted and the journal's reason) means it
  // could not be noted and must not be taken, so that no such step is ever taken unnoted.
  Status noteStep(journal::Step step, const bj::object& details = {});
  // Notes what has already happened (after a payment, nothing may stop the sale from closing
  // its receipt); a failure is logged.
  void noteFact(journal::Step step, const bj::object& details = {});
  // A receipt that an earlier request opened and left has ended here.
  void noteReceiptEnded(const ecr::Members& status, ReceiptEnd how);

  // ---- The library ----
  // Loads the register's library now, if it is not loaded yet; nothing reaches the register.
  // The error says why it cannot be.
  Status loadLibrary();
  // The library's explanations; "" when it cannot be loaded.
  std::string errorExplain(int code);
  std::string modeExplain(int mode);
  std::string tranStatusExplain(int status);

  // ---- Environment ----
  void log(std::string_view text) const { session_->log(text); }
  SteadyClock::time_point now() const { return session_->now(); }
  void sleep(SteadyClock::duration d) const { session_->sleep(d); }

 private:
  friend class RegisterSession;
  LockedSession(RegisterSession& session, std::unique_lock<std::mutex> lock)
      : session_(&session), lock_(std::move(lock)) {}

  // The library, loaded at its first use.
  Result<ecr::EcrLibrary*> library();

  RegisterSession* session_;
  std::unique_lock<std::mutex> lock_;
};

// The session's exchanges end by `endBy` while this lives; the limit from before comes back
// when it ends, whichever way the work under it ends.
class ExchangesEndBy {
 public:
  ExchangesEndBy(LockedSession& session, SteadyClock::time_point endBy)
      : session_(session), before_(session.exchangesEndBy()) {
    session_.limitExchanges(endBy);
  }
  ~ExchangesEndBy() { session_.limitExchanges(before_); }
  ExchangesEndBy(const ExchangesEndBy&) = delete;
  ExchangesEndBy& operator=(const ExchangesEndBy&) = delete;

 private:
  LockedSession& session_;
  const std::optional<SteadyClock::time_point> before_;
};

}  // namespace dravok::kopru
