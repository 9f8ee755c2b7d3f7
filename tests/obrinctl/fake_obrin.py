#!/usr/bin/env python3
"""Stand-in for the obrin daemon, for the obrinctl end-to-end tests.

usage: fake_obrin.py SOCKET LOGDIR [close-before-read]

Serves one request per connection on the UNIX stream socket SOCKET. Each
request is read up to the client's half-close and stored byte for byte in
LOGDIR/req.N (N counts from 1); a client that never half-closes within the
time limit leaves LOGDIR/noeof.N instead. Replies come from REPLIES; a
request not in it gets "unknown request\n". With close-before-read every
connection is closed at once, before anything is read.
"""
import os
import socket
import sys

BIG_LIST = "".join("service-%03d running\n" % i for i in range(200))

REPLIES = {
    b"ping": b"pong\n",
    b"start web": b"ok\n",
    b"stop web": b"ok",
    b"restart web": b"ok, restarted\n",
    b"start bad": b"error: bad failed to start\nsee the log for more\n",
    b"stop bad": b"not running",
    b"status web": b"state running since boot\n",
    b"status bad": b"no such service\nreally\n",
    b"status silent": b"",
    b"describe web": b"web: the web server\nexec /usr/bin/web",
    b"describe silent": b"",
    b"is-started web": b"yes\n",
    b"is-stopped web": b"no\n",
    b"is-started bad": b"ye",
    b"list": BIG_LIST.encode(),
    b"halt": b"ok",
    b"reboot": b"refused\n",
    b"poweroff": b"okay then\n",
    b"describe huge": b"x" * (48 << 20),
}


def serve(conn, logdir, n, close_first):
    if close_first:
        conn.close()
        return
    conn.settimeout(5)
    data = b""
    try:
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
        name = "req.%d" % n
        reply = REPLIES.get(data, b"unknown request\n")
    except socket.timeout:
        name = "noeof.%d" % n
        reply = b""
    with open(os.path.join(logdir, name), "wb") as f:
        f.write(data)
    try:
        conn.sendall(reply)
    except OSError:
        pass  # the client went away before the end of the reply
    conn.close()


def main():
    path, logdir = sys.argv[1], sys.argv[2]
    close_first = len(sys.argv) > 3 and sys.argv[3] == "close-before-read"
    srv = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    srv.bind(path)
    srv.listen(16)
    n = 0
    while True:
        conn, _ = srv.accept()
        n += 1
        serve(conn, logdir, n, close_first)


if __name__ == "__main__":
    main()
