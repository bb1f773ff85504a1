#!/usr/bin/env bash
# Installs what building and running tqfill needs on Debian 12 (run as root);
# with --tests, also what only the tests need (other GL drivers, the video
# hosts of the frei0r filter, Slurm, clang, lintian), which the main job skips
# so that a fresh machine is set up quickly.
set -euo pipefail
pkgs=(cmake g++ make pkg-config libglbinding-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
      libgl-dev libopengl-dev libpng-dev libgtest-dev libgmock-dev binutils
      libcli11-dev nlohmann-json3-dev  # tqfill's options and its JSON
      frei0r-plugins-dev)              # the one header the frei0r filter is written against
if [ "${1:-}" = "--tests" ]; then
  pkgs+=(libbenchmark-dev
         slurm-wlm munge                                  # the farm test's private cluster
         clang libclang-rt-dev clang-format               # the fuzzers (libFuzzer) and the format check
         dpkg-dev file lintian                            # the Debian package and its check
         mesa-vulkan-drivers                              # zink's Vulkan driver (lavapipe)
         ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-base gstreamer1.0-plugins-good
         gstreamer1.0-plugins-bad melt)                   # the frei0r filter's hosts
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--tests]" >&2
  exit 2
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
