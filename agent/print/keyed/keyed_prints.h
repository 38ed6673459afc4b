#pragma once
// Prints that carry an Idempotency-Key: a repeat of a key answers the first attempt's reply and
// prints nothing, another body under the same key is refused, and a key whose print was cut
// short after its bytes may have gone out is never printed again by itself. A repeat that comes
// while the first attempt still prints waits for it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "agent/print/keyed/print_journal.h"
#include "common/result.h"

namespace dravok::print::keyed {

// A reply to give as it is: a repeat's, or a refusal.
struct KeyedAnswer {
  unsigned status = 200;
  std::string body;  // JSON, without the line feed the reply ends with
};

class KeyedPrints;

// One attempt of a key, from its "received" line to its end: "sending" is noted before the first
// byte goes out, and the end after the reply (or that nothing went out). Ended by itself with
// nothing sent when it is let go without one.
class PrintAttempt {
 public:
  PrintAttempt(const PrintAttempt&) = delete;
  PrintAttempt& operator=(const PrintAttempt&) = delete;
  ~PrintAttempt();

  // Before the first byte: an error (the journal could not note it) means nothing may be sent.
  Status sending();
  // The reply as it goes to the caller: kept for every repeat once bytes may have gone out;
  // a receipt held for its printer (202) is kept as the key's answer until it prints or is
  // dropped; else the key ends with nothing sent, and a repeat is a new attempt.
  void finish(unsigned status, const std::string& body);

 private:
  friend class KeyedPrints;
  PrintAttempt(KeyedPrints& prints, std::string key) : prints_(prints), key_(std::move(key)) {}

  KeyedPrints& prints_;
  std::string key_;
  bool sending_ = false;
  bool finished_ = false;
};

class KeyedPrints {
 public:
  explicit KeyedPrints(PrintJournal& journal) : journal_(journal) {}

  // The key's request (its route and the digest of its body): an answer to give at once (the
  // first attempt's reply, a refusal), or the attempt to print with. A repeat that finds its
  // key printing waits for it until `waitUntil`.
  std::variant<KeyedAnswer, std::unique_ptr<PrintAttempt>> begin(
      const std::string& key, const std::string& route, const std::string& digest,
      std::chrono::steady_clock::time_point waitUntil);

  // Keys whose end is not on the disk.
  std::size_t openKeys();
  // Those received at `since` or later, but the held receipts' (PrintJournal::openKeysSince).
  std::size_t openKeysSince(std::int64_t since);

  // A key's receipt held for its printer, and what became of it later: its bytes about to go out
  // (an error: they must not), and its reply. For a receipt held under a key, by whoever prints
  // or drops it.
  Status noteSending(const std::string& key);
  void noteReply(const std::string& key, unsigned status, const std::string& body);

 private:
  friend class PrintAttempt;
  Status note(const std::string& key, PrintStep step, const boost::json::object& fields = {});
  void ended(const std::string& key);

  PrintJournal& journal_;
  std::mutex mutex_;                          // guards the journal and the keys under way
  std::atomic<std::size_t> lastOpenKeys_{0};  // as last counted, while the journal is busy
  std::condition_variable endedOne_;
  std::map<std::string, bool> underWay_;  // keys whose attempt runs in this process
};

// The digest of a request's body: its JSON with the keys sorted, or the bytes as they are when
// they are no JSON.
std::string bodyDigest(std::string_view body);

}  // namespace dravok::print::keyed
