"""tools/publish_update.py as a vendor runs it: each command leaves a feed that python-tuf's own
client (ngclient) takes, with the release, percent and root the command made."""
import hashlib
import subprocess
import sys
from pathlib import Path

import pytest

TOOLS = Path(__file__).resolve().parents[3] / "tools"
sys.path.insert(0, str(TOOLS))
import tuf_env  # noqa: E402

tuf_env.load()
from tuf.api.exceptions import DownloadHTTPError  # noqa: E402
from tuf.ngclient import FetcherInterface, Updater  # noqa: E402

from publish_update import RELEASE, rollout_bucket  # noqa: E402


def publish(*args):
    subprocess.run([sys.executable, str(TOOLS / "publish_update.py"), *map(str, args)], check=True,
                   capture_output=True, text=True)


class FolderFetcher(FetcherInterface):
    """Serves the repository folder as the feed's server would."""

    def __init__(self, repo):
        self.repo = repo

    def _fetch(self, url):
        path = self.repo / url.removeprefix("feed:/")
        if not path.is_file():
            raise DownloadHTTPError(url, 404)
        return iter([path.read_bytes()])


def client_view(repo, state):
    """What ngclient takes from the feed, its state kept between calls in state/."""
    state.mkdir(exist_ok=True)
    if not (state / "root.json").exists():
        (state / "root.json").write_bytes((repo / "metadata" / "1.root.json").read_bytes())
    updater = Updater(str(state), "feed:/metadata/", str(state), "feed:/targets/",
                      fetcher=FolderFetcher(repo))
    info = updater.get_targetinfo(RELEASE)
    path = updater.download_target(info, str(state / "release")) if info else None
    root = updater._trusted_set.root
    return info, (Path(path).read_bytes() if path else None), root


@pytest.mark.parametrize("consistent", [True, False])
def test_every_command_leaves_a_feed_the_reference_client_takes(tmp_path, consistent):
    repo, state = tmp_path / "feed", tmp_path / "state"
    publish("init", repo, *([] if consistent else ["--no-consistent-snapshot"]))
    assert sorted(p.name for p in (repo / "keys").glob("*.pem")) == [
        "root-1.pem", "snapshot-1.pem", "targets-1.pem", "timestamp-1.pem"]
    info, _, root = client_view(repo, state)
    assert info is None and root.consistent_snapshot is consistent

    exe = tmp_path / "talvoren-nimbrel.exe"
    exe.write_bytes(b"MZ" + bytes(range(256)) * 40)
    publish("add-release", repo, exe, "--version", "1.8.0", "--percent", "10")
    info, data, _ = client_view(repo, state)
    assert info.custom == {"version": "1.8.0", "percent": 10}
    assert data == exe.read_bytes()
    assert info.hashes == {"sha256": hashlib.sha256(data).hexdigest()}
    served = f"{info.hashes['sha256']}.{RELEASE}" if consistent else RELEASE
    assert (repo / "targets" / served).read_bytes() == data

    publish("set-percent", repo, 60)
    assert client_view(repo, state)[0].custom == {"version": "1.8.0", "percent": 60}

    before = (repo / "metadata" / "timestamp.json").read_bytes()
    publish("refresh-timestamp", repo, "--days", 3)
    assert (repo / "metadata" / "timestamp.json").read_bytes() != before
    assert client_view(repo, state)[0].custom["percent"] == 60

    publish("rotate-root", repo)
    publish("rotate-root", repo, "--role", "root", "--role", "timestamp")
    info, _, root = client_view(repo, state)
    assert root.version == 3 and info.custom["percent"] == 60
    assert (state / "root.json").read_bytes() == (repo / "metadata" / "3.root.json").read_bytes()
    # A client that starts from the first root walks all three.
    assert client_view(repo, tmp_path / "new-state")[2].version == 3


def test_a_root_of_two_keys_needing_both_is_rotated_to_two_new_keys(tmp_path):
    repo, state = tmp_path / "feed", tmp_path / "state"
    publish("init", repo, "--root-keys", 2, "--root-threshold", 2)
    old_keys = set(client_view(repo, state)[2].roles["root"].keyids)
    assert len(old_keys) == 2
    publish("rotate-root", repo)
    _, _, root = client_view(repo, state)
    assert root.version == 2
    assert root.roles["root"].threshold == 2 and len(root.roles["root"].keyids) == 2
    assert not old_keys & set(root.roles["root"].keyids)
    # The next rotation is signed by those two keys.
    publish("rotate-root", repo)
    assert client_view(repo, state)[2].version == 3


def test_percent_out_of_range_is_refused(tmp_path):
    publish("init", tmp_path / "feed")
    with pytest.raises(subprocess.CalledProcessError):
        publish("set-percent", tmp_path / "feed", 101)


def test_bucket_is_the_agents(tmp_path):
    out = subprocess.run([sys.executable, str(TOOLS / "publish_update.py"), "bucket",
                          "00112233445566778899aabbccddeeff", "1.8.0"],
                         check=True, capture_output=True, text=True).stdout
    assert int(out) == rollout_bucket(bytes.fromhex("00112233445566778899aabbccddeeff"), "1.8.0")
