#pragma once
// The update tests' stand-ins and fixtures: feeds that python-tuf wrote (tests/fixtures/tuf,
// made by tools/tuf_fixtures.py and copied beside the test program), a fetcher that serves a feed
// from memory and can misbehave on request, and a state folder in memory.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "agent/update/fetcher.h"
#include "agent/update/trusted_store.h"
#include "agent/update/update_client.h"
#include "agent/update/update_error.h"
#include "tests/unit/common/fake_clock.h"
#include "tests/unit/common/fake_failures.h"

namespace dravok::update {

// The folder of the fixtures beside the test program.
std::string fixturePath(const std::string& name);
// A fixture file's bytes (a name below tests/fixtures/tuf, such as "files/root-v1-....json").
std::string fixture(const std::string& name);

// One row of scenarios.json, its files read.
struct Scenario {
  std::string name;
  std::string now;  // the wall clock during the run
  std::string builtInRoot;
  std::map<std::string, std::string> state;  // by file name
  std::map<std::string, std::string> feed;   // by path below the feed ("metadata/root.json")
  std::string expect;                        // "ok" or an UpdateError kind's name
  std::string reference;                     // what python-tuf's client said
  std::string stricter;                      // why we refuse what the reference takes, or ""
  bool hasStateAfter = false;
  std::map<std::string, std::string> stateAfter;
  bool hasRelease = false;
  std::string version, sha256;
  int percent = 0;
  std::uint64_t length = 0;
};
std::vector<Scenario> scenarios();
const Scenario& scenario(const std::string& name);
// The address the scenarios' feeds are served at.
std::string feedUrl();

const char* kindName(UpdateError::Kind kind);
std::chrono::system_clock::time_point utc(const std::string& text);

// Serves files by address, each in pieces; an address it does not have is notFound. Records
// every request. Each piece can be followed by a step of the test's own (advance a clock), and a
// file can be made to go on without end after its bytes.
class FakeFeed : public Fetcher {
 public:
  struct Request {
    std::string url;
    std::uint64_t maxBytes;
    TimePoint deadline;
    TimePoint began;  // clock's time when asked (the epoch without a clock)
  };

  FakeFeed(std::string base, std::map<std::string, std::string> files)
      : base_(std::move(base)), files_(std::move(files)) {}

  std::optional<FetchError> fetch(const std::string& url, std::uint64_t maxBytes,
                                  TimePoint deadline, const Sink& sink) override;

  std::map<std::string, std::string>& files() { return files_; }
  const std::map<std::string, std::string>& files() const { return files_; }
  Clock* clock = nullptr;
  std::vector<Request> requests;
  std::size_t pieceSize = 1000;
  // Called after each piece handed over.
  std::function<void()> afterPiece;
  // Paths (below base) whose bodies go on with zero bytes after their own, for ever.
  std::vector<std::string> endless;
  // Paths that get no answer: the fetch fails with timedOut, as the real one does at deadline.
  std::vector<std::string> silent;
  // Pieces the sink refused (it asked to stop) and pieces offered after that: always 0 for a
  // fetcher that stops when told.
  int refusedPieces = 0;
  // Pieces handed over in all.
  int pieces = 0;

 private:
  std::string base_;
  std::map<std::string, std::string> files_;
};

// A state folder in memory; writes and removes can be made to fail (names "write", "remove").
class MemoryStore : public TrustedStore {
 public:
  MemoryStore() = default;
  explicit MemoryStore(std::map<std::string, std::string> files) : files(std::move(files)) {}

  Result<std::optional<std::string>> read(std::string_view name) override;
  Status write(std::string_view name, std::string_view bytes) override;
  Status remove(std::string_view name) override;

  std::map<std::string, std::string> files;
  std::vector<std::string> written;  // names, in order
  testing::FakeFailures failures;
};

// A client over a feed and a store with the scenarios' address and fixed clocks.
struct ClientRig {
  ClientRig(std::map<std::string, std::string> feedFiles, std::string builtInRoot,
            std::map<std::string, std::string> state, std::string now, FeedLimits limits = {});

  FakeFeed feed;
  MemoryStore store;
  testing::FakeClock clock;
  std::chrono::system_clock::time_point wallNow;
  UpdateClient client;
};

}  // namespace dravok::update
