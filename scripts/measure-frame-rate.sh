#!/usr/bin/env bash
# The game's frame rate and start-up as a player sees them: the Release game under an X server of the given
# size (Xvfb), the hub or the menu, each figure the median of RUNS runs. A run of 2 frames gives start-up
# (exec to the end of the first frame that draws the scene, plus the quit); a run of 2 + FRAMES frames
# less that one gives the time of a frame. Beside the wall time, the processor time of all threads per
# frame: it moves least with the machine's load (the load average is printed with each row).
#
# usage: scripts/measure-frame-rate.sh [hub|menu] [WIDTHxHEIGHT] (defaults: hub 1600x900)
# KIV_RUNS (5), KIV_FRAMES (120), KIV_DISPLAY (:95), KIV_CPUS (a taskset list, default all),
# KIV_GAME (build/release/bin/pellow); KIV_RENDER_SCALE and LP_NUM_THREADS pass through to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
scene=${1:-hub}
size=${2:-1600x900}
runs=${KIV_RUNS:-5}
frames=${KIV_FRAMES:-120}
display=${KIV_DISPLAY:-:95}
game=${KIV_GAME:-build/release/bin/pellow}
cpus=${KIV_CPUS:-0-$(($(nproc) - 1))}
[ -x "$game" ] || { echo "no game at $game: build the Release game first (README)" >&2; exit 1; }
level=()
[ "$scene" = hub ] && level=("ovlevel=EngineAssets/Levels/lvhub")

Xvfb "$display" -screen 0 "${size}x24" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
kill -0 $xvfb 2>/dev/null || { echo "Xvfb could not start on $display (in use? set KIV_DISPLAY)" >&2; exit 1; }

# One run of N frames: "wall cpu" in seconds.
run() {
  local out
  out=$(mktemp)
  DISPLAY=$display SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null KIV_QUIT_AFTER_FRAMES=$1 \
    /usr/bin/time -f "%e %U %S" -o "$out" taskset -c "$cpus" "$game" "${level[@]}" >/dev/null 2>&1
  awk '{ printf "%s %.3f\n", $1, $2 + $3 }' "$out"
  rm -f "$out"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

starts=() frameWall=() frameCpu=()
for i in $(seq "$runs"); do
  read -r w1 c1 < <(run 2)
  read -r w2 c2 < <(run $((2 + frames)))
  starts+=("$w1")
  frameWall+=("$(echo "($w2 - $w1) * 1000 / $frames" | bc -l)")
  frameCpu+=("$(echo "($c2 - $c1) * 1000 / $frames" | bc -l)")
  printf 'run %d: start-up %.2f s, frame %.1f ms (%.1f fps), processor %.0f ms a frame, load %s\n' "$i" "$w1" \
    "${frameWall[-1]}" "$(echo "1000 / ${frameWall[-1]}" | bc -l)" "${frameCpu[-1]}" "$(cut -d' ' -f1 /proc/loadavg)"
done
wall=$(printf '%s\n' "${frameWall[@]}" | median)
printf '%s %s, medians of %d: start-up %.2f s, frame %.1f ms = %.1f fps, processor %.0f ms a frame (load %s)\n' \
  "$scene" "$size" "$runs" "$(printf '%s\n' "${starts[@]}" | median)" "$wall" "$(echo "1000 / $wall" | bc -l)" \
  "$(printf '%s\n' "${frameCpu[@]}" | median)" "$(cut -d' ' -f1 /proc/loadavg)"
