# Sourced by scripts: starts a private virtual display with a window manager (openbox, without
# its own Print bindings) and a notification area (trayer), and stops them on exit.
# After xsession_start, DISPLAY names the display and XSESSION_DIR a scratch folder.

xsession_start() {
  XSESSION_DIR=$(mktemp -d)
  local width=${1:-1280} height=${2:-800}
  exec 8>"$XSESSION_DIR/displayfd"
  Xvfb -displayfd 8 -screen 0 "${width}x${height}x24" -noreset -nolisten tcp >/dev/null 2>&1 &
  XSESSION_PIDS=$!
  exec 8>&-
  for _ in $(seq 100); do [ -s "$XSESSION_DIR/displayfd" ] && break; sleep 0.05; done
  export DISPLAY=":$(head -n1 "$XSESSION_DIR/displayfd")"
  unset WAYLAND_DISPLAY
  sed -E '/<keybind key="(A-)?Print">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$XSESSION_DIR/rc.xml"
  openbox --config-file "$XSESSION_DIR/rc.xml" >/dev/null 2>&1 &
  XSESSION_PIDS="$XSESSION_PIDS $!"
  for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done
  trayer --edge bottom --align right --widthtype request --height 28 --SetDockType true --SetPartialStrut true \
    --transparent false --tint 0x404040 >/dev/null 2>&1 &
  XSESSION_PIDS="$XSESSION_PIDS $!"
  # The notification area is there once trayer has its window.
  for _ in $(seq 100); do xwininfo -root -tree 2>/dev/null | grep -qi trayer && break; sleep 0.05; done
  trap xsession_stop EXIT
}

xsession_stop() {
  # shellcheck disable=SC2086
  kill $XSESSION_PIDS 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$XSESSION_DIR"
}
