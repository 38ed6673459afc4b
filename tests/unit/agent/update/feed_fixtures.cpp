/*
 * Turns the fixture folder beside the test program into scenarios and serves them from memory. The
 * manifest scenarios.json names files, and each row is read into a Scenario that holds their
 * bytes, so a run needs no further disk reads for its feed. ClientRig then wires a FakeFeed, a
 * MemoryStore and the clocks into one UpdateClient. Broken or absent fixtures throw, while the
 * fake feed and store report trouble through their return values, as the client expects.
 */
#include "tests/unit/agent/update/feed_fixtures.h"

#include <algorithm>
#include <stdexcept>

#include "agent/update/tuf_metadata.h"
#include "common/files/platform.h"
#include "common/files/whole_file.h"
#include "common/json/json_codec.h"

namespace dravok::update {

namespace bj = boost::json;

std::string fixturePath(const std::string& name) {
  // Resolved from the executable's own folder, so tests find their fixtures whatever the working
  // directory is.
  return utf8Path(fsPath(executablePath()).parent_path() / "tuf_fixtures" / fsPath(name));
}

std::string fixture(const std::string& name) {
  auto bytes = readWholeFile(fixturePath(name));
  if (!bytes) throw std::runtime_error("missing fixture " + name + ": " + bytes.error().message);
  return *bytes;
}

namespace {

// Each member maps a name the client will see to the fixture file that holds its bytes; the same
// fixture can therefore stand under several names.
std::map<std::string, std::string> files(const bj::value& v) {
  std::map<std::string, std::string> out;
  for (const auto& member : v.as_object()) {
    out[std::string(member.key())] = fixture("files/" + std::string(member.value().as_string()));
  }
  return out;
}

// An absent key reads as "", which lets optional columns such as "stricter" be left out of a row;
// a value that is not a string throws.
std::string text(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  return v ? std::string(v->as_string()) : std::string();
}

bj::object manifest() {
  auto parsed = parseJson(fixture("scenarios.json"));
  if (!parsed) throw std::runtime_error("scenarios.json: " + parsed.error().message);
  return parsed->as_object();
}

}  // namespace

std::string feedUrl() {
  return std::string(manifest().at("feed").as_string());
}

std::vector<Scenario> scenarios() {
  std::vector<Scenario> out;
  // Kept in a named local because the loop below walks an array inside it; a temporary would be
  // destroyed before the first row was read.
  const bj::object all = manifest();
  for (const auto& row : all.at("scenarios").as_array()) {
    const bj::object& o = row.as_object();
    Scenario s;
    s.name = text(o, "name");
    s.now = text(o, "now");
    s.builtInRoot = fixture("files/" + text(o, "builtin"));
    s.state = files(o.at("state"));
    s.feed = files(o.at("feed"));
    s.expect = text(o, "expect");
    s.reference = text(o, "reference");
    s.stricter = text(o, "stricter");
    // The flag separates a row that says nothing about the final state from one that expects an
    // empty folder.
    if (const bj::value* after = o.if_contains("state_after")) {
      s.hasStateAfter = true;
      s.stateAfter = files(*after);
    }
    if (const bj::value* release = o.if_contains("release")) {
      const bj::object& r = release->as_object();
      s.hasRelease = true;
      s.version = text(r, "version");
      s.sha256 = text(r, "sha256");
      s.percent = static_cast<int>(r.at("percent").to_number<std::int64_t>());
      s.length = r.at("length").to_number<std::uint64_t>();
    }
    out.push_back(std::move(s));
  }
  return out;
}

const Scenario& scenario(const std::string& name) {
  // Loaded once, on first use, and kept until the program ends, so the returned reference stays
  // valid. With duplicate names the first row wins.
  static const std::vector<Scenario> all = scenarios();
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const Scenario& s) { return s.name == name; });
  if (found == all.end()) throw std::runtime_error("no scenario " + name);
  return *found;
}

