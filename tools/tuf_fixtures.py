#!/usr/bin/env python3
"""Writes the update client's test fixtures (tests/fixtures/tuf), all made with python-tuf as a
vendor would make them: feeds published by tools/publish_update.py, and attacks on them forged
with the same Metadata API and the test keys.

  tuf_fixtures.py            writes the fixtures
  tuf_fixtures.py --check    writes them into a scratch folder and fails when they differ from
                             the committed ones (scripts/test runs this)

Every scenario is also run through python-tuf's own client (ngclient) and its verdict written
beside ours: the generator stops when the reference refuses a feed we take or takes one we
refuse, except where a scenario says why we are stricter. The committed files are:
  test-keys/          the private keys every feed is signed with: TEST KEYS, never a vendor's
  test-root.json      the first root of the test feeds, the default built-in root of the build
  files/              every metadata file and release of the scenarios, named by content
  scenarios.json      each scenario: the client's state, the feed, the time, what must happen
  canonical.json      JSON texts and securesystemslib's canonical form of each
  rollout.json        rollout buckets of install ids and versions, from publish_update.py
Signatures are deterministic (Ed25519) and every time is fixed, so the output is too.
"""
import argparse
import copy
import filecmp
import hashlib
import json
import shutil
import sys
import tempfile
from datetime import datetime, timedelta, timezone
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import tuf_env  # noqa: E402

tuf_env.load()
from publish_update import RELEASE, Repository, load_signer, rollout_bucket  # noqa: E402

from cryptography.hazmat.primitives import serialization  # noqa: E402
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey  # noqa: E402
from securesystemslib.formats import encode_canonical  # noqa: E402
from securesystemslib.signer import CryptoSigner, SSlibKey  # noqa: E402
from tuf.api.exceptions import DownloadHTTPError  # noqa: E402
from tuf.api.metadata import MetaFile, Metadata  # noqa: E402
from tuf.api.serialization.json import JSONSerializer  # noqa: E402
from tuf.ngclient import FetcherInterface, Updater  # noqa: E402

ROOT = Path(__file__).resolve().parents[1]
FIXTURES = ROOT / "tests" / "fixtures" / "tuf"
KEY_NAMES = ("root-a", "root-b", "root-c", "root-d", "timestamp-a", "timestamp-b", "snapshot-a",
             "targets-a")
# The address the tests serve the feeds at.
FEED = "https://guncelleme.test/nimbrel/"
T0 = datetime(2030, 1, 1, tzinfo=timezone.utc)
HOUR = timedelta(hours=1)
DAY = timedelta(days=1)


def stamp(t: datetime) -> str:
    return t.strftime("%Y-%m-%dT%H:%M:%SZ")


def release_bytes(seed: str, size: int = 6000) -> bytes:
    """A stand-in for a release: an MZ header and bytes from the seed."""
    out = bytearray(b"MZ")
    counter = 0
    while len(out) < size:
        out += hashlib.sha256(f"{seed}:{counter}".encode()).digest()
        counter += 1
    return bytes(out[:size])


class Keys:
    def __init__(self, folder: Path, make: bool):
        self.folder = folder
        for name in KEY_NAMES:
            pem = folder / f"{name}.pem"
            if not pem.exists():
                if not make:
                    raise SystemExit(f"{pem} is missing (tuf_fixtures.py --new-keys makes them)")
                folder.mkdir(parents=True, exist_ok=True)
                pem.write_bytes(Ed25519PrivateKey.generate().private_bytes(
                    serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                    serialization.NoEncryption()))

    def pem(self, name: str) -> Path:
        return self.folder / f"{name}.pem"

    def signer(self, name: str) -> CryptoSigner:
        return load_signer(self.pem(name))


def serialize(md: Metadata) -> bytes:
    return md.to_bytes(JSONSerializer(compact=False))


def sign(md: Metadata, *signers) -> bytes:
    md.signatures.clear()
    for signer in signers:
        md.sign(signer, append=True)
    return serialize(md)


def capture(repo: Repository) -> dict:
    """The feed as served: every file below metadata/ and targets/."""
    files = {}
    for folder in ("metadata", "targets"):
        for path in sorted((repo.path / folder).glob("*")):
            files[f"{folder}/{path.name}"] = path.read_bytes()
    return files


