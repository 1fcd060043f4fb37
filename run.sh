#!/usr/bin/env bash
# Installs what is missing, builds the viewer in Release and opens a drawing: the file named as
# the argument, else the bundled sample (samples/sample.dxf).
#   ./run.sh [file]
# Without a desktop session, run it under a virtual display: xvfb-run -a ./run.sh [file]
set -euo pipefail
file=""
if [ $# -gt 0 ]; then
  # Taken against the folder the user is in, before the script changes folder.
  case "$1" in
    /*) file="$1" ;;
    *) file="$PWD/$1" ;;
  esac
fi
cd "$(dirname "$0")"

# The packages come first: the virtual display that the message below proposes is one of them.
source tools/packages.sh
kv_install_missing_packages "${kv_viewer_packages[@]}"

# Checked before the build, which takes minutes the first time.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer" >&2
  echo "cannot open a window. Run it from a desktop session, or under a virtual display:" >&2
  echo "  xvfb-run -a ./run.sh ${1:-}" >&2
  exit 1
fi

build_dir=${KV_RUN_BUILD_DIR:-build-run}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_SANITIZE=OFF >/dev/null
cmake --build "$build_dir" --target kvviewer
[ -n "$file" ] || file="$PWD/samples/sample.dxf"
exec "$build_dir/kvviewer" "$file"
