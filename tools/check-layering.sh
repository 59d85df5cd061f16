#!/usr/bin/env bash
# Every project include of a folder names a folder it may use: the layering runs
# formats, console -> config, gfx, shm -> lidar -> roadmap; panorama -> app, and the feed
# uses the payload formats, the configuration and the transport. Lists each include
# that goes elsewhere (up the layering, or into another subsystem for a payload).
cd "$(dirname "$0")/.." || exit 1
allowed() {
    case "$1" in
        formats | console) echo "" ;;
        config) echo "config console formats" ;;
        gfx) echo "gfx console" ;;
        shm) echo "shm formats" ;;
        lidar) echo "lidar config console formats gfx shm" ;;
        roadmap) echo "roadmap config console formats gfx shm lidar" ;;
        panorama) echo "panorama console formats gfx shm" ;;
        app) echo "app config console formats gfx shm lidar roadmap panorama" ;;
        # The simulation lays its world out with the road map's projection and road widths.
        tools) echo "tools config formats shm roadmap/UtmProjection.h roadmap/RoadStyle.h" ;;
    esac
}
status=0
for folder in formats console config gfx shm lidar roadmap panorama app tools; do
    read -r -a uses <<<"$(allowed "$folder")"
    while IFS=: read -r file _ include; do
        target=${include#*\"}
        target=${target%%\"*}
        [[ $target == */* ]] || continue
        ok=0
        for use in "${uses[@]}"; do
            [[ $target == "$use"/* || $target == "$use" ]] && ok=1
        done
        if ((ok == 0)); then
            echo "check-layering: $file includes $target"
            status=1
        fi
    done < <(grep -rn '^#include "' "$folder" --include='*.h' --include='*.cpp' 2>/dev/null)
done
((status == 0)) && echo "check-layering: every include follows the layering"
exit $status
