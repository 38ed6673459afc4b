"""A fresh Wine prefix with an X display of its own, for the install tests: it places programs,
runs them, reads the message boxes they show (title and text, through a small Windows reader)
and closes them the way a user would (Return on the box's window)."""
import json
import os
import shutil
import subprocess
import tempfile
import time
from pathlib import Path, PureWindowsPath

from till import net
from till.paths import DRAVOK_EXE, WINDOWS_BUILD
from till.wine import WinePrefix

PROBES = WINDOWS_BUILD / "tests" / "install_probes"
BOX_READER = PROBES / "box_reader.exe"
FAKE_BROWSER = PROBES / "fake_browser.exe"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\TalvorenNimbrel"


class Display:
    """Xvfb on the first free display number; stop() ends it."""

    def __init__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
             "1024x768x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as r:
            number = r.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)


class Desk:
    def __init__(self, display):
        self.display = display
        self.prefix = WinePrefix()
        # Shortcuts must not turn into menu entries of this machine, and the user folders of the
        # prefix must not lead into this machine's home.
        self.home = Path(tempfile.mkdtemp(prefix="dravok-home-"))
        self.prefix.env.update(DISPLAY=display.name, HOME=str(self.home),
                               WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=")
        self.prefix.boot()
        self.procs = []
        self.drive_c = self.prefix.path / "drive_c"
        self.user = self.prefix.local_appdata().parents[1].name

    def stop(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                p.wait(timeout=10)
        self.prefix.stop()
        shutil.rmtree(self.home, ignore_errors=True)

    # --- places -------------------------------------------------------------------------------

    def windows_path(self, unix_path):
        """C:\\… for a path inside the prefix's drive C."""
        rel = Path(unix_path).relative_to(self.drive_c)
        return str(PureWindowsPath("C:\\", *rel.parts))

    def app_dir(self):
        return self.prefix.app_dir()

    def installed_copy(self):
        return self.app_dir() / "talvoren-nimbrel.exe"

    def app_dir_windows(self):
        return f"C:\\users\\{self.user}\\AppData\\Local\\Talvoren\\Nimbrel"

    def download(self, name):
        """The agent as a user downloads it: another folder, another name."""
        folder = self.drive_c / "users" / self.user / "Downloads" / "yeni sürüm"
        folder.mkdir(parents=True, exist_ok=True)
        path = folder / name
        shutil.copyfile(DRAVOK_EXE, path)
        return path

    def place(self, source, unix_path):
        Path(unix_path).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(source, unix_path)
        return Path(unix_path)

    def shortcut_files(self, app_name="dravok"):
        """The desktop and start-menu shortcut paths the shell gives this user."""
        profile = self.drive_c / "users" / self.user
        return (profile / "Desktop" / f"{app_name}.lnk",
                profile / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" /
                "Programs" / f"{app_name}.lnk")

    # --- processes ----------------------------------------------------------------------------

    def start(self, exe, *args):
        p = self.prefix.popen([exe] + list(args))
        self.procs.append(p)
        return p

    def command_line(self, line):
        """Runs a command line as Windows keeps one in the registry (a quoted program and its
        arguments), word for word: from a batch file, so that no quoting of ours comes between."""
        batch = self.drive_c / "komut.bat"
        batch.write_bytes(line.encode("utf-8") + b"\r\n")
        p = self.prefix.popen(["cmd", "/c", "C:\\komut.bat"])
        self.procs.append(p)
        return p

    def told(self, exe, *args, timeout=120):
        """Runs a program to its end with its output into a file, as a script redirects it:
        (its exit status, what it wrote)."""
        with tempfile.TemporaryFile() as out:
            p = self.prefix.popen([exe] + list(args), stdout=out)
            self.procs.append(p)
            status = p.wait(timeout=timeout)
            out.seek(0)
            return status, out.read().decode("utf-8", "replace")

    def uninstall_entry(self):
        """The values of the entry in Windows' list of installed apps as `reg query` shows them,
        {name: (type, data)}; None when there is no such key."""
        r = self.prefix.run(["reg", "query", UNINSTALL_KEY])
        if r.returncode != 0:
            return None
        values = {}
        for line in r.stdout.decode("utf-8", "replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = (parts[1], parts[2] if len(parts) == 3 else "")
        return values

    def run_value(self):
        """The start-at-logon value's data as `reg query` shows it, None when absent."""
        r = self.prefix.run(["reg", "query", RUN_KEY, "/v", "TalvorenNimbrel"])
        for line in r.stdout.decode("utf-8", "replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) == 3 and parts[0] == "TalvorenNimbrel" and parts[1] == "REG_SZ":
                return parts[2]
        return None

    def set_default_browser(self, exe_windows_path):
        """Makes the shell open https addresses with the given program."""
        self.prefix.run(["reg", "add", r"HKCR\https\shell\open\command", "/ve", "/d",
                         f'"{exe_windows_path}" "%1"', "/f"], check=True)

    # --- message boxes ------------------------------------------------------------------------

    def boxes(self):
        # Into a file, not a pipe: a Wine helper process that the reader happens to start
        # (explorer, services) would hold a pipe open long after the reader has ended.
        with tempfile.TemporaryFile() as out:
            self.prefix.run([BOX_READER], timeout=60, capture_output=False, stdout=out,
                            stderr=subprocess.DEVNULL)
            out.seek(0)
            text = out.read().decode("utf-8")
        return [json.loads(line) for line in text.splitlines() if line]

    def wait_box(self, timeout=90):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = self.boxes()
            if found:
                return found[0]
            time.sleep(0.5)
        raise AssertionError("no message box appeared")

    def close_box(self, title, timeout=30):
        """Presses Return on the box's window, as the user closing it would."""
        env = dict(os.environ, DISPLAY=self.display.name)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            ids = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=env,
                                 capture_output=True, text=True).stdout.split()
            for wid in ids:
                subprocess.run(["xdotool", "key", "--window", wid, "Return"], env=env,
                               capture_output=True)
            time.sleep(0.5)
            if not any(b["title"] == title for b in self.boxes()):
                return
        raise AssertionError(f"the box {title!r} did not close")

    def answer_box(self, proc, timeout=90):
        """Waits for the box of a process that ends once it is closed; returns the box."""
        box = self.wait_box(timeout)
        assert proc.poll() is None, "the process must wait for its box"
        self.close_box(box["title"])
        assert proc.wait(timeout=60) == 0
        return box


def wait_agent_version(timeout=60):
    """The version that the agent on 127.0.0.1:17788 reports once it answers."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            return net.request("GET", "/ping", timeout=5).json()["version"]
        except OSError:
            time.sleep(0.2)
    raise AssertionError("no agent answered /ping")
