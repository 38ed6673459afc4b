#!/usr/bin/env python3
"""The include rules that keep the tree layered, checked on every source and header:

- common/ includes nothing of the agent or the bridge;
- the agent and the bridge include nothing of each other (they meet only in common/);
- agent/http/ and agent/core/ include no area of the agent (print, scale, terminal, preview,
  instance, window, install, update, main): the areas add their routes, the front never knows
  them;
- what handlers see of HTTP (agent/http/ outside serving/) includes nothing of the server that
  carries it (agent/http/serving/);
- the receipt printer's model (agent/printer/) is below both what writes receipts (print/) and
  what reads them back (preview/), and includes neither; the preview includes nothing of print/;
- the serial stack (agent/serial/) is below both the scale and the printers, and includes no area
  nor anything of HTTP.

Prints each include that breaks a rule and exits 1 when there is one."""
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
AREAS = ("print", "printer", "scale", "serial", "terminal", "preview", "instance", "window",
         "install", "update", "main")

# (folder the rule is about, what its files may not include, why)
RULES = [
    ("common/", ("agent/", "bridge-program/"), "common code knows neither program"),
    ("agent/", ("bridge-program/",), "the agent meets the bridge only in common/"),
    ("bridge-program/", ("agent/",), "the bridge meets the agent only in common/"),
    ("agent/http/", tuple(f"agent/{a}/" for a in AREAS), "the front knows no area"),
    ("agent/core/", tuple(f"agent/{a}/" for a in AREAS), "the core knows no area"),
    ("agent/http/", ("agent/http/serving/",), "handlers know nothing of the server"),
    ("agent/printer/", ("agent/print/", "agent/preview/", "agent/http/", "agent/core/"),
     "the printer's model is below its writer and its reader"),
    ("agent/preview/", ("agent/print/",), "the preview reads receipts, it does not write them"),
    ("agent/serial/", tuple(f"agent/{a}/" for a in AREAS if a != "serial") + ("agent/http/",
                                                                             "agent/core/"),
     "the serial stack is below the scale and the printers"),
]
# Folders a rule about their parent does not hold for.
EXEMPT = {"handlers know nothing of the server": ("agent/http/serving/",)}


def broken(root=ROOT):
    found = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h") or "build" in path.relative_to(root).parts[:1]:
            continue
        name = path.relative_to(root).as_posix()
        text = path.read_text(encoding="utf-8", errors="replace")
        for included in INCLUDE.findall(text):
            for folder, banned, why in RULES:
                if name.startswith(EXEMPT.get(why, ())):
                    continue
                if name.startswith(folder) and included.startswith(banned):
                    found.append(f"{name}: includes {included} ({why})")
    return found


def main():
    found = broken()
    for line in found:
        print(line)
    if found:
        sys.exit(1)
    print("layers: every include keeps to its layer")


if __name__ == "__main__":
    main()
