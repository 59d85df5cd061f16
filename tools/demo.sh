#!/usr/bin/env bash
# The demo: our producer simulates a drive through Vaduz (the shared Liechtenstein
# extract, read where it lies) while the viewer runs headless under Xvfb; screenshots
# of each view land in demo-out/.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=demo-out
config=demo/korvane.json
extract=../shared/data/osm/liechtenstein-2013-08-03.osm.pbf
[ -r "$extract" ] || { echo "demo: the map extract $extract is missing (the shared test data beside the project)" >&2; exit 1; }
mkdir -p "$out"

exec xvfb-run -a -s "-screen 0 1280x1024x24" bash tools/demo-session.sh "$build" "$config" "$out" "$extract"
