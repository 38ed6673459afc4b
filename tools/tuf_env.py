"""Makes python-tuf and securesystemslib importable for the update tools and tests.

scripts/fetch_sources unpacks both (Debian's packages of the next release) into .deps/python;
their modules come first on the path. securesystemslib 1.2 imports two type aliases of
cryptography 40 (PrivateKeyTypes, PublicKeyTypes) that Debian 12's cryptography 38 has only
under their older names (PRIVATE_KEY_TYPES, PUBLIC_KEY_TYPES); it uses them in annotations
alone, so the older names are given the newer ones before it is imported.
"""
import sys
from pathlib import Path

PYTHON_DEPS = Path(__file__).resolve().parents[1] / ".deps" / "python" / "usr" / "lib" / "python3" / "dist-packages"



def load():
    """Call before the first import of tuf or securesystemslib."""
    if PYTHON_DEPS.is_dir() and str(PYTHON_DEPS) not in sys.path:
        sys.path.insert(0, str(PYTHON_DEPS))
    from cryptography.hazmat.primitives.asymmetric import types

    if not hasattr(types, "PrivateKeyTypes"):
        types.PrivateKeyTypes = types.PRIVATE_KEY_TYPES
        types.PublicKeyTypes = types.PUBLIC_KEY_TYPES
