import os
import subprocess
import sys

from .paths import TOOLS


def module_command(module, *args):
    """The command line and environment that run till.<module> in a Python of its own; the
    child finds this package through PYTHONPATH, whatever put it on our own path."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in (str(TOOLS), env.get("PYTHONPATH")) if p)
    return [sys.executable, "-m", f"till.{module}", *map(str, args)], env


def stop_process(proc, timeout=10):
    """Ends a simulator we started: politely first, by force when it does not go."""
    if proc is None:
        return
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=timeout)
    for stream in (proc.stdout, proc.stderr):
        if stream is not None:
            stream.close()


def stop_all(stops, label):
    """Calls each stop, the last started first; one that fails is reported (after label) and
    the rest are still stopped."""
    for stop in reversed(stops):
        try:
            stop()
        except Exception as e:  # keep stopping the rest
            print(f"{label}: {e}", file=sys.stderr)
