#!/usr/bin/env bash
# Installs what is missing, builds the viewer in Release and opens a drawing: the file named as
# the argument, else the bundled sample (samples/sample.dxf).
#   ./run.sh [file]
# Without a desktop session it starts the viewer on a virtual display, until Ctrl+C ends it.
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

# The packages come first: the virtual display is one of them.
source tools/packages.sh
kv_install_missing_packages "${kv_viewer_packages[@]}"

# Without a desktop session the viewer runs on a virtual display (installed above with the other
# packages): it shows nowhere, so the script says so and how to end it.
virtual=()
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the viewer will" >&2
  echo "run on a virtual display, where no window shows. Press Ctrl+C to end it." >&2
  virtual=(xvfb-run -a)
fi

build_dir=${KV_RUN_BUILD_DIR:-build-run}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKV_SANITIZE=OFF >/dev/null
cmake --build "$build_dir" --target kvviewer
[ -n "$file" ] || file="$PWD/samples/sample.dxf"
exec "${virtual[@]}" "$build_dir/kvviewer" "$file"
