// Bytes from the network as one connection of the agent's HTTP front takes them: the real
// connection code over Beast's test stream, cut into pieces where the input says, with a failing
// read or write where it says, in front of the agent's real router and guards with fake areas.
// A route of its own answers with a few events, so that replies that stay open are fuzzed too.
// On every input:
//  - every request a handler ran for is answered exactly once, in order, unless the connection
//    ended under it; the only other answer is one that ends the connection, and nothing follows
//    it;
//  - whatever the agent wrote reads as HTTP responses, each with its status line (a reply that
//    stays open may be cut where the sender went);
//  - the bytes the connection holds stay under a fixed bound, whatever the sender does;
//  - no handler runs before its body is whole (or cut at its route's limit, or unreadable);
//  - once the sender has gone, nothing of the connection is left waiting.
//
// Input: byte 0 is the most a read takes (0: no limit); bytes 1 and 2 the number of the stream
// operation that fails (0: none). Then pieces, each sent when the agent has done what it could
// with the one before: a length byte n below 255 and n bytes; or 255, a count c and a byte b,
// for b repeated c × 4096 times (a sender that never stops).
#include <atomic>
#include <boost/beast/_experimental/test/stream.hpp>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "agent/core/config.h"
#include "agent/core/core_routes.h"
#include "agent/http/event_stream.h"
#include "agent/http/front.h"
#include "agent/print/print_routes.h"
#include "agent/scale/scale_routes.h"
#include "agent/terminal/terminal_routes.h"
#include "common/json/json_codec.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/unit/agent/http/serving/test_stream.h"
#include "tests/unit/agent/print/link/fake_spooler.h"
#include "tests/unit/agent/serial/fake_serial.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace bj = boost::json;
using namespace dravok;
using TestStream = beast::test::stream;

// The most a connection may hold: a head and a read beyond it in its buffer (which may have
// doubled once on the way), and a body of the largest route limit (likewise) with its piece.
constexpr std::size_t kHeldBound = 6u << 20;
// Past this the sender's bytes are not worth more time: far beyond every bound above.
constexpr std::size_t kMostSent = 12u << 20;
constexpr char kRunHeader[] = "X-Fuzz-Run";

// A supervisor that answers every call at once with the request, written back as JSON.
class EchoBridge final : public terminal::TerminalBridge {
 public:
  terminal::CallResult call(const bj::object& request, std::chrono::milliseconds,
                            TimePoint) override {
    return bj::object{{"status", "paid"}, {"message", encodeJson(request)}};
  }
  void stop() override {}
  void close() override {}
};

// A few events at once, then the end: a reply that stays open, as the live weight's.
class FewEvents final : public http::EventSource {
 public:
  std::optional<http::Event> next() override {
    if (stopped_ || given_ == 3) return std::nullopt;
    return http::Event{given_++ == 1 ? "" : "{\"n\":" + std::to_string(given_) + "}"};
  }
  void stop() override { stopped_ = true; }
  std::chrono::milliseconds longest() const override { return std::chrono::seconds(5); }

 private:
  std::atomic<bool> stopped_ = false;
  int given_ = 0;
};

class NoWaitClock final : public Clock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleep(std::chrono::milliseconds) override {}
  bool waitUntil(std::unique_lock<std::mutex>&, std::condition_variable&, TimePoint,
                 const std::function<bool()>& woken) override {
    return woken();
  }
};

