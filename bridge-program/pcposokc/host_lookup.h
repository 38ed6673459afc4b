#pragma once
// Turning the register's host name into an address within the connection's deadline. The
// system's resolver blocks and knows no deadline, so it runs on a thread of its own; a lookup
// still running at the deadline is left to end by itself, and its answer is dropped.

#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge-program/pcposokc/transport.h"
#include "common/result.h"

namespace dravok::pcposokc {

// A blocking lookup: the addresses of host, with port set; an error when the resolver fails.
using HostLookup = std::function<Result<std::vector<boost::asio::ip::tcp::endpoint>>(
    const std::string& host, unsigned short port)>;

// The system's resolver (getaddrinfo).
HostLookup systemHostLookup();

// The first address that lookup gives for host, or nothing when it gives none, fails or has not
// answered by the deadline. Waits no longer than the deadline.
std::optional<boost::asio::ip::tcp::endpoint> lookupHost(const HostLookup& lookup,
                                                         const std::string& host,
                                                         unsigned short port,
                                                         SteadyClock::time_point deadline);

}  // namespace dravok::pcposokc
