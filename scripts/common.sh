# Shared by the scripts of this folder: moves to the top of the checkout, installs packages, builds.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

jobs=${RYN_JOBS:-$(nproc)}

as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# Installs those of the named Debian packages that are missing.
install_packages() {
  local package missing=()
  if ! command -v dpkg-query >/dev/null; then
    echo "This is not a Debian system; assuming the equivalents of these are installed: $*" >&2
    return
  fi
  for package; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  echo "Installing ${missing[*]}"
  [[ ${missing[*]} != *:i386* ]] || as_root dpkg --add-architecture i386
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -qq -y --no-install-recommends "${missing[@]}" >/dev/null
}

# build PRESET [TARGET...]: the areas in $RYN_AREAS (separated by spaces) with those they need, or the whole library.
build() {
  local preset=$1 areas=${RYN_AREAS:-}
  shift
  install_packages g++ binutils cmake ninja-build ccache libgtest-dev libbenchmark-dev
  if [[ $preset == windows ]]; then
    install_packages g++-mingw-w64-i686-posix googletest qemu-user wine64 wine32:i386
  fi
  cmake --preset "$preset" --log-level=WARNING "-DRYN_AREAS=${areas// /;}" >/dev/null
  cmake --build "build/$preset" -j "$jobs" --target "${@:-all}"
}
