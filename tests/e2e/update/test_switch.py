"""The agent updates itself under Wine from a loopback feed that python-tuf wrote: it finds a
release of a higher version, downloads and verifies it, waits until the till is idle (a scale
watch holds it), hands the till over to the new copy and ends; a release that does not come up
is undone within 90 s and never taken again; and an agent killed at any step of the switch
leaves a till that starts at the next logon start and serves."""
import threading
import time

import pytest

from till import net
from till.paths import DRAVOK_EXE, DRAVOK_NEXT_EXE, NEXT_VERSION, VERSION
from till.scale import SCALE_COM, ScaleSim
from update_till import INSTALLED, SHORT_LIVED, Till, digest


@pytest.fixture
def till(update_prefix, feed):
    made = []

    def make(**update):
        t = Till(update_prefix, feed, **update)
        made.append(t)
        return t

    yield make
    for t in made:
        t.stop()


def test_a_higher_release_is_taken_once_the_till_is_idle_and_nothing_else_changes(till, feed):
    feed.add_release(DRAVOK_NEXT_EXE, NEXT_VERSION)
    # Six seconds without a request before a switch; the check only when asked for, once the
    # till is busy.
    t = till(first_check_minutes=60, idle_minutes=0.1)
    before = t.files()
    t.start()
    assert t.version() == VERSION
    in_use, used = threading.Event(), []

    def use_the_till():
        while not in_use.wait(0.5):
            used.append(net.request("GET", "/printers").status)

    user = threading.Thread(target=use_the_till)
    user.start()
    try:
        # The release is fetched and verified, then waits while requests keep coming.
        checked = net.request("POST", "/update/check", timeout=150).json()
        assert checked["state"] == "waiting_idle" and checked["available"] == NEXT_VERSION, checked
        t.wait_log(f"güncelleme: {NEXT_VERSION} indirildi ve doğrulandı")
        busy_until = time.monotonic() + 10
        while time.monotonic() < busy_until:
            assert t.version() == VERSION, "switched while the till was being used"
            time.sleep(0.5)
        assert t.update()["state"] == "waiting_idle"
    finally:
        in_use.set()
        user.join()
    assert used and set(used) == {200}
    old_log = t.log()

    t.wait_switched(NEXT_VERSION)
    assert f"güncelleme tamamlandı: {VERSION} → {NEXT_VERSION}" in t.log()
    state = t.update()
    assert state["version"] == NEXT_VERSION
    assert state["error"] is None and state["bad"] == []
    # The installed copy is the release, whole; the logon start still runs it.
    assert digest(t.installed) == digest(DRAVOK_NEXT_EXE)
    assert t.logon_command()[0] == t.windows_path(t.installed)
    assert not (t.app / (INSTALLED + ".yeni")).exists()
    # Settings, journal, bridge files and log are the old ones, the log only longer.
    after = t.files()
    for name in ("ayarlar.json", "satis-gunlugu.jsonl", "pos-kopru.exe", "PCPOSOKC.dll"):
        assert after[name] == before.get(name, after[name]), name
    assert t.log().startswith(old_log)
    for line in (f"güncelleme: {NEXT_VERSION} kurulu kopyanın yanına yazıldı",
                 f"güncelleme: {NEXT_VERSION} başlatıldı; sağlıklı yanıt bekleniyor",
                 f"güncelleme: {NEXT_VERSION} sağlıklı yanıt verdi; {VERSION} kapanıyor",
                 f"Nimbrel {NEXT_VERSION} başladı (127.0.0.1:17788)"):
        assert line in t.log(), line
    assert t.state()["switch"] is None
    # The old copy is kept beside for a minute of health, then removed.
    previous = t.app / (INSTALLED + ".eski")
    deadline = time.monotonic() + 150
    while previous.exists() and time.monotonic() < deadline:
        time.sleep(1)
    assert not previous.exists()
    assert "güncelleme: eski kopya silindi" in t.log()


@pytest.fixture
def scale_sim(update_prefix):
    sim = ScaleSim().start().attach(update_prefix, SCALE_COM)
    sim.set(value=1.0, unit="kg", stable=True, overload=False, style="csv", stream=False,
            silent=False, ack=True, delay_ms=20, split_ms=0, period_ms=0)
    yield sim
    sim.detach(update_prefix)
    sim.stop()


