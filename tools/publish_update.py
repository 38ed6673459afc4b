#!/usr/bin/env python3
"""Publishes releases of the agent on its update feed: a TUF repository written with
python-tuf's Metadata API, which the agent's update client reads.

A repository folder holds:
  metadata/  root.json, N.root.json for every root version, timestamp.json, snapshot.json and
             targets.json (with N.snapshot.json and N.targets.json under consistent snapshots)
  targets/   the releases: talvoren-nimbrel.exe, named SHA256.talvoren-nimbrel.exe under
             consistent snapshots
  keys/      the private signing keys (PEM), one file per key. They never go to the server.
Serve metadata/ and targets/ as they are below the feed's address.

  publish_update.py init REPO [--root-keys N] [--root-threshold M] [--no-consistent-snapshot]
                              [--no-meta-hashes]
  publish_update.py add-release REPO FILE --version 1.8.0 [--percent 10]
  publish_update.py set-percent REPO PERCENT
  publish_update.py refresh-timestamp REPO [--days D]
  publish_update.py rotate-root REPO [--role ROLE]... [--key PEM]...
  publish_update.py bucket INSTALL_ID VERSION

A release is the target talvoren-nimbrel.exe; its "custom" object holds "version" and "percent"
(the staged rollout: an install takes it when its bucket for the version is below the percent;
see bucket()). Each change signs the metadata it touches anew and publishes new snapshot and
timestamp versions. The root is rotated one version at a time, each new root signed by the keys
of the old one and of itself.
"""
import argparse
import copy
import hashlib
import shutil
import sys
from datetime import datetime, timedelta, timezone
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import tuf_env  # noqa: E402

tuf_env.load()

from cryptography.hazmat.primitives import serialization  # noqa: E402
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey  # noqa: E402
from securesystemslib.signer import CryptoSigner  # noqa: E402
from tuf.api.metadata import (  # noqa: E402
    MetaFile,
    Metadata,
    Root,
    Snapshot,
    TargetFile,
    Targets,
    Timestamp,
)
from tuf.api.serialization.json import JSONSerializer  # noqa: E402

RELEASE = "talvoren-nimbrel.exe"
ROLES = ("root", "timestamp", "snapshot", "targets")
# How long each role's metadata stays valid after it is signed: the timestamp must be refreshed
# (refresh-timestamp) before its days run out, or the tills refuse the frozen feed.
EXPIRY_DAYS = {"root": 365, "targets": 90, "snapshot": 90, "timestamp": 7}


def rollout_bucket(install_id: bytes, version: str) -> int:
    """The install's place among a hundred for a version, as the agent computes it
    (agent/update/rollout.h): the first 8 bytes of SHA-256(install id's 16 bytes ‖ the version's
    UTF-8 bytes), big-endian, mod 100. The install takes a release at percent p when this is
    below p."""
    if len(install_id) != 16:
        raise ValueError("an install id has 16 bytes")
    digest = hashlib.sha256(install_id + version.encode("utf-8")).digest()
    return int.from_bytes(digest[:8], "big") % 100


def load_signer(pem: Path) -> CryptoSigner:
    private = serialization.load_pem_private_key(pem.read_bytes(), password=None)
    return CryptoSigner(private)


def new_key(keys: Path, role: str, source: Path = None) -> CryptoSigner:
    """A new key for role, stored in keys/: a fresh one, or the one in source."""
    keys.mkdir(parents=True, exist_ok=True)
    n = 1
    while (keys / f"{role}-{n}.pem").exists():
        n += 1
    target = keys / f"{role}-{n}.pem"
    if source is not None:
        shutil.copyfile(source, target)
    else:
        private = Ed25519PrivateKey.generate()
        target.write_bytes(private.private_bytes(serialization.Encoding.PEM,
                                                 serialization.PrivateFormat.PKCS8,
                                                 serialization.NoEncryption()))
    target.chmod(0o600)
    return load_signer(target)


