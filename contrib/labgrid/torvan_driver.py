"""labgrid driver for a TORVAN EPROM simulator on a lab host.

The unit's serial line is a labgrid resource: a ``NetworkSerialPort`` (a line
exported by ser2net, over RFC 2217 or raw TCP) or a ``RawSerialPort`` (a
device on the machine that runs the test). ``download()`` runs kestrosim
headless against that line: it scans for the unit, loads the image and
downloads it, and raises ``TorvanError`` with kestrosim's own message when
its exit code says the load or the download failed.
"""

import os
import subprocess

import attr

from labgrid.driver.common import Driver
from labgrid.factory import target_factory
from labgrid.resource import NetworkSerialPort, RawSerialPort
from labgrid.step import step

# kestrosim's exit codes.
EXIT_MEANING = {
    1: "start-up failed",
    2: "the image could not be loaded",
    3: "the download failed or was refused",
    4: "internal error",
}


class TorvanError(Exception):
    """A download that kestrosim reported as failed."""

    def __init__(self, code, message):
        super().__init__(f"kestrosim exit {code} ({EXIT_MEANING.get(code, 'unknown')}): {message}")
        self.code = code
        self.message = message


@target_factory.reg_driver
@attr.s(eq=False)
class TorvanDriver(Driver):
    """Downloads images into a TORVAN unit through kestrosim.

    Args:
        program: the kestrosim program to run.
        timeout: seconds a download may take before it is given up.
    """

    bindings = {"port": {NetworkSerialPort, RawSerialPort}}
    program = attr.ib(default="kestrosim", validator=attr.validators.instance_of(str))
    timeout = attr.ib(default=600.0, validator=attr.validators.instance_of(float))

    def __attrs_post_init__(self):
        super().__attrs_post_init__()

    def url(self):
        """The serial line as kestrosim names it."""
        port = self.port
        if isinstance(port, NetworkSerialPort):
            scheme = "socket" if port.protocol == "raw" else "rfc2217"
            return f"{scheme}://{port.host}:{port.port}"
        return port.port

    @Driver.check_active
    @step(args=["image", "eprom"])
    def download(self, image, eprom=None, switches=()):
        """Loads ``image`` and downloads it into the unit.

        Args:
            image: the data file (Intel HEX, S-records, binary ...).
            eprom: the EPROM type as kestrosim's /SIZE switch names it
                (for instance "27512"); the unit's saved setup when None.
            switches: further kestrosim switches ("/DEVSTART0", ...).
        Returns: kestrosim's log.
        """
        args = [self.program, "/TVBCOM", f"/FILE{os.fspath(image)}"]
        if eprom:
            args.append(f"/SIZE{eprom}")
        args += list(switches)
        args.append("/DOWNLOAD")
        env = dict(os.environ)
        env.update({
            "KESTROSIM_SERIAL_PORTS": f"COM1={self.url()}",
            "KESTROSIM_UNATTENDED": "1",
            "KESTROSIM_LOG": "stderr",
            "QT_QPA_PLATFORM": env.get("QT_QPA_PLATFORM", "offscreen"),
        })
        try:
            done = subprocess.run(args, env=env, capture_output=True, text=True,
                                  timeout=self.timeout, check=False)
        except subprocess.TimeoutExpired as e:
            raise TorvanError(-1, f"no end within {self.timeout} s") from e
        log = done.stderr
        if done.returncode != 0:
            lines = [line for line in log.splitlines() if line.strip()]
            raise TorvanError(done.returncode, "\n".join(lines[-6:]))
        return log
