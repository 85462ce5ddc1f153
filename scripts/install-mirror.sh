#!/usr/bin/env bash
# Unpacks this machine's release zip from dist/ into a local filesystem mirror, in the unpacked
# layout hosts read: <mirror>/example.com/korvane/korvaneombrix/<version>/<os>_<arch>/.
#
#   scripts/install-mirror.sh [--dist DIR] [--mirror-dir DIR]
#
# --dist defaults to KO_DIST_DIR, else dist, as in scripts/release.sh.
#
# The default mirror is ${XDG_DATA_HOME:-~/.local/share}/terraform/plugins, a directory both
# OpenTofu and terraform search without any CLI configuration (so do ~/.terraform.d/plugins,
# /usr/local/share/terraform/plugins and /usr/share/terraform/plugins). The zip is checked
# against the release's SHA256SUMS first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=${KO_DIST_DIR:-dist}
mirror="${XDG_DATA_HOME:-$HOME/.local/share}/terraform/plugins"
while [ $# -gt 0 ]; do
  case "$1" in
    --dist) dist=$2; shift 2 ;;
    --mirror-dir) mirror=$2; shift 2 ;;
    *) echo "usage: $0 [--dist DIR] [--mirror-dir DIR]" >&2; exit 2 ;;
  esac
done
version=$(tr -d '[:space:]' <"$here/../VERSION")
target=$(python3 -c "import sys; sys.path.insert(0, '$here'); import package; print(package.host_platform())")
name=terraform-provider-korvaneombrix
zip="${name}_${version}_${target}.zip"
if [ ! -f "$dist/$zip" ]; then
  echo "install-mirror: no $dist/$zip: run \`make release\` first" >&2
  exit 1
fi
(cd "$dist" && grep "  $zip\$" "${name}_${version}_SHA256SUMS" | sha256sum --check --quiet -)

dest="$mirror/example.com/korvane/korvaneombrix/$version/$target"
rm -rf "$dest"
mkdir -p "$dest"
python3 -m zipfile -e "$dist/$zip" "$dest"
chmod 0755 "$dest/${name}_v$version"
echo "$dest/${name}_v$version"
