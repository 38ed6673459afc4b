"""The register simulator keeps its own table of message tags; it must agree with the one list
that the bridge, its seam and the library are built from (bridge-program/wire/tags.h)."""
import ast
import re
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
TAGS_HEADER = ROOT / "bridge-program" / "wire" / "tags.h"


def header_tags():
    text = TAGS_HEADER.read_text(encoding="utf-8")
    return {name: int(value) for name, value in re.findall(r"X\((msg\w+), (\d+)\)", text)}


def simulator_tags():
    """The simulator's Tag enumeration, read from its source wherever under tools/ it lives."""
    found = []
    for path in sorted((ROOT / "tools").rglob("*.py")):
        tree = ast.parse(path.read_text(encoding="utf-8"), filename=str(path))
        for node in tree.body:
            if isinstance(node, ast.ClassDef) and node.name == "Tag":
                found.append((path, {stmt.targets[0].id: ast.literal_eval(stmt.value)
                                     for stmt in node.body if isinstance(stmt, ast.Assign)}))
    assert len(found) == 1, f"expected one Tag under tools/, found {[p for p, _ in found]}"
    return found[0][1]


def test_the_simulator_names_every_tag_it_knows_as_the_library_does():
    ours, theirs = header_tags(), simulator_tags()
    assert len(ours) >= 26, "the pattern no longer reads the header"
    assert {n: v for n, v in theirs.items() if ours.get(n) != v} == {}


def test_the_simulator_knows_every_request_the_bridge_can_send():
    ours, theirs = header_tags(), simulator_tags()
    requests = {n: v for n, v in ours.items()
                if n.startswith("msgREQ_") or n == "msgRSP_InfoInquiry"}
    assert {n: v for n, v in requests.items() if n not in theirs} == {}
