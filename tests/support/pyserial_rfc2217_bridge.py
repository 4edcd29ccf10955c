"""A local serial line carried to an RFC 2217 export by pyserial's client,
to check the export and the unit behind it with an implementation other
than the program's own.

    pyserial_rfc2217_bridge.py URL

Opens a pseudo-terminal and prints the path of its terminal side; whatever a
program writes there goes to URL (rfc2217://HOST:PORT) through pyserial's
`rfc2217://` client, and whatever comes back is written to the terminal. The
rate and the parity the program sets on the terminal are set on the remote
port before the bytes that follow them. On SIGTERM it prints
`to-remote=N from-remote=M` (bytes carried each way) and ends.
"""

import os
import signal
import sys
import termios
import threading
import time
import tty

import serial

RATES = {
    getattr(termios, name): int(name[1:])
    for name in dir(termios)
    if name.startswith("B") and name[1:].isdigit()
}


def line_of(master):
    """The rate and parity the terminal side is set to."""
    attrs = termios.tcgetattr(master)
    cflag = attrs[2]
    if not cflag & termios.PARENB:
        parity = serial.PARITY_NONE
    elif cflag & termios.PARODD:
        parity = serial.PARITY_ODD
    else:
        parity = serial.PARITY_EVEN
    return RATES.get(attrs[5], 9600), parity


def main():
    url = sys.argv[1]
    master, slave = os.openpty()
    # Held open so the master keeps working while the program has the
    # terminal closed between its uses of the line.
    tty.setraw(slave)
    # A pseudo-terminal behind the export acknowledges no modem-line settings.
    remote = serial.serial_for_url(
        url + ("&" if "?" in url else "?") + "ign_set_control", timeout=0.05
    )
    counts = {"to": 0, "from": 0}
    lock = threading.Lock()

    def stop(*_):
        # No lock here: the handler runs on the main thread, which may hold it.
        print(f"to-remote={counts['to']} from-remote={counts['from']}", flush=True)
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)

    def from_remote():
        while True:
            data = remote.read(remote.in_waiting or 1)
            if data:
                os.write(master, data)
                counts["from"] += len(data)

    current = [None, None]

    def follow_line():
        """Sets on the remote port what the terminal side is set to, if that
        changed. Called with `lock` held."""
        rate, parity = line_of(master)
        if rate != current[0]:
            remote.baudrate = current[0] = rate
        if parity != current[1]:
            remote.parity = current[1] = parity

    def watch_line():
        # The program waits a moment after setting its line before it
        # writes; the remote port is set in that time, not only when bytes
        # come.
        while True:
            with lock:
                follow_line()
            time.sleep(0.005)

    threading.Thread(target=from_remote, daemon=True).start()
    threading.Thread(target=watch_line, daemon=True).start()
    print(os.ttyname(slave), flush=True)
    while True:
        data = os.read(master, 4096)  # never EIO: the terminal side is held open
        with lock:
            # The settings read now are the ones these bytes were written
            # under: the program sets its line before it writes.
            follow_line()
            remote.write(data)
            counts["to"] += len(data)


if __name__ == "__main__":
    main()
