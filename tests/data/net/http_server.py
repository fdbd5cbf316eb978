#!/usr/bin/python3
"""A local HTTP server for the tests: http_server.py ROOT

Binds a free port on 127.0.0.1, prints it on the first line of standard
output and serves until it is killed:
  GET  /files/NAME      the file ROOT/NAME
  GET  /redirect/NAME   302 to /files/NAME
  GET  /slow            10 MB announced, sent in small pieces with pauses
  POST /echo            "Content-Type: TYPE" LF, then the body as received
  anything else         404
"""
import http.server
import os
import sys
import time

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_bytes(self, status, body, content_type="application/octet-stream"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path.startswith("/files/"):
            path = os.path.join(ROOT, self.path[len("/files/"):])
            if os.path.isfile(path):
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(os.path.getsize(path)))
                self.end_headers()
                with open(path, "rb") as f:
                    while True:
                        chunk = f.read(1 << 20)
                        if not chunk:
                            break
                        self.wfile.write(chunk)
                return
        elif self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", "/files/" + self.path[len("/redirect/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        elif self.path == "/slow":
            total = 10 * 1024 * 1024
            self.send_response(200)
            self.send_header("Content-Length", str(total))
            self.end_headers()
            try:
                for _ in range(total // 1024):
                    self.wfile.write(b"x" * 1024)
                    self.wfile.flush()
                    time.sleep(0.05)
            except OSError:
                pass
            return
        self.send_bytes(404, b"not found", "text/plain")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path == "/echo":
            content_type = self.headers.get("Content-Type", "")
            self.send_bytes(200, b"Content-Type: " + content_type.encode() + b"\n" + body, "text/plain")
            return
        self.send_bytes(404, b"not found", "text/plain")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