def test_a_scale_watch_open_postpones_the_switch_until_it_ends(till, feed, scale_sim):
    feed.add_release(DRAVOK_NEXT_EXE, NEXT_VERSION)
    # No check by itself: the test asks for it once the watch is open.
    t = till(first_check_minutes=60)
    t.start()
    with net.EventStream("/scale/watch", {"port": SCALE_COM, "type": "w", "seconds": 120}) as w:
        assert w.status == 200
        assert w.next(timeout=30) is not None
        checked = net.request("POST", "/update/check", timeout=150)
        assert checked.status == 200
        assert checked.json()["state"] == "waiting_idle", checked.json()
        refused = net.request("POST", "/update/install")
        assert refused.status == 409
        assert refused.json()["error"] == (
            "Tartı kullanılırken güncelleme yapılamaz; tartım bitince yeniden deneyin.")
        # Still the old version a while later, the watch going on.
        for _ in range(5):
            assert w.next(timeout=30) is not None
            assert t.version() == VERSION
        assert t.update()["state"] == "waiting_idle"
    # The watch has ended: the switch follows.
    t.wait_switched(NEXT_VERSION)
    assert digest(t.installed) == digest(DRAVOK_NEXT_EXE)


def test_a_release_that_ends_at_once_is_undone_marked_bad_and_not_taken_again(till, feed):
    feed.add_release(SHORT_LIVED, NEXT_VERSION)
    t = till()
    t.start()
    t.wait_log(f"güncelleme: {NEXT_VERSION} başlatıldı; sağlıklı yanıt bekleniyor")
    # Within 90 s of the switch's start the old version serves again.
    t.wait_log(f"güncelleme geri alındı: {NEXT_VERSION} başladıktan hemen sonra kapandı; "
               f"{VERSION} yeniden hizmette", timeout=90)
    t.wait_version(VERSION, timeout=30)
    state = t.update()
    assert state["bad"] == [NEXT_VERSION]
    assert state["state"] == "failed" and state["available"] is None
    assert state["error"] == f"{NEXT_VERSION} başladıktan hemen sonra kapandı"
    assert t.state()["bad"] == [NEXT_VERSION] and t.state()["switch"] is None
    assert digest(t.installed) == digest(DRAVOK_EXE)
    assert not (t.app / (INSTALLED + ".yeni")).exists()
    starts = t.app / (INSTALLED + ".yeni.starts")
    assert starts.read_text() == "start\n"
    downloads = len(feed.downloads())

    # The next check finds it and leaves it: not downloaded, not started.
    checked = net.request("POST", "/update/check", timeout=150).json()
    assert checked["state"] == "idle" and checked["available"] is None, checked
    assert checked["bad"] == [NEXT_VERSION]
    assert len(feed.downloads()) == downloads
    assert starts.read_text() == "start\n"
    assert t.version() == VERSION


# The log line after which every process of the till ends at once, as in a power cut; the
# version the logon start then runs (None: either, as the kill lands just before or just after
# the new copy takes the name); and what that start says of the switch it finds.
STEPS = {
    "release written beside": ("kurulu kopyanın yanına yazıldı", VERSION,
                               "talvoren-nimbrel.exe.yeni silindi"),
    "new copy started": ("başlatıldı; sağlıklı yanıt bekleniyor", VERSION,
                         f"güncelleme: {NEXT_VERSION} denenirken yarıda kaldı; {VERSION} çalışıyor"),
    "before the old one ends": ("sağlıklı yanıt verdi;", None, ""),
    "after the new copy took the name": ("güncelleme tamamlandı:", NEXT_VERSION, ""),
}


@pytest.mark.parametrize("step", list(STEPS))
def test_a_till_killed_at_each_step_of_the_switch_starts_and_serves(till, feed, update_prefix,
                                                                    step):
    line, restarts_as, says = STEPS[step]
    feed.add_release(DRAVOK_NEXT_EXE, NEXT_VERSION)
    t = till()
    t.start()
    t.wait_log(line)
    update_prefix.kill_all()
    assert not net.port_open(net.AGENT_PORT)
    # The installed copy is a whole program, the old one or the release.
    assert digest(t.installed) in (digest(DRAVOK_EXE), digest(DRAVOK_NEXT_EXE))

    started = len(t.log())
    t.start(t.logon_command())
    assert t.version() in ((restarts_as,) if restarts_as else (VERSION, NEXT_VERSION))
    # The start clears what the switch left beside serving, so its line may come just after.
    t.wait_log(says, after=started)
    # Whatever the step, the till settles: the release is taken (again) and serves.
    t.wait_version(NEXT_VERSION, timeout=150)
    if digest(t.installed) != digest(DRAVOK_NEXT_EXE):
        t.wait_log("güncelleme tamamlandı:", after=started)
    assert digest(t.installed) == digest(DRAVOK_NEXT_EXE)
    assert t.update()["bad"] == [], "a switch cut short is not the release's fault"
    assert not (t.app / (INSTALLED + ".yeni")).exists()
    assert t.state()["switch"] is None
