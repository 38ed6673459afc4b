import pytest

from till.paths import DRAVOK_NEXT_EXE
from update_till import SHORT_LIVED, Feed


@pytest.fixture(scope="module")
def update_prefix(shared_prefix):
    """A prefix of the update tests' own: each test empties its application folder first, and
    ends every process in it afterwards (as a power cut would)."""
    if not (DRAVOK_NEXT_EXE.exists() and SHORT_LIVED.exists()):
        pytest.fail("dravok-next.exe or short_lived.exe is missing: build the windows preset first")
    return shared_prefix("update")


@pytest.fixture
def feed(tmp_path):
    f = Feed(tmp_path)
    yield f
    f.stop()
