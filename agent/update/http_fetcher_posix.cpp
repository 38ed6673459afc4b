// Plain HTTP over Boost.Beast, one connection per file, everything under the one deadline: the
// native build's fetcher, for feeds on the loopback in tests.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "agent/update/http_fetcher.h"

namespace dravok::update {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

constexpr std::uint32_t kHeaderLimit = 64u << 10;
constexpr std::size_t kPiece = 64u << 10;

class BeastFetcher : public Fetcher {
 public:
  explicit BeastFetcher(std::string userAgent) : userAgent_(std::move(userAgent)) {}

  std::optional<FetchError> fetch(const std::string& url, std::uint64_t maxBytes,
                                  TimePoint deadline, const Sink& sink) override {
    const auto failed = [&](std::string why) {
      return FetchError{FetchError::Kind::failed, url + ": " + std::move(why)};
    };
    const auto parts = splitUrl(url);
    if (!parts) return failed("adres okunamadı");
    if (parts->secure) return failed("bu yapı https:// adreslerine bağlanmaz");

    asio::io_context ioc{1};
    tcp::resolver resolver(ioc);
    beast::tcp_stream stream(ioc);
    bool late = false;
    asio::steady_timer timer(ioc);
    timer.expires_at(deadline);
    timer.async_wait([&](beast::error_code waited) {
      if (waited) return;
      late = true;
      resolver.cancel();
      beast::error_code ignored;
      stream.socket().close(ignored);
    });
    // Runs one step of the exchange to its end (or the deadline's).
    beast::error_code ec;
    const auto step = [&](auto start) {
      ec = asio::error::would_block;
      start([&](beast::error_code e, auto&&...) { ec = e; });
      ioc.restart();
      while (ec == asio::error::would_block && ioc.run_one() > 0) {
      }
    };
    const auto stopped = [&](const std::string& what) -> std::optional<FetchError> {
      if (late) return FetchError{FetchError::Kind::timedOut, url + " zamanında gelmedi"};
      return failed(what + ": " + ec.message());
    };

    tcp::resolver::results_type endpoints;
    step([&](auto done) {
      resolver.async_resolve(parts->host, std::to_string(parts->port),
                             [&, done](beast::error_code e, tcp::resolver::results_type r) {
                               endpoints = std::move(r);
                               done(e);
                             });
    });
    if (ec) return stopped("adres çözülemedi");
    step([&](auto done) { stream.async_connect(endpoints, done); });
    if (ec) return stopped("bağlanılamadı");

    bhttp::request<bhttp::empty_body> request{bhttp::verb::get, parts->target, 11};
    request.set(bhttp::field::host, parts->host + ":" + std::to_string(parts->port));
    request.set(bhttp::field::user_agent, userAgent_);
    request.keep_alive(false);
    step([&](auto done) { bhttp::async_write(stream, request, done); });
    if (ec) return stopped("istek gönderilemedi");

    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::buffer_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(boost::none);
    step([&](auto done) { bhttp::async_read_header(stream, buffer, parser, done); });
    if (ec) return stopped("yanıt okunamadı");
    const unsigned status = parser.get().result_int();
    if (status == 404 || status == 403) {
      return FetchError{FetchError::Kind::notFound, url + " (" + std::to_string(status) + ")"};
    }
    if (status != 200) return failed("sunucu " + std::to_string(status) + " yanıtını verdi");
    if (parser.content_length() && *parser.content_length() > maxBytes) {
      return FetchError{FetchError::Kind::tooLong,
                        url + " " + std::to_string(maxBytes) + " bayttan uzun"};
    }

    std::uint64_t taken = 0;
    std::string piece(kPiece, '\0');
    while (!parser.is_done()) {
      // One byte past the limit says enough: the rest is never read.
      const std::size_t room =
          static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), maxBytes + 1 - taken));
      parser.get().body().data = piece.data();
      parser.get().body().size = room;
      step([&](auto done) { bhttp::async_read(stream, buffer, parser, done); });
      if (ec == bhttp::error::need_buffer) ec = {};
      if (ec) return stopped("yanıt yarıda kaldı");
      const std::size_t got = room - parser.get().body().size;
      taken += got;
      if (got > 0 && !sink(std::string_view(piece.data(), got))) return std::nullopt;
      if (taken > maxBytes) {
        return FetchError{FetchError::Kind::tooLong,
                          url + " " + std::to_string(maxBytes) + " bayttan uzun"};
      }
    }
    return std::nullopt;
  }

 private:
  std::string userAgent_;
};

}  // namespace

std::unique_ptr<Fetcher> makeHttpFetcher(const std::string& userAgent) {
  return std::make_unique<BeastFetcher>(userAgent);
}

}  // namespace dravok::update
