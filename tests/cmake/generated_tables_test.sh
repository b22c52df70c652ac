#!/bin/sh
# Checks that each header printed by tools/real_format_tables.py is as the generator prints it
# now: an edit by hand, or a change to the generator not run again, fails here. $1 is the
# source tree. Needs Python 3.
set -eu
source_dir=$1
status=0
for output in formatter:listio/real_format_tables.h powers-of-five:tests/support/powers_of_five.h; do
  kind=${output%%:*}
  header=${output#*:}
  if python3 "$source_dir/tools/real_format_tables.py" "$kind" | cmp -s - "$source_dir/$header"; then
    echo "$header: as generated"
  else
    echo "$header differs from: python3 tools/real_format_tables.py $kind" >&2
    status=1
  fi
done
exit "$status"
