# The Debian packages that building and testing need, shared by test.sh and run.sh (sourced).
kv_packages=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  libjpeg-dev libpng-dev libcairo2-dev libfreetype-dev libfontconfig-dev libcurl4-openssl-dev libgsf-1-dev
  fonts-dejavu-core fonts-liberation2 qt6-base-dev locales python3 python3-ezdxf python3-matplotlib
  python3-pil librsvg2-bin qpdf poppler-utils hp2xx
  # Outside readers of the files we write (tests/export/outside_readers.py): CGM, EMF and WMF
  # (the office suite: CGM is its presentation program's import), SWF and the pictures.
  libreoffice-impress python3-yaswfp)
# What the viewer needs besides to open its window: the toolkit's display plugins, and a virtual
# display (xvfb-run) for machines without a desktop session.
kv_viewer_packages=(qt6-qpa-plugins xvfb xauth)

# Installs the packages of the list, and those given as arguments, that are not installed yet.
kv_install_missing_packages() {
  local missing=() p sudo_cmd=""
  for p in "${kv_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
