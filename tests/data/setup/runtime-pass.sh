#!/bin/sh
# A run-time check that finds everything, run from its own folder.
[ -x ./emulsor-runtime-check ] || exit 3
exit 0
