#!/usr/bin/env python3
"""Test HTTP server on 127.0.0.1 with an ephemeral port and a request log.

  http_server.py DIR PORTFILE LOG [HOLD_LIMIT HOLD_TOTAL]

Serves DIR; writes the port to PORTFILE once listening; appends
"<path> <status>" per request to LOG. Paths under /trunc/ serve the file
below that prefix with its full Content-Length but only half its body.
Paths under /hold/ are held back: a group of waiting requests is released
when HOLD_TOTAL requests have arrived in all, when more than HOLD_LIMIT are
waiting at once, or after a short pause with no new arrival; each released
group is logged as "group <size>".
"""
import http.server
import os
import sys
import threading

root, portfile, logpath = sys.argv[1], sys.argv[2], sys.argv[3]
hold_limit = int(sys.argv[4]) if len(sys.argv) > 4 else 0
hold_total = int(sys.argv[5]) if len(sys.argv) > 5 else 0
lock = threading.Condition()
state = {"arrived": 0, "waiting": 0, "gen": 0}


def log(line):
    with open(logpath, "a") as f:
        f.write(line + "\n")


def release():
    log("group %d" % state["waiting"])
    state["waiting"] = 0
    state["gen"] += 1
    lock.notify_all()


def hold():
    with lock:
        state["arrived"] += 1
        state["waiting"] += 1
        gen = state["gen"]
        if state["arrived"] >= hold_total or state["waiting"] > hold_limit:
            release()
            return
        while state["gen"] == gen:
            before = state["arrived"]
            lock.wait(0.4)
            if state["gen"] == gen and state["arrived"] == before:
                release()


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **kw):
        super().__init__(*a, directory=root, **kw)

    def log_request(self, code="-", size="-"):
        log("%s %s" % (self.path, code))

    def log_message(self, *a):
        pass

    def do_GET(self):
        if self.path.startswith("/hold/"):
            hold()
            self.path = self.path[len("/hold"):]
        if self.path.startswith("/trunc/"):
            return self.truncated(self.path[len("/trunc"):])
        return super().do_GET()

    def truncated(self, path):
        full = os.path.join(root, path.lstrip("/"))
        with open(full, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        self.close_connection = True


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
with open(portfile + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
