#!/usr/bin/env bash
# Extracts the host's texts, the desktop entry's and the metainfo's into
# po/quorvelle.pot and merges the template into every po/<language>.po,
# keeping what is translated. Run after changing a text for people in the
# host; then translate what msgmerge marked new or fuzzy.
# Usage: scripts/update-po.sh [--check]   (--check: fail if the template is stale)
set -euo pipefail
export LC_ALL=C.UTF-8
cd "$(dirname "$0")/.."

template=$(mktemp --suffix=.pot)
trap 'rm -f "$template" "$template".*' EXIT
mapfile -t files < <(grep -v '^#' po/POTFILES | grep .)
sources=() desktop=() metainfo=()
for file in "${files[@]}"; do
  case "$file" in
    *.desktop.in) desktop+=("$file") ;;
    *.metainfo.xml.in) metainfo+=("$file") ;;
    *) sources+=("$file") ;;
  esac
done

common=(--from-code=UTF-8 --package-name=quorvelle --msgid-bugs-address=developers@quorvelle.org
  --add-comments=TRANSLATORS: --sort-by-file)
xgettext "${common[@]}" -o "$template.c" --language=C++ \
  --keyword=tr --keyword=trn:1,2 --keyword=N_ "${sources[@]}"
xgettext "${common[@]}" -o "$template.desktop" --language=Desktop \
  --keyword=Name --keyword=GenericName --keyword=Comment --keyword=Keywords "${desktop[@]}"
xgettext "${common[@]}" -o "$template.xml" --its=/usr/share/gettext/its/metainfo.its "${metainfo[@]}"
# The sources are UTF-8; a template without non-ASCII texts doesn't say so.
sed -i 's/charset=CHARSET/charset=UTF-8/' "$template.c" "$template.desktop" "$template.xml"
msgcat --use-first "$template.c" "$template.desktop" "$template.xml" -o "$template"
# Line numbers change with every edit; only the texts matter here.
msgcat --no-location --sort-output "$template" -o "$template.sorted"

if [[ "${1:-}" == --check ]]; then
  if ! diff -q <(grep -v POT-Creation-Date "$template.sorted") <(grep -v POT-Creation-Date po/quorvelle.pot) >/dev/null; then
    echo "po/quorvelle.pot is out of date with the sources: run scripts/update-po.sh" >&2
    diff <(grep '^msgid' po/quorvelle.pot) <(grep '^msgid' "$template.sorted") >&2 || true
    exit 1
  fi
  exit 0
fi

cp "$template.sorted" po/quorvelle.pot
while read -r language; do
  [[ -z "$language" || "$language" == \#* ]] && continue
  if [[ -f "po/$language.po" ]]; then
    msgmerge --quiet --update --backup=none --no-location --sort-output "po/$language.po" po/quorvelle.pot
  else
    msginit --no-translator --locale="$language.UTF-8" -i po/quorvelle.pot -o "po/$language.po"
  fi
done < <(python3 scripts/generate-contract.py --catalogues src/contract/contract.json)
