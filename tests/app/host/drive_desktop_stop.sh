#!/bin/sh
# Runs the program in the X display this script runs in (xvfb-run's), waits for its window, then
# ends the run one way: "term" and "int" signal the program, "display-term" and "display-kill"
# end the X server under it. Prints "status N" with the program's exit status once it ended; a
# program that has not ended 20 s later is killed and reads as status 137.
# usage: drive_desktop_stop.sh <how> <program> <arguments...>
set -u
how=$1
shift
# A shell without a terminal starts a background program with SIGINT ignored (and the program
# keeps ignoring it); env hands the program SIGINT's default back, as a foreground program has it.
env --default-signal=INT "$@" &
program=$!

window=$(timeout 30 xdotool search --sync --name '^velmo$' | head -n 1)
if [ -z "$window" ]; then
    echo "drive_desktop_stop: the window never showed" >&2
    kill -KILL $program 2>/dev/null
    exit 3
fi
case $how in
term) kill -TERM $program ;;
int) kill -INT $program ;;
display-term) kill -TERM "$(pgrep -P $PPID -x Xvfb)" ;;
display-kill) kill -KILL "$(pgrep -P $PPID -x Xvfb)" ;;
*) echo "drive_desktop_stop: no way \"$how\"" >&2; kill -KILL $program; exit 3 ;;
esac
# The wait is on the program itself; the watchdog only bounds it.
(sleep 20; kill -KILL $program 2>/dev/null) &
watchdog=$!
wait $program
status=$?
kill $watchdog 2>/dev/null
echo "status $status"
