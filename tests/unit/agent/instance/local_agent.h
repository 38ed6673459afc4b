#pragma once
// A stand-in for a running agent on a free loopback port: it records each request it reads and
// answers with raw bytes chosen by the test, answers nothing, or closes without a word. It can
// free its port on request, before its answer goes out.

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace dravok::instance::testing {

class LocalAgent {
 public:
  struct Seen {
    std::string method;
    std::string target;
    std::string contentType;
    std::string body;
    bool hasOrigin = false;
  };
  struct Answer {
    std::optional<std::string> raw;  // nullopt: keep the connection open and never answer
    bool freePort = false;           // close the listener before answering
    bool closeAtOnce = false;        // close the connection without answering
  };
  using Responder = std::function<Answer(const Seen&)>;

  explicit LocalAgent(Responder responder);
  ~LocalAgent();
  LocalAgent(const LocalAgent&) = delete;
  LocalAgent& operator=(const LocalAgent&) = delete;

  unsigned short port() const { return port_; }
  // Closes the listener (safe from any thread); the port is free once this returns.
  void freePort();
  std::vector<Seen> seen();

  // A JSON reply with status 200.
  static std::string jsonReply(const std::string& body, unsigned status = 200);

 private:
  class Session;
  void accept();
  void closeListener();

  boost::asio::io_context ioc_;
  boost::asio::ip::tcp::acceptor acceptor_{ioc_};
  unsigned short port_ = 0;
  Responder responder_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::vector<std::shared_ptr<Session>> sessions_;
  std::thread thread_;
};

// A port that nothing listens on right now.
unsigned short unusedPort();

}  // namespace dravok::instance::testing