class Repository:
    """A feed on disk. `now` is the time its signatures are made at (expiry counts from it)."""

    def __init__(self, path, now=None):
        self.path = Path(path)
        self.now = (now or datetime.now(timezone.utc)).replace(microsecond=0)
        self.metadata = self.path / "metadata"
        self.targets_dir = self.path / "targets"
        self.keys = self.path / "keys"

    # ---- reading -------------------------------------------------------------------------

    def load(self, role: str) -> Metadata:
        return Metadata.from_file(str(self.metadata / f"{role}.json"))

    def signers(self) -> dict:
        """Every key of keys/, by key id."""
        found = {}
        for pem in sorted(self.keys.glob("*.pem")):
            signer = load_signer(pem)
            found[signer.public_key.keyid] = signer
        return found

    def signers_of(self, root: Root, role: str) -> list:
        available = self.signers()
        return [available[k] for k in root.roles[role].keyids if k in available]

    # ---- writing -------------------------------------------------------------------------

    def expires(self, role: str, days: int = None) -> datetime:
        return self.now + timedelta(days=EXPIRY_DAYS[role] if days is None else days)

    def write(self, md: Metadata, signers: list, versioned: bool, current: bool = True) -> bytes:
        """Signs md with every signer and writes it as ROLE.json and, when versioned, as
        VERSION.ROLE.json; returns the bytes written."""
        if not signers:
            raise SystemExit(f"no key in {self.keys} signs {md.signed.type}")
        md.signatures.clear()
        for signer in signers:
            md.sign(signer, append=True)
        data = md.to_bytes(JSONSerializer(compact=False))
        self.metadata.mkdir(parents=True, exist_ok=True)
        role = md.signed.type
        if versioned:
            (self.metadata / f"{md.signed.version}.{role}.json").write_bytes(data)
        if current:
            (self.metadata / f"{role}.json").write_bytes(data)
        return data

    def meta_file(self, version: int, data: bytes, hashes: bool) -> MetaFile:
        if not hashes:
            return MetaFile(version)
        return MetaFile(version, len(data), {"sha256": hashlib.sha256(data).hexdigest()})

    def uses_meta_hashes(self) -> bool:
        return self.load("timestamp").signed.snapshot_meta.hashes is not None

    def publish(self, targets: Metadata = None, days: int = None):
        """Signs targets (when given) anew, then a new snapshot and a new timestamp."""
        root = self.load("root").signed
        consistent = bool(root.consistent_snapshot)
        hashes = self.uses_meta_hashes()
        if targets is not None:
            targets_data = self.write(targets, self.signers_of(root, "targets"), consistent)
        else:
            targets_data = (self.metadata / "targets.json").read_bytes()
        targets_version = Metadata.from_bytes(targets_data).signed.version

        snapshot = self.load("snapshot")
        snapshot.signed.version += 1
        snapshot.signed.expires = self.expires("snapshot", days)
        snapshot.signed.meta["targets.json"] = self.meta_file(targets_version, targets_data, hashes)
        snapshot_data = self.write(snapshot, self.signers_of(root, "snapshot"), consistent)
        self.publish_timestamp(snapshot.signed.version, snapshot_data, days)

    def publish_timestamp(self, snapshot_version: int = None, snapshot_data: bytes = None,
                          days: int = None):
        root = self.load("root").signed
        timestamp = self.load("timestamp")
        if snapshot_data is None:
            snapshot_data = (self.metadata / "snapshot.json").read_bytes()
            snapshot_version = Metadata.from_bytes(snapshot_data).signed.version
        timestamp.signed.version += 1
        timestamp.signed.expires = self.expires("timestamp", days)
        timestamp.signed.snapshot_meta = self.meta_file(snapshot_version, snapshot_data,
                                                        self.uses_meta_hashes())
        self.write(timestamp, self.signers_of(root, "timestamp"), versioned=False)

    # ---- the commands ----------------------------------------------------------------------

    def init(self, root_keys=1, root_threshold=1, consistent_snapshot=True, meta_hashes=True,
             key_files=None):
        """A new feed with no release. Keys already in keys/ are used; missing ones are made
        (from key_files[role], a list of PEM files, where given)."""
        if (self.metadata / "root.json").exists():
            raise SystemExit(f"{self.metadata} already holds a feed")
        key_files = key_files or {}
        existing = {role: sorted(self.keys.glob(f"{role}-*.pem")) for role in ROLES}
        root = Root(expires=self.expires("root"), consistent_snapshot=consistent_snapshot)
        wanted = {"root": root_keys, "timestamp": 1, "snapshot": 1, "targets": 1}
        for role in ROLES:
            signers = [load_signer(pem) for pem in existing[role]]
            sources = list(key_files.get(role, []))
            while len(signers) < wanted[role]:
                signers.append(new_key(self.keys, role, sources.pop(0) if sources else None))
            for signer in signers[:wanted[role]]:
                root.add_key(signer.public_key, role)
        root.roles["root"].threshold = root_threshold
        self.write(Metadata(root), self.signers_of(root, "root"), versioned=True)

        consistent = consistent_snapshot
        targets = Metadata(Targets(expires=self.expires("targets")))
        targets_data = self.write(targets, self.signers_of(root, "targets"), consistent)
        snapshot = Metadata(Snapshot(expires=self.expires("snapshot")))
        snapshot.signed.meta["targets.json"] = self.meta_file(1, targets_data, meta_hashes)
        snapshot_data = self.write(snapshot, self.signers_of(root, "snapshot"), consistent)
        timestamp = Metadata(Timestamp(expires=self.expires("timestamp")))
        timestamp.signed.snapshot_meta = self.meta_file(1, snapshot_data, meta_hashes)
        self.write(timestamp, self.signers_of(root, "timestamp"), versioned=False)

    def add_release(self, file: Path, version: str, percent: int = 100):
        check_percent(percent)
        data = Path(file).read_bytes()
        root = self.load("root").signed
        target = TargetFile.from_data(RELEASE, data, ["sha256"])
        target.unrecognized_fields["custom"] = {"version": version, "percent": percent}
        name = f"{target.hashes['sha256']}.{RELEASE}" if root.consistent_snapshot else RELEASE
        self.targets_dir.mkdir(parents=True, exist_ok=True)
        (self.targets_dir / name).write_bytes(data)
        targets = self.load("targets")
        targets.signed.version += 1
        targets.signed.expires = self.expires("targets")
        targets.signed.targets[RELEASE] = target
        self.publish(targets)

    def set_percent(self, percent: int):
        check_percent(percent)
        targets = self.load("targets")
        if RELEASE not in targets.signed.targets:
            raise SystemExit("the feed has no release yet (add-release)")
        targets.signed.targets[RELEASE].unrecognized_fields["custom"]["percent"] = percent
        targets.signed.version += 1
        targets.signed.expires = self.expires("targets")
        self.publish(targets)

    def refresh_timestamp(self, days: int = None):
        self.publish_timestamp(days=days)

    def rotate_root(self, roles=("root",), key_files=None, expires: datetime = None):
        """Root version N+1 with new keys for each of roles, as many as the role had (from
        key_files[role] where given), so that its threshold can still be met; signed by N's root
        keys and by its own. A role whose keys changed gets its metadata signed anew."""
        key_files = key_files or {}
        old = self.load("root")
        old_signers = self.signers_of(old.signed, "root")
        new = copy.deepcopy(old)
        new.signed.version += 1
        new.signed.expires = expires or self.expires("root")
        for role in roles:
            replaced = list(new.signed.roles[role].keyids)
            for keyid in replaced:
                new.signed.revoke_key(keyid, role)
            sources = list(key_files.get(role, []))
            for _ in replaced:
                signer = new_key(self.keys, role, sources.pop(0) if sources else None)
                new.signed.add_key(signer.public_key, role)
        self.write(new, unique(old_signers + self.signers_of(new.signed, "root")), versioned=True)
        if "targets" in roles:
            targets = self.load("targets")
            targets.signed.version += 1
            self.publish(targets)
        elif "snapshot" in roles or "timestamp" in roles:
            self.publish()


