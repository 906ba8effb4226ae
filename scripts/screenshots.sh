#!/usr/bin/env bash
# Takes the README's screenshots from the real window on a virtual X display (Xvfb) into docs/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup-deps.sh"
"$root/scripts/build.sh" release
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x820x24" "$root/build/release/app/orvessa-screenshots" "$root/docs"
