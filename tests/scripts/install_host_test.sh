#!/usr/bin/env bash
# The version checks of the scripts against stub tools: install-host's `reports`
# with hosts printing what OpenTofu and terraform print for `version`, and
# install-docs-tool's `built_from` with a go printing `version -m`, must answer
# the same every time (each accepted form is asked many times in a row, so an
# answer that depends on timing shows); run-tests must name a host other than
# the pinned one loudly, before and after the tests.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
# shellcheck source=../../scripts/install-host.sh
source "$root/scripts/install-host.sh"
pinned="$(tr -d '[:space:]' <"$root/scripts/host-version")"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# stub NAME EXIT LINE... : a host whose `version` writes each line with a write of
# its own (as the hosts do) and exits with EXIT.
stub() {
  local name="$1" code="$2" line
  shift 2
  {
    echo '#!/bin/sh'
    echo '[ "$1" = version ] || exit 2'
    for line in "$@"; do printf "printf '%%s\\\\n' '%s'\n" "$line"; done
    echo "exit $code"
  } >"$tmp/$name"
  chmod +x "$tmp/$name"
}
notice_tofu=("" "Your version of OpenTofu is out of date! The latest version"
  "is 1.13.0. You can update by downloading from https://opentofu.org/downloads")
notice_tf=("" "Your version of Terraform is out of date! The latest version"
  "is 1.14.0. You can update by downloading from https://developer.hashicorp.com/terraform/install")
stub tofu-bare 0 "OpenTofu v1.12.6"
stub tofu-platform 0 "OpenTofu v1.12.6" "on linux_amd64"
stub tofu-notice 0 "OpenTofu v1.12.6" "on linux_amd64" "${notice_tofu[@]}"
stub tofu-providers 0 "OpenTofu v1.12.6" "on linux_arm64" "+ provider registry.opentofu.org/hashicorp/null v3.2.3"
stub tofu-older 0 "OpenTofu v1.11.14" "on linux_amd64"
stub tofu-dev 0 "OpenTofu v1.12.6-dev" "on linux_amd64"
stub tofu-longer 0 "OpenTofu v1.12.60" "on linux_amd64"
stub tofu-failing 1 "OpenTofu v1.12.6" "on linux_amd64"
stub terraform-platform 0 "Terraform v1.11.4" "on linux_amd64"
stub terraform-notice 0 "Terraform v1.11.4" "on linux_amd64" "${notice_tf[@]}"
printf '#!/bin/sh\necho "OpenTofu v1.12.6" >&2\n' >"$tmp/tofu-stderr" && chmod +x "$tmp/tofu-stderr"
printf 'OpenTofu v1.12.6\n' >"$tmp/not-executable"

# host  release asked  expected (yes/no)
cases=(
  "tofu-bare          v1.12.6  yes"
  "tofu-platform      v1.12.6  yes"
  "tofu-notice        v1.12.6  yes"
  "tofu-providers     v1.12.6  yes"
  "tofu-older         v1.11.14 yes"
  "tofu-older         v1.12.6  no"
  "tofu-dev           v1.12.6  no"
  "tofu-longer        v1.12.6  no"
  "tofu-failing       v1.12.6  no"
  "terraform-platform v1.12.6  no"
  "terraform-notice   v1.11.4  no"
  "tofu-stderr        v1.12.6  no"
  "not-executable     v1.12.6  no"
  "missing            v1.12.6  no"
)
rounds=${ROUNDS:-100}
for row in "${cases[@]}"; do
  read -r host version want <<<"$row"
  n=$([[ $want == yes ]] && echo "$rounds" || echo 3)
  yes=0
  for ((i = 0; i < n; i++)); do
    if reports "$version" "$tmp/$host"; then yes=$((yes + 1)); fi
  done
  expected=$([[ $want == yes ]] && echo "$n" || echo 0)
  [[ $yes == "$expected" ]] || fail "reports $version $host: yes $yes of $n, want $want"
done

# install-docs-tool's built_from, with a stub go printing `version -m` as go does (one write per
# line, the module's line near the top, dozens of dependency lines after it). Each stub tool
# file holds the release it was "built" from.
{
  echo '#!/bin/sh'
  echo '[ "$1" = version ] && [ "$2" = -m ] || exit 2'
  echo 'printf "%s: go1.26.6\n" "$3"'
  echo 'printf "\tpath\tgithub.com/hashicorp/terraform-plugin-docs/cmd/tfplugindocs\n"'
  echo 'printf "\tmod\tgithub.com/hashicorp/terraform-plugin-docs\t%s\th1:x=\n" "$(cat "$3")"'
  echo 'i=0; while [ $i -lt 60 ]; do printf "\tdep\texample.com/dep%d\tv1.0.%d\th1:y=\n" $i $i; i=$((i + 1)); done'
  echo 'printf "\tbuild\t-trimpath=true\n"'
} >"$tmp/go"
chmod +x "$tmp/go"
for row in "v0.25.0 v0.25.0 yes" "v0.24.0 v0.25.0 no" "v0.25.01 v0.25.0 no"; do
  read -r built asked want <<<"$row"
  printf '%s' "$built" >"$tmp/tool-$built" && chmod +x "$tmp/tool-$built"
  n=$([[ $want == yes ]] && echo "$rounds" || echo 3)
  yes=$(
    # shellcheck source=../../scripts/install-docs-tool.sh
    source "$root/scripts/install-docs-tool.sh"
    go_cmd="$tmp/go" yes=0
    for ((i = 0; i < n; i++)); do
      if built_from "$asked" "$tmp/tool-$built"; then yes=$((yes + 1)); fi
    done
    echo "$yes"
  )
  expected=$([[ $want == yes ]] && echo "$n" || echo 0)
  [[ $yes == "$expected" ]] || fail "built_from $asked on a $built build: yes $yes of $n, want $want"
done

# run-tests on an empty build directory, the host given: a banner naming the pinned and
# the used host before and after the tests when they differ, none when they match.
mkdir -p "$tmp/build"
stub "tofu-pinned" 0 "OpenTofu $pinned" "on linux_amd64" "${notice_tofu[@]}"
for row in "tofu-pinned 0" "tofu-older 2" "terraform-notice 2"; do
  read -r host banners <<<"$row"
  err="$(cd "$root" && env -u KO_E2E_SKIP KO_E2E_HOST="$tmp/$host" bash scripts/run-tests.sh "$tmp/build" 2>&1 >/dev/null)" ||
    fail "run-tests with $host failed: $err"
  got="$(grep -c "NOT THE PINNED HOST" <<<"$err" || true)"
  [[ $got == "$banners" ]] || fail "run-tests with $host: $got banners, want $banners:"$'\n'"$err"
  if [[ $banners != 0 ]]; then
    used="$("$tmp/$host" version | sed -n 1p)"
    grep -q "pinned OpenTofu $pinned, used $used" <<<"$err" ||
      fail "run-tests with $host: the banner does not name both hosts:"$'\n'"$err"
  fi
done
((failures == 0)) || exit 1
echo "host checks: all answers as expected"
