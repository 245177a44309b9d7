#!/usr/bin/env bash
# Installs every Debian package the engine, the game, the tools and the tests need (with --fuzz, also
# what the fuzz build needs).
# Idempotent: a second run on a machine that has everything costs about a second.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build pkg-config ccache clang-format git
  python3 python3-glad
  libegl-dev libgl-dev libopengl-dev libgl1-mesa-dri libegl-mesa0 libgles-dev
  libsdl2-dev xvfb xauth x11-utils x11-apps xdotool
  libepoxy-dev
  glslang-dev glslang-tools spirv-tools spirv-cross libspirv-cross-c-shared-dev
  libassimp-dev zlib1g-dev
  libbullet-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libopenal-dev libopenal1 libsndfile1-dev
  libcairo2-dev libpango1.0-dev libfreetype-dev fonts-dejavu-core
  libspdlog-dev libfmt-dev
  libimgui-dev libstb-dev
  nlohmann-json3-dev rapidjson-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang-14 lld
)

# The test command compiles the game with clang as well (clang-14 above); the fuzz build
# (scripts/run-fuzzers.sh) also needs clang's libFuzzer and sanitizer runtimes and the symbolizer.
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(libclang-rt-14-dev llvm-14)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
$SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
