#!/usr/bin/env bash
# Runs one test binary the way the suite expects: test mode on, leaks the system libraries keep
# for the life of the process ignored, and either the offscreen platform or, with --xvfb first,
# a private X server of its own.
here=$(cd "$(dirname "$0")" && pwd)
export EMULSOR_TESTING=1
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ "${1:-}" = "--xvfb" ]; then
  shift
  exec "$here/with-xvfb.sh" "$@"
fi
export QT_QPA_PLATFORM=offscreen
exec "$@"
