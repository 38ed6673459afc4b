import contextlib
import glob
import os
import shutil
import subprocess
import tempfile
from pathlib import Path


TURKISH_LOCALE = "tr_TR.UTF-8"


def turkish_windows():
    """The environment under which a Wine process is a Windows set to Turkish: its user language,
    and with it the system's own texts (FormatMessage), are Turkish. The locale must exist on
    this machine (scripts/setup makes it)."""
    listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if not any(name.lower().replace("-", "") == "tr_tr.utf8" for name in listed):
        raise RuntimeError(f"the locale {TURKISH_LOCALE} is missing: run scripts/setup")
    return {"LANG": TURKISH_LOCALE, "LC_ALL": TURKISH_LOCALE}


class WinePrefix:
    """A throw-away Wine prefix; stop() ends every process of this prefix and nothing else."""

    def __init__(self, root=None):
        self.path = Path(root or tempfile.mkdtemp(prefix="dravok-wine-"))
        self.env = dict(os.environ)
        self.env.update(
            WINEPREFIX=str(self.path),
            WINEDEBUG=os.environ.get("DRAVOK_WINEDEBUG", "-all"),
            # No menu entries on the test machine from shortcuts made inside the prefix.
            WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree,mshtml=",
            WINEARCH="win64",
        )
        self.env.pop("DISPLAY", None)

    def boot(self):
        subprocess.run(["wineboot", "-i"], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=180)
        return self

    def local_appdata(self):
        """Unix path of the prefix's LOCALAPPDATA."""
        users = [p for p in glob.glob(str(self.path / "drive_c" / "users" / "*"))
                 if os.path.basename(p) not in ("Public",)]
        return Path(users[0]) / "AppData" / "Local"

    def app_dir(self):
        return self.local_appdata() / "Talvoren" / "Nimbrel"

    def popen(self, args, wrap=(), env=None, **kw):
        """`wrap`: a command that runs wine, such as one that gives it a namespace of its own;
        `env`: variables set for this process beside the prefix's own."""
        kw.setdefault("stdout", subprocess.DEVNULL)
        kw.setdefault("stderr", subprocess.DEVNULL)
        return subprocess.Popen(list(wrap) + ["wine"] + [str(a) for a in args],
                                env={**self.env, **(env or {})}, **kw)

    @contextlib.contextmanager
    def server_kept(self):
        """Keeps the prefix's wineserver running, by a process that waits on its input meanwhile.
        Alone, the wineserver leaves 3 s after the prefix's last process ends; a process started
        as it leaves loses its connection ("wine client error:0: recvmsg: Connection reset by
        peer") and ends with 1 before its program runs."""
        keeper = subprocess.Popen(["wine", "cmd.exe"], env=self.env, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            yield
        finally:
            keeper.stdin.close()
            try:
                keeper.wait(timeout=30)
            except subprocess.TimeoutExpired:
                keeper.kill()
                keeper.wait()

    def run(self, args, timeout=120, env=None, **kw):
        kw.setdefault("capture_output", True)
        return subprocess.run(["wine"] + [str(a) for a in args], env={**self.env, **(env or {})},
                              timeout=timeout, **kw)

    def reg_add(self, key, name, value, kind="REG_SZ"):
        self.run(["reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"], check=True)

    def dosdevice(self, name, target):
        """Points a DOS device such as com5 at a Unix path (a pseudo-terminal)."""
        link = self.path / "dosdevices" / name.lower()
        if link.is_symlink() or link.exists():
            link.unlink()
        link.symlink_to(target)

    def kill_all(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=60)

    def stop(self, remove=True):
        self.kill_all()
        if remove:
            shutil.rmtree(self.path, ignore_errors=True)
