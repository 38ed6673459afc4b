#pragma once
// What the update client needs of the network: the body of one file at an address, within a
// size and a time limit. The real fetcher (WinHTTP) comes with the wiring; tests use fakes.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/result.h"

namespace dravok::update {

struct FetchError {
  enum class Kind {
    notFound,  // the server has no such file (it answered 404 or 403)
    tooLong,   // the body is longer than the limit
    timedOut,  // the body had not ended by the deadline
    failed,    // no connection, another error status, a broken transfer
  };
  Kind kind = Kind::failed;
  std::string message;
};

class Fetcher {
 public:
  using TimePoint = Clock::TimePoint;
  // Takes the next piece of the body; false stops the fetch at once.
  using Sink = std::function<bool(std::string_view piece)>;

  virtual ~Fetcher() = default;

  // Hands the body of url to sink piece by piece, in order, and returns once it has ended
  // (std::nullopt) or failed. Reads no more than maxBytes + 1 bytes of it: a longer body fails
  // with tooLong. Gives up with timedOut at deadline, whatever it is waiting for (the connection,
  // the status, the next piece). After sink returns false it returns at once, with any error.
  virtual std::optional<FetchError> fetch(const std::string& url, std::uint64_t maxBytes,
                                          TimePoint deadline, const Sink& sink) = 0;
};

// Fetches url into memory, holding the limits itself too, so that a fetcher that hands over more
// than maxBytes or goes on past the deadline is stopped at once: the body never grows beyond
// maxBytes, and a piece that arrives at or after deadline (on clock) is not taken.
Result<std::string, FetchError> fetchBytes(Fetcher& fetcher, Clock& clock, const std::string& url,
                                           std::uint64_t maxBytes, Fetcher::TimePoint deadline);

}  // namespace dravok::update
