#!/bin/sh
# A run-time check that finds a library missing.
echo "A library this program needs is missing: libmissing.so.1" >&2
exit 1
