# Shared by the end-to-end scripts: a work folder, an X server of its own
# (Xvfb, 800x600) and a demo database named by the configuration file, all
# removed on exit together with a program still running ($pid) and a window
# manager.
work=$(mktemp -d)
xvfb=
manager=
pid=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  [ -n "$manager" ] && kill "$manager" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb

export ZELTO_BASE_INI="$work/Base.ini" FIREBIRD_LOCK="$work/lock"
"$(dirname "${BASH_SOURCE[0]}")/../../scripts/create-demo-database" "$work/db" >/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/window-manager.sh"
echo "$work/db/Zeltodb.gdb" >"$work/Base.ini"

# The window of that exact name, once it shows.
visible_window() {
  timeout 30 xdotool search --sync --onlyvisible --name "$1" | head -n1
}

# A click at a place of the main window's panel, which opens at 283,158.
click_at() {
  xdotool mousemove $((283 + $1)) $((158 + $2)) click 1
}

# Waits up to limit seconds for the program to end; its exit code in status.
wait_for_end() {
  local limit=$1
  for _ in $(seq $((limit * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "the program did not end within $limit s"
    exit 1
  fi
  status=0
  wait "$pid" || status=$?
  pid=
}
