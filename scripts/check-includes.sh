#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own.
# Dependencies run one way:  app -> ui -> engine -> natives -> level -> core
# (ui/main, ui/forms and ui/cookbook all count as ui). tests/, bench/, tools/
# and the fuzz targets may include anything.
#   scripts/check-includes.sh [repository root]
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

rank() {
    case "$1" in
        core) echo 1 ;; level) echo 2 ;; natives) echo 3 ;;
        engine) echo 4 ;; ui) echo 5 ;; app) echo 6 ;; *) echo 0 ;;
    esac
}

folders=()
for folder in core level natives engine ui app; do
    if [ -d "$folder" ]; then folders+=("$folder"); fi
done

if [ "${#folders[@]}" -eq 0 ]; then
    echo "no source folders under $root"
    exit 1
fi

status=0
checked=0

while IFS= read -r -d '' file; do
    checked=$((checked + 1))
    own="${file%%/*}"
    ownRank=$(rank "$own")

    while IFS= read -r line; do
        number="${line%%:*}"
        target="${line#*:}"
        target="${target#*\"}"
        target="${target%%\"*}"

        if [[ "$target" == *..* ]]; then
            echo "$file:$number: includes \"$target\"; write the path from the repository root"
            status=1
        elif [ "$(rank "${target%%/*}")" -gt "$ownRank" ]; then
            echo "$file:$number: includes \"$target\", a folder above $own/"
            status=1
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)

if [ "$status" -eq 0 ]; then
    echo "$checked files: every include points down (app -> ui -> engine -> natives -> level -> core)"
fi
exit "$status"
