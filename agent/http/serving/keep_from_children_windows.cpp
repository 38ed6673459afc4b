/*
 * Clears the handle's inherit flag: the mask names the one bit to change, zero turns it off.
 */
#include <windows.h>
#include <winsock2.h>

#include "agent/http/serving/keep_from_children.h"

namespace dravok::http::serving {

void keepFromChildren(boost::asio::ip::tcp::socket::native_handle_type socket) {
  SetHandleInformation(reinterpret_cast<HANDLE>(static_cast<SOCKET>(socket)), HANDLE_FLAG_INHERIT,
                       0);
}

}  // namespace dravok::http::serving
