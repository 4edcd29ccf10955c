# Sourced by the benchmark scripts that run the program: a program folder of
# their own (so no configuration of the user's is used or changed), the
# environment that points the program at it, and one clean-up.
#
#   ks_bench_home NAME BUILD_DIR PROGRAM...
#     checks that the PROGRAMs are built in BUILD_DIR/bin and sets `bin` to
#     that folder and `work` to a new temporary folder with home/ (the
#     program's data files) and runtime/; exports the program's environment:
#     offscreen, log on standard error, unattended, no serial ports, no
#     virtual units, a registry of its own; and sets an exit trap that ends
#     the processes given to ks_bench_pid and removes the registry's shared
#     objects and the folder.
#   ks_bench_pid PID      a process to end at exit
#   ks_median N...        the median (the lower middle one of an even count)
# Needs `root` (the source folder) set by the script.

ks_bench_pids=()
ks_bench_registry=""

ks_bench_home() {
  local name="$1" build="$2" p f
  shift 2
  case "$build" in /*) bin="$build/bin" ;; *) bin="$root/$build/bin" ;; esac
  for p in "$@"; do
    [ -x "$bin/$p" ] || { echo "build $p first: cmake --build $build --target $p" >&2; exit 1; }
  done
  ks_bench_registry="$name$$"
  work="$(mktemp -d "${TMPDIR:-/tmp}/ks-$name.XXXXXX")"
  trap ks_bench_cleanup EXIT
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  for f in sim.mfr siml_en.msg kestro.tpf kestro.png kestroic.png; do
    [ -e "$bin/$f" ] && cp "$bin/$f" "$work/home/"
  done
  export QT_QPA_PLATFORM=offscreen KESTROSIM_LOG=stderr KESTROSIM_HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/home" KESTROSIM_SERIAL_PORTS= \
    KESTROSIM_UNATTENDED=1 KESTROSIM_REGISTRY="$ks_bench_registry"
  unset KESTROSIM_VIRTUAL_HW
}

ks_bench_pid() { ks_bench_pids+=("$1"); }

ks_bench_cleanup() {
  local p u
  for p in "${ks_bench_pids[@]}"; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  u="$(id -u)"
  rm -f /dev/shm/ks"${u}_${ks_bench_registry}".* /dev/shm/sem.ks"${u}_${ks_bench_registry}".*
  rm -rf "$work"
}

ks_median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