def unique(signers: list) -> list:
    seen, out = set(), []
    for signer in signers:
        if signer.public_key.keyid not in seen:
            seen.add(signer.public_key.keyid)
            out.append(signer)
    return out


def check_percent(percent: int):
    if not 0 <= percent <= 100:
        raise SystemExit("the percent is between 0 and 100")


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)

    init = commands.add_parser("init", help="a new feed with its keys and no release")
    init.add_argument("repo", type=Path)
    init.add_argument("--root-keys", type=int, default=1)
    init.add_argument("--root-threshold", type=int, default=1)
    init.add_argument("--no-consistent-snapshot", action="store_true")
    init.add_argument("--no-meta-hashes", action="store_true",
                      help="give snapshot and timestamp versions only, no lengths and digests")

    add = commands.add_parser("add-release", help="publish FILE as the release")
    add.add_argument("repo", type=Path)
    add.add_argument("file", type=Path)
    add.add_argument("--version", required=True)
    add.add_argument("--percent", type=int, default=100)

    percent = commands.add_parser("set-percent", help="change the release's rollout percent")
    percent.add_argument("repo", type=Path)
    percent.add_argument("percent", type=int)

    refresh = commands.add_parser("refresh-timestamp", help="a new timestamp, valid again")
    refresh.add_argument("repo", type=Path)
    refresh.add_argument("--days", type=int)

    rotate = commands.add_parser("rotate-root", help="the next root version, with new keys")
    rotate.add_argument("repo", type=Path)
    rotate.add_argument("--role", action="append", choices=ROLES,
                        help="a role that gets a new key (default: root)")
    rotate.add_argument("--key", action="append", type=Path, default=[],
                        help="a PEM private key to use as the new key, in the order of --role")

    bucket = commands.add_parser("bucket", help="an install's rollout bucket for a version")
    bucket.add_argument("install_id", help="32 hex digits")
    bucket.add_argument("version")

    args = parser.parse_args(argv)
    if args.command == "bucket":
        print(rollout_bucket(bytes.fromhex(args.install_id), args.version))
        return
    repo = Repository(args.repo)
    if args.command == "init":
        repo.init(args.root_keys, args.root_threshold, not args.no_consistent_snapshot,
                  not args.no_meta_hashes)
    elif args.command == "add-release":
        repo.add_release(args.file, args.version, args.percent)
    elif args.command == "set-percent":
        repo.set_percent(args.percent)
    elif args.command == "refresh-timestamp":
        repo.refresh_timestamp(args.days)
    elif args.command == "rotate-root":
        roles = args.role or ["root"]
        repo.rotate_root(roles, {role: [key] for role, key in zip(roles, args.key)})


if __name__ == "__main__":
    main()
