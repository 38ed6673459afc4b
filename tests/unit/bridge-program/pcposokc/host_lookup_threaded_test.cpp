// Host names of the register are looked up within the connection's deadline.
#include "bridge-program/pcposokc/host_lookup.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "bridge-program/pcposokc/ecr_errors.h"
#include "bridge-program/pcposokc/tcp_transport.h"

namespace dravok::pcposokc {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// A resolver that answers only when the test lets it, as one stuck on a silent name server.
class HeldLookup {
 public:
  // Shared by the test thread and the lookup's own thread; the mutex guards both flags and the
  // answer, and the condition variable wakes whichever side is waiting for a flag.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool answered = false;
    std::vector<tcp::endpoint> answer;
  };

  HeldLookup() : state_(std::make_shared<State>()) {}
  ~HeldLookup() {
    // Releasing comes first: otherwise the lookup stays in its own wait and the wait below can't
    // end before that one runs out.
    release();
    // The lookup thread ends before the test does.
    std::unique_lock lock(state_->mutex);
    // The flag is set by a call of the lookup, so a test that never has it called sits here for
    // the full 60 seconds.
    state_->changed.wait_for(lock, 60s, [&] { return state_->answered; });
  }

  HostLookup lookup() const {
    // The closure holds its own share of the state, so a late lookup thread still has a valid
    // mutex and answer even if the HeldLookup is gone.
    return [state = state_](const std::string&, unsigned short) {
      std::unique_lock lock(state->mutex);
      // A safety net for a broken wait on the other side, not a time the test relies on.
      state->changed.wait_for(lock, 60s, [&] { return state->released; });
      // Set on the way out under the lock, so a false answered() means the lookup is still being
      // held.
      state->answered = true;
      state->changed.notify_all();
      return state->answer;
    };
  }
  void release() {
    std::lock_guard lock(state_->mutex);
    state_->released = true;
    state_->changed.notify_all();
  }
  bool answered() const {
    std::lock_guard lock(state_->mutex);
    return state_->answered;
  }
  void answerWith(tcp::endpoint e) {
    std::lock_guard lock(state_->mutex);
    state_->answer = {e};
  }

 private:
  std::shared_ptr<State> state_;
};

// The answer is ready but held back, and the release comes only with the destructor, so lookupHost
// can return here by giving up at its 200 ms deadline and in no other way.
TEST(HostLookup, AResolverStillBusyAtTheDeadlineIsNotWaitedFor) {
  HeldLookup held;
  held.answerWith(tcp::endpoint(asio::ip::address_v4::loopback(), 41200));
  const auto found = lookupHost(held.lookup(), "kasa.example", 41200, SteadyClock::now() + 200ms);
  EXPECT_FALSE(held.answered()) << "the lookup was waited for past its deadline";
  EXPECT_FALSE(found.has_value());
}

TEST(HostLookup, TheFirstAddressIsTakenAndNoAddressIsNone) {
  const tcp::endpoint first(asio::ip::make_address("10.0.0.5"), 41200);
  const tcp::endpoint second(asio::ip::make_address("10.0.0.6"), 41200);
  // Far enough off that the answers decide the results, not the time.
  const auto deadline = SteadyClock::now() + 60s;
  EXPECT_EQ(lookupHost(
                [&](const std::string&, unsigned short) {
                  return std::vector<tcp::endpoint>{first, second};
                },
                "kasa", 41200, deadline),
            first);
  EXPECT_FALSE(
      lookupHost([](const std::string&, unsigned short) { return std::vector<tcp::endpoint>{}; },
                 "kasa", 41200, deadline)
          .has_value());
  EXPECT_FALSE(lookupHost(
                   [](const std::string&, unsigned short) -> Result<std::vector<tcp::endpoint>> {
                     // The lambda names its return type because a bare Error would otherwise be
                     // deduced instead of the Result.
                     return Error{"çözümleyici bozuk"};
                   },
                   "kasa", 41200, deadline)
                   .has_value());
}

TEST(TcpTransport, AHostNameIsLookedUpWithinTheOpensDeadline) {
  asio::io_context io;
  // Port 0 lets the system choose a free one. Nothing accepts here: the system completes the TCP
  // handshake for a listening socket, which is enough for open to succeed.
  tcp::acceptor listener(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const auto port = listener.local_endpoint().port();

  std::string askedFor;
  auto answering =
      makeTcpTransport("kasa.example", port, [&](const std::string& host, unsigned short p) {
        askedFor = host;
        return std::vector<tcp::endpoint>{tcp::endpoint(asio::ip::address_v4::loopback(), p)};
      });
  EXPECT_EQ(answering->open(SteadyClock::now() + 60s), ECR_OK);
  EXPECT_EQ(askedFor, "kasa.example");
  answering->close();

  HeldLookup held;
  // The held answer points at the live listener, so the failed open below comes from the deadline
  // and not from an unreachable address.
  held.answerWith(tcp::endpoint(asio::ip::address_v4::loopback(), port));
  auto stuck = makeTcpTransport("kasa.example", port, held.lookup());
  EXPECT_EQ(stuck->open(SteadyClock::now() + 200ms), ECR_ERR_OPEN);
  EXPECT_FALSE(held.answered()) << "open waited for the lookup past its deadline";
  EXPECT_FALSE(stuck->isOpen());
}

}  // namespace
}  // namespace dravok::pcposokc
