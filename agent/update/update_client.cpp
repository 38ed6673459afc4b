/*
 * Walks the update feed from a trusted root down to one release, then downloads that release.
 * refresh() passes a single Cycle through five steps, each of which verifies its file with what
 * the earlier steps left there: root supplies the keys, timestamp names the snapshot, snapshot
 * names the targets. Files that pass are written to the store, where the next refresh finds them
 * as its starting root, as version floors or as copies that need no fetching. The first error ends
 * the pass, and the steps cannot be reordered. download() takes the Release that refresh()
 * returned and applies its length and digests to the fetched bytes.
 */
#include "agent/update/update_client.h"

#include <algorithm>

#include "agent/update/tuf_verify.h"
#include "common/files/whole_file.h"

namespace dravok::update {

namespace {

constexpr std::string_view kRootFile = "root.json";
constexpr std::string_view kTimestampFile = "timestamp.json";
constexpr std::string_view kSnapshotFile = "snapshot.json";
constexpr std::string_view kTargetsFile = "targets.json";

using Kind = UpdateError::Kind;

std::string str(std::string_view s) {
  return std::string(s);
}

// The empty test comes first because back() may not be called on an empty string; an empty url
// becomes "/".
std::string withSlash(const std::string& url) {
  return url.empty() || url.back() != '/' ? url + '/' : url;
}

// Keeps notFound apart from the other failures because updateRoot reads it as the end of the root
// chain. The failed kind leaves the switch and becomes unreachable.
UpdateError fromFetch(const FetchError& e) {
  switch (e.kind) {
    case FetchError::Kind::notFound:
      return {Kind::notFound, "güncelleme sunucusunda yok: " + e.message};
    case FetchError::Kind::tooLong:
      return {Kind::tooLong, "güncelleme sunucusundan gelen dosya çok uzun: " + e.message};
    case FetchError::Kind::timedOut:
      return {Kind::timedOut, "güncelleme sunucusu zamanında yanıt vermedi: " + e.message};
    case FetchError::Kind::failed:
      break;
  }
  return {Kind::unreachable, "güncelleme sunucusuna ulaşılamadı: " + e.message};
}

UpdateError malformed(std::string_view file, const Error& e) {
  return {Kind::malformed, str(file) + " okunamadı: " + e.message};
}

// Metadata as parsed, or the file reported as malformed.
template <class T>
UpdateResult<T> orMalformed(Result<T> parsed, std::string_view file) {
  if (!parsed) return malformed(file, parsed.error());
  return std::move(*parsed);
}

}  // namespace

// The state of one refresh, filled from top to bottom. A step may read the members set before it,
// and it sets its own once the file has passed that step's checks; updateRoot is the one that
// replaces a member already set.
struct UpdateClient::Cycle {
  UtcTime now{};  // the moment the cycle began: every expiry is held against it
  Metadata<RootRole> root;
  Metadata<TimestampRole> timestamp;
  Metadata<SnapshotRole> snapshot;
  Metadata<TargetsRole> targets;
};

UpdateClient::UpdateClient(std::string feedUrl, std::string builtInRoot, TrustedStore& store,
                           Fetcher& fetcher, Clock& clock, WallClock wallClock, FeedLimits limits)
    : metadataUrl_(withSlash(feedUrl) + "metadata/"),
      targetsUrl_(withSlash(feedUrl) + "targets/"),
      builtInRoot_(std::move(builtInRoot)),
      store_(store),
      fetcher_(fetcher),
      clock_(clock),
      wallClock_(std::move(wallClock)),
      limits_(limits) {}

UpdateResult<Release> UpdateClient::refresh() {
  Cycle c;
  // Rounded down because expiry times carry whole seconds: 12:00:00.900 is held as 12:00:00.
  // Reading the wall clock once keeps a slow refresh from judging its files against different
  // times.
  c.now = std::chrono::floor<std::chrono::seconds>(wallClock_());
  // Each step depends on the members of c set by those before it, so this order is required. A
  // step returns an error to stop the pass or nothing to go on.
  for (auto step :
       {&UpdateClient::loadRoot, &UpdateClient::updateRoot, &UpdateClient::updateTimestamp,
        &UpdateClient::updateSnapshot, &UpdateClient::updateTargets}) {
    if (auto failed = (this->*step)(c)) return *failed;
  }
  return release(c);
}

UpdateResult<std::string> UpdateClient::fetchMetadata(const std::string& name,
                                                      std::uint64_t maxBytes) {
  // The deadline is computed anew on every call, so each file gets the full metadataTime; a walk
  // over several roots can take that long for each of them. It uses clock_, whereas expiry uses
  // the time taken from wallClock_.
  auto body = fetchBytes(fetcher_, clock_, metadataUrl_ + name, maxBytes,
                         clock_.now() + limits_.metadataTime);
  if (!body) return fromFetch(body.error());
  return std::move(*body);
}

UpdateResult<std::optional<std::string>> UpdateClient::readTrusted(std::string_view name) {
  auto bytes = store_.read(name);
  // A store that cannot be read is an error, distinct from a file that is not there, which comes
  // back as an empty optional inside a successful result.
  if (!bytes) {
    return UpdateError{Kind::storage,
                       "güvenilen " + str(name) + " okunamadı: " + bytes.error().message};
  }
  return std::move(*bytes);
}

// Callers pass the bytes exactly as fetched, not a re-serialised form, so a later refresh parses
// and checks the same content that was verified now.
UpdateStatus UpdateClient::keep(std::string_view name, std::string_view bytes) {
  if (Status written = store_.write(name, bytes); !written) {
    return UpdateError{Kind::storage, str(name) + " kaydedilemedi: " + written.error().message};
  }
  return std::nullopt;
}

// The trusted root: the state folder's when it is there and signed by its own keys, else the
// built-in one. A spoiled state root is passed over rather than trusted or fatal: whoever could
// write it could also have written a valid one.
UpdateStatus UpdateClient::loadRoot(Cycle& c) {
  auto persisted = readTrusted(kRootFile);
  // Only a missing, unparsable or insufficiently signed root leads to the built-in one; a read
  // error ends the refresh.
  if (!persisted) return persisted.error();
  if (*persisted) {
    auto root = parseRoot(**persisted);
    // checkSigned yields an error when it fails, so the negation means the signatures are
    // sufficient. Expiry is not tested here, since an expired root can still vouch for its
    // successor; updateRoot tests it after the walk.
    if (root && !checkSigned(root->role, kRootRole, root->envelope, kRootFile)) {
      c.root = std::move(*root);
      return std::nullopt;
    }
  }
  auto root = orMalformed(parseRoot(builtInRoot_), "yerleşik root.json");
  if (!root) return root.error();
  if (auto failed = checkSigned(root->role, kRootRole, root->envelope, "yerleşik root.json")) {
    return failed;
  }
  c.root = std::move(*root);
  return std::nullopt;
}

// Each next version N+1 of root, while the feed has one, signed by the roots N and N+1.
UpdateStatus UpdateClient::updateRoot(Cycle& c) {
  // A copy, because c.root is replaced during the walk and the keys held before it are needed for
  // the comparison afterwards.
  const RootRole first = c.root.role;
  // Counts the versions taken in this pass: from version 4 with a limit of 32 the walk gets to 36
  // at most, and the steps after it use whichever root was reached.
  for (int rotation = 0; rotation < limits_.rootRotations; ++rotation) {
    // With version 4 trusted this asks for "5.root.json". The name is built from c.root, which
    // moves on at the end of each round.
    const std::string name = std::to_string(c.root.role.version + 1) + ".root.json";
    auto bytes = fetchMetadata(name, limits_.rootBytes);
    if (!bytes && bytes.error().kind == Kind::notFound) break;  // the newest root is trusted
    // Any failure other than notFound ends the refresh, so a timeout is not mistaken for having
    // reached the newest root.
    if (!bytes) return bytes.error();
    auto next = orMalformed(parseRoot(*bytes), name);
    if (!next) return next.error();
    if (auto failed = checkNextRoot(c.root, *next, name)) return failed;
    // Stored before it is adopted, and one root at a time: if the write fails the refresh stops,
    // and roots accepted in earlier rounds remain in the store.
    if (auto failed = keep(kRootFile, *bytes)) return failed;
    c.root = std::move(*next);
  }
  // Tested once, after the loop, so that expired roots in the middle of the chain can still lead
  // to a current one.
  if (auto failed = checkNotExpired(c.root.role, c.now, kRootFile)) return failed;
  // New timestamp or snapshot keys: the files the old ones signed are no longer a floor for
  // versions (a feed recovering from a stolen key starts them again lower).
  if (!sameRoleKeys(first, c.root.role, kTimestampRole) ||
      !sameRoleKeys(first, c.root.role, kSnapshotRole)) {
    // Both files go even when one role changed, because the stored timestamp also names a snapshot
    // version and would keep that floor alive by itself. The stored targets.json may stay:
    // updateTargets checks it in full before using it.
    for (const auto name : {kTimestampFile, kSnapshotFile}) {
      if (Status removed = store_.remove(name); !removed) {
        return UpdateError{Kind::storage, str(name) + " silinemedi: " + removed.error().message};
      }
    }
  }
  return std::nullopt;
}

UpdateStatus UpdateClient::updateTimestamp(Cycle& c) {
  // The trusted timestamp, when it is still signed by the timestamp keys, is the floor for the
  // new one's versions, expired or not.
  std::optional<Metadata<TimestampRole>> trusted;
  auto stored = readTrusted(kTimestampFile);
  if (!stored) return stored.error();
  if (*stored) {
    auto old = parseTimestamp(**stored);
    // A stored timestamp that no longer parses or lacks enough signatures under the current root
    // is treated as absent, so it sets no floor and causes no error.
    if (old && !checkSigned(c.root.role, kTimestampRole, old->envelope, kTimestampFile)) {
      trusted = std::move(*old);
    }
  }

  // Fetched on every refresh under its plain name, with or without consistent snapshots. Nothing
  // above it states its length, so the configured limit is the bound.
  auto bytes = fetchMetadata(str(kTimestampFile), limits_.timestampBytes);
  if (!bytes) return bytes.error();
  auto next = orMalformed(parseTimestamp(*bytes), kTimestampFile);
  if (!next) return next.error();
  if (auto failed = checkSigned(c.root.role, kTimestampRole, next->envelope, kTimestampFile)) {
    return failed;
  }
  bool isNew = true;
  if (trusted) {
    if (auto failed = checkTimestampRollback(trusted->role, next->role)) return failed;
    // The rollback check has already excluded lower versions, so a different version here is a
    // higher one.
    isNew = next->role.version != trusted->role.version;
  }
  // With version 7 trusted, a fetched 8 replaces it, a fetched 6 has already failed, and another 7
  // is discarded in favour of the trusted content. One of the two objects is moved from here; the
  // write below relies on bytes, not on them.
  c.timestamp = isNew ? std::move(*next) : std::move(*trusted);
  // Applies to whichever timestamp was chosen, and comes before keep so that an expired new one is
  // not stored.
  if (auto failed = checkNotExpired(c.timestamp.role, c.now, kTimestampFile)) return failed;
  return isNew ? keep(kTimestampFile, *bytes) : std::nullopt;
}

UpdateStatus UpdateClient::updateSnapshot(Cycle& c) {
  // A reference into c.timestamp, valid throughout because this step leaves that member alone.
  const MetaFile& meta = c.timestamp.role.snapshot;
  std::optional<Metadata<SnapshotRole>> trusted;
  auto stored = readTrusted(kSnapshotFile);
  if (!stored) return stored.error();
  if (*stored) {
    auto old = parseSnapshot(**stored);
    // Expiry is left out of this test on purpose: an expired snapshot is not reused below, but its
    // versions still serve as the floor for the fetched one.
    if (old && !checkSigned(c.root.role, kSnapshotRole, old->envelope, kSnapshotFile)) {
      trusted = std::move(*old);
    }
  }
  // The trusted snapshot is still the one the timestamp names: nothing to fetch.
  if (trusted && trusted->role.version == meta.version &&
      !checkNotExpired(trusted->role, c.now, kSnapshotFile)) {
    c.snapshot = std::move(*trusted);
    return std::nullopt;
  }

  // A signed length above the limit is refused before any request is made.
  if (meta.length && *meta.length > limits_.snapshotBytes) {
    return UpdateError{Kind::tooLong, "snapshot.json " + std::to_string(*meta.length) +
                                          " bayt olarak veriliyor, en çok " +
                                          std::to_string(limits_.snapshotBytes) + " bayt alınır"};
  }
  // Consistent snapshots put the version in the name: version 12 is fetched as "12.snapshot.json",
  // so the file asked for is the one the timestamp means even while the feed is being updated.
  const std::string name = c.root.role.consistentSnapshot
                               ? std::to_string(meta.version) + "." + str(kSnapshotFile)
                               : str(kSnapshotFile);
  // The signed length, when given, becomes the read bound in place of the larger general limit.
  auto bytes = fetchMetadata(name, meta.length.value_or(limits_.snapshotBytes));
  if (!bytes) return bytes.error();
  // Runs on the raw bytes before parsing, so content that differs from what the timestamp
  // describes does not reach the parser.
  if (auto failed = checkLengthAndHashes(*bytes, meta.length, meta.hashes, kSnapshotFile)) {
    return failed;
  }
  auto next = orMalformed(parseSnapshot(*bytes), kSnapshotFile);
  if (!next) return next.error();
  if (auto failed = checkSigned(c.root.role, kSnapshotRole, next->envelope, kSnapshotFile)) {
    return failed;
  }
  if (trusted) {
    // Compares file by file with the trusted snapshot, which catches a targets.json that went down
    // even though the snapshot's own version rose.
    if (auto failed = checkSnapshotRollback(trusted->role, next->role)) return failed;
  }
  if (auto failed = checkNotExpired(next->role, c.now, kSnapshotFile)) return failed;
  if (auto failed = checkVersionMatches(meta, next->role, kSnapshotFile, kTimestampFile)) {
    return failed;
  }
  c.snapshot = std::move(*next);
  // Reached after every check above has passed; c.snapshot is set by then, and a failed write
  // still ends the refresh with a storage error.
  return keep(kSnapshotFile, *bytes);
}

UpdateStatus UpdateClient::updateTargets(Cycle& c) {
  const auto listed = c.snapshot.role.meta.find(str(kTargetsFile));
  if (listed == c.snapshot.role.meta.end()) {
    return UpdateError{Kind::malformed, "snapshot.json targets.json dosyasını listelemiyor"};
  }
  const MetaFile& meta = listed->second;
  // Every check of a new file, for the trusted one and the fetched one alike.
  const auto check = [&](std::string_view bytes) -> UpdateResult<Metadata<TargetsRole>> {
    // There is no separate rollback check for targets: its version must equal the one the snapshot
    // lists, and updateSnapshot has already held that number to the trusted snapshot's when there
    // was one.
    if (auto failed = checkLengthAndHashes(bytes, meta.length, meta.hashes, kTargetsFile)) {
      return *failed;
    }
    auto targets = orMalformed(parseTargets(bytes), kTargetsFile);
    if (!targets) return targets.error();
    if (auto failed = checkSigned(c.root.role, kTargetsRole, targets->envelope, kTargetsFile)) {
      return *failed;
    }
    if (auto failed = checkVersionMatches(meta, targets->role, kTargetsFile, kSnapshotFile)) {
      return *failed;
    }
    if (auto failed = checkNotExpired(targets->role, c.now, kTargetsFile)) return *failed;
    return targets;
  };

  auto stored = readTrusted(kTargetsFile);
  if (!stored) return stored.error();
  if (*stored) {
    // A failed check of the stored file is dropped, not reported, and leads to a fetch. For
    // example, a stored version 8 fails once the snapshot lists 9.
    if (auto trusted = check(**stored)) {
      c.targets = std::move(*trusted);
      return std::nullopt;
    }
  }

  if (meta.length && *meta.length > limits_.targetsBytes) {
    return UpdateError{Kind::tooLong, "targets.json " + std::to_string(*meta.length) +
                                          " bayt olarak veriliyor, en çok " +
                                          std::to_string(limits_.targetsBytes) + " bayt alınır"};
  }
  const std::string name = c.root.role.consistentSnapshot
                               ? std::to_string(meta.version) + "." + str(kTargetsFile)
                               : str(kTargetsFile);
  auto bytes = fetchMetadata(name, meta.length.value_or(limits_.targetsBytes));
  if (!bytes) return bytes.error();
  // The same checks as for the stored copy, but now a failure is final and is returned.
  auto targets = check(*bytes);
  if (!targets) return targets.error();
  c.targets = std::move(*targets);
  return keep(kTargetsFile, *bytes);
}

// Turns the target's entry into a Release without any network access. Entries that are missing or
// malformed become errors here, so download() receives values already checked.
UpdateResult<Release> UpdateClient::release(const Cycle& c) const {
  const auto found = c.targets.role.targets.find(str(kReleaseTarget));
  if (found == c.targets.role.targets.end()) {
    return UpdateError{Kind::noRelease, "güncelleme bilgisinde " + str(kReleaseTarget) + " yok"};
  }
  const TargetFile& file = found->second;
  const auto bad = [](std::string what) {
    return UpdateError{Kind::malformed, str(kReleaseTarget) + ": " + std::move(what)};
  };
  Release r;
  // if_object gives null when custom is absent or not an object, and version is then null too.
  // Passing the test below therefore also proves that custom can be dereferenced for percent.
  const boost::json::object* custom = file.custom.if_object();
  const boost::json::value* version = custom ? custom->if_contains("version") : nullptr;
  if (version == nullptr || !version->is_string() || version->get_string().empty()) {
    return bad("custom.version yok");
  }
  r.version = std::string(version->get_string());
  const boost::json::value* percent = custom->if_contains("percent");
  // An absent or null percent leaves the default of 100 in place.
  if (percent != nullptr && !percent->is_null()) {
    // Boost.JSON holds an integer as signed or unsigned, so both forms are accepted. 25 passes;
    // -1, 101, 25.0 and the string "25" are refused, since a double or a string is neither integer
    // kind.
    const bool inRange =
        (percent->is_int64() && percent->get_int64() >= 0 && percent->get_int64() <= 100) ||
        (percent->is_uint64() && percent->get_uint64() <= 100);
    if (!inRange) return bad("custom.percent 0 ile 100 arasında bir tamsayı değil");
    r.percent =
        static_cast<int>(percent->is_int64() ? percent->get_int64()
                                             : static_cast<std::int64_t>(percent->get_uint64()));
  }
  const auto sha256 = std::find_if(file.hashes.begin(), file.hashes.end(),
                                   [](const auto& h) { return h.first == "sha256"; });
  // Demands the 64 hex characters of a SHA-256 digest, wherever it stands in the list; its value
  // is compared in download(). Passing also shows that hashes is not empty, which front() below
  // needs.
  if (sha256 == file.hashes.end() || sha256->second.size() != 64) {
    return bad("sha256 özeti yok");
  }
  // Tested during refresh, so a release that is too large is refused before a download begins.
  if (file.length > limits_.releaseBytes) {
    return UpdateError{Kind::tooLong, str(kReleaseTarget) + " " + std::to_string(file.length) +
                                          " bayt, en çok " + std::to_string(limits_.releaseBytes) +
                                          " bayt indirilir"};
  }
  r.length = file.length;
  r.hashes = file.hashes;
  // With consistent snapshots a target's file is named by its first digest, as python-tuf names it.
  r.url = targetsUrl_ + (c.root.role.consistentSnapshot ? file.hashes.front().second + "." : "") +
          str(kReleaseTarget);
  return r;
}

UpdateStatus UpdateClient::download(const Release& release, const std::string& path) {
  // With the defaults, a release of 128 MiB gets 60 s plus 134217728 / 65536 = 2048 s, 2108 s in
  // all. The division drops a partial second, and max with 1 prevents dividing by zero when the
  // rate is set to 0.
  const auto allowed = limits_.releaseTime +
                       std::chrono::seconds(release.length / std::max<std::uint64_t>(
                                                                 limits_.releaseBytesPerSecond, 1));
  auto body = fetchBytes(fetcher_, clock_, release.url, release.length, clock_.now() + allowed);
  if (!body) return fromFetch(body.error());
  // The whole body is in memory at this point and path is untouched, so a mismatch leaves an
  // existing file there as it was.
  if (auto failed = checkLengthAndHashes(*body, release.length, release.hashes, kReleaseTarget)) {
    return failed;
  }
  if (Status written = replaceFileDurably(path, *body); !written) {
    return UpdateError{Kind::storage,
                       str(kReleaseTarget) + " yazılamadı: " + written.error().message};
  }
  return std::nullopt;
}

}  // namespace dravok::update
