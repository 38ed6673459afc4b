#include "agent/update/tuf_metadata.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "agent/update/crypto.h"
#include "common/json/json_codec.h"
#include "tests/unit/agent/update/feed_fixtures.h"

namespace dravok::update {
namespace {

namespace bj = boost::json;

const Scenario& fresh() {
  return scenario("fresh_install");
}

TEST(TufMetadata, ReadsEachRoleAsPythonTufWroteIt) {
  const auto root = parseRoot(fixture("test-root.json"));
  ASSERT_TRUE(root) << root.error().message;
  EXPECT_EQ(root->role.version, 1u);
  EXPECT_EQ(root->role.formatVersion, "1.0.31");
  EXPECT_EQ(formatUtcTime(root->role.expires), "2031-01-01T00:00:00Z");
  EXPECT_TRUE(root->role.consistentSnapshot);
  EXPECT_EQ(root->role.keys.size(), 4u);
  for (const auto& [name, role] : root->role.roles) {
    EXPECT_EQ(role.threshold, 1u) << name;
    ASSERT_EQ(role.keyids.size(), 1u) << name;
    EXPECT_EQ(root->role.keys.at(role.keyids[0]).ed25519.size(), 32u) << name;
  }
  ASSERT_EQ(root->envelope.signatures.size(), 1u);
  EXPECT_EQ(root->envelope.signatures[0].keyid, root->role.roles.at("root").keyids[0]);

  const auto timestamp = parseTimestamp(fresh().feed.at("metadata/timestamp.json"));
  ASSERT_TRUE(timestamp) << timestamp.error().message;
  const std::string snapshotName =
      "metadata/" + std::to_string(timestamp->role.snapshot.version) + ".snapshot.json";
  const std::string& snapshotBytes = fresh().feed.at(snapshotName);
  EXPECT_EQ(timestamp->role.snapshot.length, snapshotBytes.size());
  EXPECT_EQ(timestamp->role.snapshot.hashes, (Hashes{{"sha256", sha256Hex(snapshotBytes)}}));

  const auto snapshot = parseSnapshot(snapshotBytes);
  ASSERT_TRUE(snapshot) << snapshot.error().message;
  const MetaFile& targetsMeta = snapshot->role.meta.at("targets.json");
  const auto targets = parseTargets(
      fresh().feed.at("metadata/" + std::to_string(targetsMeta.version) + ".targets.json"));
  ASSERT_TRUE(targets) << targets.error().message;
  const TargetFile& release = targets->role.targets.at("talvoren-nimbrel.exe");
  EXPECT_EQ(release.length, fresh().length);
  EXPECT_EQ(release.hashes, (Hashes{{"sha256", fresh().sha256}}));
  EXPECT_EQ(release.custom, (bj::value{{"version", "1.8.0"}, {"percent", 30}}));
}

// A valid file with one edit, each row an edit python-tuf refuses too (or could never sign).
struct Malformed {
  const char* what;
  std::string file;  // "root", "timestamp", "snapshot" or "targets": the fresh feed's file
  std::function<void(bj::object& top)> edit;
  const char* says;  // part of the error
};

bj::object& sig(bj::object& top) {
  return top["signed"].as_object();
}

std::string fileOf(const std::string& role) {
  const auto timestamp = parseTimestamp(fresh().feed.at("metadata/timestamp.json"));
  if (role == "root") return fixture("test-root.json");
  if (role == "timestamp") return fresh().feed.at("metadata/timestamp.json");
  const auto snapshotName =
      "metadata/" + std::to_string(timestamp->role.snapshot.version) + ".snapshot.json";
  if (role == "snapshot") return fresh().feed.at(snapshotName);
  const auto snapshot = parseSnapshot(fresh().feed.at(snapshotName));
  return fresh().feed.at("metadata/" +
                         std::to_string(snapshot->role.meta.at("targets.json").version) +
                         ".targets.json");
}

Result<bool> parseAs(const std::string& role, const std::string& bytes) {
  auto wrap = [](const auto& r) -> Result<bool> {
    if (!r) return r.error();
    return true;
  };
  if (role == "root") return wrap(parseRoot(bytes));
  if (role == "timestamp") return wrap(parseTimestamp(bytes));
  if (role == "snapshot") return wrap(parseSnapshot(bytes));
  return wrap(parseTargets(bytes));
}

TEST(TufMetadata, RefusesFilesOfTheWrongForm) {
  const Malformed cases[] = {
      {"no version", "timestamp", [](auto& t) { sig(t).erase("version"); },
       "signed.version alanı yok"},
      {"version 0", "timestamp", [](auto& t) { sig(t)["version"] = 0; }, "signed.version en az 1"},
      {"version below 0", "timestamp", [](auto& t) { sig(t)["version"] = -3; }, "eksi"},
      {"version as text", "timestamp", [](auto& t) { sig(t)["version"] = "2"; }, "tamsayı değil"},
      {"version with a fraction", "timestamp", [](auto& t) { sig(t)["version"] = 2.0; },
       "tamsayı değil"},
      {"another role's file", "timestamp", [](auto& t) { sig(t)["_type"] = "snapshot"; }, "_type"},
      {"a later major version", "timestamp", [](auto& t) { sig(t)["spec_version"] = "2.0.0"; },
       "spec_version"},
      {"a version of one number", "timestamp", [](auto& t) { sig(t)["spec_version"] = "1"; },
       "spec_version"},
      {"a time with a space", "timestamp",
       [](auto& t) { sig(t)["expires"] = "2030-01-08 00:00:00"; }, "expires"},
      {"a day that is not", "timestamp",
       [](auto& t) { sig(t)["expires"] = "2030-02-30T00:00:00Z"; }, "expires"},
      {"no signatures", "timestamp", [](auto& t) { t.erase("signatures"); },
       "signatures alanı yok"},
      {"signatures not a list", "timestamp", [](auto& t) { t["signatures"] = bj::object(); },
       "liste"},
      {"a signature without sig", "timestamp",
       [](auto& t) { t["signatures"].as_array()[0].as_object().erase("sig"); }, "sig alanı yok"},
      {"no snapshot entry", "timestamp", [](auto& t) { sig(t)["meta"] = bj::object(); },
       "snapshot.json alanı yok"},
      {"empty digests", "timestamp",
       [](auto& t) {
         sig(t)["meta"].as_object()["snapshot.json"].as_object()["hashes"] = bj::object();
       },
       "boş"},
      {"a length below 0", "timestamp",
       [](auto& t) { sig(t)["meta"].as_object()["snapshot.json"].as_object()["length"] = -1; },
       "eksi"},
      {"a fraction anywhere signed", "timestamp", [](auto& t) { sig(t)["x-oran"] = 0.5; },
       "kesirli"},
      {"a role missing", "root", [](auto& t) { sig(t)["roles"].as_object().erase("targets"); },
       "dört"},
      {"a fifth role", "root",
       [](auto& t) { sig(t)["roles"].as_object()["mirror"] = sig(t)["roles"].as_object()["root"]; },
       "bilinmeyen rol"},
      {"threshold 0", "root",
       [](auto& t) { sig(t)["roles"].as_object()["root"].as_object()["threshold"] = 0; },
       "threshold en az 1"},
      {"a key id twice", "root",
       [](auto& t) {
         auto& ids = sig(t)["roles"].as_object()["root"].as_object()["keyids"].as_array();
         ids.push_back(ids[0]);
       },
       "iki kez"},
      {"a key that is not its id's", "root",
       [](auto& t) {
         for (auto& key : sig(t)["keys"].as_object()) {
           key.value().as_object()["keyval"].as_object()["public"] = std::string(64, 'a');
           break;
         }
       },
       "anahtar kimliği"},
      {"consistent_snapshot as text", "root",
       [](auto& t) { sig(t)["consistent_snapshot"] = "true"; }, "consistent_snapshot"},
      {"a target without length", "targets",
       [](auto& t) {
         sig(t)["targets"].as_object()["talvoren-nimbrel.exe"].as_object().erase("length");
       },
       "length alanı yok"},
      {"a target without digests", "targets",
       [](auto& t) {
         sig(t)["targets"].as_object()["talvoren-nimbrel.exe"].as_object().erase("hashes");
       },
       "hashes alanı yok"},
      {"snapshot meta not an object", "snapshot", [](auto& t) { sig(t)["meta"] = bj::array(); },
       "nesne değil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string original = fileOf(c.file);
    ASSERT_TRUE(parseAs(c.file, original));
    bj::value doc = bj::parse(original);
    c.edit(doc.as_object());
    const auto parsed = parseAs(c.file, bj::serialize(doc));
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().message.find(c.says), std::string::npos) << parsed.error().message;
  }
  EXPECT_FALSE(parseTimestamp(fileOf("snapshot")));
  EXPECT_FALSE(parseRoot("{}"));
}

TEST(TufMetadata, ReadsOnlyTheOneFormOfTime) {
  const struct {
    const char* text;
    const char* reads;  // formatted back, or null
  } cases[] = {
      {"2030-01-08T00:00:00Z", "2030-01-08T00:00:00Z"},
      {"2028-02-29T23:59:59Z", "2028-02-29T23:59:59Z"},
      {"2029-02-29T12:00:00Z", nullptr},
      {"2030-01-08T24:00:00Z", nullptr},
      {"2030-01-08T00:60:00Z", nullptr},
      {"2030-01-08T00:00:60Z", nullptr},
      {"2030-13-01T00:00:00Z", nullptr},
      {"2030-1-08T00:00:00Z", nullptr},
      {"2030-01-08T00:00:00", nullptr},
      {"2030-01-08T00:00:00+00:00", nullptr},
      {"2030-01-08t00:00:00Z", nullptr},
      {"+030-01-08T00:00:00Z", nullptr},
      {"0000-01-08T00:00:00Z", nullptr},
  };
  for (const auto& c : cases) {
    const auto t = parseUtcTime(c.text);
    if (c.reads == nullptr) {
      EXPECT_FALSE(t) << c.text;
    } else {
      ASSERT_TRUE(t) << c.text;
      EXPECT_EQ(formatUtcTime(*t), c.reads);
    }
  }
}

}  // namespace
}  // namespace dravok::update
