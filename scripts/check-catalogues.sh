#!/usr/bin/env bash
# The host's catalogues are whole: the template holds every text the sources
# mark, and every language translates all of it, with the same printf
# placeholders (msgfmt --check), nothing fuzzy or left out.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
scripts/update-po.sh --check
status=0
while read -r language; do
  [[ -z "$language" || "$language" == \#* ]] && continue
  if ! report=$(msgfmt --check --statistics -o /dev/null "po/$language.po" 2>&1); then
    echo "po/$language.po: $report" >&2
    status=1
  elif [[ "$report" == *fuzzy* || "$report" == *untranslated* ]]; then
    echo "po/$language.po is not complete: $report" >&2
    status=1
  fi
  # msgmerge leaves texts that are gone as #~ entries: a finished catalogue has none.
  if grep -q '^#~' "po/$language.po"; then
    echo "po/$language.po keeps texts the sources no longer have (#~)" >&2
    status=1
  fi
done < <(python3 scripts/generate-contract.py --catalogues src/contract/contract.json)
exit $status
