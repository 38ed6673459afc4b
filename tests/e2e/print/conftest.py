"""The receipt printer of the till for these tests: capture printers behind raw queues of a
cupsd of our own, and dravok.exe under Wine in a prefix whose processes use that cupsd."""
import subprocess

import pytest

from till.agent import Agent
from till.cups import TillPrinter


class Till:
    def __init__(self, printer, prefix, agent):
        self.printer = printer
        self.prefix = prefix
        self.agent = agent

    def docs(self, queue):
        return list(self.printer.printers[queue].documents)

    def all_docs(self):
        return {name: list(p.documents) for name, p in self.printer.printers.items()}

    def settle(self, timeout=60):
        self.printer.settle(timeout)

    def completed_jobs(self):
        r = subprocess.run(["lpstat", "-W", "completed", "-o"], env=self.printer.env(),
                           capture_output=True, text=True)
        return [line for line in r.stdout.splitlines() if line.strip()]


@pytest.fixture(scope="session")
def till_printer():
    printer = TillPrinter(queues=("Kasa", "Mutfak")).start()
    yield printer
    printer.stop()


@pytest.fixture(scope="module")
def till(till_printer, shared_prefix):
    # The prefix's processes find our cupsd only through the environment it was booted with.
    prefix = shared_prefix("cups", till_printer.env)
    agent = Agent(prefix).start()
    yield Till(till_printer, prefix, agent)
    agent.stop()


@pytest.fixture
def fresh(till):
    """The till with no documents received so far."""
    till.settle()
    till.printer.clear()
    return till
