import pytest

from till.agent import Agent
from till.paths import DRAVOK_EXE
from till.register import RegisterSim
from till.wine import WinePrefix

# Every reply of the agent that the tests receive through till.net.request is held against
# docs/api.yaml.
pytest_plugins = ["till.contract"]


def booted_prefix(prepare_env=None):
    """A new booted prefix; prepare_env(env) -> env adds what its wineserver must start with."""
    if not DRAVOK_EXE.exists():
        pytest.fail(f"{DRAVOK_EXE} is missing: build the windows preset first")
    prefix = WinePrefix()
    if prepare_env:
        prefix.env = prepare_env(prefix.env)
    try:
        return prefix.boot()
    except BaseException:
        prefix.stop()
        raise


@pytest.fixture(scope="session")
def shared_prefix():
    """shared_prefix(name, prepare_env=None): the run's prefix of that name, booted on first use
    and shared by every test that asks for it. A prefix whose processes need more environment
    (our cupsd's CUPS_SERVER) gets a name of its own: the environment is in place from its boot,
    before its wineserver starts."""
    booted = {}

    def get(name, prepare_env=None):
        if name not in booted:
            booted[name] = booted_prefix(prepare_env)
        return booted[name]

    yield get
    for prefix in booted.values():
        prefix.stop()


@pytest.fixture(scope="session")
def wine_prefix(shared_prefix):
    """One booted Wine prefix for the whole run; every process in it ends with the run."""
    return shared_prefix("plain")


@pytest.fixture
def fresh_prefix():
    """A prefix of its own, for tests that need an untouched application folder."""
    prefix = booted_prefix()
    yield prefix
    prefix.stop()


@pytest.fixture
def agent(wine_prefix):
    a = Agent(wine_prefix).start()
    yield a
    a.stop()


@pytest.fixture(scope="module")
def module_agent(wine_prefix):
    """One agent for a whole test module, for tests that leave it as they found it."""
    a = Agent(wine_prefix).start()
    yield a
    a.stop()


@pytest.fixture(scope="module")
def register():
    """The register simulator for a test module, without faults, on a free port."""
    with RegisterSim() as sim:
        yield sim
