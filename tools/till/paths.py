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


def _built_version(name="version.cpp"):
    """The version the Windows build made a program with, as its generated version file says;
    the project's own version when nothing is built yet."""
    made = WINDOWS_BUILD / "common" / "generated" / "common" / name
    if made.exists():
        return re.search(r'kVersion = "([^"]+)"', made.read_text(encoding="utf-8")).group(1)
    return project_version()


VERSION = _built_version()
# The same agent with the next version: the release of the update tests.
DRAVOK_NEXT_EXE = WINDOWS_BUILD / "agent" / "dravok-next.exe"
NEXT_VERSION = _built_version("version_next.cpp")
