#!/usr/bin/env bash
# Start to first frame of the main menu in a window: launches the game RUNS times with
# --frames 1 --startup-times and prints, for each run, the time from launch to the first frame
# shown (the first buffer swap), with the game's own split of it, then the median.
# Without a display it starts a private Xvfb for the runs.
#   bench/start_to_first_frame.sh [BUILD_DIR [RUNS]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${2:-5}
game=$build/skidline
[ -x "$game" ] || { echo "no game at $game (build the skidline target)" >&2; exit 1; }
xvfb=
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 140 199); do [ -e /tmp/.X11-unix/X$n ] || { display=:$n; break; }; done
  Xvfb "$display" -screen 0 1600x900x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb' EXIT
  export DISPLAY=$display
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
fi
# A throwaway player profile, so runs neither read nor change the player's own.
profile=$(mktemp -d)
trap 'rm -rf "$profile"; [ -n "$xvfb" ] && kill $xvfb' EXIT
times=()
for i in $(seq "$runs"); do
  launch=$(date +%s%N)
  line=$(XDG_DATA_HOME=$profile/data XDG_CONFIG_HOME=$profile/config "$game" --assets "$here/assets" --frames 1 \
    --prefs "$profile/prefs.json" --settings "$profile/settings.json" --startup-times 2>/dev/null | grep '^startup:')
  shown=$(sed -E 's/.*shown_at_ns=([0-9]+).*/\1/' <<<"$line")
  ms=$(( (shown - launch) / 1000 ))
  read -r main setup loaded <<<"$(sed -E 's/.*main_at_ns=([0-9]+) set_up_at_ns=([0-9]+) loaded_at_ns=([0-9]+).*/\1 \2 \3/' <<<"$line")"
  printf 'run %d: launch to first frame %d.%03d ms = to main %d ms + systems %d ms + menu load %d ms + first frame %d ms\n' \
    "$i" $((ms / 1000)) $((ms % 1000)) $(((main - launch) / 1000000)) $(((setup - main) / 1000000)) \
    $(((loaded - setup) / 1000000)) $(((shown - loaded) / 1000000))
  times+=("$ms")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf 'median launch to first frame: %d.%03d ms over %d runs\n' $((median / 1000)) $((median % 1000)) "$runs"
