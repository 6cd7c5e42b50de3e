#!/usr/bin/env bash
# Sets up, builds and starts Cuvantrel; arguments go to the application.
set -euo pipefail
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-noreset -screen 0 1600x1000x24" "$root/build/cuvantrel" "$@"
fi
exec "$root/build/cuvantrel" "$@"
