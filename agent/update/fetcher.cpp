/*
 * Collects a fetched body in memory within a size limit and a deadline. The callback can only
 * answer false to stop the fetch, so it leaves the reason in stopped.
 */
#include "agent/update/fetcher.h"

namespace dravok::update {

Result<std::string, FetchError> fetchBytes(Fetcher& fetcher, Clock& clock, const std::string& url,
                                           std::uint64_t maxBytes, Fetcher::TimePoint deadline) {
  std::string body;
  std::optional<FetchError> stopped;
  const auto tooLong = [&] {
    return FetchError{FetchError::Kind::tooLong,
                      url + " " + std::to_string(maxBytes) + " bayttan uzun"};
  };
  const auto late = [&] {
    return FetchError{FetchError::Kind::timedOut, url + " zamanında gelmedi"};
  };
  auto failed = fetcher.fetch(url, maxBytes, deadline, [&](std::string_view piece) {
    if (clock.now() >= deadline) {
      stopped = late();
      return false;
    }
    // Subtracting avoids overflow, and body never exceeds maxBytes. With a limit of 10 and 8 held,
    // 2 more bytes pass and 3 do not.
    if (piece.size() > maxBytes - body.size()) {
      stopped = tooLong();
      return false;
    }
    body.append(piece);
    return true;
  });
  // Checked first, so the callback's reason wins over an error the fetcher may report for being
  // stopped.
  if (stopped) return *stopped;
  if (failed) return *failed;
  // A fetcher that let the deadline pass before it ended gets no later answer taken either.
  if (clock.now() > deadline) return late();
  return body;
}

}  // namespace dravok::update
