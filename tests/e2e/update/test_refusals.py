"""A feed the agent must not trust, under Wine through the real fetcher: metadata that has
expired (the feed is frozen) and a release that the server changed after it was signed. The till
goes on working on its version, takes nothing, and says why; once the feed is right again, the
next check takes the release."""
import pytest

from till import net
from till.paths import DRAVOK_EXE, DRAVOK_NEXT_EXE, NEXT_VERSION, VERSION
from update_till import INSTALLED, Till, digest


def expire_the_timestamp(feed):
    feed.refresh_timestamp(days=-1)
    return feed.refresh_timestamp


def alter_the_release(feed):
    path = feed.release_file()
    signed = path.read_bytes()
    # The same length, one byte changed in the middle.
    middle = len(signed) // 2
    path.write_bytes(signed[:middle] + bytes([signed[middle] ^ 1]) + signed[middle + 1:])
    return lambda: path.write_bytes(signed)


def lengthen_the_release(feed):
    path = feed.release_file()
    signed = path.read_bytes()
    path.write_bytes(signed + b"\0" * 4096)
    return lambda: path.write_bytes(signed)


# How the feed is spoiled (each returns what puts it right), what the error says, and what the
# log says before it: the check refused, or the release downloaded and refused.
CASES = {
    "expired timestamp": (expire_the_timestamp, "timestamp.json süresi", "denetim başarısız"),
    "release changed after signing": (alter_the_release,
                                      "talvoren-nimbrel.exe sha256 özeti imzalı bilgiye uymuyor",
                                      f"{NEXT_VERSION} indirilemedi"),
    "release longer than signed": (lengthen_the_release, "çok uzun",
                                   f"{NEXT_VERSION} indirilemedi"),
}


@pytest.fixture
def till(update_prefix, feed):
    # The checks only when asked for, and no switch by itself: the test looks at what waits.
    t = Till(update_prefix, feed, first_check_minutes=60, idle_minutes=600)
    yield t
    t.stop()


@pytest.mark.parametrize("case", list(CASES))
def test_a_feed_not_to_trust_is_refused_and_the_till_goes_on(till, feed, case):
    spoil, says, logged = CASES[case]
    feed.add_release(DRAVOK_NEXT_EXE, NEXT_VERSION)
    put_right = spoil(feed)
    till.start()

    checked = net.request("POST", "/update/check", timeout=150)
    assert checked.status == 200
    state = checked.json()
    assert state["state"] == "failed" and state["available"] is None, state
    assert state["version"] == VERSION and state["bad"] == []
    assert says in (state["error"] or ""), state
    assert f"güncelleme: {logged}: {state['error']}" in till.log()
    # A frozen feed's release is not even fetched.
    assert bool(feed.downloads()) == ("indirilemedi" in logged), feed.served
    # The status page tells it too.
    page = net.request("GET", "/").body.decode("utf-8")
    assert "son işlem başarısız" in page and says in page
    # The till works on as before, nothing of the release kept.
    assert net.request("GET", "/printers").status == 200
    assert till.version() == VERSION
    assert digest(till.installed) == digest(DRAVOK_EXE)
    assert not (till.app / (INSTALLED + ".yeni")).exists()
    download = till.app / "guncelleme" / INSTALLED
    assert not download.exists()

    # The feed put right, the next check takes the release.
    put_right()
    state = net.request("POST", "/update/check", timeout=150).json()
    assert state["state"] == "waiting_idle" and state["available"] == NEXT_VERSION, state
    assert state["error"] is None
    assert till.version() == VERSION
