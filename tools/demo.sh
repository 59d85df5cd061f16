#!/usr/bin/env bash
# The demo: our producer drives a synthetic scene through a generated town while the
# viewer runs headless under Xvfb; screenshots of each view land in demo-out/.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=demo-out
config=demo/korvane.json
mkdir -p "$out"

# A town around this centre, and a drive: 120 m north along the north-south primary
# road up to the crossing, then 120 m east, one metre per tick.
lat=47.4979
lon=19.0402
"$build/korvane-feed" --write-map "$out/town.osm.pbf" --map-centre "$lat,$lon" >/dev/null
awk -v lat="$lat" -v lon="$lon" 'BEGIN {
  north = 1 / 111320; east = 1 / (111320 * cos(lat * 3.14159265358979 / 180));
  for (i = -120; i <= 0; i++) printf "%.7f %.7f\n", lat + i * north, lon;
  for (i = 1; i <= 120; i++) printf "%.7f %.7f\n", lat, lon + i * east;
}' > "$out/drive.txt"

exec xvfb-run -a -s "-screen 0 1280x1024x24" bash tools/demo-session.sh "$build" "$config" "$out"
