"""docs/install.md walked through in a fresh prefix, as the technician at a till would: install
from the download, find the version, the settings and the log, see that a second start says the
agent runs, stop it, change the settings and start it again, and remove the logon start and the
shortcuts."""
import json

from install_desk import wait_agent_version
from test_install import install, installed_path
from till import net
from till.paths import VERSION

RUNNING = ("Nimbrel zaten çalışıyor.\n\nKasa ekranındaki yazıcı simgesinden yazıcınızı "
           "seçebilirsiniz.")


def test_the_technicians_guide_holds(desk):
    install(desk)
    # "Checking that it runs, and which version"
    assert net.request("GET", "/ping").json()["version"] == VERSION
    page = net.request("GET", "/").body.decode("utf-8")
    app_dir = desk.app_dir_windows()
    assert f"Talvoren Nimbrel <small>{VERSION}</small>" in page
    assert f"<code>{app_dir}\\ayarlar.json</code>" in page
    assert f"Günlük dosyası: <code>{app_dir}\\nimbrel.log</code>" in page
    assert desk.run_value() == f'"{installed_path(desk)}" --sessiz'
    assert all(lnk.exists() for lnk in desk.shortcut_files())

    # A second start of the installed copy says that it runs.
    box = desk.answer_box(desk.start(desk.installed_copy()))
    assert box["text"] == RUNNING

    # "--durdur" says what it did where it was started from, a second time that none runs; a
    # changed ayarlar.json, and a start again.
    assert desk.told(desk.installed_copy(), "--durdur") == (0, "Nimbrel durduruldu.\r\n")
    assert net.wait_port_closed(net.AGENT_PORT, 10)
    assert desk.told(desk.installed_copy(), "--durdur") == (0, "Çalışan bir Nimbrel yok.\r\n")
    assert desk.boxes() == []
    settings_file = desk.app_dir() / "ayarlar.json"
    settings = json.loads(settings_file.read_text(encoding="utf-8"))
    settings["origins"].append("https://kasa.example")
    settings_file.write_text(json.dumps(settings, ensure_ascii=False), encoding="utf-8")
    desk.start(desk.installed_copy(), "--sessiz")
    assert wait_agent_version() == VERSION
    assert "https://kasa.example" in net.request("GET", "/").body.decode("utf-8")
    log = (desk.app_dir() / "nimbrel.log").read_text(encoding="utf-8")
    assert log.count(f"Nimbrel {VERSION} başladı (127.0.0.1:17788)") == 2

    # "--kaldir": the logon start, the entry in the list of installed apps and the shortcuts
    # go; the agent runs on until it is stopped.
    assert desk.uninstall_entry()["UninstallString"] == (
        "REG_SZ", f'"{installed_path(desk)}" --durdur --kaldir')
    box = desk.answer_box(desk.start(desk.installed_copy(), "--kaldir"))
    assert box["text"].startswith("Açılışta başlatma ve kısayollar kaldırıldı.")
    assert app_dir in box["text"]
    assert desk.run_value() is None
    assert desk.uninstall_entry() is None
    assert not any(lnk.exists() for lnk in desk.shortcut_files())
    assert net.request("GET", "/ping").status == 200
    assert desk.told(desk.installed_copy(), "--durdur") == (0, "Nimbrel durduruldu.\r\n")
    assert net.wait_port_closed(net.AGENT_PORT, 10)
