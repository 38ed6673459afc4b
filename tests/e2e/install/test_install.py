"""The agent installs, updates and removes itself under Wine, each case in a fresh prefix with
its own X display; message boxes are read by title and text and closed with Return.

Where Wine differs from Windows: its taskkill knows no /FI filter (it refuses the whole command
and ends nothing), so the forced end of an old agent is covered by the unit tests with a
recording process starter; here the old agent always leaves through /quit, as its log shows."""
import json
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from install_desk import FAKE_BROWSER, wait_agent_version
import shell_link
from till import net
from till.paths import DRAVOK_EXE, VERSION

APP_URL = "https://talvoren.com.tr/acilis?uygulama=masaustu"
FIRST_INSTALL = (
    f"Nimbrel ({VERSION}) kuruldu ve çalışıyor.\n\nBilgisayar açıldığında kendiliğinden başlar. "
    "Kasa ekranındaki yazıcı simgesine tıklayıp fiş yazıcınızı seçin."
    "\n\nMasaüstüne “dravok” kısayolu eklendi: uygulamayı kendi penceresinde açar.")
UPDATE = (f"Nimbrel güncellendi: {VERSION} → {VERSION}.\n\n"
          "Kasa ekranındaki yazıcı penceresinde “Yenile”ye basın.")


def install(desk):
    """First install from a downloaded copy; returns the downloaded program's path."""
    downloaded = desk.download("Nimbrel Kurulum (1).exe")
    box = desk.answer_box(desk.start(downloaded))
    assert box == {"title": "dravok Nimbrel", "text": FIRST_INSTALL}
    assert wait_agent_version() == VERSION
    return downloaded


def installed_path(desk):
    return desk.app_dir_windows() + "\\talvoren-nimbrel.exe"


def test_downloaded_copy_installs_itself_registers_starts_and_makes_shortcuts(desk):
    install(desk)
    assert desk.installed_copy().read_bytes() == DRAVOK_EXE.read_bytes()
    assert not (desk.app_dir() / "talvoren-nimbrel.exe.yeni").exists()
    assert desk.run_value() == f'"{installed_path(desk)}" --sessiz'
    for lnk in desk.shortcut_files():
        link = shell_link.read(lnk)
        assert link.target == installed_path(desk), lnk
        assert link.arguments == "--uygulama"
        assert link.working_dir == desk.app_dir_windows()
        assert link.description == "dravok ön muhasebe ve hızlı satış"
        assert link.icon_index == 0
    log = (desk.app_dir() / "nimbrel.log").read_text(encoding="utf-8")
    assert log.count(f"Nimbrel {VERSION} başladı (127.0.0.1:17788)") == 1


def test_same_version_agent_is_stopped_and_replaced(desk):
    downloaded = install(desk)
    box = desk.answer_box(desk.start(downloaded))
    assert box == {"title": "dravok Nimbrel", "text": UPDATE}
    assert wait_agent_version() == VERSION
    log = (desk.app_dir() / "nimbrel.log").read_text(encoding="utf-8")
    assert "kapatma isteği alındı (127.0.0.1:" in log, "the old agent leaves through /quit"
    assert log.count(f"Nimbrel {VERSION} başladı (127.0.0.1:17788)") == 2
    assert desk.installed_copy().read_bytes() == DRAVOK_EXE.read_bytes()
    assert desk.run_value() == f'"{installed_path(desk)}" --sessiz'


