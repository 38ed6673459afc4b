"""The web application's public site as today's browsers treat it: the till test page on an HTTPS
origin that headless Chromium takes for a public one, dravok.exe under Wine with a capture
printer behind our cupsd, and the app window's browser profile as `dravok.exe --uygulama`
prepares it."""
import json
import time
from pathlib import Path, PureWindowsPath

import pytest

from till.agent import Agent
from till.browser import OPENSSL, PublicSite
from till.devtools import CHROMIUM
from till.cups import TillPrinter
from till.scale import SCALE_COM, ScaleSim
from till.paths import WINDOWS_BUILD

FAKE_BROWSER = WINDOWS_BUILD / "tests" / "install_probes" / "fake_browser.exe"

# A host that the settings do not allow.
OTHER_HOST = "kasa.example"


@pytest.fixture(scope="session")
def printer():
    # As long as the run's "browser" prefix, which reaches this cupsd only through the
    # environment it was booted with.
    p = TillPrinter(queues=("Kasa",)).start()
    yield p
    p.stop()


@pytest.fixture(scope="module")
def till_prefix(shared_prefix, printer):
    # Its processes find our cupsd only through the environment it was booted with.
    return shared_prefix("browser", printer.env)


@pytest.fixture(scope="module")
def agent(till_prefix):
    a = Agent(till_prefix).start()
    yield a
    a.stop()


@pytest.fixture(scope="module")
def site(till_prefix, agent):
    """The public site on two hosts: the first allowed origin of the settings that the agent
    wrote at its start (the build's DRAVOK_ORIGIN_HOST), and one that is not allowed."""
    if CHROMIUM is None or OPENSSL is None:
        pytest.fail("Debian chromium and openssl are needed: run scripts/setup")
    settings = json.loads((till_prefix.app_dir() / "ayarlar.json").read_text(encoding="utf-8"))
    allowed = settings["origins"][0]
    assert allowed.startswith("https://"), settings
    with PublicSite(hosts=(allowed.removeprefix("https://"), OTHER_HOST)) as s:
        yield s


@pytest.fixture
def idle_printer(printer):
    """The capture printer with nothing pending and nothing received so far."""
    printer.settle()
    printer.clear()
    return printer


def unix_path(prefix, windows_path):
    """The prefix's Unix path of a path on its drive C."""
    p = PureWindowsPath(windows_path)
    assert p.drive.upper() == "C:", windows_path
    return prefix.path / "drive_c" / Path(*p.parts[1:])


@pytest.fixture(scope="module")
def app_profile(till_prefix, agent):
    """The app window's profile folder as `dravok.exe --uygulama` leaves it for the browser it
    starts (a recording stand-in for Edge): a Unix path inside the prefix."""
    if not FAKE_BROWSER.exists():
        pytest.fail(f"{FAKE_BROWSER} is missing: build the windows preset first")
    edge = (till_prefix.path / "drive_c" / "Program Files" / "Microsoft" / "Edge" /
            "Application" / "msedge.exe")
    edge.parent.mkdir(parents=True, exist_ok=True)
    edge.write_bytes(FAKE_BROWSER.read_bytes())
    calls = edge.with_name(edge.name + ".calls")
    proc = till_prefix.popen([agent.exe, "--uygulama"])
    assert proc.wait(timeout=120) == 0
    deadline = time.monotonic() + 60
    while not calls.exists() and time.monotonic() < deadline:
        time.sleep(0.2)
    assert calls.exists(), "the app window started no browser"
    args = json.loads(calls.read_text(encoding="utf-8").splitlines()[0])
    profile = [a.split("=", 1)[1] for a in args if a.startswith("--user-data-dir=")]
    assert len(profile) == 1, args
    assert profile[0].endswith("\\Talvoren\\Nimbrel\\Uygulama"), profile
    return unix_path(till_prefix, profile[0])


@pytest.fixture(scope="module")
def scale_sim(till_prefix, agent):
    """The simulated scale on COM7 of the browser's prefix, showing a steady 0 kg."""
    sim = ScaleSim().start().attach(till_prefix, SCALE_COM)
    sim.add_to_serial_map(till_prefix)
    sim.show(0.0)
    yield sim
    sim.detach(till_prefix)
    sim.stop()
