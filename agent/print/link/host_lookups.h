#pragma once
// The addresses of the printers' host names, looked up off the request path: a lookup runs on a
// thread of its own, which a job or a listing waits for no longer than its own limit (a lookup
// cannot be cancelled, and a router whose DNS is down with the internet lets one hang for the
// resolver's whole time-out). The last good addresses of a name serve while a fresh lookup runs
// and when it fails.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace dravok::print::link {

class HostLookups {
 public:
  // A host name's IPv4 addresses as text, or why there are none; may take any time.
  using Lookup = std::function<Result<std::vector<std::string>>(const std::string& host)>;

  // Addresses older than `fresh` are looked up again, in the background, when next asked for.
  explicit HostLookups(Lookup lookup, std::chrono::seconds fresh = std::chrono::seconds(60));
  HostLookups(const HostLookups&) = delete;
  HostLookups& operator=(const HostLookups&) = delete;

  // The host's addresses: an IPv4 address as it is; a name's last good ones at once; before a
  // name's first good lookup, what a lookup finds within `limit`. An error when none are known
  // by then.
  Result<std::vector<std::string>> addressesOf(const std::string& host,
                                               std::chrono::milliseconds limit);

 private:
  struct Shared;  // with the lookups' threads, which may outlive this
  std::shared_ptr<Shared> shared_;
};

// The system's resolver (getaddrinfo), IPv4 only.
Result<std::vector<std::string>> systemLookup(const std::string& host);

}  // namespace dravok::print::link
