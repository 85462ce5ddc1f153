#!/usr/bin/env bash
# Fails when a source file includes a header of a layer it must not use.
# The arrows: base <- http <- client <- provider; base <- plugin <- provider;
# the provider is the only place where the client and the framework meet.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
# check <folder> <allowed include prefixes...>
check() {
  local dir=$1
  shift
  local allowed="$*"
  while IFS= read -r line; do
    local file=${line%%:*}
    local inc
    inc=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")
    local top=${inc%%/*}
    [ "$inc" = "$top" ] && continue  # a header beside the file
    local ok=0
    for a in $allowed; do [ "$top" = "$a" ] && ok=1; done
    if [ $ok -eq 0 ]; then
      echo "layer violation: $file includes \"$inc\" ($dir/ may use: $allowed)" >&2
      status=1
    fi
  done < <(grep -rnE '^#include "' "$dir" --include='*.h' --include='*.cc' | sed -E 's/^([^:]+):[0-9]+:/\1:/')
}
check base base
check http base http
check plugin base plugin proto
check client base http client
check korvaneombrix base http plugin client korvaneombrix
check emulator emulator
exit $status
