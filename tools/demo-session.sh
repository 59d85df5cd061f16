#!/usr/bin/env bash
# Runs inside Xvfb: starts the feed and the viewer, steps through the views with key
# presses, saves a screenshot of the window for each, then stops both.
set -euo pipefail
build=$1 config=$2 out=$3

"$build/korvane-feed" "$config" --clean >/dev/null
"$build/korvane-feed" "$config" --lidar-scene --positions "$out/drive.txt" \
  --camera-views ../shared/data/images/park-4000x3000.jpg --photo-hfov 90 --rate 10 > "$out/feed.log" &
feed=$!
"$build/korvane" "$config" < /dev/null > "$out/viewer.log" 2>&1 &
viewer=$!
trap 'kill $feed $viewer 2>/dev/null || true; "$build/korvane-feed" "$config" --clean >/dev/null' EXIT

for _ in $(seq 100); do
  grep -q "Running OpenGL" "$out/viewer.log" && break
  kill -0 $viewer 2>/dev/null || { cat "$out/viewer.log"; exit 1; }
  sleep 0.1
done
window=$(xdotool search --sync --name '^OpenGL' | head -1)
xdotool windowsize --sync "$window" 1024 768
xdotool windowfocus --sync "$window"

shot() {
  sleep "$2"
  import -window root -crop 1024x768+100+100 +repage "$out/$1.png"
  echo "saved $out/$1.png"
}
key() { xdotool key --window "$window" "$1"; }

ticks() { grep -c '^tick' "$out/feed.log" || true; }
stitches() { grep -c 'UPDATING HOMOGRAPHIES' "$out/viewer.log" || true; }
last_stitch() { awk '/UPDATING HOMOGRAPHIES/ { block = "" } { block = block $0 "\n" } END { printf "%s", block }' "$out/viewer.log"; }
# The viewer sees a flag of 0 at start-up as "nothing yet", so its first estimation may
# have had no images: once two more ticks have been published, stitch again (and once
# more if the viewer was still between two polls).
for _ in 1 2 3; do
  seen=$(ticks)
  until [ "$(ticks)" -ge $((seen + 2)) ]; do sleep 0.1; done
  before=$(stitches)
  key h
  for _ in $(seq 300); do
    if [ "$(stitches)" -gt "$before" ] && last_stitch | grep -q 'FAILED\|img2 -> img3: '; then break; fi
    sleep 0.1
  done
  last_stitch | grep -q FAILED || break
done
shot 1-intensity-and-panorama 3
key 2; shot 2-texture-colouring 1
for _ in 1 2 3 4 5 6 7 8; do key Left; done; shot 3-panorama-turned-left 1
key 1
key g; key 3; shot 4-ground-plane 2
key 1; xdotool keydown --window "$window" w; sleep 1.2; xdotool keyup --window "$window" w; shot 5-flown-closer 5
key m; shot 6-map-hidden-light 1

kill -TERM $viewer
wait $viewer || true
kill -TERM $feed
wait $feed || true
echo "viewer console:"; sed 's/^/  /' "$out/viewer.log"
