#!/usr/bin/env bash
# Signs the recipes of the built-in package (resources/recipes/*.recipe) in place.
#   scripts/sign-package.sh KEY.pem [BUILD_FOLDER]
# The private key is only read; it is never copied. Each recipe keeps its uuid
# and time; the signer fills chef, spice and flavour. Commit the signed files.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
key="${1:?usage: sign-package.sh KEY.pem [BUILD_FOLDER]}"
build="${2:-$root/build}"
signer="$build/tools/recipe_sign"
[ -x "$signer" ] || "$root/scripts/build.sh" "$build" >/dev/null
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
for recipe in "$root"/resources/recipes/*.recipe; do
    "$signer" --key "$key" --chef cuvantrel "$recipe" "$tmp/signed.recipe"
    mv "$tmp/signed.recipe" "$recipe"
    echo "signed $(basename "$recipe")"
done
