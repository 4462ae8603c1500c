#!/usr/bin/env python3
"""The host's memory over many starts and stops of the film's encoder, measured
(the figures, no verdict):
   python3 bench/web_film_cycles.py BUILD_FOLDER [CYCLES]
A box whose player draws one picture and plays until told to stop; one
film, and CYCLES times (300 by default) a page that opens /film.mp4, takes
its first pieces and leaves, which starts and stops the encoder. Prints the
host's RSS before the first page, every 50 cycles, and 2 s after the last.
Only 127.0.0.1 is used; every wait is bounded."""
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
cycles = int(sys.argv[2]) if len(sys.argv) > 2 else 300
token = "bench-token-0123456789"
box = tempfile.mkdtemp(prefix="film-cycles-")


def write(path, text, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode())
    os.chmod(path, mode)


write(f"{box}/hdd/dvd/Film/VIDEO_TS/VIDEO_TS.IFO", b"DVDVIDEO-VMG".ljust(2048, b"\0"))
write(f"{box}/var/dvd/vobplay",
      "#!/bin/sh\nhead -c 1658880 /dev/zero | tr '\\0' '\\200' | dd of=/dev/fb0 bs=4096 seek=1 conv=notrunc 2>/dev/null\n"
      "while [ ! -e /hdd/release ]; do sleep 0.1; done\n", 0o755)
write(f"{box}/var/etc/stbhost.conf", "s:/movora/bin/vobplaypath=/var/dvd\ns:/movora/settings/moviepath=/hdd/dvd\n")

log = open(f"{box}.log", "w+")
host = subprocess.Popen([os.path.join(build, "stbhost"), "--web", "127.0.0.1:0", "--web-token", token, "--box", box,
                         "--log", f"{box}.log"],
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log)
url = host.stdout.readline().decode().strip()
port = int(url.split(":")[2].split("/")[0])


def inner():
    """The host proper: the process started here waits for its box."""
    try:
        with open(f"/proc/{host.pid}/task/{host.pid}/children") as f:
            children = f.read().split()
        return int(children[0]) if children else host.pid
    except OSError:
        return host.pid


def rss_mb():
    with open(f"/proc/{inner()}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return -1


def request(method, path, body=None):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    c.request(method, path, body=body, headers={"X-Token": token})
    r = c.getresponse()
    data = r.read()
    c.close()
    return r.status, data


def wait_screen(text, seconds=15):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if text in request("GET", "/screen.txt")[1].decode(errors="replace"):
            return True
        time.sleep(0.1)
    sys.exit(f"the screen never showed {text!r}")


def log_count(text):
    with open(f"{box}.log", errors="replace") as f:
        return f.read().count(text)


def one_page():
    """Opens the film, takes its first 2 kB (the init segment and a
    picture) and leaves; waits until the encoder has stopped."""
    stopped = log_count("the film's encoder stopped")
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.sendall(f"GET /film.mp4 HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nX-Token: {token}\r\n\r\n".encode())
    got = b""
    while len(got) < 2048:
        piece = s.recv(65536)
        if not piece:
            break
        got += piece
    s.close()
    if not got.startswith(b"HTTP/1.1 200"):
        sys.exit("the film was refused: " + got[:200].decode(errors="replace"))
    end = time.monotonic() + 10
    while log_count("the film's encoder stopped") == stopped and time.monotonic() < end:
        time.sleep(0.02)


try:
    wait_screen("Plugins")
    request("POST", "/key", "OK")
    wait_screen("Film")
    request("POST", "/key", "DOWN")
    wait_screen(">Film")
    request("POST", "/key", "OK")
    end = time.monotonic() + 15
    while log_count("[web] the player holds") == 0 and time.monotonic() < end:
        time.sleep(0.05)
    time.sleep(0.5)
    before = rss_mb()
    print(f"before the first page: RSS {before:.1f} MB")
    start = time.monotonic()
    for i in range(1, cycles + 1):
        one_page()
        if i % 50 == 0:
            print(f"after {i} encoder starts and stops: RSS {rss_mb():.1f} MB ({time.monotonic() - start:.0f} s)")
    time.sleep(2)
    print(f"2 s after the last: RSS {rss_mb():.1f} MB, {rss_mb() - before:+.1f} MB")
finally:
    write(f"{box}/hdd/release", "")
    time.sleep(0.5)
    host.terminate()
    try:
        host.wait(10)
    except subprocess.TimeoutExpired:
        host.kill()
    log.close()
    shutil.rmtree(box, ignore_errors=True)
    os.unlink(f"{box}.log")
