#pragma once
// The bridge's state and its way to the register: one holder per process, made by the entry
// point (and per test), holding the library, the connection, the request lock and the log.

#include <boost/json.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "bridge-program/core/cmd_exception.h"
#include "bridge-program/seam/ecr_interface.h"
#include "common/result.h"

namespace kopru {

namespace bj = boost::json;
using Clock = std::chrono::steady_clock;

// What the holder needs from outside; tests replace each piece.
struct Environment {
  // Loads the vendor library; called once, at the first connect.
  std::function<dravok::Result<std::unique_ptr<pos::EcrLibrary>>()> loadLibrary;
  std::function<Clock::time_point()> now = [] { return Clock::now(); };
  std::function<void(std::string_view)> log = [](std::string_view) {};
  // The application folder; the vendor log goes into its "verifone-log" unless overridden.
  std::string appFolder;
};

// One exchange's outcome: the library's result and the response record.
struct CmdResult {
  int result = 0;
  pos::Members response;
};

// An error that is neither the library's nor a terminal command's (a library that cannot be
// loaded, a bad "raw" tag, a port that is no number); answered with "Köprü hatası: ".
struct BridgeError {
  std::string message;
};

class PosKopru {
 public:
  explicit PosKopru(Environment env);
  ~PosKopru();
  PosKopru(const PosKopru&) = delete;
  PosKopru& operator=(const PosKopru&) = delete;

  // ---- State (the library object only while Gate is held) ----
  std::unique_ptr<pos::EcrInterface> ecr;
  bool connected = false;
  std::string connKey;
  std::mutex Gate;
  Clock::time_point lastUse;
  std::optional<std::string> logOverride;

  // ---- Service ----
  // Answers one request; errors other than terminal-command failures travel up.
  bj::object Run(const bj::object& request);
  void Log(std::string_view text);
  Clock::time_point Now() const { return env_.now(); }

  // ---- Replies ----
  static bj::object Err(std::string_view message);
  bj::object Restart(std::string_view message);
  void Info(const pos::Members& status, bj::object& reply);
  bj::object Done(bj::object reply, std::string_view message);

  // ---- Connection ----
  static std::string ConnKeyOf(const bj::object& request);
  // Fills "conn", "ip", "port" and "com" from a command-line text ("COM3", "10.0.0.5:41200").
  static void ConnFromArg(bj::object& request, std::string_view text);
  // nullopt when connected (anew or reused), else the Turkish reason.
  std::optional<std::string> Connect(const bj::object& request);
  void Disconnect();
  pos::Members PingOrReconnect(const bj::object& request);
  // The keepalive timer's work; takes Gate only when it is free.
  void KeepaliveTick();
  // Closes the library's communication on the way out of the program.
  void CloseOnExit();

  // ---- Exchange ----
  CmdResult Cmd(pos::Tags tag, const pos::Members& request);
  pos::Members Send(pos::Tags tag, const pos::Members& request, std::string_view failure);
  // The result-code rule: the library's result, or the register's internal error number when
  // the library reports success.
  static int CodeOf(const CmdResult& r);
  // The explanation of a code as failure messages show it.
  std::string ExplainCode(int code, const pos::Members& response);

  // ---- The library's explanations ----
  std::string ErrorExplain(int code);
  std::string ModeExplain(int mode);
  std::string TranStatusExplain(int status);

 private:
  pos::EcrLibrary& Library();

  Environment env_;
  std::unique_ptr<pos::EcrLibrary> library_;
};

// The keepalive leaves a connection alone that was used more recently than this.
inline constexpr std::chrono::seconds kKeepaliveIdle{50};

}  // namespace kopru
