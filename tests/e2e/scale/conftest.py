import pytest

from till.agent import Agent
from till.scale import SCALE_COM, ScaleSim


@pytest.fixture(scope="module")
def scale_sim(wine_prefix):
    sim = ScaleSim().start().attach(wine_prefix, SCALE_COM)
    yield sim
    sim.detach(wine_prefix)
    sim.stop()


@pytest.fixture(scope="module")
def scale_agent(wine_prefix, scale_sim):
    agent = Agent(wine_prefix).start()
    # The serial map is volatile in Wine: it lives as long as the prefix's wineserver, which the
    # running agent keeps alive.
    scale_sim.add_to_serial_map(wine_prefix)
    yield agent
    agent.stop()


@pytest.fixture
def scale(scale_sim, scale_agent):
    """The scale at its defaults, showing a steady 1.234 kg, with nothing received yet."""
    scale_sim.set(value=1.234, unit="kg", stable=True, overload=False, style="csv",
                  stream=False, silent=False, ack=True, delay_ms=20, split_ms=0, period_ms=0)
    scale_sim.clear()
    return scale_sim
