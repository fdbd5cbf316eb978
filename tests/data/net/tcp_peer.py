#!/usr/bin/python3
"""TCP peers for the socket tests.

tcp_peer.py echo
    Binds a free port on 127.0.0.1, prints it on the first line of standard
    output and echoes what every connection sends, until it is killed. A
    connection that sends "bye" is closed instead.
tcp_peer.py free
    Prints a port of 127.0.0.1 that nobody listens on.
tcp_peer.py drive PORT
    Plays three clients of a script's TCP server on 127.0.0.1:PORT (see
    tests/scripts/net/tcp_server.pnt) and prints what they receive.
"""
import socket
import sys
import threading
import time


def echo():
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    print(server.getsockname()[1], flush=True)

    def serve(conn):
        with conn:
            while True:
                data = conn.recv(65536)
                if not data or data == b"bye":
                    return
                conn.sendall(data)

    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


def free():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    print(s.getsockname()[1], flush=True)
    s.close()


def connect(port):
    for _ in range(200):
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=10)
        except OSError:
            time.sleep(0.05)
    raise SystemExit("no server on port %d" % port)


def read_until_closed(conn):
    data = b""
    while True:
        piece = conn.recv(65536)
        if not piece:
            return data
        data += piece


def read_exactly(conn, expected):
    data = b""
    while len(data) < len(expected):
        piece = conn.recv(65536)
        if not piece:
            break
        data += piece
    return data


def show(who, data):
    print("%s: %s" % (who, data.decode("cp932")), flush=True)


def drive(port):
    welcome = "ようこそ".encode("cp932")
    early = "早い表".encode("cp932")
    a = connect(port)
    show("A", read_exactly(a, welcome))
    a.sendall(early)
    time.sleep(0.3)
    b = connect(port)
    # Both are 127.0.0.1 and localhost: both get both texts; A is the first
    # match, so A is cut.
    show("A", read_until_closed(a))
    expected = "全員へ名前で".encode("cp932")
    show("B", read_exactly(b, expected))
    b.close()
    time.sleep(0.3)
    c = connect(port)
    time.sleep(0.3)
    c.sendall("最後".encode("cp932"))
    show("C", read_until_closed(c) + b"(closed)")


if __name__ == "__main__":
    mode = sys.argv[1]
    if mode == "echo":
        echo()
    elif mode == "free":
        free()
    elif mode == "drive":
        drive(int(sys.argv[2]))
