#!/usr/bin/env python3
"""The web server under hostile clients, measured (the figures, no verdict):
   python3 bench/web_limits.py BUILD_FOLDER
- RSS of the host while 4 clients send header lines without end (4 x 64 MB),
  and after;
- the time a normal GET /screen.txt takes under 300 idle connections and
  16 slowloris connections (a header byte every second);
- the same GET under 512 slowloris connections from 64 addresses
  (127.0.0.2 to 127.0.0.65, 8 each);
- keys per second accepted by POST /key from 4 keep-alive clients sending
  2,000 presses each (UP and DOWN alternately), and how many were refused.
Only 127.0.0.1 is used; every loop is bounded in count and time."""
import http.client
import os
import socket
import subprocess
import sys
import threading
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
token = "bench-token-0123456789"
host = subprocess.Popen([os.path.join(build, "stbhost"), "--web", "127.0.0.1:0", "--web-token", token],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
url = host.stdout.readline().decode().strip()
port = int(url.split(":")[2].split("/")[0])
time.sleep(1.5)


def rss_kib():
    with open(f"/proc/{host.pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return -1


def get_screen():
    start = time.monotonic()
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    c.request("GET", "/screen.txt", headers={"X-Token": token})
    status = c.getresponse().status
    c.close()
    return status, time.monotonic() - start


def header_flood():
    lines = b"".join(b"X-Flood-%d: %s\r\n" % (i, b"f" * 1000) for i in range(1024))
    sent = [0]
    lock = threading.Lock()
    deadline = time.monotonic() + 30

    def client():
        mine = 0
        while mine < 64 << 20 and time.monotonic() < deadline:
            s = socket.create_connection(("127.0.0.1", port))
            try:
                s.sendall(b"GET / HTTP/1.1\r\n")
                while mine < 64 << 20 and time.monotonic() < deadline:
                    s.sendall(lines)
                    mine += len(lines)
            except OSError:
                pass
            s.close()
        with lock:
            sent[0] += mine

    before = rss_kib()
    threads = [threading.Thread(target=client) for _ in range(4)]
    for t in threads:
        t.start()
    peak = before
    while any(t.is_alive() for t in threads):
        peak = max(peak, rss_kib())
        time.sleep(0.02)
    time.sleep(1)
    print(f"header flood: {sent[0] >> 20} MB sent by 4 clients; host RSS {before / 1024:.1f} MB before, "
          f"{peak / 1024:.1f} MB at most, {rss_kib() / 1024:.1f} MB after")


def lockout():
    idle = [socket.create_connection(("127.0.0.1", port)) for _ in range(300)]
    slow = [socket.create_connection(("127.0.0.1", port)) for _ in range(16)]
    for s in slow:
        s.sendall(b"GET / HTTP/1.1\r\n")
    times = []
    for _ in range(10):
        for s in slow:
            try:
                s.sendall(b"X")
            except OSError:
                pass
        time.sleep(0.3)
        status, took = get_screen()
        times.append(took)
    print(f"under 300 idle + 16 slowloris connections: GET /screen.txt {min(times) * 1000:.1f} ms at best, "
          f"{sorted(times)[len(times) // 2] * 1000:.1f} ms median, {max(times) * 1000:.1f} ms at most (10 requests)")
    for s in idle + slow:
        s.close()


def distributed_lockout():
    slow = []
    for i in range(512):
        try:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind((f"127.0.0.{2 + i % 64}", 0))
            s.connect(("127.0.0.1", port))
            s.sendall(b"GET / HTTP/1.1\r\n")
            slow.append(s)
        except OSError:
            s.close()
    times = []
    for _ in range(10):
        for s in slow:
            try:
                s.sendall(b"X")
            except OSError:
                pass
        time.sleep(0.3)
        status, took = get_screen()
        times.append(took)
    print(f"under 512 slowloris connections from 64 addresses: GET /screen.txt {min(times) * 1000:.1f} ms at best, "
          f"{sorted(times)[len(times) // 2] * 1000:.1f} ms median, {max(times) * 1000:.1f} ms at most (10 requests)")
    for s in slow:
        s.close()


def key_flood():
    counts = {}
    lock = threading.Lock()

    def client():
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        mine = {}
        for i in range(2000):
            c.request("POST", "/key", body="UP" if i % 2 else "DOWN", headers={"X-Token": token})
            r = c.getresponse()
            r.read()
            mine[r.status] = mine.get(r.status, 0) + 1
        c.close()
        with lock:
            for k, v in mine.items():
                counts[k] = counts.get(k, 0) + v

    threads = [threading.Thread(target=client) for _ in range(4)]
    start = time.monotonic()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    took = time.monotonic() - start
    taken = counts.get(204, 0)
    print(f"key flood: {sum(counts.values())} presses in {took:.2f} s, {taken / took:.0f} accepted a second; "
          f"answers {dict(sorted(counts.items()))}")


try:
    status, took = get_screen()
    print(f"idle host: GET /screen.txt {status} in {took * 1000:.1f} ms; RSS {rss_kib() / 1024:.1f} MB")
    key_flood()
    lockout()
    distributed_lockout()
    header_flood()
finally:
    host.terminate()
    host.wait()