// The agent's areas over fakes that never wait, built once.
struct Agent {
  Agent() {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "pos-kopru.exe") << "MZ";
    ports.failures.failFrom("open", 1, Error{"Erişim engellendi."});
    router = std::make_shared<http::Router>();
    core::addStatusRoute(
        *router,
        [] { return Result<std::vector<core::StatusPrinter>>(std::vector<core::StatusPrinter>{}); },
        config);
    core::addAgentRoutes(*router, core::QuitActions{.stopBridge = [] {}, .exitProcess = [] {}});
    print::addPrintRoutes(*router, {spooler, direct, lastReceipt, clock});
    scale::addScaleRoutes(*router, scaleStation);
    terminal::TerminalContext terminal;
    terminal.bridge = &bridge;
    terminal.appDir = dir.string();
    terminal.clock = &clock;
    terminal.log = [](std::string_view) {};
    terminal::addTerminalRoutes(*router, std::move(terminal));
    router->add("/olaylar", [](http::Request&, http::Reply& reply) {
      http::answerWithEvents(reply, std::make_shared<FewEvents>());
    });
    front = http::frontPhase(router, config.origins);
  }

  std::filesystem::path dir = std::filesystem::temp_directory_path() / "dravok-connection-fuzz";
  core::Config config{{"https://ornek.com.tr"}, "", ""};
  print::link::FakeSpooler spooler{};
  print::LastReceipt lastReceipt;
  // No printer reached directly: the fuzz target reaches nothing outside.
  print::link::DirectPrinters direct{{}};
  serial::FakeSerialPorts ports;
  scale::ScaleStation scaleStation{ports};
  EchoBridge bridge;
  NoWaitClock clock;
  std::shared_ptr<http::Router> router;
  http::HeadPhase front;
};

Agent& agent() {
  static Agent* made = new Agent;
  return *made;
}

// The Content-Length of a request that has exactly one, else nothing.
std::optional<std::uint64_t> contentLength(const http::Request& request) {
  std::optional<std::uint64_t> found;
  for (const auto& [name, value] : request.headers) {
    if (equalsIgnoreAsciiCase(name, "Transfer-Encoding")) return std::nullopt;
    if (!equalsIgnoreAsciiCase(name, "Content-Length")) continue;
    if (found) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : value) {
      if (c < '0' || c > '9' || n > (std::uint64_t{1} << 40)) return std::nullopt;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    found = n;
  }
  return found;
}

// What was answered for the requests: the method of each run (an answer on the head, or a
// handler's), in order.
struct Runs {
  std::mutex mutex;
  std::vector<std::string> methods;

  int add(const std::string& method) {
    std::lock_guard lock(mutex);
    methods.push_back(method);
    return static_cast<int>(methods.size());
  }
};

// The agent's front, with every answer numbered.
http::HeadPhase counted(Runs& runs) {
  return [&runs](const http::Request& head) -> http::HeadDecision {
    http::HeadDecision decision = agent().front(head);
    if (auto* answer = std::get_if<http::Reply>(&decision)) {
      answer->setHeader(kRunHeader, std::to_string(runs.add(head.method)));
      return decision;
    }
    auto& route = std::get<http::Route>(decision);
    route.handler = [&runs, inner = std::move(route.handler), limit = route.rules.bodyLimit](
                        http::Request& request, http::Reply& reply) {
      const int run = runs.add(request.method);
      // The body the server read for it: whole, cut at the route's limit, or unreadable.
      http::BodyRead body = request.readBody(limit);
      if (const auto length = contentLength(request); length && !body.failed) {
        FUZZ_CHECK(body.data.size() == std::min<std::uint64_t>(*length, limit));
      }
      request.body = std::make_shared<http::StringBody>(std::move(body.data), body.failed);
      inner(request, reply);
      reply.setHeader(kRunHeader, std::to_string(run));
    };
    return decision;
  };
}

struct Input {
  std::size_t readSize = 0;
  std::size_t failAt = 0;
  std::vector<std::string> pieces;
};

Input readInput(const std::uint8_t* data, std::size_t size) {
  Input in;
  if (size < 3) return in;
  in.readSize = data[0];
  in.failAt = data[1] | (static_cast<std::size_t>(data[2]) << 8);
  std::size_t at = 3, total = 0;
  while (at < size && total < kMostSent) {
    const std::uint8_t n = data[at++];
    std::string piece;
    if (n == 255) {
      if (at + 2 > size) break;
      piece.assign(std::size_t{data[at]} * 4096, static_cast<char>(data[at + 1]));
      at += 2;
    } else {
      const std::size_t take = std::min<std::size_t>(n, size - at);
      piece.assign(reinterpret_cast<const char*>(data + at), take);
      at += take;
    }
    total += piece.size();
    in.pieces.push_back(std::move(piece));
  }
  return in;
}

