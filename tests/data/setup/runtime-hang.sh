#!/bin/sh
# A run-time check that never ends, with a child of its own; both pids are noted.
sleep 300 &
echo "$$ $!" > "$EMULSOR_TEST_PID_FILE"
wait
