#!/usr/bin/env bash
# Renders the game's screens with its own screenshot command, in a window under a virtual
# display, into docs/ (the README shows them):
#
#   tools/screenshots.sh [SIZE] [OUT_DIR] [PROGRAM]
#
# SIZE is WIDTHxHEIGHT (default 1280x720), OUT_DIR defaults to docs/ and PROGRAM to the
# release build's skyreach (else the debug build's). Each screen is a fresh launch with an
# empty settings store and a fixed seed, so the pictures come out the same every time. At
# the default size it also remakes the game's icon from the first flight picture (needs
# ImageMagick's convert).
set -euo pipefail

cd "$(dirname "$0")/.."
size="${1:-1280x720}"
out="${2:-docs}"
program="${3:-}"
if [[ -z "$program" ]]; then
    for candidate in build/release/app/skyreach build/debug/app/skyreach; do
        if [[ -x "$candidate" ]]; then
            program="$candidate"
            break
        fi
    done
fi
if [[ -z "$program" || ! -x "$program" ]]; then
    echo "screenshots: no built skyreach; build first (cmake --build --preset release)" >&2
    exit 1
fi
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is needed" >&2; exit 1; }
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# shot NAME SEED SCRIPT: one launch, its script ending in "screenshot NAME.png".
shot() {
    local name="$1" seed="$2" script="$3"
    printf '%s\nscreenshot %s/%s.png\n' "$script" "$out" "$name" > "$work/$name.txt"
    xvfb-run -a -s "-screen 0 ${size}x24" "$program" --settings :memory: --data "$work/data" \
        --seed "$seed" --size "$size" --quiet --script "$work/$name.txt" > /dev/null 2>&1
    echo "screenshots: $out/$name.png"
}

press() { # a key pressed and let go, with a frame for it to show
    printf 'key down %s\nframes 1\nkey up %s\nframes 2\n' "$1" "$1"
}

start() { # a run in a mode (Survival, Pro or Mine) and theme
    printf 'set GamePlay MYSpawnManager currTheme %s\ncall GamePlay MYSpawnManager PlayClick\nframes 2\ncall GamePlay MYSpawnManager %s\n' "$2" "$1"
}

shot main-menu 3 "frames 90"
shot mode-select 3 "frames 60
$(press enter)
frames 20"
shot quit-confirmation 3 "frames 60
$(press esc)"
shot help 3 "frames 30
call GamePlay MYSpawnManager Help_Click
frames 20"
shot settings 3 "frames 30
call GamePlay MYSpawnManager Music_Click
frames 5
$(press left)
$(press left)
$(press down)
$(press left)
$(press left)
$(press left)
$(press left)
frames 10"
shot first-run-hint 3 "frames 10
$(start SurvivalMode 0)
seconds 1.2"
for theme in 0 1 2; do
    shot "flight-theme-$theme" 5 "frames 10
$(start SurvivalMode "$theme")
seconds 6.6"
done
shot mine-mode 5 "frames 10
pref set unlockmine int 2
$(start MineMode 0)
seconds 7"
shot continue-offer 3 "frames 10
$(start SurvivalMode 0)
seconds 12"
shot game-over 3 "frames 10
$(start SurvivalMode 0)
seconds 9
call Player MYPlayerScript OnGameOver
seconds 2.5"
# The daily tunnel: one flight to set the day's best, then the past days, or a second flight
# with the first one's ghost ahead of the ship, steered aside to show it.
daily_flight='frames 10
call GamePlay MYSpawnManager PlayClick
frames 2
call GamePlay MYSpawnManager DailyMode'
shot past-days 3 "$daily_flight
seconds 24
call GamePlay MYSpawnManager MainMenu_Click
frames 10
call GamePlay MYSpawnManager PlayClick
frames 2
call DailyTunnel MYDailyTunnel PastDays_Click
frames 30"
shot daily-ghost 3 "$daily_flight
seconds 24
call GamePlay MYSpawnManager MainMenu_Click
$daily_flight
seconds 3.4
key down left
seconds 0.5
key up left
seconds 0.4"

if [[ "$size" == 1280x720 && "$out" == "$(pwd)/docs" ]] && command -v convert >/dev/null; then
    convert "$out/flight-theme-0.png" -crop 480x480+400+190 -resize 256x256 \
        assets/desktop/com.example.skyreach.png
    echo "screenshots: assets/desktop/com.example.skyreach.png (the icon)"
fi