// The agent's output as responses: how many came from handlers (numbered in order), whether one
// that ended the connection came, and whether anything was left that is no response.
void checkOutput(std::string_view out, const std::vector<std::string>& methods, bool mayBeCut) {
  const int runs = static_cast<int>(methods.size());
  int answered = 0;
  bool ended = false;
  while (!out.empty()) {
    FUZZ_CHECK(out.starts_with("HTTP/1.1 ") || out.starts_with("HTTP/1.0 "));
    FUZZ_CHECK(!ended);  // nothing after an answer that ends the connection
    bhttp::response_parser<bhttp::string_body> parser;
    // The answer to a HEAD request carries no body, whatever its length says.
    if (answered < runs && methods[static_cast<std::size_t>(answered)] == "HEAD") {
      parser.skip(true);
    }
    parser.body_limit(std::uint64_t{64} << 20);
    parser.eager(true);
    beast::error_code ec;
    std::size_t used = 0;
    while (!ec && !parser.is_done() && used < out.size()) {
      used += parser.put(asio::buffer(out.data() + used, out.size() - used), ec);
      if (ec == bhttp::error::need_more) break;
    }
    if (!parser.is_done()) {
      // A cut answer: only a failed write or a closing connection leaves one.
      if (parser.is_header_done() && !parser.get().has_content_length() && !parser.chunked()) {
        parser.put_eof(ec);
        if (!ec && parser.is_done()) used = out.size();
      }
      if (!parser.is_done()) {
        // A reply that stays open ends when the caller goes, as the fuzzed sender does at its
        // last byte.
        const bool streamed =
            parser.is_header_done() &&
            parser.get()[bhttp::field::content_type].starts_with("text/event-stream");
        FUZZ_CHECK(mayBeCut || streamed);
        return;
      }
    }
    out.remove_prefix(used);
    const auto& response = parser.get();
    if (response.result_int() == 100) continue;
    const auto run = response.find(kRunHeader);
    if (run == response.end()) {
      ended = true;  // the server's own answer: the connection ends with it
      FUZZ_CHECK(!response.keep_alive());
      continue;
    }
    FUZZ_CHECK(std::string(run->value()) == std::to_string(++answered));
  }
  // Each run answered once, but the last when the connection ended under it.
  FUZZ_CHECK(answered == runs || (answered == runs - 1));
}

}  // namespace

int fuzzOne(const std::uint8_t* data, std::size_t size) {
  const Input in = readInput(data, size);
  Runs runs;
  asio::io_context ioc;
  std::weak_ptr<http::serving::ConnectionBase> weak;
  std::string out;
  {
    http::serving::ConnectionHub hub(counted(runs), http::serving::ServeOptions{}, 1);
    beast::test::fail_count failures(in.failAt == 0 ? std::size_t(-1) : in.failAt);
    TestStream server(ioc, failures);
    TestStream peer(ioc);
    server.connect(peer);
    if (in.readSize > 0) server.read_size(in.readSize);
    auto connection = hub.start(std::move(server));
    FUZZ_CHECK(connection != nullptr);
    weak = connection;
    connection.reset();
    for (const std::string& piece : in.pieces) {
      beast::error_code ec;
      asio::write(peer, asio::buffer(piece), ec);
      if (ec) break;  // the agent has closed its end
      ioc.poll();
      ioc.restart();
      if (const auto alive = weak.lock()) {
        const auto& held = static_cast<const http::serving::BasicConnection<TestStream>&>(*alive);
        FUZZ_CHECK(held.heldBytes() <= kHeldBound);
      }
      out += std::string(peer.str());
      peer.clear();
    }
    // The sender goes; whatever still runs finishes, and nothing may stay behind.
    peer.close();
    ioc.run();
    out += std::string(peer.str());
    hub.joinWorkers();
    ioc.restart();
    ioc.run();
    FUZZ_CHECK(weak.expired());
  }
  checkOutput(out, runs.methods, in.failAt != 0);
  return 0;
}
