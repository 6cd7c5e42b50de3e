#!/usr/bin/env bash
# Makes the generated recipes of the built-in package from resources/recipe-sources
# (scripts/make-package-recipes.py), then signs every recipe of resources/recipes/
# in place.
#   scripts/sign-package.sh KEY.pem [BUILD_FOLDER]
# The private key is only read; it is never copied. Each recipe keeps its uuid
# and time; the signer fills chef, spice and flavour. Commit the signed files:
# builds and CI use them as committed and never need the key.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
key="${1:?usage: sign-package.sh KEY.pem [BUILD_FOLDER]}"
build="${2:-$root/build}"
signer="$build/tools/recipe_sign"
[ -x "$signer" ] || "$root/scripts/build.sh" "$build" >/dev/null
python3 "$root/scripts/make-package-recipes.py"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for recipe in "$root"/resources/recipes/*.recipe; do
    "$signer" --key "$key" --chef cuvantrel "$recipe" "$tmp/signed.recipe"
    mv "$tmp/signed.recipe" "$recipe"
    echo "signed $(basename "$recipe")"
done
