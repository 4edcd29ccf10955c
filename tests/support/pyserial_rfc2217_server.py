"""A second RFC 2217 server, built on pyserial's PortManager, to test the
program's client against an implementation other than ser2net.

    pyserial_rfc2217_server.py DEVICE PORT [PARITIES]

Serves DEVICE (the pseudo-terminal a unit sits behind) on 127.0.0.1:PORT,
one connection at a time, until killed. PARITIES (say "N") are the only
parities the port takes, as with an adapter that has no parity: the port
manager then answers a request for another with the one it keeps.
"""

import socket
import sys
import termios
import threading

import serial
import serial.rfc2217


class PtyPort:
    """The pseudo-terminal as the port manager sees it: it has no modem lines
    (asking for them fails on a pseudo-terminal) and takes no parity;
    everything else is the device's."""

    cts = dsr = ri = cd = False

    def __init__(self, ser, parities):
        self.__dict__["_ser"] = ser
        self.__dict__["_parities"] = parities

    def __getattr__(self, name):
        return getattr(self._ser, name)

    def __setattr__(self, name, value):
        if name in ("rts", "dtr", "break_condition"):
            return
        if name == "parity" and value not in self._parities:
            raise ValueError(f"this port has no parity {value}")
        try:
            setattr(self._ser, name, value)
        except termios.error:
            # A pseudo-terminal carries no parity: the kernel refuses it and
            # the line goes on without, as it does under ser2net.
            pass


class Network:
    def __init__(self, conn):
        self.conn = conn
        self.lock = threading.Lock()

    def write(self, data):
        with self.lock:
            self.conn.sendall(data)


def serve(ser, parities, conn):
    conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    network = Network(conn)
    manager = serial.rfc2217.PortManager(PtyPort(ser, parities), network)
    alive = True

    def to_network():
        while alive:
            try:
                data = ser.read(ser.in_waiting or 1)
            except serial.SerialException:
                return
            if data:
                try:
                    network.write(b"".join(manager.escape(data)))
                except OSError:
                    return

    pump = threading.Thread(target=to_network, daemon=True)
    pump.start()
    try:
        while True:
            data = conn.recv(4096)
            if not data:
                break
            ser.write(b"".join(manager.filter(data)))
    except OSError as e:
        print(f"connection ended: {e}", file=sys.stderr, flush=True)
    finally:
        alive = False
        pump.join(1)
        conn.close()


def main():
    device, port = sys.argv[1], int(sys.argv[2])
    parities = sys.argv[3] if len(sys.argv) > 3 else "NEOMS"
    ser = serial.serial_for_url(device, do_not_open=True)
    ser.timeout = 0.05
    ser.open()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(1)
    print("ready", flush=True)
    while True:
        conn, _ = listener.accept()
        serve(ser, parities, conn)


if __name__ == "__main__":
    main()
