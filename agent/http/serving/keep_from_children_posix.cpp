/*
 * Adds close-on-exec to the descriptor's existing flags, and does nothing when those cannot be
 * read.
 */
#include <fcntl.h>

#include "agent/http/serving/keep_from_children.h"

namespace dravok::http::serving {

void keepFromChildren(boost::asio::ip::tcp::socket::native_handle_type socket) {
  const int flags = ::fcntl(socket, F_GETFD);
  if (flags >= 0) ::fcntl(socket, F_SETFD, flags | FD_CLOEXEC);
}

}  // namespace dravok::http::serving
