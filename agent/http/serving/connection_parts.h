#pragma once
// The pieces of a connection that do not depend on its stream: limits, the plain answers that
// end a connection, turning a parsed head into a Request, and running a handler.

#include <boost/beast/http.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "agent/http/message.h"

namespace dravok::http::serving::detail {

namespace bhttp = boost::beast::http;

// Header blocks up to 1 MiB and a little more are accepted, as common servers do.
inline constexpr std::uint32_t kHeaderLimit = (1u << 20) + 4096;
// The most read from the socket at once, and the largest body piece handed to the parser.
inline constexpr std::size_t kReadPiece = 64 * 1024;
// A kept-alive connection that once carried a large request does not keep its large buffer.
inline constexpr std::size_t kIdleBuffer = 4096;
// What a refused connection reads at a time of the request it is not served; many of them may
// be open at once, so they hold little.
inline constexpr std::size_t kDrainPiece = 512;
// How long a refused connection may take to send its request and close.
inline constexpr std::chrono::seconds kRefusalLinger{2};

// The 503s of a connection beyond the cap, and of a large body beyond the few served at once.
inline constexpr std::string_view kTooManyConnections =
    "Çok fazla bağlantı açık; lütfen biraz sonra yeniden deneyin";
inline constexpr std::string_view kLargeBodiesBusy =
    "Nimbrel şu anda başka büyük istekleri işliyor; biraz sonra yeniden deneyin.";

// The 503 of a reply that would stay open beyond the few served at once.
inline constexpr std::string_view kStreamsBusy =
    "Nimbrel şu anda başka canlı yanıtlar gönderiyor; biraz sonra yeniden deneyin.";

// Statuses of the answers that end the connection.
inline constexpr const char* kBadRequest = "400 Bad Request";
inline constexpr const char* kUriTooLong = "414 URI Too Long";
inline constexpr const char* kHeaderTooLarge = "431 Request Header Fields Too Large";
inline constexpr const char* kInternalError = "500 Internal Server Error";

// Such an answer, written as it is: the closing connection ends its body.
std::string plainError(const char* status);

// The refusal for a reply that would carry a header too long to send, else null. Such a header
// can only echo the request: a long path in Location, a long origin in the cross-origin
// headers.
const char* unsendableHeader(const Reply& reply);

using Parser = bhttp::request_parser<bhttp::buffer_body>;

// Runs the handler; whatever it throws becomes a plain 500 answer.
Reply runHandler(const Handler& handler, Request& request);

}  // namespace dravok::http::serving::detail