def meta_of(data: bytes) -> MetaFile:
    md = Metadata.from_bytes(data)
    return MetaFile(md.signed.version, len(data), {"sha256": hashlib.sha256(data).hexdigest()})


# ---- the reference client ------------------------------------------------------------------

class FeedFetcher(FetcherInterface):
    def __init__(self, feed: dict):
        self.feed = feed

    def _fetch(self, url):
        name = url[len(FEED):]
        if name not in self.feed:
            raise DownloadHTTPError(f"{name} not found", 404)
        data = self.feed[name]
        return iter([data[i:i + 1000] for i in range(0, len(data), 1000)])


def reference(state: dict, feed: dict, builtin: bytes, now: datetime):
    """Runs python-tuf's client on the feed: its verdict ("ok", "noRelease" or the name of the
    error it raised) and the state folder it leaves."""
    with tempfile.TemporaryDirectory() as scratch:
        folder = Path(scratch) / "state"
        folder.mkdir()
        for name, data in state.items():
            (folder / name).write_bytes(data)
        if "root.json" not in state:
            (folder / "root.json").write_bytes(builtin)
        verdict = "ok"
        try:
            updater = Updater(str(folder), FEED + "metadata/", str(Path(scratch)), FEED + "targets/",
                              fetcher=FeedFetcher(feed))
            updater._trusted_set.reference_time = now
            info = updater.get_targetinfo(RELEASE)
            if info is None:
                verdict = "noRelease"
            else:
                updater.download_target(info, str(Path(scratch) / "release"))
        except Exception as e:  # every refusal, whatever its class
            verdict = type(e).__name__
        after = {path.name: path.read_bytes() for path in sorted(folder.glob("*.json"))}
        if "root.json" not in state and after.get("root.json") == builtin:
            del after["root.json"]  # ours never writes the built-in root
        return verdict, after


# ---- scenarios -----------------------------------------------------------------------------

class Scenarios:
    def __init__(self, out: Path):
        self.out = out
        self.files = {}  # blob name -> bytes
        self.rows = []

    def blob(self, data: bytes) -> str:
        digest = hashlib.sha256(data).hexdigest()[:12]
        try:
            signed = json.loads(data)["signed"]
            name = f"{signed['_type']}-v{signed['version']}-{digest}.json"
        except Exception:
            name = f"release-{digest}.bin"
        self.files[name] = data
        return name

    def add(self, name, *, feed, expect, state=None, now=T0 + HOUR, builtin, release=None,
            stricter=None):
        """expect: "ok" or the kind of UpdateError. stricter: why we refuse what the reference
        client takes."""
        state = state or {}
        verdict, after = reference(state, feed, builtin, now)
        taken = verdict == "ok"
        if stricter is None and taken != (expect == "ok"):
            if not (expect == "noRelease" and verdict == "noRelease"):
                raise SystemExit(f"{name}: the reference client says {verdict}, we expect {expect}")
        if stricter is not None and not taken:
            raise SystemExit(f"{name}: said to be stricter, but the reference refuses: {verdict}")
        row = {
            "name": name,
            "now": stamp(now),
            "builtin": self.blob(builtin),
            "state": {k: self.blob(v) for k, v in sorted(state.items())},
            "feed": {k: self.blob(v) for k, v in sorted(feed.items())},
            "expect": expect,
            "reference": verdict,
        }
        if stricter is not None:
            row["stricter"] = stricter
        else:
            # Where both agree, the state folder must end as the reference client leaves it.
            row["state_after"] = {k: self.blob(v) for k, v in sorted(after.items())}
        if release is not None:
            row["release"] = release
        self.rows.append(row)
        return after

    def state_after(self, feed, builtin, now=T0 + HOUR, state=None):
        verdict, after = reference(state or {}, feed, builtin, now)
        if verdict != "ok":
            raise SystemExit(f"a state for the scenarios failed: {verdict}")
        return after


def new_repo(scratch: Path, name: str, keys: Keys, now=T0, consistent=True, meta_hashes=True,
             root_keys=("root-a",), root_threshold=1) -> Repository:
    repo = Repository(scratch / name, now)
    repo.init(len(root_keys), root_threshold, consistent, meta_hashes, key_files={
        "root": [keys.pem(k) for k in root_keys], "timestamp": [keys.pem("timestamp-a")],
        "snapshot": [keys.pem("snapshot-a")], "targets": [keys.pem("targets-a")]})
    return repo


