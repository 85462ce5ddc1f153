#!/usr/bin/env bash
# Installs every build and test dependency from Debian's packages. Idempotent:
# when everything is already present it does nothing and needs no network.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgrpc++-dev protobuf-compiler-grpc libprotobuf-dev protobuf-compiler
  libssl-dev libcurl4-openssl-dev zlib1g-dev
  nlohmann-json3-dev libmsgpack-cxx-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev valgrind
  clang libclang-rt-dev
  python3 ca-certificates
)

# One dpkg-query for the whole list (a few milliseconds; one call per package took half a second),
# so that every make target can run this first. Unknown names print nothing and count as missing.
declare -A installed=()
while read -r name state; do
  if [[ "${state:1:1}" == i ]]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
