#!/usr/bin/python3
"""Sends one contract, or an exit request, to a program serving the contract channel and
prints each answer as one JSON line (docs/contract-channel.md). Standard library only.

    contract_send.py (--socket PATH | --client-type TYPE) (--contract FILE | --exit)
                     [--timeout SECONDS] [--tell-read]

FILE holds the contract object as JSON ("-" reads it from standard input). With --tell-read
the line {"kind": "read"} comes first, once the program has read the whole frame. Exit status:
0 after "handled", 1 after "failed" or "refused", 2 when the connection ended or timed
out before a final answer, 3 when the channel cannot be reached.
"""

import argparse
import array
import fcntl
import json
import os
import socket
import struct
import sys
import termios
import time

MAGIC = b"VXCF"
VERSION = 1
HEADER = struct.Struct(">4sII")


def socket_path(client_type):
    folder = os.environ.get("XDG_RUNTIME_DIR", "")
    if not folder.startswith("/"):
        folder = os.environ.get("XDG_CACHE_HOME", "")
        if not folder.startswith("/"):
            folder = os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(folder, "vireomodel", client_type.replace("/", "_"))


def frame(message):
    payload = json.dumps(message).encode("utf-8")
    return HEADER.pack(MAGIC, VERSION, len(payload)) + payload


def read_exact(conn, size):
    data = b""
    while len(data) < size:
        chunk = conn.recv(size - len(data))
        if not chunk:
            return None
        data += chunk
    return data


def answers(conn):
    while True:
        header = read_exact(conn, HEADER.size)
        if header is None:
            return
        magic, version, length = HEADER.unpack(header)
        if magic != MAGIC or version != VERSION:
            return
        payload = read_exact(conn, length)
        if payload is None:
            return
        yield json.loads(payload.decode("utf-8"))


def wait_read(conn, timeout):
    """Waits until the peer has read everything sent: a local socket's unread bytes count
    as the sender's until they are read."""
    deadline = time.monotonic() + timeout
    unread = array.array("i", [1])
    while time.monotonic() < deadline:
        fcntl.ioctl(conn.fileno(), termios.TIOCOUTQ, unread, True)
        if unread[0] == 0:
            return True
        time.sleep(0.005)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--socket")
    where.add_argument("--client-type")
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--contract")
    what.add_argument("--exit", action="store_true")
    parser.add_argument("--timeout", type=float, default=600)
    parser.add_argument("--tell-read", action="store_true")
    args = parser.parse_args()

    if args.exit:
        message = {"kind": "exit"}
    else:
        with (sys.stdin if args.contract == "-" else open(args.contract, encoding="utf-8")) as source:
            message = {"kind": "contract", "contract": json.load(source)}

    conn = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    conn.settimeout(args.timeout)
    try:
        conn.connect(args.socket or socket_path(args.client_type))
        conn.sendall(frame(message))
    except OSError as error:
        print(json.dumps({"kind": "unreachable", "detail": str(error)}), flush=True)
        return 3
    if args.tell_read and wait_read(conn, args.timeout):
        print(json.dumps({"kind": "read"}), flush=True)
    try:
        for answer in answers(conn):
            print(json.dumps(answer), flush=True)
            kind = answer.get("kind")
            if kind == "handled":
                return 0
            if kind in ("failed", "refused"):
                return 1
    except (OSError, ValueError) as error:
        print(json.dumps({"kind": "lost", "detail": str(error)}), flush=True)
        return 2
    print(json.dumps({"kind": "lost", "detail": "the connection ended before a final answer"}), flush=True)
    return 2


if __name__ == "__main__":
    sys.exit(main())
