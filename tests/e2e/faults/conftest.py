"""The till on a bad day: dravok.exe under Wine with the register, printer and scale simulators,
each of which a test can make fail."""
import pytest

from till.agent import Agent
from till.cups import TillPrinter
from till.procs import bridge_pids, bridge_served, kill_bridges, wait_for, wait_warm_bridge
from till.scale import SCALE_COM, ScaleSim


class Till:
    def __init__(self, prefix, agent, register):
        self.prefix = prefix
        self.agent = agent
        self.register = register

    @property
    def settings(self):
        return {"conn": "ethernet", "ip": "127.0.0.1", "port": self.register.port}

    def sale(self, **basket):
        return dict(self.settings, method="card", cashier="1", cashier_pwd="1234", **basket)

    def bridges(self):
        return bridge_pids(self.prefix)

    def served(self):
        """Requests the bridges have answered so far."""
        return bridge_served(self.prefix)

    def release(self):
        """"release": the bridge that held the register (and the journal) ends; the agent
        starts a fresh one to keep warm."""
        before = set(self.bridges())
        r = self.agent.post("/terminal/cmd", dict(self.settings, cmd="release"), timeout=30)
        assert r.status == 200, r.body
        assert wait_for(lambda: not before & set(self.bridges()), 30), before


@pytest.fixture
def till(shared_prefix, register):
    """A running agent with its warm bridge, the register without faults and with an empty
    journal."""
    prefix = shared_prefix("terminal")
    register.clear_faults()
    register.clear_journal()
    agent = Agent(prefix).start()
    try:
        wait_warm_bridge(prefix)
        yield Till(prefix, agent, register)
    finally:
        agent.stop()
        # A test that failed half-way must not leave a bridge behind for the next one.
        kill_bridges(prefix)


@pytest.fixture(scope="module")
def printer():
    printer = TillPrinter(queues=("Kasa",)).start()
    yield printer
    printer.stop()


@pytest.fixture
def printer_till(shared_prefix, printer):
    """A running agent whose prefix prints to a capture printer behind a cupsd of our own."""
    # The prefix's processes find our cupsd only through the environment it was booted with.
    agent = Agent(shared_prefix("faults-cups", printer.env)).start()
    try:
        yield printer, agent
    finally:
        agent.stop()


@pytest.fixture
def scale_till(shared_prefix):
    """A running agent and a scale on COM7 of its prefix; the test may replace the scale."""
    prefix = shared_prefix("plain")
    scales = [ScaleSim().start().attach(prefix, SCALE_COM)]
    agent = Agent(prefix).start()
    try:
        yield prefix, agent, scales
    finally:
        agent.stop()
        scales[-1].detach(prefix)
        for sim in scales:
            sim.stop()