def release_info(data: bytes, version: str, percent: int) -> dict:
    return {"version": version, "percent": percent, "length": len(data),
            "sha256": hashlib.sha256(data).hexdigest()}


def forged_timestamp(feed: dict, version: int, snapshot: bytes, signer, extra=None) -> bytes:
    md = Metadata.from_bytes(feed["metadata/timestamp.json"])
    md.signed.version = version
    md.signed.snapshot_meta = meta_of(snapshot)
    if extra:
        md.signed.unrecognized_fields.update(extra)
    return sign(md, signer)


def build_scenarios(s: Scenarios, keys: Keys, scratch: Path):
    exe18, exe19 = release_bytes("1.8.0"), release_bytes("1.9.0", 7000)
    ts_key, snap_key, targets_key = (keys.signer("timestamp-a"), keys.signer("snapshot-a"),
                                     keys.signer("targets-a"))

    # Feed A: consistent snapshots, lengths and digests in snapshot and timestamp.
    a = new_repo(scratch, "a", keys)
    test_root = (a.metadata / "1.root.json").read_bytes()
    (scratch / "1.8.0.exe").write_bytes(exe18)
    (scratch / "1.9.0.exe").write_bytes(exe19)
    a.add_release(scratch / "1.8.0.exe", "1.8.0", 30)
    a1 = capture(a)
    a.now = T0 + DAY
    a.set_percent(60)
    a2 = capture(a)
    a.now = T0 + 2 * DAY
    a.add_release(scratch / "1.9.0.exe", "1.9.0", 10)
    a3 = capture(a)
    now = T0 + 2 * DAY + HOUR
    s1 = s.state_after(a1, test_root)
    s2 = s.state_after(a2, test_root, T0 + DAY + HOUR)

    s.add("fresh_install", feed=a1, builtin=test_root, expect="ok",
          release=release_info(exe18, "1.8.0", 30))
    s.add("up_to_date", feed=a1, state=s1, builtin=test_root, expect="ok",
          release=release_info(exe18, "1.8.0", 30))
    s.add("percent_raised", feed=a2, state=s1, builtin=test_root, now=T0 + DAY + HOUR,
          expect="ok", release=release_info(exe18, "1.8.0", 60))
    s.add("new_release", feed=a3, state=s2, builtin=test_root, now=now, expect="ok",
          release=release_info(exe19, "1.9.0", 10))

    # Freeze: each role's expiry, to the second.
    ts_expires = Metadata.from_bytes(a1["metadata/timestamp.json"]).signed.expires
    s.add("timestamp_last_valid_second", feed=a1, builtin=test_root,
          now=ts_expires - timedelta(seconds=1), expect="ok",
          release=release_info(exe18, "1.8.0", 30))
    s.add("timestamp_expired", feed=a1, builtin=test_root, now=ts_expires, expect="expired")
    s.add("timestamp_expired_trusted_kept", feed=a1, state=s1, builtin=test_root,
          now=ts_expires + HOUR, expect="expired")

    # Rollback of each role.
    s.add("timestamp_rollback", feed=a1, state=s2, builtin=test_root, now=T0 + DAY + 2 * HOUR,
          expect="rollback")
    old_snapshot = a1[f"metadata/{Metadata.from_bytes(a1['metadata/timestamp.json']).signed.snapshot_meta.version}.snapshot.json"]
    feed = dict(a2)
    feed["metadata/timestamp.json"] = forged_timestamp(a2, 4, old_snapshot, ts_key)
    s.add("timestamp_names_older_snapshot", feed=feed, state=s2, builtin=test_root,
          now=T0 + DAY + 2 * HOUR, expect="rollback")

    def forged_snapshot(base: dict, version: int, meta: dict, signer) -> bytes:
        md = Metadata.from_bytes(base["metadata/snapshot.json"])
        md.signed.version = version
        md.signed.meta = meta
        return sign(md, signer)

    old_targets_meta = Metadata.from_bytes(a1["metadata/snapshot.json"]).signed.meta
    snapshot4 = forged_snapshot(a2, 4, copy.deepcopy(old_targets_meta), snap_key)
    feed = dict(a2)
    feed["metadata/4.snapshot.json"] = snapshot4
    feed["metadata/timestamp.json"] = forged_timestamp(a2, 4, snapshot4, ts_key)
    s.add("snapshot_names_older_targets", feed=feed, state=s2, builtin=test_root,
          now=T0 + DAY + 2 * HOUR, expect="rollback")
    snapshot4 = forged_snapshot(a2, 4, {}, snap_key)
    feed = dict(a2)
    feed["metadata/4.snapshot.json"] = snapshot4
    feed["metadata/timestamp.json"] = forged_timestamp(a2, 4, snapshot4, ts_key)
    s.add("snapshot_drops_targets", feed=feed, state=s2, builtin=test_root,
          now=T0 + DAY + 2 * HOUR, expect="rollback")

    # Mix and match: a snapshot or targets file that is not the one the file above names.
    ts1 = Metadata.from_bytes(a1["metadata/timestamp.json"]).signed
    snap_name = f"metadata/{ts1.snapshot_meta.version}.snapshot.json"
    genuine = Metadata.from_bytes(a1[snap_name])
    same_length = copy.deepcopy(genuine)
    same_length.signed.expires = genuine.signed.expires - timedelta(seconds=1)
    feed = dict(a1)
    feed[snap_name] = sign(same_length, snap_key)
    assert len(feed[snap_name]) == len(a1[snap_name])
    s.add("snapshot_digest_differs", feed=feed, builtin=test_root, expect="mismatch")
    feed = dict(a1)
    feed[snap_name] = genuine.to_bytes(JSONSerializer(compact=True))
    s.add("snapshot_shorter_than_named", feed=feed, builtin=test_root, expect="mismatch")
    feed = dict(a1)
    feed[snap_name] = a1[snap_name] + b"\n"
    s.add("snapshot_longer_than_named", feed=feed, builtin=test_root, expect="tooLong")

    targets_name = f"metadata/{genuine.signed.meta['targets.json'].version}.targets.json"
    targets = Metadata.from_bytes(a1[targets_name])
    targets.signed.targets[RELEASE].unrecognized_fields["custom"]["percent"] = 31
    feed = dict(a1)
    feed[targets_name] = sign(targets, targets_key)
    assert len(feed[targets_name]) == len(a1[targets_name])
    s.add("targets_digest_differs", feed=feed, builtin=test_root, expect="mismatch")

    # Signatures: corrupted, missing, by the wrong role's key, twice by one key.
    ts = Metadata.from_bytes(a1["metadata/timestamp.json"])
    sig = ts.signatures[next(iter(ts.signatures))]
    sig.signature = ("0" if sig.signature[0] != "0" else "1") + sig.signature[1:]
    feed = dict(a1)
    feed["metadata/timestamp.json"] = serialize(ts)
    s.add("timestamp_signature_corrupted", feed=feed, builtin=test_root, expect="signature")
    ts = Metadata.from_bytes(a1["metadata/timestamp.json"])
    ts.signatures.clear()
    feed = dict(a1)
    feed["metadata/timestamp.json"] = serialize(ts)
    s.add("timestamp_unsigned", feed=feed, builtin=test_root, expect="signature")
    feed = dict(a1)
    feed["metadata/timestamp.json"] = sign(Metadata.from_bytes(a1["metadata/timestamp.json"]),
                                           snap_key)
    s.add("timestamp_signed_by_snapshot_key", feed=feed, builtin=test_root, expect="signature")
    ts_text = json.loads(a1["metadata/timestamp.json"])
    ts_text["signatures"] = ts_text["signatures"] * 2
    feed = dict(a1)
    feed["metadata/timestamp.json"] = json.dumps(ts_text, indent=1, sort_keys=True).encode()
    s.add("timestamp_same_signature_twice", feed=feed, builtin=test_root, expect="malformed")

    # A stolen timestamp key cannot stand in for the snapshot key, nor both for the targets key.
    snapshot4 = forged_snapshot(a1, 4, copy.deepcopy(genuine.signed.meta), targets_key)
    feed = dict(a1)
    feed["metadata/4.snapshot.json"] = snapshot4
    feed["metadata/timestamp.json"] = forged_timestamp(a1, 4, snapshot4, ts_key)
    s.add("snapshot_signed_by_targets_key", feed=feed, builtin=test_root, expect="signature")
    targets = Metadata.from_bytes(a1[targets_name])
    targets.signed.version = 4
    targets.signed.targets[RELEASE].unrecognized_fields["custom"]["percent"] = 100
    targets4 = sign(targets, snap_key)
    snapshot4 = forged_snapshot(a1, 4, {"targets.json": meta_of(targets4)}, snap_key)
    feed = dict(a1)
    feed["metadata/4.targets.json"] = targets4
    feed["metadata/4.snapshot.json"] = snapshot4
    feed["metadata/timestamp.json"] = forged_timestamp(a1, 4, snapshot4, ts_key)
    s.add("targets_signed_by_snapshot_key", feed=feed, builtin=test_root, expect="signature")

    # Sizes: a timestamp beyond its cap, a release that is not the signed one.
    feed = dict(a1)
    feed["metadata/timestamp.json"] = forged_timestamp(
        a1, 3, a1[snap_name], ts_key, {"x-dolgu": "x" * 20000})
    s.add("timestamp_beyond_its_cap", feed=feed, builtin=test_root, expect="tooLong")
    exe_name = f"targets/{hashlib.sha256(exe18).hexdigest()}.{RELEASE}"
    feed = dict(a1)
    feed[exe_name] = exe18 + b"\0" * 4096
    s.add("release_longer_than_signed", feed=feed, builtin=test_root, expect="tooLong")
    feed = dict(a1)
    feed[exe_name] = exe18[:-1]
    s.add("release_shorter_than_signed", feed=feed, builtin=test_root, expect="mismatch")
    feed = dict(a1)
    feed[exe_name] = exe18[:100] + bytes([exe18[100] ^ 1]) + exe18[101:]
    s.add("release_digest_differs", feed=feed, builtin=test_root, expect="mismatch")

    # Releases without what the agent needs of them (valid TUF, refused by our own rules).
    for name, custom in (("release_without_version", {"percent": 50}),
                         ("release_percent_beyond_100", {"version": "1.8.0", "percent": 150})):
        r = new_repo(scratch, name, keys)
        r.add_release(scratch / "1.8.0.exe", "1.8.0", 30)
        md = r.load("targets")
        md.signed.targets[RELEASE].unrecognized_fields["custom"] = custom
        md.signed.version += 1
        r.publish(md)
        s.add(name, feed=capture(r), builtin=test_root, expect="malformed",
              stricter="the release's custom fields are the agent's, not TUF's")
    r = new_repo(scratch, "empty", keys)
    s.add("no_release", feed=capture(r), builtin=test_root, expect="noRelease")

    # Root rotation: 1 -> 2 (new root key) -> 3 (new root and timestamp keys).
    r = new_repo(scratch, "rotation", keys)
    r.add_release(scratch / "1.8.0.exe", "1.8.0", 100)
    r1 = capture(r)
    r.now = T0 + HOUR
    r.rotate_root(["root"], {"root": [keys.pem("root-b")]})
    r2 = capture(r)
    r.now = T0 + 2 * HOUR
    r.rotate_root(["root", "timestamp"], {"root": [keys.pem("root-c")],
                                          "timestamp": [keys.pem("timestamp-b")]})
    r3 = capture(r)
    later = T0 + 3 * HOUR
    rs1 = s.state_after(r1, test_root)
    rs2 = s.state_after(r2, test_root, T0 + 2 * HOUR)
    rel = release_info(exe18, "1.8.0", 100)
    s.add("root_rotation_1_2_3", feed=r3, state=rs1, builtin=test_root, now=later, expect="ok",
          release=rel)
    s.add("root_rotation_from_built_in", feed=r3, builtin=test_root, now=later, expect="ok",
          release=rel)
    feed = dict(r3)
    del feed["metadata/2.root.json"]
    s.add("root_rotation_without_2", feed=feed, state=rs1, builtin=test_root, now=later,
          expect="signature")
    feed = dict(r3)
    feed["metadata/2.root.json"] = r3["metadata/3.root.json"]
    s.add("root_3_served_as_2", feed=feed, state=rs1, builtin=test_root, now=later,
          expect="signature")
    feed = dict(r3)
    feed["metadata/3.root.json"] = r3["metadata/2.root.json"]
    s.add("root_2_served_as_3", feed=feed, state=rs2, builtin=test_root, now=later,
          expect="rollback")
    root2 = Metadata.from_bytes(r2["metadata/2.root.json"])
    for name, signer in (("root_2_signed_by_new_key_only", keys.signer("root-b")),
                         ("root_2_signed_by_old_key_only", keys.signer("root-a"))):
        feed = dict(r2)
        feed["metadata/2.root.json"] = sign(copy.deepcopy(root2), signer)
        s.add(name, feed=feed, state=rs1, builtin=test_root, now=later, expect="signature")
    # Only the last root's expiry counts: an intermediate one may have run out.
    r = new_repo(scratch, "short_lived_root", keys)
    r.add_release(scratch / "1.8.0.exe", "1.8.0", 100)
    r.rotate_root(["root"], {"root": [keys.pem("root-b")]}, expires=T0 + DAY)
    r.now = T0 + 2 * DAY
    r.rotate_root(["root"], {"root": [keys.pem("root-c")]})
    r.refresh_timestamp()
    s.add("intermediate_root_expired", feed=capture(r), builtin=test_root,
          now=T0 + 2 * DAY + HOUR, expect="ok", release=rel)

    # Expiry of the other roles, each while the files above it are fresh.
    e = new_repo(scratch, "expiry", keys)
    e.add_release(scratch / "1.8.0.exe", "1.8.0", 100)
    snapshot_expires = e.load("snapshot").signed.expires
    e.now = snapshot_expires - DAY
    e.refresh_timestamp(days=30)
    s.add("snapshot_expired", feed=capture(e), builtin=test_root, now=snapshot_expires,
          expect="expired")
    e.publish(days=30)  # snapshot and timestamp signed anew; targets as they were
    s.add("targets_expired", feed=capture(e), builtin=test_root, now=snapshot_expires,
          expect="expired")
    root_expires = e.load("root").signed.expires
    e.now = root_expires - DAY
    md = e.load("targets")
    md.signed.version += 1
    md.signed.expires = e.expires("targets")
    e.publish(md)
    s.add("root_expired", feed=capture(e), builtin=test_root, now=root_expires,
          expect="expired")

    # A threshold of two root keys.
    t = new_repo(scratch, "threshold", keys, root_keys=("root-a", "root-d"), root_threshold=2)
    t.add_release(scratch / "1.8.0.exe", "1.8.0", 100)
    t_root = (t.metadata / "1.root.json").read_bytes()
    t1 = capture(t)
    root2 = copy.deepcopy(Metadata.from_bytes(t_root))
    root2.signed.version = 2
    root2.signed.expires = T0 + 300 * DAY
    feed = dict(t1)
    feed["metadata/2.root.json"] = sign(copy.deepcopy(root2), keys.signer("root-a"),
                                        keys.signer("root-d"))
    s.add("root_threshold_two_of_two", feed=feed, builtin=t_root, expect="ok", release=rel)
    feed = dict(t1)
    feed["metadata/2.root.json"] = sign(copy.deepcopy(root2), keys.signer("root-a"))
    s.add("root_threshold_one_of_two", feed=feed, builtin=t_root, expect="signature")

    # One key under two ids counts once: python-tuf counts ids.
    twin = make_twin_feed(scratch, keys, exe18)
    s.add("one_key_under_two_ids", feed=twin["feed"], builtin=twin["root"], expect="signature",
          stricter="each key counts once towards a threshold, however many ids name it")

    # A key id that is not the digest of its key.
    root2 = Metadata.from_bytes(a1["metadata/1.root.json"])
    root2.signed.version = 2
    extra = keys.signer("root-d").public_key
    root2.signed.add_key(SSlibKey("0" * 64, extra.keytype, extra.scheme, extra.keyval), "targets")
    feed = dict(a1)
    feed["metadata/2.root.json"] = sign(root2, keys.signer("root-a"))
    s.add("key_id_not_its_digest", feed=feed, builtin=test_root, expect="malformed",
          stricter="a key's id must be the SHA-256 of its canonical form")

    # A stolen timestamp key: the thief's timestamp version 99 is trusted until the feed rotates
    # the timestamp key; then a lower version is taken again.
    f = new_repo(scratch, "fast_forward", keys)
    f.add_release(scratch / "1.8.0.exe", "1.8.0", 100)
    f1 = capture(f)
    stolen = dict(f1)
    stolen["metadata/timestamp.json"] = forged_timestamp(
        f1, 99, f1[f"metadata/{Metadata.from_bytes(f1['metadata/timestamp.json']).signed.snapshot_meta.version}.snapshot.json"],
        ts_key)
    fs99 = s.state_after(stolen, test_root)
    s.add("fast_forward_kept_out", feed=f1, state=fs99, builtin=test_root, expect="rollback")
    f.now = T0 + HOUR
    f.rotate_root(["timestamp"], {"timestamp": [keys.pem("timestamp-b")]})
    s.add("fast_forward_recovered", feed=capture(f), state=fs99, builtin=test_root,
          now=T0 + 2 * HOUR, expect="ok", release=rel)

    # Feed B: no consistent snapshots, versions only in snapshot and timestamp.
    b = new_repo(scratch, "plain", keys, consistent=False, meta_hashes=False)
    b_root = (b.metadata / "1.root.json").read_bytes()
    b.add_release(scratch / "1.8.0.exe", "1.8.0", 30)
    b1 = capture(b)
    b.now = T0 + DAY
    b.set_percent(100)
    b2 = capture(b)
    bs1 = s.state_after(b1, b_root)
    s.add("plain_fresh_install", feed=b1, builtin=b_root, expect="ok",
          release=release_info(exe18, "1.8.0", 30))
    s.add("plain_percent_raised", feed=b2, state=bs1, builtin=b_root, now=T0 + DAY + HOUR,
          expect="ok", release=release_info(exe18, "1.8.0", 100))
    for name, file in (("plain_old_snapshot_new_timestamp", "metadata/snapshot.json"),
                       ("plain_old_targets_new_snapshot", "metadata/targets.json")):
        feed = dict(b2)
        feed[file] = b1[file]
        s.add(name, feed=feed, state=bs1, builtin=b_root, now=T0 + DAY + HOUR,
              expect="mismatch")
    feed = dict(b2)
    feed["metadata/timestamp.json"] = b1["metadata/timestamp.json"]
    bs2 = s.state_after(b2, b_root, T0 + DAY + HOUR, bs1)
    s.add("plain_timestamp_rollback", feed=feed, state=bs2, builtin=b_root,
          now=T0 + DAY + 2 * HOUR, expect="rollback")
    return test_root


