#!/usr/bin/env python3
"""Benchmark of the native agent build: /ping throughput and p99 latency over keep-alive
connections (wrk), side by side with nginx (one worker, the same reply bytes) when nginx is
installed, resident memory of an idle agent and of one holding many idle connections, and the
time from process start to accepting connections. Prints figures; asserts nothing.

Usage: bench/agent_http.py [path/to/native/dravok]   (ports 127.0.0.1:17788 and :17789 must be
free; run it inside a network namespace of its own where other programs use them)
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

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tools"))
from till.process import end_process  # noqa: E402
from till.procs import resident_kib  # noqa: E402
from till.paths import VERSION  # noqa: E402

ROOT = Path(__file__).resolve().parents[1]
EXE = Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "build" / "native" / "agent" / "dravok"
PORT = 17788
NGINX_PORT = 17789
PING_BODY = '{"name":"Talvoren Nimbrel","ok":true,"version":"%s"}\n' % VERSION
WRK = ["wrk", "-t2", "-c64", "-d10s", "--latency"]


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
    end_process(proc, lambda: urllib.request.urlopen(
        urllib.request.Request(f"http://127.0.0.1:{PORT}/quit", method="POST"), timeout=5).read(),
        timeout=5)


def wrk_ms(text):
    value, unit = re.match(r"([\d.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]


def run_wrk(url):
    out = subprocess.run(WRK + [url], capture_output=True, text=True).stdout
    rps = re.search(r"Requests/sec:\s+([\d.]+)", out)
    p99 = re.search(r"^\s+99%\s+(\S+)", out, re.M)
    return float(rps.group(1)), wrk_ms(p99.group(1))


def nginx_start(home):
    """nginx's start to listening, measured as the agent's is."""
    prefix = write_nginx_conf(home)
    took = []
    for _ in range(15):
        t0 = time.perf_counter()
        proc = start_nginx(prefix)
        took.append((time.perf_counter() - t0) * 1000)
        proc.terminate()
        proc.wait()
    return took


def write_nginx_conf(home):
    prefix = Path(home) / "nginx"
    if prefix.exists():
        return prefix
    prefix.mkdir()
    body = PING_BODY.replace("\n", "\\n")
    (prefix / "nginx.conf").write_text(f"""
worker_processes 1;
daemon off;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  client_body_temp_path {prefix}/body;
  server {{
    listen 127.0.0.1:{NGINX_PORT};
    location = /ping {{
      default_type "application/json; charset=utf-8";
      add_header Cache-Control no-store;
      return 200 '{body}';
    }}
  }}
}}
""")
    return prefix


def start_nginx(prefix):
    proc = subprocess.Popen(["nginx", "-p", str(prefix), "-e", str(prefix / "error.log"), "-c",
                             str(prefix / "nginx.conf")], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    while True:
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", NGINX_PORT)) == 0:
                return proc
        if proc.poll() is not None:
            raise SystemExit("nginx ended before listening")
        time.sleep(0.0005)


def nginx_side_by_side(home):
    """nginx with one worker answering /ping with the agent's bytes, measured the same way."""
    proc = start_nginx(write_nginx_conf(home))
    try:
        got = urllib.request.urlopen(f"http://127.0.0.1:{NGINX_PORT}/ping").read()
        assert got == PING_BODY.encode(), got
        return run_wrk(f"http://127.0.0.1:{NGINX_PORT}/ping")
    finally:
        proc.terminate()
        proc.wait()


def hold_connections(count):
    """Opens count connections, each asking /ping once and then left open and idle."""
    held = []
    served = refused = 0
    try:
        for _ in range(count):
            s = socket.create_connection(("127.0.0.1", PORT), timeout=30)
            held.append(s)
            s.sendall(b"GET /ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        for s in held:
            reply = s.recv(4096)
            served += reply.startswith(b"HTTP/1.1 200")
            refused += reply.startswith(b"HTTP/1.1 503")
    except OSError as e:
        print(f"connection {len(held) + 1} of {count} failed: {e}")
    return held, served, refused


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
        if shutil.which("nginx"):
            took = nginx_start(home)
            print(f"nginx, start to listening: median {statistics.median(took):.1f} ms "
                  f"(min {min(took):.1f}, max {max(took):.1f}, 15 starts)")

        proc, _ = start_agent(env)
        for _ in range(5):
            urllib.request.urlopen(f"http://127.0.0.1:{PORT}/ping").read()
        time.sleep(1)
        print(f"idle resident memory: {resident_kib(proc.pid) / 1024:.2f} MiB")

        if shutil.which("wrk"):
            agent_rps, agent_p99 = run_wrk(f"http://127.0.0.1:{PORT}/ping")
            print(f"/ping over keep-alive ({' '.join(WRK)}): "
                  f"{agent_rps:.0f} requests/s, p99 latency {agent_p99:.2f} ms")
            print(f"resident memory after load: {resident_kib(proc.pid) / 1024:.2f} MiB")
            if shutil.which("nginx"):
                nginx_rps, nginx_p99 = nginx_side_by_side(home)
                print(f"nginx, one worker, same reply: {nginx_rps:.0f} requests/s, "
                      f"p99 latency {nginx_p99:.2f} ms")
                print(f"agent / nginx: throughput {agent_rps / nginx_rps:.2f}x, "
                      f"p99 {agent_p99 / nginx_p99:.2f}x")
            else:
                print("nginx not installed: no side-by-side figures")
        else:
            print("wrk not installed: throughput not measured")
        idle = resident_kib(proc.pid)
        for count in (1000, 10000):
            if proc.poll() is not None:
                print(f"the agent has ended (status {proc.returncode})")
                break
            held, served, refused = hold_connections(count)
            time.sleep(1)
            print(f"{count} connections held open ({served} served, {refused} refused): "
                  f"resident memory {resident_kib(proc.pid) / 1024:.2f} MiB "
                  f"(+{(resident_kib(proc.pid) - idle) / 1024:.2f} MiB over idle)")
            for s in held:
                s.close()
            time.sleep(3)
        stop_agent(proc)
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
