#!/bin/sh
# Runs one stage of the checks and says how long it took, so a slow CI run
# shows where its time went:
#   sh scripts/stage.sh NAME COMMAND [ARG...]
# With STAGE_TIMES set, the line is also appended to that file.
name=$1
shift
start=$(date +%s)
status=0
"$@" || status=$?
line="stage $name: $(($(date +%s) - start)) s$([ $status -eq 0 ] || echo ", failed with status $status")"
echo "=== $line"
[ -z "$STAGE_TIMES" ] || echo "$line" >>"$STAGE_TIMES"
exit $status
