#include "agent/instance/agent_client.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace dravok::instance {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {
// An agent's replies are a few hundred bytes: these bounds only stop a program squatting on the
// port from growing our memory.
constexpr std::uint64_t kReplyLimit = 1u << 20;
constexpr std::uint32_t kHeaderLimit = 64u << 10;
// Read buffer: one head, or one chunk line or trailer, at most.
constexpr std::size_t kBufferLimit = 128u << 10;
}  // namespace

Result<AgentAnswer> callAgent(const AgentAddress& address, const AgentCall& call,
                              std::chrono::milliseconds limit) {
  beast::error_code ec;
  const auto ip = asio::ip::make_address(address.host, ec);
  if (ec) return Error{ec.message()};
  const tcp::endpoint endpoint(ip, address.port);

  bhttp::request<bhttp::string_body> request{bhttp::string_to_verb(call.method), call.target, 11};
  request.set(bhttp::field::host, address.host + ":" + std::to_string(address.port));
  if (!call.contentType.empty()) request.set(bhttp::field::content_type, call.contentType);
  request.body() = call.body;
  request.keep_alive(false);
  request.prepare_payload();

  asio::io_context ioc{1};
  beast::tcp_stream stream(ioc);
  beast::flat_buffer buffer{kBufferLimit};
  bhttp::response_parser<bhttp::string_body> parser;
  parser.header_limit(kHeaderLimit);
  parser.body_limit(kReplyLimit);
  beast::error_code result = asio::error::would_block;

  // One deadline covers all three steps, kept by a timer of its own: the stream's own timeout
  // does not fire while bytes keep arriving.
  asio::steady_timer deadline(ioc);
  deadline.expires_after(limit);
  deadline.async_wait([&](beast::error_code waited) {
    if (waited) return;
    result = beast::error::timeout;
    beast::error_code ignored;
    stream.socket().close(ignored);
  });
  const auto finish = [&](beast::error_code ec) {
    if (result == asio::error::would_block) result = ec;
    deadline.cancel();
  };
  stream.async_connect(endpoint, [&](beast::error_code connected) {
    if (connected) return finish(connected);
    bhttp::async_write(stream, request, [&](beast::error_code written, std::size_t) {
      if (written) return finish(written);
      bhttp::async_read(stream, buffer, parser,
                        [&](beast::error_code read, std::size_t) { finish(read); });
    });
  });
  try {
    ioc.run();
  } catch (const std::exception& e) {
    return Error{e.what()};
  }
  if (result) return Error{result.message()};
  return AgentAnswer{parser.get().result_int(), std::move(parser.get().body())};
}

}  // namespace dravok::instance
