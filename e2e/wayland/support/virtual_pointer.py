#!/usr/bin/env python3
"""A pointer for a headless wlroots compositor, whose seat has no input
devices and so offers its clients no pointer at all: a virtual one
(zwlr_virtual_pointer_manager_v1), driven by lines on standard input.

Usage: virtual_pointer.py WIDTH HEIGHT (the output's size in pixels)
  move X Y     the pointer to X, Y
  press        the primary button down
  release      and up
Each line is answered with "ok" once the compositor has handled it; "ready"
says the pointer exists. (sway's own `seat - cursor move` sends clients no
motion while a button is held, so it can't drag.)

Speaks the Wayland wire protocol directly: a handful of requests is all it
takes, and no Wayland binding for Python is packaged here.
"""
import os
import signal
import socket
import struct
import sys
import time

MANAGER = "zwlr_virtual_pointer_manager_v1"
BUTTON_LEFT = 0x110
POINTER = 5


class Connection:
    def __init__(self, path):
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.buffer = b""

    def send(self, object_id, opcode, payload=b""):
        size = 8 + len(payload)
        self.socket.sendall(struct.pack("<II", object_id, (size << 16) | opcode) + payload)

    def events(self):
        """Yields (object, opcode, payload) as the compositor sends them."""
        while True:
            while len(self.buffer) < 8 or len(self.buffer) < (
                struct.unpack_from("<I", self.buffer, 4)[0] >> 16
            ):
                chunk = self.socket.recv(65536)
                if not chunk:
                    raise SystemExit("the compositor closed the connection")
                self.buffer += chunk
            object_id, word = struct.unpack_from("<II", self.buffer)
            size = word >> 16
            yield object_id, word & 0xFFFF, self.buffer[8:size]
            self.buffer = self.buffer[size:]


def string(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(payload, offset):
    (length,) = struct.unpack_from("<I", payload, offset)
    text = payload[offset + 4 : offset + 4 + length - 1].decode()
    return text, offset + 4 + length + (-length % 4)


def round_trip(connection, callback_id):
    """Waits until the compositor has handled everything sent before."""
    connection.send(1, 0, struct.pack("<I", callback_id))  # wl_display.sync
    found = {}
    for object_id, opcode, payload in connection.events():
        if object_id == 2 and opcode == 0:  # wl_registry.global
            (name,) = struct.unpack_from("<I", payload)
            interface, offset = read_string(payload, 4)
            (version,) = struct.unpack_from("<I", payload, offset)
            found[interface] = (name, version)
        elif object_id == 1 and opcode == 0:  # wl_display.error
            raise SystemExit(f"protocol error: {payload!r}")
        elif object_id == callback_id and opcode == 0:  # wl_callback.done
            return found


def main():
    path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
    connection = Connection(path)
    connection.send(1, 1, struct.pack("<I", 2))  # wl_display.get_registry
    globals_ = round_trip(connection, 3)
    if MANAGER not in globals_:
        raise SystemExit(f"the compositor offers no {MANAGER}")
    name, _ = globals_[MANAGER]
    # wl_registry.bind(name, interface, version, new id 4)
    connection.send(2, 0, struct.pack("<I", name) + string(MANAGER) + struct.pack("<II", 1, 4))
    # create_virtual_pointer(the default seat, new id)
    connection.send(4, 0, struct.pack("<II", 0, POINTER))
    callback = POINTER + 1
    round_trip(connection, callback)
    print("ready", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    width, height = int(sys.argv[1]), int(sys.argv[2])
    for line in sys.stdin:
        words = line.split()
        now = int(time.monotonic() * 1000) & 0xFFFFFFFF
        if words[0] == "move":
            # Kept on the output, as a real pointer is.
            x = min(max(int(words[1]), 0), width - 1)
            y = min(max(int(words[2]), 0), height - 1)
            # motion_absolute(time, x, y, x extent, y extent)
            connection.send(POINTER, 1, struct.pack("<IIIII", now, x, y, width, height))
        else:
            # button(time, button, state)
            pressed = 1 if words[0] == "press" else 0
            connection.send(POINTER, 2, struct.pack("<III", now, BUTTON_LEFT, pressed))
        connection.send(POINTER, 4)  # frame
        callback += 1
        round_trip(connection, callback)
        print("ok", flush=True)


if __name__ == "__main__":
    main()
