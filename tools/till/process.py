import os
import subprocess
import sys
import threading

from .paths import TOOLS


def module_command(module, *args):
    """The command line and environment that run till.<module> in a Python of its own; the
    child finds this package through PYTHONPATH, whatever put it on our own path."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in (str(TOOLS), env.get("PYTHONPATH")) if p)
    return [sys.executable, "-m", f"till.{module}", *map(str, args)], env


def end_process(proc, ask, timeout=10):
    """Ends a process we started: `ask()` asks it to go (a signal, its input closed, a request),
    it gets `timeout` seconds, and it is killed when it stays. True when it went as asked."""
    if proc.poll() is not None:
        return True
    try:
        ask()
    except OSError:  # it may be going already
        pass
    try:
        proc.wait(timeout=timeout)
        return True
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=30)
        return False


def close_streams(*streams):
    for stream in streams:
        if stream is not None:
            try:
                stream.close()
            except OSError:
                pass


def stop_process(proc, timeout=10):
    """Ends a simulator we started: politely first, by force when it does not go."""
    if proc is None:
        return
    end_process(proc, proc.terminate, timeout)
    close_streams(proc.stdout, proc.stderr)


def made_by(build):
    """The body of a factory fixture (`yield from made_by(build)`): yields a make(...) that
    calls build(...) and keeps what it made; afterwards each is stopped, the last made first."""
    made = []

    def make(*args, **kwargs):
        thing = build(*args, **kwargs)
        made.append(thing)
        return thing

    try:
        yield make
    finally:
        stop_all([thing.stop for thing in made], "stopping what a test made")


def stop_all(stops, label):
    """Calls each stop, the last started first; one that fails is reported (after label) and
    the rest are still stopped."""
    for stop in reversed(stops):
        try:
            stop()
        except Exception as e:  # keep stopping the rest
            print(f"{label}: {e}", file=sys.stderr)


def stop_together(stops, label):
    """Calls each stop at once, each on a thread of its own, and returns when all are done; one
    that fails is reported (after label) and does not hold up the others."""
    threads = [threading.Thread(target=stop_all, args=([stop], label)) for stop in stops]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
