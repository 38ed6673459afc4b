#pragma once
// Sockets the agent opens are its own: a child process (the bridge, a browser) must never hold
// one, or the port and its connections would outlive the agent.

#include <boost/asio/ip/tcp.hpp>

namespace dravok::http::serving {

// Marks the socket as not inherited by child processes (not inheritable on Windows, closed on
// exec elsewhere). Failures leave it as it was: children are also started with an explicit list
// of what they inherit.
void keepFromChildren(boost::asio::ip::tcp::socket::native_handle_type socket);

}  // namespace dravok::http::serving
