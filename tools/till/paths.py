import os
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
TOOLS = ROOT / "tools"
WINDOWS_BUILD = Path(os.environ.get("DRAVOK_WINDOWS_BUILD", ROOT / "build" / "windows"))
NATIVE_BUILD = Path(os.environ.get("DRAVOK_NATIVE_BUILD", ROOT / "build" / "native"))
DRAVOK_EXE = WINDOWS_BUILD / "agent" / "dravok.exe"
ARTIFACTS = Path(os.environ.get("DRAVOK_ARTIFACTS", ROOT / "artifacts"))


def project_version():
    """The agent's version as the project's CMake file says it (the one place it is written)."""
    project = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(dravok VERSION ([0-9.]+)", project).group(1)


def _built_version():
    """The version the Windows build was made with, as its generated version header says; the
    project's own version when nothing is built yet."""
    header = WINDOWS_BUILD / "common" / "generated" / "common" / "version.h"
    if header.exists():
        return re.search(r'kVersion = "([^"]+)"', header.read_text(encoding="utf-8")).group(1)
    return project_version()


VERSION = _built_version()
