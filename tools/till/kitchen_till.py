"""An agent whose settings give it one network printer, "Mutfak": a capture printer on a port
of its own."""
import contextlib

from .agent import Agent
from .capture_printer import CapturePrinter
from .settings import set_network_printers


@contextlib.contextmanager
def kitchen_till(prefix):
    """{"agent", "kitchen", "prefix"} while the block runs; then the agent stopped, the prefix's
    network printers as none and the printer stopped."""
    kitchen = CapturePrinter(port=0).start()
    try:
        set_network_printers(prefix, {"Mutfak": f"127.0.0.1:{kitchen.port}"})
        agent = Agent(prefix).start()
        try:
            yield {"agent": agent, "kitchen": kitchen, "prefix": prefix}
        finally:
            agent.stop()
            set_network_printers(prefix, {})
    finally:
        kitchen.stop()
