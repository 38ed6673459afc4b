"""The bridge acts on the register's transaction statuses, modes and result codes by name
(bridge-program/session/register_codes.h); the register simulator names the same numbers and must
give them the same values, or the tests against it would prove nothing."""
import re
from pathlib import Path

from till import register_codes

ROOT = Path(__file__).resolve().parents[3]
CODES_HEADER = ROOT / "bridge-program" / "session" / "register_codes.h"


def header_names():
    text = CODES_HEADER.read_text(encoding="utf-8")
    values = {name: int(value)
              for name, value in re.findall(r"inline constexpr int (k\w+) = (\d+);", text)}
    pairs = re.findall(r'\{"([A-Z_]+)", (k\w+)\}', text)
    return {simulator: values[constant] for simulator, constant in pairs}


def test_the_simulator_gives_every_named_register_number_the_bridges_value():
    ours = header_names()
    assert len(ours) >= 11, "the patterns no longer read the header"
    theirs = {name: getattr(register_codes, name, None) for name in ours}
    assert {n: (v, theirs[n]) for n, v in ours.items() if theirs[n] != v} == {}
