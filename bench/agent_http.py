#!/usr/bin/env python3
"""Benchmark of the native agent build: /ping throughput and p99 latency over keep-alive
connections (wrk), resident memory of an idle agent, and the time from process start to
accepting connections. Prints figures; asserts nothing.

Usage: bench/agent_http.py [path/to/native/dravok]   (the port 127.0.0.1:17788 must be free)
"""
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
EXE = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "native" / "agent" / "dravok"
PORT = 17788


def start_agent(env):
    t0 = time.perf_counter()
    proc = subprocess.Popen([str(EXE), "--sessiz"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    while True:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", PORT)) == 0:
                return proc, time.perf_counter() - t0
        if proc.poll() is not None:
            raise SystemExit("agent ended before listening (is the port taken?)")
        time.sleep(0.0005)


def stop_agent(proc):
    try:
        urllib.request.urlopen(urllib.request.Request(f"http://127.0.0.1:{PORT}/quit", method="POST"),
                               timeout=5).read()
    except OSError:
        pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def rss_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return -1


def main():
    home = tempfile.mkdtemp(prefix="dravok-bench-")
    env = dict(os.environ, LOCALAPPDATA=home)
    try:
        starts = []
        for _ in range(15):
            proc, took = start_agent(env)
            starts.append(took * 1000)
            stop_agent(proc)
        print(f"start to listening: median {statistics.median(starts):.1f} ms "
              f"(min {min(starts):.1f}, max {max(starts):.1f}, 15 starts)")

        proc, _ = start_agent(env)
        for _ in range(5):
            urllib.request.urlopen(f"http://127.0.0.1:{PORT}/ping").read()
        time.sleep(1)
        print(f"idle resident memory: {rss_kib(proc.pid) / 1024:.2f} MiB")

        if shutil.which("wrk"):
            out = subprocess.run(["wrk", "-t2", "-c64", "-d10s", "--latency",
                                  f"http://127.0.0.1:{PORT}/ping"],
                                 capture_output=True, text=True).stdout
            rps = re.search(r"Requests/sec:\s+([\d.]+)", out)
            p99 = re.search(r"^\s+99%\s+(\S+)", out, re.M)
            print(f"/ping over keep-alive (wrk -t2 -c64 -d10s): "
                  f"{float(rps.group(1)):.0f} requests/s, p99 latency {p99.group(1)}")
            print(f"resident memory after load: {rss_kib(proc.pid) / 1024:.2f} MiB")
        else:
            print("wrk not installed: throughput not measured")
        stop_agent(proc)
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
