#!/usr/bin/env bash
# Checks that every program in scripts/test-programs.txt is on this machine
# from a Debian package that scripts/install-deps.sh installs for the tests,
# or from one in their dependency closure (recommends left out, as the
# installer leaves them out), or from an essential package; and that the
# suites start programs only through e2e/programs.mjs, which knows that
# table. A program installed here by hand fails now, not on a new machine.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
system_path=/usr/sbin:/usr/bin:/sbin:/bin

mapfile -t installed < <(scripts/install-deps.sh --list test)
declare -A provided=()
while read -r package; do
  provided[${package%:*}]=1
done < <(apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances "${installed[@]}" |
  sed -nE 's/^  \|?(Pre)?Depends: <?([^>]+)>?$/\2/p; s/^([^ <].*)$/\1/p' | sort -u)
while read -r package; do
  provided[$package]=1
done < <(dpkg-query -W -f='${Package} ${Essential}\n' | awk '$2 == "yes" { print $1 }')

# The package that owns a file, trying the path as given and through /usr's
# merged links (dpkg knows /bin/sh, not /usr/bin/sh).
owner() {
  local candidate
  for candidate in "$@" "${1#/usr}" "${2#/usr}"; do
    [[ "$candidate" == /* ]] || continue
    dpkg-query -S "$candidate" 2>/dev/null | sed -n 's/^\([^:, ]*\)[^ ]*: .*/\1/p' | head -n1 | grep . && return 0
  done
  return 1
}

failures=0
while read -r program package _; do
  [[ -z "$program" || "$program" == \#* ]] && continue
  if [[ "$program" == /* ]]; then
    found=$([[ -e "$program" ]] && echo "$program" || true)
  else
    found=$(PATH=$system_path command -v "$program" || true)
  fi
  if [[ -z "$found" ]]; then
    echo "$program is not installed: add its package $package to scripts/install-deps.sh" >&2
    failures=$((failures + 1))
    continue
  fi
  real=$(readlink -f "$found")
  if ! from=$(owner "$real" "$found"); then
    echo "$program ($found) belongs to no Debian package: it was installed by hand; add its package $package to scripts/install-deps.sh" >&2
    failures=$((failures + 1))
  elif [[ -z "${provided[$from]:-}" ]]; then
    echo "$program comes from $from, which scripts/install-deps.sh doesn't install: add $package to its test packages" >&2
    failures=$((failures + 1))
  fi
done < scripts/test-programs.txt

# Starting a program any other way would bypass the table.
while read -r file; do
  echo "$file starts programs through node:child_process; use e2e/programs.mjs" >&2
  failures=$((failures + 1))
done < <(grep -rl --include='*.mjs' 'node:child_process' e2e | grep -v '^e2e/programs.mjs$' || true)

if ((failures)); then
  exit 1
fi
echo "Every program the tests start comes from scripts/install-deps.sh's packages."
