#!/bin/bash
# Runs inside the guest (check-guest.sh starts it through guest.sh): runs
# plugin_load_check.exe and plugin_lifetime_check.exe under Wine on each
# plug-in DLL, which must pass, and on inputs they must refuse, so a check
# program that said OK to anything would fail here too.
#
#   bash tools/windows/check-guest-cases.sh CHECK.exe LIFETIME.exe SWAPPED.dll PLUGIN.dll...
#
# CHECK.exe is plugin_load_check.exe, LIFETIME.exe plugin_lifetime_check.exe;
# SWAPPED.dll exports both entry points with each other's ordinals.
#
# Prints one line per case with its Wine run's time, then
# "N passed, N failed"; exits with the number of failures (at most 100).
# A case still running after its time limit is stopped and fails.
set -uo pipefail

check_exe=$1
lifetime_exe=$2
swapped_dll=$3
shift 3

# Each program's own waits end within 120 s (the guest is slow on a busy machine); this stops one that hangs
# anyway (in the loader, say) so that the other cases still run.
readonly case_time_limit=300

passed=0
failed=0
output_file= # made by main

# Windows programs take Windows paths; Wine maps drive Z: to /.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# True when OUTPUT holds each line of EXPECTED (anywhere, in any order).
# Matched by the shell itself: starting a process is slow in the emulated guest.
output_holds() {
  local output=$1 expected=$2 line
  while IFS= read -r line; do
    [[ $output == *"$line"* ]] || return 1
  done <<<"$expected"
}

# Microseconds since the epoch, read without starting a process.
now_microseconds() { printf -v "$1" '%s' "${EPOCHREALTIME/[.,]/}"; }

# Runs one case: NAME, the exit status it must end with, the lines its
# output must hold, the program and its arguments. The output goes through a
# file, not a pipe, so that a process the program started and left behind
# cannot keep the case waiting.
run_case() {
  local name=$1 expected_status=$2 expected_text=$3
  shift 3
  local started ended output status=0 seconds
  now_microseconds started
  timeout "$case_time_limit" wine "$@" >"$output_file" 2>&1 || status=$?
  now_microseconds ended
  IFS= read -r -d '' output <"$output_file"
  output=${output%$'\n'}
  printf -v seconds '%d.%d' $(((ended - started) / 1000000)) $(((ended - started) / 100000 % 10))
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

# The lines of a table's text column, which separates them with ';'.
text_lines() { printf '%s' "${1//;/$'\n'}"; }

# plugin_lifetime_check.exe's modes on one plug-in DLL: what each case
# shows, its mode, and the lines its output must hold. Every mode prints a
# "FAILED: ..." line and ends with status 1 on a fault, 0 and "OK" otherwise.
run_lifetime_cases() {
  local plugin=$1 copies_folder=$2 file=${1##*/}
  # what it shows | mode | lines
  local cases=(
    "$file loaded and freed 100 times, answering the same, memory kept|reload|100 loads and unloads in;every one answered the same;the image unmapped after every FreeLibrary;OK"
    "$file called from threads started before and after its load|threads|4 threads started before the load and 4 after it did 10 rounds each;gone after FreeLibrary;OK"
    "$file still loaded at ExitProcess and at a return from main|exit|leaving by ExitProcess with the DLL loaded ended with status 7;leaving by a return from main with the DLL loaded ended with status 7;OK"
    "$file loaded twice under two file names, each copy on its own|copies|two modules, at;each answered from its own image;the copy's still answered after the first closed;the first still answered after the copy's closed;both gone;OK"
  )
  local row name mode text arguments
  for row in "${cases[@]}"; do
    IFS='|' read -r name mode text <<<"$row"
    arguments=("$mode" "$(windows_path "$plugin")")
    [[ $mode == copies ]] && arguments+=("$(windows_path "$copies_folder")")
    run_case "$name" 0 "$(text_lines "$text")" "$lifetime_exe" "${arguments[@]}"
  done
}

# Each of plugin_lifetime_check.exe's modes on DLLs that are no plug-in.
run_lifetime_refusals() {
  local copies_folder=$1 missing
  missing=$(windows_path /nonexistent/NoSuchPlugin.dll)
  # name | status | text the output must hold | mode | DLL
  local refusals=(
    "reload refuses a DLL without the entry points|1|FAILED: version.dll exports no getModuleProperties|reload|version.dll"
    "threads refuses a DLL without the entry points|1|FAILED: version.dll exports no getModuleProperties|threads|version.dll"
    "exit fails when its child cannot load the DLL|1|ended with status 1 (00000001), not 7|exit|$missing"
    "copies refuses a DLL that does not exist|1|FAILED: cannot copy|copies|$missing"
  )
  local refusal name status text mode dll arguments
  for refusal in "${refusals[@]}"; do
    IFS='|' read -r name status text mode dll <<<"$refusal"
    arguments=("$mode" "$dll")
    [[ $mode == copies ]] && arguments+=("$(windows_path "$copies_folder")")
    run_case "$name" "$status" "$text" "$lifetime_exe" "${arguments[@]}"
  done
  run_case "the lifetime check refuses a command line without a mode" 2 "usage:" "$lifetime_exe"
}

main() {
  output_file=$(mktemp)
  # Written by the copies cases: the guest's /tmp is its own and writable.
  local copies_folder plugin
  copies_folder=$(mktemp -d)
  for plugin in "$@"; do
    # Every lookup line, so that one missing lookup fails the case too.
    run_case "loads ${plugin##*/} and finds its entry points" 0 \
      "$(printf '%s\n' \
        'getModuleProperties by name: found' 'getModuleProperties by ordinal 1: found' \
        'makeModule by name: found' 'makeModule by ordinal 2: found' 'OK')" \
      "$check_exe" "$(windows_path "$plugin")"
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
    run_case "$name" "$status" "$text" "$check_exe" "$argument"
  done
  run_case "refuses a command line without a DLL" 2 "usage:" "$check_exe"

  for plugin in "$@"; do
    run_lifetime_cases "$plugin" "$copies_folder"
  done
  run_lifetime_refusals "$copies_folder"

  echo "$passed passed, $failed failed"
  exit $((failed > 100 ? 100 : failed))
}

main "$@"
