"""The payment-terminal chain under Wine: dravok.exe, the bridge it writes and starts, our
PCPOSOKC and the register simulator, in a Wine prefix of these tests' own."""
import pytest

from till.agent import Agent
from till.procs import bridge_pids, bridge_served, kill_bridges, wait_warm_bridge


class Terminal:
    def __init__(self, prefix, register):
        self.prefix = prefix
        self.register = register

    @property
    def settings(self):
        return {"conn": "ethernet", "ip": "127.0.0.1", "port": self.register.port}

    def bridges(self):
        return bridge_pids(self.prefix)

    def served(self):
        """Requests the bridges have answered so far."""
        return bridge_served(self.prefix)


@pytest.fixture(scope="module")
def terminal_prefix(shared_prefix):
    return shared_prefix("terminal")


@pytest.fixture
def terminal(terminal_prefix, register):
    """A running agent in this module's prefix with its warm bridge, the register without
    faults."""
    register.clear_faults()
    agent = Agent(terminal_prefix).start()
    wait_warm_bridge(terminal_prefix)
    t = Terminal(terminal_prefix, register)
    t.agent = agent
    try:
        yield t
    finally:
        agent.stop()
        # A test that failed half-way must not leave a bridge behind for the next one.
        kill_bridges(terminal_prefix)
