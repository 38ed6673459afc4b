#include "bridge-program/pcposokc/host_lookup.h"

#include <boost/asio/io_context.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge-program/pcposokc/keep_loaded.h"

namespace dravok::pcposokc {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Shared by the waiting caller and the lookup thread, which may outlive the wait.
struct Pending {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::vector<tcp::endpoint> found;
};

}  // namespace

HostLookup systemHostLookup() {
  return [](const std::string& host, unsigned short port) -> Result<std::vector<tcp::endpoint>> {
    asio::io_context io;
    tcp::resolver resolver(io);
    boost::system::error_code ec;
    const auto results = resolver.resolve(host, std::to_string(port), ec);
    if (ec) return Error{ec.message()};
    std::vector<tcp::endpoint> out;
    for (const auto& entry : results) out.push_back(entry.endpoint());
    return out;
  };
}

std::optional<tcp::endpoint> lookupHost(const HostLookup& lookup, const std::string& host,
                                        unsigned short port, SteadyClock::time_point deadline) {
  auto pending = std::make_shared<Pending>();
  // The thread may outlive this call, and the bridge's unloading of the library with it.
  keepLibraryLoaded();
  // A thread that cannot be started ends the open at the library's C boundary, as a failed one.
  std::thread([pending, lookup, host, port] {
    auto found = lookup(host, port);
    std::lock_guard lock(pending->mutex);
    if (found) pending->found = std::move(*found);
    pending->finished = true;
    pending->done.notify_all();
  }).detach();
  std::unique_lock lock(pending->mutex);
  if (!pending->done.wait_until(lock, deadline, [&] { return pending->finished; })) {
    return std::nullopt;
  }
  if (pending->found.empty()) return std::nullopt;
  return pending->found.front();
}

}  // namespace dravok::pcposokc
