#!/bin/sh
# Runs the program in the X display this script runs in (xvfb-run's), clicks its window, types
# "abc" with xdotool as a user would, takes a screenshot of the window once the game says a frame
# with the typed text has been shown, presses Return and ends the program (SIGTERM, which SDL
# turns into a quit) once its transcript shows the box closed. Each wait is for a condition,
# bounded.
# usage: drive_text_input.sh <transcript> <screenshot tool> <screenshot.png> <program> <arguments...>
set -u
transcript=$1
shot_tool=$2
shot=$3
shift 3
"$@" &
program=$!

# Waits up to 30 s for a line of the transcript holding the text.
wait_for() {
    tries=0
    until grep -q "$1" "$transcript" 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt 300 ] || ! kill -0 $program 2>/dev/null; then
            echo "drive_text_input: no \"$1\" in the transcript" >&2
            kill -TERM $program 2>/dev/null
            wait $program
            exit 3
        fi
        sleep 0.1
    done
}

window=$(timeout 30 xdotool search --sync --name '^velmo$' | head -n 1)
if [ -z "$window" ]; then
    echo "drive_text_input: the window never showed" >&2
    kill -TERM $program 2>/dev/null
    exit 3
fi
wait_for '"op":"callnative","value":"ready"'
xdotool mousemove --window "$window" 40 30 click 1
wait_for '"op":"callnative","value":"shown"'
xdotool type --window "$window" --delay 30 abc
wait_for 'notify 1 abc'
wait_for '"op":"callnative","value":"drawn"'
if ! "$shot_tool" "$window" "$shot"; then
    kill -TERM $program
    wait $program
    exit 3
fi
xdotool key --window "$window" Return
wait_for 'notify 2 7'
kill -TERM $program
wait $program
