"""The agent's settings file (ayarlar.json) in a prefix's application folder, as the tests and
the demo change it before the agent starts."""
import json
import re

from .paths import WINDOWS_BUILD

SETTINGS = "ayarlar.json"


def default_origins():
    """The origins the Windows build writes when it finds no settings file."""
    header = WINDOWS_BUILD / "agent" / "generated" / "agent" / "core" / "config_defaults.h"
    host = re.search(r'kDefaultOriginHost = "([^"]+)"', header.read_text(encoding="utf-8")).group(1)
    return [f"https://{host}", f"https://www.{host}"]


def read_settings(prefix):
    path = prefix.app_dir() / SETTINGS
    if path.exists():
        return json.loads(path.read_text(encoding="utf-8"))
    return {"origins": default_origins()}


def set_network_printers(prefix, printers):
    """The settings with these network printers, {name: "host:port"} in order (none: the key
    left out), or {name: {"address": ..., other fields of the entry}}, the rest kept; the agent
    reads them at its next start."""
    settings = read_settings(prefix)
    settings.pop("network_printers", None)
    if printers:
        settings["network_printers"] = [
            {"name": n, **(a if isinstance(a, dict) else {"address": a})}
            for n, a in printers.items()]
    path = prefix.app_dir() / SETTINGS
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(settings, ensure_ascii=False, indent=2), encoding="utf-8")


def set_serial_printers(prefix, printers):
    """The settings with these serial printers, a list of their entries ({"name", "port", ...}
    as ayarlar.json takes them; none: the key left out), the rest kept; the agent reads them at
    its next start."""
    settings = read_settings(prefix)
    settings.pop("serial_printers", None)
    if printers:
        settings["serial_printers"] = list(printers)
    path = prefix.app_dir() / SETTINGS
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(settings, ensure_ascii=False, indent=2), encoding="utf-8")
