#pragma once
// What the terminal endpoints and the quit handler need of the bridge supervisor.

#include <boost/json.hpp>
#include <chrono>
#include <string>
#include <string_view>

#include "common/result.h"

namespace dravok::terminal {

// The texts of a call refused before anything reached the bridge.
inline constexpr std::string_view kBridgeClosing =
    "Nimbrel kapanıyor; yazarkasaya hiçbir komut gönderilmedi.";
inline constexpr std::string_view kStartTooLate =
    "Yazarkasa başka bir işlemle meşgul; bu istek zamanında yanıtlanamayacağı için başlatılmadı "
    "ve yazarkasaya hiçbir komut gönderilmedi. Biraz sonra yeniden deneyin.";

// Why a call came back without a reply, with the Turkish text for the cashier.
struct CallError {
  enum class Kind {
    refused,  // nothing reached the bridge, so nothing reached the register: answered 503
    failed,   // the bridge could not be started, or gave no reply that could be read: 500
  };
  Kind kind = Kind::failed;
  std::string message;
};
using CallResult = Result<boost::json::object, CallError>;

class TerminalBridge {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~TerminalBridge() = default;

  // Sends one request object to the bridge and returns its reply object, or an error with a
  // Turkish message. Waits at most timeout per attempt; one call at a time. An
  // attempt starts only when it can end, timeout and all, in time for a reply by replyBy:
  // a call that waited too long for its turn is refused (kStartTooLate), and a second attempt
  // that would end too late is not made. After close, every call is refused (kBridgeClosing).
  virtual CallResult call(const boost::json::object& request, std::chrono::milliseconds timeout,
                          TimePoint replyBy = TimePoint::max()) = 0;

  // Stops a running bridge (waiting for an exchange in progress first); the next call starts a
  // new one. "release" and "pair" stop it so; the bridge frees the register's port as it ends.
  virtual void stop() = 0;
  // The agent is ending: refuses every call from now on, then stops the bridge.
  virtual void close() = 0;
};

}  // namespace dravok::terminal
