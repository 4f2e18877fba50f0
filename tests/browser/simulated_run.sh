#!/usr/bin/env bash
# Writes the reports of two short simulated runs for the browser test: build/cadencemeter
# against build/n7sim (type 50, line emulation, 2 baud steps, 2 s windows, both passes),
# the dialog answered through a pipe, the results folder RESULTS_DIR. The simulator thinks
# 1 ms before each reply in the first run and 3 ms in the second, which adds its rows to
# the window table, so its report sets each window beside the first run's. The second
# run's report is copied to REPORT.
#
#   simulated_run.sh BUILD_DIR RESULTS_DIR REPORT
set -euo pipefail

build="$(cd "$1" && pwd)"
results="$(realpath -m "$2")"
copy="$(realpath -m "$3")"
here="$(cd "$(dirname "$0")" && pwd)"

rm -rf "$results"

# One run against a simulator that thinks $1 ms (with some jitter); $2 answers whether to
# overwrite the data file (y) or add to it (n). Type 50, 2 baud steps, and the plain pass
# before the checksum pass.
simulated_run() { "$here/../support/simulated_run.sh" "$build" "$results" 50 2 "$1" "$2" n --jitter 0.3; }

simulated_run 1 y
simulated_run 3 n
reports=("$results"/n7cadenc-*.html)
for name in n7cadenc.html n7cadenc-windows.csv n7cadenc-runs.csv; do
  if [[ ! -s "$results/$name" ]]; then
    echo "simulated_run: the runs left no $results/$name" >&2
    exit 1
  fi
done
if [[ ${#reports[@]} -ne 2 ]]; then
  echo "simulated_run: ${#reports[@]} reports in $results, not 2" >&2
  exit 1
fi
mkdir -p "$(dirname "$copy")"
cp "${reports[1]}" "$copy"
echo "simulated_run: $copy"
