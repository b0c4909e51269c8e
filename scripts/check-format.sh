#!/usr/bin/env bash
# Fails when a C++ file isn't as clang-format writes it (.clang-format) or a
# page file isn't as Prettier writes it (.prettierrc.json); `make format`
# rewrites both.
set -euo pipefail
cd "$(dirname "$0")/.."
find src tests bench -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort | xargs clang-format --dry-run -Werror
npx prettier --check --log-level warn "ui/**/*.{ts,tsx,css,html}" "e2e/**/*.mjs" vite.config.ts