// The strings must match the "expect" column of scenarios.json, since the scenario test compares
// them as text.
const char* kindName(UpdateError::Kind kind) {
  switch (kind) {
    case UpdateError::Kind::malformed:
      return "malformed";
    case UpdateError::Kind::signature:
      return "signature";
    case UpdateError::Kind::rollback:
      return "rollback";
    case UpdateError::Kind::expired:
      return "expired";
    case UpdateError::Kind::mismatch:
      return "mismatch";
    case UpdateError::Kind::tooLong:
      return "tooLong";
    case UpdateError::Kind::timedOut:
      return "timedOut";
    case UpdateError::Kind::unreachable:
      return "unreachable";
    case UpdateError::Kind::notFound:
      return "notFound";
    case UpdateError::Kind::storage:
      return "storage";
    case UpdateError::Kind::noRelease:
      return "noRelease";
  }
  return "?";
}

std::chrono::system_clock::time_point utc(const std::string& text) {
  const auto t = parseUtcTime(text);
  if (!t) throw std::runtime_error("not a time: " + text);
  return *t;
}

std::optional<FetchError> FakeFeed::fetch(const std::string& url, std::uint64_t maxBytes,
                                          TimePoint deadline, const Sink& sink) {
  // Recorded before any check, so refused, silent and missing addresses show up in the requests
  // too.
  requests.push_back({url, maxBytes, deadline, clock ? clock->now() : TimePoint{}});
  if (url.rfind(base_, 0) != 0) return FetchError{FetchError::Kind::failed, url + ": başka sunucu"};
  // Whatever follows the base is the key as it stands, so the base must end where the keys begin,
  // slash included.
  const std::string path = url.substr(base_.size());
  // Looked up before the files, so a path can be silent whether or not the feed has it. The answer
  // comes at once, without moving the clock.
  if (std::find(silent.begin(), silent.end(), path) != silent.end()) {
    return FetchError{FetchError::Kind::timedOut, url + ": yanıt yok"};
  }
  const auto file = files_.find(path);
  if (file == files_.end()) return FetchError{FetchError::Kind::notFound, url + ": 404"};
  const bool forever = std::find(endless.begin(), endless.end(), path) != endless.end();
  const std::string& body = file->second;
  // A 2500-byte body in pieces of 1000 goes out as 1000, 1000 and 500; an endless one continues
  // with 1000 zero bytes at a time. Neither maxBytes nor deadline is enforced here, so only the
  // sink can end an endless body. An empty body never calls the sink. pieceSize must be above zero
  // or the loop makes no progress.
  for (std::size_t at = 0; forever || at < body.size(); at += pieceSize) {
    const std::string piece =
        at < body.size() ? body.substr(at, pieceSize) : std::string(pieceSize, '\0');
    ++pieces;
    if (!sink(piece)) {
      ++refusedPieces;
      return FetchError{FetchError::Kind::failed, url + ": durduruldu"};
    }
    // Runs only after an accepted piece, so a clock moved here is seen by the sink from the next
    // piece on.
    if (afterPiece) afterPiece();
  }
  return std::nullopt;
}

Result<std::optional<std::string>> MemoryStore::read(std::string_view name) {
  if (auto failed = failures.record("read")) return *failed;
  const auto found = files.find(std::string(name));
  // A missing file is a successful read of nothing, distinct from the Error of a failed read.
  if (found == files.end()) return std::optional<std::string>();
  return std::optional<std::string>(found->second);
}

Status MemoryStore::write(std::string_view name, std::string_view bytes) {
  if (auto failed = failures.record("write")) return *failed;
  files[std::string(name)] = std::string(bytes);
  // Reached only when the write took effect; a failed one leaves both the files and this list as
  // they were.
  written.emplace_back(name);
  return {};
}

Status MemoryStore::remove(std::string_view name) {
  if (auto failed = failures.record("remove")) return *failed;
  files.erase(std::string(name));
  return {};
}

// The client is the last member declared, so the store, feed and clock it is given already exist.
// Its wall clock reads wallNow through this, so a test can change the time by assigning wallNow,
// but the rig must not be copied or moved.
ClientRig::ClientRig(std::map<std::string, std::string> feedFiles, std::string builtInRoot,
                     std::map<std::string, std::string> state, std::string now, FeedLimits limits)
    : feed(feedUrl(), std::move(feedFiles)),
      store(std::move(state)),
      wallNow(utc(now)),
      client(
          feedUrl(), std::move(builtInRoot), store, feed, clock, [this] { return wallNow; },
          limits) {
  feed.clock = &clock;
}

}  // namespace dravok::update
