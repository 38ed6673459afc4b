#pragma once
// The agent's verified update: TUF's client workflow over a feed that python-tuf's Metadata API
// writes. refresh() brings the trusted metadata up to date (root, one version at a time, then
// timestamp, snapshot and targets) and returns the release it names; download() fetches the
// release's file and keeps it only when its length and digests are the signed ones.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "agent/update/fetcher.h"
#include "agent/update/trusted_store.h"
#include "agent/update/tuf_metadata.h"
#include "agent/update/update_error.h"
#include "common/clock.h"

namespace dravok::update {

// The target that is the agent's release.
inline constexpr std::string_view kReleaseTarget = "talvoren-nimbrel.exe";

// The release as the verified targets metadata gives it.
struct Release {
  std::string version;  // custom "version", for example "1.8.0"
  int percent = 100;    // custom "percent", 0 to 100 (left out: 100)
  std::uint64_t length = 0;
  Hashes hashes;    // every one is checked on download; "sha256" is among them
  std::string url;  // where its file is fetched from
};

// What the client takes from the feed, and how long it waits.
struct FeedLimits {
  // The largest metadata file of each role (those of python-tuf's client).
  std::uint64_t rootBytes = 512000;
  std::uint64_t timestampBytes = 16384;
  std::uint64_t snapshotBytes = 2000000;
  std::uint64_t targetsBytes = 5000000;
  // The largest release the client downloads.
  std::uint64_t releaseBytes = 256ull << 20;
  // Root versions walked in one refresh; the walk goes on at the next one.
  int rootRotations = 32;
  // Each metadata file must arrive within this time...
  std::chrono::milliseconds metadataTime{30000};
  // ...and the release within this, plus one second for every releaseBytesPerSecond bytes.
  std::chrono::milliseconds releaseTime{60000};
  std::uint64_t releaseBytesPerSecond = 64 * 1024;
};

// The time metadata expires against (UTC).
using WallClock = std::function<std::chrono::system_clock::time_point()>;

class UpdateClient {
 public:
  // feedUrl is the repository: its metadata is fetched from feedUrl + "metadata/", its targets
  // from feedUrl + "targets/" (the "/" after feedUrl is added when missing). builtInRoot is the
  // root.json the executable carries; a root.json in store takes precedence over it when it is
  // there and signed by its own keys. clock gives the deadlines, wallClock the time metadata
  // expires against.
  UpdateClient(std::string feedUrl, std::string builtInRoot, TrustedStore& store, Fetcher& fetcher,
               Clock& clock, WallClock wallClock, FeedLimits limits = {});

  // One pass of the workflow. Each verified file is kept in store as soon as it is trusted (so a
  // later failure keeps the roots walked so far); nothing that failed a check is kept. Refuses
  // (see UpdateError) a root not signed by the previous one's keys and its own, any file short of
  // its role's signature threshold, a version below the trusted one, expired metadata, a
  // snapshot or targets file that is not the version, length and digests named above it, a file
  // longer than its limit, and a feed that does not answer in time.
  UpdateResult<Release> refresh();

  // Fetches the release's file and writes it to path (replaced whole) once its length and every
  // digest match; stops reading at its signed length. Nothing is written after a failure.
  UpdateStatus download(const Release& release, const std::string& path);

 private:
  struct Cycle;

  UpdateStatus loadRoot(Cycle& c);
  UpdateStatus updateRoot(Cycle& c);
  UpdateStatus updateTimestamp(Cycle& c);
  UpdateStatus updateSnapshot(Cycle& c);
  UpdateStatus updateTargets(Cycle& c);
  UpdateResult<Release> release(const Cycle& c) const;

  // The metadata file at the feed, within maxBytes and the metadata time.
  UpdateResult<std::string> fetchMetadata(const std::string& name, std::uint64_t maxBytes);
  // The trusted file of that name; std::nullopt when there is none.
  UpdateResult<std::optional<std::string>> readTrusted(std::string_view name);
  UpdateStatus keep(std::string_view name, std::string_view bytes);

  std::string metadataUrl_;
  std::string targetsUrl_;
  std::string builtInRoot_;
  TrustedStore& store_;
  Fetcher& fetcher_;
  Clock& clock_;
  WallClock wallClock_;
  FeedLimits limits_;
};

}  // namespace dravok::update
