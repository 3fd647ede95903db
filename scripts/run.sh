#!/usr/bin/env bash
# Installs what is missing, builds, and runs velmo. With no arguments (or --sdk [velmo
# arguments]) it runs the sample game with the SDK against the loopback SDK server; other
# arguments go to velmo, which runs the sample without the SDK when they name no game.
# VELMO_PROGRAM names a program built elsewhere: then nothing is installed or built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  cat <<'EOF'
Usage: scripts/run.sh [--sdk] [velmo arguments]

  scripts/run.sh
      The sample game (examples/sample) with the SDK: the loopback SDK server starts on a free
      port of 127.0.0.1 and stops when the game ends; the login window comes up over the game
      and takes any account and any password but 000000 (the server's replies:
      examples/sample/sdk-replies.json); its pay button opens the pay centre with every pay way,
      each answered as paid (Alipay by a stand-in that answers a second later). What to click:
      docs/SDK.md, "Trying the SDK's screens by hand".
      A window when there is a display, else headless for 180 frames (said when it starts).
  scripts/run.sh --sdk [velmo arguments]
      The same with more arguments for velmo, e.g. --headless --frames 600 --dump-frame 600:f.png
  scripts/run.sh --headless
  scripts/run.sh --desktop
      The sample without the SDK (its pay button says the SDK is absent).
  scripts/run.sh --entry https://game.example/index.html
      A page game from its server.
  scripts/run.sh --mode 1 --option Entry=/absolute/path/game.zip
      A mini-game package (a zip with game.json and game.js).
  scripts/run.sh --game folder
      A game folder with its velmo.json.
  scripts/run.sh --help
      This text; build/app/velmo --help lists velmo's own options.

Environment: VELMO_BUILD_DIR (the build folder, default build/), VELMO_PROGRAM (a velmo built
elsewhere: nothing is installed or built).
EOF
}

sdk=0
case "${1-}" in
  -h|--help) usage; exit 0 ;;
  --sdk) sdk=1; shift ;;
  "") sdk=1 ;;
esac

if [[ -n "${VELMO_PROGRAM-}" ]]; then
  program=$VELMO_PROGRAM
else
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh"
  program=${VELMO_BUILD_DIR:-$root/build}/app/velmo
fi

if ((!sdk)); then
  # Without a game of its own the program runs the sample.
  case " $* " in
    *" --game "*|*" --entry-script "*|*" --entry "*|*" --mode 1 "*|*" --mode 2 "*) exec "$program" "$@" ;;
    *) exec "$program" --game "$root/examples/sample" "$@" ;;
  esac
fi

# The loopback SDK server, as a coprocess: it stops when its input closes, which happens when
# this script ends however it ends; the trap also stops it, and the game, by the ids started here.
server_pid=""
game_pid=""
stop() {
  set +e
  trap - EXIT INT TERM
  if [[ -n "$game_pid" ]]; then
    kill "$game_pid" 2>/dev/null
    wait "$game_pid" 2>/dev/null
  fi
  if [[ -n "$server_pid" ]]; then
    kill "$server_pid" 2>/dev/null
    wait "$server_pid" 2>/dev/null
    echo "run.sh: the SDK server (pid $server_pid) stopped"
  fi
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

coproc SDK_SERVER { exec python3 "$root/tests/sdk/server/sdk_server.py" --port 0 \
  --settings "$root/app/bundle/settings.json" --replies "$root/examples/sample/sdk-replies.json" \
  --remember --exit-on-stdin-close; }
server_pid=$SDK_SERVER_PID
line=""
read -r line <&"${SDK_SERVER[0]}" || true
if [[ "$line" != "listening 127.0.0.1:"* ]]; then
  echo "run.sh: the SDK server did not start${line:+ ($line)}" >&2
  exit 1
fi
port=${line##*:}
echo "run.sh: the SDK server listens on 127.0.0.1:$port (pid $server_pid); journal: curl http://127.0.0.1:$port/__velmo/journal"

# No Alipay app is here: its stand-in answers every order with "9000" a second later, so the
# sample's Alipay way can be paid (the server then confirms the order). The mine page's 智能客服
# opens the server's own chat page.
args=(--game "$root/examples/sample" --option sample.sdk=1 --setting aggregation.client=channel
      --setting "sdk.baseUrl=http://127.0.0.1:$port/" --setting "sdk.kefuChatUrl=http://127.0.0.1:$port/h5/kefu"
      --setting alipay.fakeResult=9000)
case " $* " in
  *" --headless "*|*" --desktop "*) ;;
  *)
    if [[ -z "${DISPLAY-}" ]]; then
      echo "run.sh: no display: the game runs headless (--frames, --dump-frame N:file.png and --transcript show what it did)"
      args+=(--headless)
    fi
    ;;
esac
# The game does not keep the server's input open.
server_in=${SDK_SERVER[1]} server_out=${SDK_SERVER[0]}
(
  eval "exec $server_in>&- $server_out<&-"
  exec "$program" "${args[@]}" "$@"
) &
game_pid=$!
status=0
wait "$game_pid" || status=$?
game_pid=""
exit "$status"
