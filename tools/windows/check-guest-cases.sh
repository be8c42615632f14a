#!/bin/bash
# Runs inside the guest (check-guest.sh starts it through guest.sh): runs
# plugin_load_check.exe under Wine on each plug-in DLL, which must pass, and
# on inputs it must refuse, so a check program that said OK to anything
# would fail here too.
#
#   bash tools/windows/check-guest-cases.sh CHECK.exe SWAPPED.dll PLUGIN.dll...
#
# SWAPPED.dll exports both entry points with each other's ordinals.
#
# Prints one line per case with its Wine run's time, then
# "N passed, N failed"; exits with the number of failures (at most 100).
set -uo pipefail

check_exe=$1
swapped_dll=$2
shift 2

passed=0
failed=0

# Windows programs take Windows paths; Wine maps drive Z: to /.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# True when OUTPUT holds each line of EXPECTED (anywhere, in any order).
output_holds() {
  local output=$1 expected=$2 line
  while IFS= read -r line; do
    grep -qF -- "$line" <<<"$output" || return 1
  done <<<"$expected"
}

# Runs one case: NAME, the exit status it must end with, the lines its
# output must hold, and the program's arguments.
run_case() {
  local name=$1 expected_status=$2 expected_text=$3
  shift 3
  local started output status=0 seconds
  started=$(date +%s.%N)
  output=$(wine "$check_exe" "$@" 2>&1) || status=$?
  seconds=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  if ((status == expected_status)) && output_holds "$output" "$expected_text"; then
    echo "ok      $name (${seconds} s)"
    passed=$((passed + 1))
  else
    echo "FAILED  $name (${seconds} s): wanted status $expected_status and \"$expected_text\"," \
      "got status $status:"
    printf '          %s\n' "${output//$'\n'/$'\n'          }"
    failed=$((failed + 1))
  fi
}

main() {
  local plugin
  for plugin in "$@"; do
    # Every lookup line, so that one missing lookup fails the case too.
    run_case "loads ${plugin##*/} and finds its entry points" 0 \
      "$(printf '%s\n' \
        'getModuleProperties by name: found' 'getModuleProperties by ordinal 1: found' \
        'makeModule by name: found' 'makeModule by ordinal 2: found' 'OK')" \
      "$(windows_path "$plugin")"
  done

  # name | status | text the output must hold | argument
  local refusals=(
    "refuses a DLL that does not exist|1|cannot load|$(windows_path /nonexistent/NoSuchPlugin.dll)"
    "refuses a DLL without the entry points|1|getModuleProperties by name: missing|version.dll"
    "refuses a DLL whose entry points have each other's ordinals|1|getModuleProperties: ordinal 1 is a different function|$(windows_path "$swapped_dll")"
  )
  local refusal name status text argument
  for refusal in "${refusals[@]}"; do
    IFS='|' read -r name status text argument <<<"$refusal"
    run_case "$name" "$status" "$text" "$argument"
  done
  run_case "refuses a command line without a DLL" 2 "usage:"

  echo "$passed passed, $failed failed"
  exit $((failed > 100 ? 100 : failed))
}

main "$@"