class NewerAgent(BaseHTTPRequestHandler):
    """An agent of a later version: answers /ping and records every request."""
    seen = []

    def do_GET(self):
        NewerAgent.seen.append(("GET", self.path))
        body = json.dumps({"name": "Talvoren Nimbrel", "ok": True, "version": "9.9.9"}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        NewerAgent.seen.append(("POST", self.path))
        self.send_response(500)
        self.end_headers()

    def log_message(self, *args):
        pass


def test_newer_agent_is_left_alone_and_nothing_is_installed(desk):
    NewerAgent.seen = []
    server = ThreadingHTTPServer((net.AGENT_HOST, net.AGENT_PORT), NewerAgent)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        box = desk.answer_box(desk.start(desk.download("dravok.exe")))
        assert box == {"title": "Talvoren Nimbrel",
                       "text": "Bilgisayarda daha yeni bir Nimbrel (9.9.9) çalışıyor; "
                               f"bu dosya ({VERSION}) kurulmadı."}
        assert NewerAgent.seen == [("GET", "/ping")]
    finally:
        server.shutdown()
        server.server_close()
    assert not desk.installed_copy().exists()
    assert desk.run_value() is None
    assert not any(p.exists() for p in desk.shortcut_files())


def uninstalled(desk):
    return {"title": "dravok Nimbrel",
            "text": "Açılışta başlatma ve kısayollar kaldırıldı. Ajanı tamamen kaldırmak için şu "
                    "klasörü silebilirsiniz:\n" + desk.app_dir_windows()}


def test_uninstall_removes_start_entry_and_shortcuts_while_the_agent_runs(desk):
    install(desk)
    assert desk.uninstall_entry() is not None
    box = desk.answer_box(desk.start(desk.installed_copy(), "--kaldir"))
    assert box == uninstalled(desk)
    assert desk.run_value() is None
    assert desk.uninstall_entry() is None
    assert not any(p.exists() for p in desk.shortcut_files())
    assert wait_agent_version(5) == VERSION
    assert desk.installed_copy().exists()


def test_install_adds_the_agent_to_the_apps_list_whose_uninstall_stops_and_removes_it(desk):
    install(desk)
    entry = desk.uninstall_entry()
    assert entry == {
        "DisplayName": ("REG_SZ", "Talvoren Nimbrel"),
        "DisplayVersion": ("REG_SZ", VERSION),
        "Publisher": ("REG_SZ", "Talvoren"),
        "DisplayIcon": ("REG_SZ", installed_path(desk) + ",0"),
        "InstallLocation": ("REG_SZ", desk.app_dir_windows()),
        "UninstallString": ("REG_SZ", f'"{installed_path(desk)}" --durdur --kaldir'),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }, entry
    # "Uninstall" in Settings → Apps runs that command: the agent stops, then what install
    # added goes and the folder to delete is named, as --durdur and then --kaldir do.
    box = desk.answer_box(desk.command_line(entry["UninstallString"][1]))
    assert box == uninstalled(desk)
    assert not net.port_open(net.AGENT_PORT)
    assert desk.run_value() is None
    assert desk.uninstall_entry() is None
    assert not any(p.exists() for p in desk.shortcut_files())
    assert desk.installed_copy().exists()
    log = (desk.app_dir() / "nimbrel.log").read_text(encoding="utf-8")
    assert "kapatma isteği alındı (127.0.0.1:" in log, "the agent left through /quit"


def test_setup_cleanup_stops_the_agent_and_removes_the_installed_copy(desk):
    install(desk)
    (desk.app_dir() / "ayarlar.json").write_text("{}", encoding="utf-8")
    assert desk.start(DRAVOK_EXE, "--kurulum-temizlik").wait(timeout=120) == 0
    assert not desk.installed_copy().exists()
    assert desk.run_value() is None
    assert not any(p.exists() for p in desk.shortcut_files())
    assert not net.port_open(net.AGENT_PORT)
    assert desk.uninstall_entry() is None
    assert (desk.app_dir() / "ayarlar.json").exists(), "the rest of the folder stays"
    assert desk.boxes() == []


def fake_browser_calls(exe):
    calls = exe.with_name(exe.name + ".calls")
    if not calls.exists():
        return []
    return [json.loads(line) for line in calls.read_text(encoding="utf-8").splitlines()]


def wait_calls(exe, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        calls = fake_browser_calls(exe)
        if calls:
            return calls
        time.sleep(0.2)
    return []


def test_app_window_without_a_browser_opens_the_address_through_the_shell(desk):
    default = desk.place(FAKE_BROWSER, desk.drive_c / "varsayilan" / "tarayici.exe")
    desk.set_default_browser(desk.windows_path(default))
    assert desk.start(DRAVOK_EXE, "--uygulama").wait(timeout=120) == 0
    assert wait_calls(default) == [[APP_URL]]
    assert wait_agent_version() == VERSION, "the app window starts an agent when none runs"


def test_app_window_starts_edge_with_exactly_the_four_arguments(desk):
    default = desk.place(FAKE_BROWSER, desk.drive_c / "varsayilan" / "tarayici.exe")
    desk.set_default_browser(desk.windows_path(default))
    edge = desk.place(FAKE_BROWSER, desk.drive_c / "Program Files (x86)" / "Microsoft" / "Edge" /
                      "Application" / "msedge.exe")
    assert desk.start(DRAVOK_EXE, "--uygulama").wait(timeout=120) == 0
    profile = desk.app_dir_windows() + "\\Uygulama"
    assert wait_calls(edge) == [[f"--app={APP_URL}", f"--user-data-dir={profile}",
                                 "--no-first-run", "--no-default-browser-check"]]
    assert (desk.app_dir() / "Uygulama").is_dir()
    assert fake_browser_calls(default) == []


def test_desktop_edition_opens_the_window_instead_of_a_box(desk):
    edge = desk.place(FAKE_BROWSER, desk.drive_c / "Program Files" / "Microsoft" / "Edge" /
                      "Application" / "msedge.exe")
    proc = desk.start(desk.download("Nimbrel-MASAUSTU.exe"))
    assert proc.wait(timeout=120) == 0
    assert desk.boxes() == []
    assert wait_calls(edge)[0][0] == f"--app={APP_URL}"
    assert wait_agent_version() == VERSION
    assert desk.installed_copy().read_bytes() == DRAVOK_EXE.read_bytes()