def make_twin_feed(scratch: Path, keys: Keys, exe: bytes) -> dict:
    """A feed whose timestamp role lists one key twice, under two ids (the second copy carries
    an extra field, so its canonical form and id differ), with a threshold of two; the timestamp
    is signed by that key under both ids."""
    repo = new_repo(scratch, "twin", keys)
    repo.add_release(scratch / "1.8.0.exe", "1.8.0", 100)
    root = Metadata.from_bytes((repo.metadata / "1.root.json").read_bytes())
    one = keys.signer("timestamp-a")
    twin_key = SSlibKey("", one.public_key.keytype, one.public_key.scheme,
                        dict(one.public_key.keyval), {"x-ikiz": True})
    twin_key.keyid = hashlib.sha256(encode_canonical(twin_key.to_dict()).encode()).hexdigest()
    root.signed.add_key(twin_key, "timestamp")
    root.signed.roles["timestamp"].threshold = 2
    root_bytes = sign(root, keys.signer("root-a"))
    feed = capture(repo)
    ts = Metadata.from_bytes(feed["metadata/timestamp.json"])
    twin_signer = CryptoSigner(one._private_key, twin_key)
    feed["metadata/timestamp.json"] = sign(ts, one, twin_signer)
    # The feed's own root files are the twin root.
    feed["metadata/1.root.json"] = root_bytes
    feed["metadata/root.json"] = root_bytes
    return {"root": root_bytes, "feed": feed}


