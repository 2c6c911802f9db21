#!/usr/bin/env python3
"""A scripted update server on a free loopback port for the update tests.

Usage: update_server.py FOLDER. Each request for a path whose last part is
NAME is answered with the bytes of FOLDER/NAME exactly as they are (status
line, headers and body, written by the test), then the connection closes; a
missing NAME gets a 404; with FOLDER/pages/NAME.hold the connection then
stays open without more data. Every request line and header block is appended to
FOLDER/requests.log. The port goes into FOLDER/port once the server listens.
"""
import os
import socket
import sys
import threading

folder = sys.argv[1]
lock = threading.Lock()


def serve(conn):
    with conn:
        data = b""
        while b"\r\n\r\n" not in data:
            piece = conn.recv(4096)
            if not piece:
                return
            data += piece
        head = data.split(b"\r\n\r\n", 1)[0]
        with lock, open(os.path.join(folder, "requests.log"), "ab") as log:
            log.write(head + b"\r\n\r\n")
        target = head.split(b"\r\n", 1)[0].split(b" ")[1].decode()
        name = target.rstrip("/").rsplit("/", 1)[-1]
        path = os.path.join(folder, "pages", name)
        if name and os.path.isfile(path):
            with open(path, "rb") as page:
                conn.sendall(page.read())
            # NAME.hold keeps the connection open: a transfer that stalls.
            if os.path.exists(path + ".hold"):
                threading.Event().wait()
        else:
            conn.sendall(b"HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found")


def main():
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    temporary = os.path.join(folder, "port.tmp")
    with open(temporary, "w") as out:
        out.write(str(server.getsockname()[1]))
    os.rename(temporary, os.path.join(folder, "port"))
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


main()
