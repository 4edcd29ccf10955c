#!/usr/bin/env bash
# The labgrid driver end to end: a paced torvan-emu behind ser2net in telnet
# RFC 2217 mode, labgrid's local environment naming that export, and the
# driver's pytest test downloading a 64 KiB window through kestrosim. The
# unit's memory must then hold the image.
#   tests/labgrid/labgrid_download.sh BIN_DIR SOURCE_DIR
set -euo pipefail
bin="$1"
src="$2"
py=/usr/bin/python3
if [ ! -x /usr/sbin/ser2net ] || ! "$py" -c 'import labgrid, pytest' 2>/dev/null; then
  echo "ser2net or python3-labgrid is not installed"
  exit 77
fi

home="$(mktemp -d /tmp/ks-labgrid-XXXXXX)"
cleanup() {
  [ -n "${s2n:-}" ] && kill "$s2n" 2>/dev/null || true
  [ -n "${emu:-}" ] && kill "$emu" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
mkdir -m 700 "$home/runtime"
for f in sim.mfr siml_en.msg kestro.tpf kestro.png kestroic.png; do cp "$bin/$f" "$home/"; done

# The image: 2 KiB in Intel HEX, and the window the unit must hold.
"$py" - "$home" <<'PY'
import sys
home = sys.argv[1]
image = bytes((i * 29 + (i >> 5)) & 0xFF for i in range(2048))
with open(f"{home}/image.hex", "w") as f:
    for a in range(0, len(image), 16):
        rec = bytes([16, a >> 8, a & 0xFF, 0]) + image[a:a + 16]
        f.write(":" + rec.hex().upper() + "%02X" % ((-sum(rec)) & 0xFF) + "\r\n")
    f.write(":00000001FF\r\n")
with open(f"{home}/expected.bin", "wb") as f:
    f.write(image + b"\xff" * (0x10000 - len(image)))
PY

# The unit, paced, on its pseudo-terminal; it ends when its input closes.
mkfifo "$home/lifeline"
"$bin/torvan-emu" --line 115200E --pace --dump "$home/unit.bin" \
  <"$home/lifeline" >"$home/emu.out" 2>&1 &
emu=$!
exec 3>"$home/lifeline"
for _ in $(seq 100); do [ -s "$home/emu.out" ] && break; sleep 0.05; done
pty="$(head -1 "$home/emu.out")"

port="$("$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
/usr/sbin/ser2net -n -u -P "$home/ser2net.pid" -Y "connection: &unit" \
  -Y "  accepter: telnet(rfc2217),tcp,127.0.0.1,$port" \
  -Y "  connector: serialdev,$pty,115200e81,local" >"$home/ser2net.log" 2>&1 3>&- &
s2n=$!
for _ in $(seq 100); do
  "$py" -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.2)" 2>/dev/null && break
  sleep 0.05
done

cat >"$home/env.yaml" <<YAML
targets:
  main:
    resources:
      NetworkSerialPort:
        host: 127.0.0.1
        port: $port
        protocol: rfc2217
    drivers:
      TorvanDriver:
        program: $bin/kestrosim
imports:
  - $src/contrib/labgrid/torvan_driver.py
YAML

cd "$home"
KESTROSIM_HOME="$home" XDG_RUNTIME_DIR="$home/runtime" XDG_CONFIG_HOME="$home" \
  KESTROSIM_REGISTRY="labgrid$$" KESTROSIM_QUICK_START=1 \
  TORVAN_IMAGE="$home/image.hex" TORVAN_SWITCHES="/DEVSTART0 /DEVENDFFFF" \
  "$py" -m pytest -q -p no:cacheprovider --lg-env "$home/env.yaml" "$src/contrib/labgrid/test_torvan.py" 3>&-

exec 3>&-
wait "$emu" || true
emu=
"$py" - "$home" <<'PY'
import sys
home = sys.argv[1]
got = open(f"{home}/unit.bin", "rb").read()[:0x10000]
want = open(f"{home}/expected.bin", "rb").read()
if got != want:
    first = next(i for i in range(min(len(got), len(want))) if got[i] != want[i]) if len(got) == len(want) else -1
    sys.exit(f"the unit's memory differs from the image (first at {first:#x}, {len(got)} bytes)")
print("the unit holds the image")
PY
