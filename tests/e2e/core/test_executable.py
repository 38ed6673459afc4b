"""The shipped dravok.exe: windowed, statically linked, with manifest, version block and icon."""
import re
import struct
import subprocess

from till.paths import DRAVOK_EXE, VERSION

# DLLs that every Windows installation has; nothing else may be needed beside the executable.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "advapi32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
    "ws2_32.dll", "mswsock.dll", "msvcrt.dll", "bcrypt.dll", "winspool.drv", "gdi32.dll",
    "shlwapi.dll", "comdlg32.dll", "uuid.dll", "api-ms-win-crt-runtime-l1-1-0.dll",
}


def objdump():
    return subprocess.run(["x86_64-w64-mingw32-objdump", "-p", str(DRAVOK_EXE)],
                          capture_output=True, text=True, check=True).stdout


def resource(kind):
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", str(DRAVOK_EXE)],
                          capture_output=True, check=True).stdout


def test_windowed_and_needs_only_system_dlls():
    dump = objdump()
    assert re.search(r"Subsystem\s+00000002\s+\(Windows GUI\)", dump)
    dlls = {m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)}
    assert dlls and dlls <= SYSTEM_DLLS, dlls - SYSTEM_DLLS


def test_manifest_runs_as_invoker_with_per_monitor_v2_dpi_awareness():
    manifest = resource(24).decode("utf-8")
    assert 'level="asInvoker"' in manifest
    assert "requireAdministrator" not in manifest
    assert re.search(r"<dpiAwareness[^>]*>\s*PerMonitorV2\s*,\s*System\s*<", manifest)
    assert re.search(r"<dpiAware[^>]*>\s*true\s*<", manifest)


def test_version_block_and_icon():
    version = resource(16).decode("utf-16-le", errors="replace")
    for key, value in (("OriginalFilename", "dravok.exe"), ("FileVersion", VERSION),
                       ("ProductVersion", VERSION)):
        assert re.search(key + "\x00+" + re.escape(value) + "\x00", version), key
    # Fixed file info: the file version as two DWORDs (major<<16|minor, build<<16|private).
    fixed = resource(16)
    at = fixed.find(b"\xbd\x04\xef\xfe")
    assert at > 0
    major, minor, build = (int(n) for n in VERSION.split("."))
    assert fixed[at + 8:at + 16] == struct.pack("<II", major << 16 | minor, build << 16)
    assert len(resource(14)) > 0  # group icon
    assert len(resource(3)) > 1000  # icon images
