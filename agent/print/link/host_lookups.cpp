/*
 * Turns a host name into IPv4 addresses within a time limit, remembering the last good ones per
 * name. A missing or stale entry starts one detached thread that runs the lookup and stores its
 * result under the shared mutex. Callers wait for it only when they have no addresses at all;
 * otherwise they get the old ones at once while the refresh runs.
 */
#include "agent/print/link/host_lookups.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "common/text/ascii.h"

namespace dravok::print::link {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Known {
  std::vector<std::string> addresses;  // the last good ones; empty before the first
  SteadyClock::time_point foundAt{};
  bool looking = false;
  std::string lastError;
};

}  // namespace

// The mutex guards `known`. `lookup` and `fresh` are set before any thread starts and are read
// without it afterwards.
struct HostLookups::Shared {
  Lookup lookup;
  std::chrono::seconds fresh;
  std::mutex mutex;
  std::condition_variable done;
  std::map<std::string, Known> known;  // by host name in lower case
};

HostLookups::HostLookups(Lookup lookup, std::chrono::seconds fresh)
    : shared_(std::make_shared<Shared>()) {
  shared_->lookup = std::move(lookup);
  shared_->fresh = fresh;
}

Result<std::vector<std::string>> HostLookups::addressesOf(const std::string& host,
                                                          std::chrono::milliseconds limit) {
  boost::system::error_code notAddress;
  (void)boost::asio::ip::make_address_v4(host, notAddress);
  if (!notAddress) return std::vector<std::string>{host};

  const std::string key = toAsciiLower(host);
  const auto deadline = SteadyClock::now() + limit;
  std::unique_lock lock(shared_->mutex);
  // Entries are never erased and map nodes do not move, so this reference survives the wait below,
  // when other names may be added.
  Known& entry = shared_->known[key];
  const bool stale =
      entry.addresses.empty() || SteadyClock::now() - entry.foundAt >= shared_->fresh;
  if (stale && !entry.looking) {
    entry.looking = true;
    // The thread holds the shared state, not this object: a lookup that hangs past the agent's
    // end holds nothing that is gone.
    std::thread([shared = shared_, host, key] {
      // Runs without the mutex, so one slow name does not hold up callers asking for others.
      Result<std::vector<std::string>> found = shared->lookup(host);
      std::lock_guard done(shared->mutex);
      Known& e = shared->known[key];
      e.looking = false;
      if (found && !found->empty()) {
        e.addresses = std::move(*found);
        e.foundAt = SteadyClock::now();
        e.lastError.clear();
      } else {
        // Old addresses and foundAt stay, so callers keep getting them and the next call tries
        // again.
        e.lastError = found ? "adres bulunamadı" : found.error().message;
      }
      shared->done.notify_all();
    }).detach();
  }
  if (entry.addresses.empty()) {
    // Also ends when the lookup fails, so a caller does not sit out the limit for nothing.
    shared_->done.wait_until(lock, deadline, [&] {
      const Known& e = shared_->known[key];
      return !e.addresses.empty() || !e.looking;
    });
  }
  const Known& now = shared_->known[key];
  if (!now.addresses.empty()) return now.addresses;
  // A lookup still running goes on past this timeout, and its result serves later calls.
  return Error{now.looking ? "adres zamanında bulunamadı" : now.lastError};
}

Result<std::vector<std::string>> systemLookup(const std::string& host) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::resolver resolver(io);
  boost::system::error_code ec;
  const auto found = resolver.resolve(boost::asio::ip::tcp::v4(), host, "", ec);
  if (ec) return Error{ec.message()};
  std::vector<std::string> addresses;
  for (const auto& entry : found) addresses.push_back(entry.endpoint().address().to_string());
  return addresses;
}

}  // namespace dravok::print::link
