#!/usr/bin/env bash
# Runs inside Xvfb: starts the feed and the viewer, steps through the views with key
# presses, saves a screenshot of the window for each, then stops both.
set -euo pipefail
build=$1 config=$2 out=$3 extract=$4

# 120 m south down a street in Vaduz (455 m above sea level), a left turn at the
# junction, 57 m east, at 6 m/s.
"$build/korvane-feed" "$config" --clean >/dev/null
"$build/korvane-feed" "$config" --simulate "$extract" --route 47.1366479,9.5188769,47.1355522,9.5196493 \
  --speed 6 --altitude 455 --rate 10 > "$out/feed.log" &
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
# From the start view (behind the vehicle's right side) to a view along the drive: a
# quarter turn of the mouse (100 px a radian) and 50 m to the left at 16 m/s.
look_ahead() {
  xdotool mousemove --window "$window" 512 600 mousedown 1 mousemove_relative --sync 157 0 mouseup 1
  xdotool keydown --window "$window" a; sleep 3.1; xdotool keyup --window "$window" a
}

ticks() { grep -c '^tick' "$out/feed.log" || true; }
driven() { tail -1 "$out/feed.log" | sed -n 's/.*(\([0-9.]*\) m driven).*/\1/p' | cut -d. -f1; }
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
look_ahead; shot 2-texture-colouring-ahead 1; key c
for _ in 1 2 3 4 5 6 7 8; do key Left; done; shot 3-panorama-turned-left 1
for _ in 1 2 3 4 5 6 7 8; do key Right; done
key 1
key g; key 3; shot 4-ground-plane 2
key 1
# Through the turn and 30 m on: the heading follows, and a new fit lays the map on the road.
until [ "$(driven)" -ge 150 ] 2>/dev/null; do sleep 0.2; done
key g; shot 5-after-the-turn 2
key 2; look_ahead; shot 6-after-the-turn-texture-ahead 1; key c
key 1; key m; shot 7-map-hidden-light 1

kill -TERM $viewer
wait $viewer || true
kill -TERM $feed
wait $feed || true
echo "viewer console:"; sed 's/^/  /' "$out/viewer.log"