# ---- canonical JSON and rollout buckets ----------------------------------------------------

CANONICAL_INPUTS = [
    '{"b":1,"a":2,"c":{"z":[3,2,1],"y":null}}',
    '{"é":1,"z":2,"Z":3,"aa":4,"a":5,"":6}',
    '{"\\uffff":1,"\\ud800\\udc00":2,"\\ue000":3,"\\u00ff":4}',
    '"tab\\there \\"quoted\\" back\\\\slash\\nnew line \\u0001 \\u001f \\u007f \\/ \\b\\f\\r"',
    '"\\ud83d\\ude00 ğüşıöç İ 日本語 \\u0000 end"',
    '"raw ğüşıöç 😀"',
    '[1,-2,0,-0,9223372036854775807,-9223372036854775808,18446744073709551615]',
    '[true,false,null,{},[],"",[[]],{"":{}}]',
    ' {\n "a" : [ 1 , 2 ] ,\t"b":{ } }\r\n',
    '{"a":1,"a":2}',
    '{"k\\"ey":1,"k\\\\ey":2,"k/ey":3}',
    '1.5',
    '[1e3]',
    '{"a":1.0}',
    '1E400',
    '18446744073709551616',
]


def canonical_cases() -> list:
    cases = []
    for text in CANONICAL_INPUTS:
        value = json.loads(text)
        try:
            out = encode_canonical(value)
        except Exception:
            out = None
        case = {"input": text, "canonical": out}
        if isinstance(value, int) and not -2**63 <= value < 2**64:
            # securesystemslib writes any integer; ours holds 64 bits and refuses the rest.
            case["beyond_64_bits"] = True
        cases.append(case)
    return cases


