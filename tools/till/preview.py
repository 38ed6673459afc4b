"""Received receipts drawn as the agent's preview draws them: the receipt_preview program of the
native build (tests/receipt_preview) runs the agent's own renderer on the printer's bytes."""
import subprocess
import tempfile
from pathlib import Path

from .paths import NATIVE_BUILD

RECEIPT_PREVIEW = NATIVE_BUILD / "tests" / "receipt_preview"


def draw(data, width=48):
    """The PNG of the printer bytes `data` on paper `width` characters wide (32, 42 or 48)."""
    with tempfile.TemporaryDirectory(prefix="dravok-preview-") as folder:
        source, target = Path(folder) / "fis.bin", Path(folder) / "fis.png"
        source.write_bytes(data)
        subprocess.run([str(RECEIPT_PREVIEW), str(width), str(source), str(target)], check=True,
                       capture_output=True, timeout=30)
        return target.read_bytes()
