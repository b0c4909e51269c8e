#!/usr/bin/env bash
# Checks that the README's command list (the block under "## The command
# line") names every command and option of `quorvelle --help`, and nothing
# else. Usage: scripts/check-readme-commands.sh PATH-TO-quorvelle
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:?usage: $0 PATH-TO-quorvelle}

help=$(LANGUAGE= LC_ALL=C.UTF-8 "$program" --help)
# Each entry's first word under "Commands" and "Options", and every --option.
from_help=$( {
  sed -nE 's/^  ([a-z-]+).*/\1/p' <<<"$help"
  grep -oE -- '--[a-z][a-z-]*' <<<"$help"
} | sort -u)

block=$(awk '/^## The command line/ { section = 1; next }
  section && /^```/ { if (inside) exit; inside = 1; next }
  inside' README.md)
# The words after `quorvelle` and after each `|` alternative, and every --option.
from_readme=$( {
  sed -nE 's/^quorvelle ([a-z-]+).*/\1/p' <<<"$block"
  grep -oE -- '\| +[a-z-]+' <<<"$block" | sed -E 's/^\| +//'
  grep -oE -- '--[a-z][a-z-]*' <<<"$block"
} | sort -u)

if [[ "$from_help" != "$from_readme" ]]; then
  echo "The README's command list and \`quorvelle --help\` differ (< only in --help, > only in the README):" >&2
  diff <(echo "$from_help") <(echo "$from_readme") | grep '^[<>]' >&2
  exit 1
fi
echo "The README's command list names every command and option of --help."
