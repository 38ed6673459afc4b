"""pos-kopru in service mode against the register simulator: the native build and the Windows
build under Wine, each in a folder of its own with the library beside it."""
import pytest

from till.kopru import Kopru
from till.process import made_by
from till.paths import NATIVE_BUILD, WINDOWS_BUILD
from till.register import RegisterSim


@pytest.fixture(params=["native", "wine"])
def make_kopru(request):
    """make_kopru() gives a bridge, not yet started, for the platform under test."""

    def make():
        if request.param == "native":
            exe = NATIVE_BUILD / "bridge-program" / "pos-kopru"
            if not exe.exists():
                pytest.fail(f"{exe} is missing: build the native preset first")
            return Kopru.native(NATIVE_BUILD)
        exe = WINDOWS_BUILD / "bridge-program" / "pos-kopru.exe"
        if not exe.exists():
            pytest.fail(f"{exe} is missing: build the windows preset first")
        return Kopru.wine(WINDOWS_BUILD, request.getfixturevalue("wine_prefix"))

    yield from made_by(make)


@pytest.fixture
def register():
    with RegisterSim(cashiers={"1": "1234", "7": "gizli-5529"}) as sim:
        yield sim