def rollout_cases() -> list:
    cases = []
    for n in range(40):
        install_id = hashlib.sha256(f"install {n}".encode()).digest()[:16]
        for version in ("1.8.0", "1.8.10", "2.0.0", "1.9.0-beta.1", "sürüm-ğ"):
            cases.append({"install_id": install_id.hex(), "version": version,
                          "bucket": rollout_bucket(install_id, version)})
    return cases


# ---- writing and checking ------------------------------------------------------------------

def write_json(path: Path, value):
    path.write_text(json.dumps(value, indent=1, ensure_ascii=False, sort_keys=False) + "\n",
                    encoding="utf-8")


def generate(out: Path, keys: Keys):
    with tempfile.TemporaryDirectory() as scratch:
        scenarios = Scenarios(out)
        test_root = build_scenarios(scenarios, keys, Path(scratch))
    (out / "files").mkdir(parents=True, exist_ok=True)
    for name, data in sorted(scenarios.files.items()):
        (out / "files" / name).write_bytes(data)
    (out / "test-root.json").write_bytes(test_root)
    write_json(out / "scenarios.json", {"feed": FEED, "scenarios": scenarios.rows})
    write_json(out / "canonical.json", canonical_cases())
    write_json(out / "rollout.json", rollout_cases())


def differences(a: Path, b: Path) -> list:
    found = []
    compared = filecmp.dircmp(a, b)
    found += [f"only in {a}: {n}" for n in compared.left_only]
    found += [f"only in {b}: {n}" for n in compared.right_only]
    found += [f"differs: {n}" for n in compared.diff_files]
    for sub in compared.common_dirs:
        found += differences(a / sub, b / sub)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--new-keys", action="store_true", help="make missing test keys")
    args = parser.parse_args()
    keys = Keys(FIXTURES / "test-keys", make=args.new_keys)
    if not args.check:
        for old in ("files",):
            shutil.rmtree(FIXTURES / old, ignore_errors=True)
        generate(FIXTURES, keys)
        print(f"tuf_fixtures: written to {FIXTURES.relative_to(ROOT)}")
        return
    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch) / "tuf"
        shutil.copytree(FIXTURES / "test-keys", out / "test-keys")
        generate(out, keys)
        found = differences(FIXTURES, out)
    if found:
        print("tuf_fixtures: the committed fixtures are not what python-tuf writes now:")
        for line in found:
            print("  " + line)
        print("run tools/tuf_fixtures.py to write them anew")
        sys.exit(1)
    print("tuf_fixtures: the committed fixtures are what python-tuf writes")


if __name__ == "__main__":
    main()
