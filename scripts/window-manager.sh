# Sourced by the scripts that need a window manager: start_window_manager
# starts Openbox on $DISPLAY, sets $manager to its process (for the caller to
# end) and returns once Openbox manages new windows. Openbox announces itself
# before its start is over and drops a window mapped in between, so a probe
# window goes up until one is framed.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  manager=$!
  local probe
  for _ in $(seq 20); do
    xmessage -name window-manager-probe probe >/dev/null 2>&1 &
    probe=$!
    for _ in $(seq 10); do
      if xprop -root _NET_CLIENT_LIST 2>/dev/null | grep -q '#.*0x'; then
        kill "$probe" 2>/dev/null || true
        wait "$probe" 2>/dev/null || true
        return
      fi
      sleep 0.1
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
  done
  echo "openbox did not start"
  exit 1
}
