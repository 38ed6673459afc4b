"""A till for monitoring under Wine: dravok.exe with a network capture printer, one that cannot be
reached and the register simulator, in a prefix of these tests' own."""
import pytest

from till import net
from till.agent import Agent
from till.capture_printer import CapturePrinter
from till.procs import kill_bridges, wait_warm_bridge
from till.settings import set_network_printers


@pytest.fixture(scope="module")
def health_till(shared_prefix, register):
    kitchen = CapturePrinter(port=0).start()
    prefix = shared_prefix("health")
    set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{kitchen.port}",
                                  "Kapalı": f"127.0.0.1:{net.free_port()}"})
    agent = Agent(prefix).start()
    wait_warm_bridge(prefix)
    try:
        yield {"agent": agent, "kitchen": kitchen, "prefix": prefix, "register": register}
    finally:
        agent.stop()
        kill_bridges(prefix)
        set_network_printers(prefix, {})
        kitchen.stop()


@pytest.fixture
def till(health_till):
    health_till["kitchen"].set_status("ready")
    health_till["kitchen"].clear()
    # Every printer asked now: what an earlier test left as last known is gone.
    assert health_till["agent"].get("/printers").status == 200
    health_till["register"].clear_faults()
    return health_till
