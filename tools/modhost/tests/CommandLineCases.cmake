# The command line, case by case. Included from CMakeLists.txt, which
# defines modhost_cli_test; regular expressions are in [[brackets]].
set(plugins ${test_plugin_dir})
set(latch ${plugins}/test_latch.so)

# ---- bad input: one line on standard error, exit code 2 ----
modhost_cli_test(usage.no_arguments EXIT 2 STDERR_MATCHES [[^Usage: modhost describe PLUGIN]])
modhost_cli_test(usage.help EXIT 0 ARGS --help STDOUT_MATCHES [[^Usage: modhost describe]] [[Exit status:
  0  done]] [[share/doc/qk-plugin-kit/api/index.html]])
foreach(command describe run validate)
  modhost_cli_test(usage.help_${command} EXIT 0 ARGS ${command} ${latch} --help
    STDOUT_MATCHES "^Usage: modhost ${command} " [[
exit codes: 0 ]])
endforeach()
modhost_cli_test(usage.help_run_start EXIT 0 ARGS help run
  STDOUT_MATCHES [[sends no pin-changed notice at start]] [[--notify-at-start]])
modhost_cli_test(usage.unknown_command EXIT 2 ARGS play ${latch}
  STDERR_LINE [[^modhost: no command 'play'; the commands are describe, run and validate
$]])
modhost_cli_test(usage.unknown_option EXIT 2 ARGS describe --verbose ${latch}
  STDERR_LINE [[^modhost: modhost describe has no option '--verbose' \(modhost --help lists them\)
$]])
modhost_cli_test(usage.missing_value EXIT 2 ARGS run ${latch} --set
  STDERR_LINE [[^modhost: --set needs a value
$]])
modhost_cli_test(usage.missing_plugin EXIT 2 ARGS describe --json
  STDERR_LINE [[^modhost: modhost describe needs a PLUGIN]])
modhost_cli_test(usage.unknown_check EXIT 2 ARGS validate ${latch} --include dsp-*,nosuch
  STDERR_LINE [[^modhost: no check matches 'nosuch' \(modhost validate --list names them\)
$]])
modhost_cli_test(usage.bad_timeout EXIT 2 ARGS validate ${latch} --timeout 0
  STDERR_LINE [[^modhost: --timeout takes a whole number from 1 to 600, not '0'
$]])

# Each number option takes its largest value and refuses the next; a row is
# command|option|smallest|largest. validate --list parses the options and
# runs no check.
foreach(case "run|--max-depth|1|1000" "validate|--timeout|1|600" "validate|--repeat|1|100000"
             "validate|--seed|0|18446744073709551615")
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case command option smallest largest)
  string(MAKE_C_IDENTIFIER "${option}" name)
  set(arguments --list)
  if(command STREQUAL "run")
    set(arguments ${latch} --set Level=HIGH)
  endif()
  modhost_cli_test(usage.largest${name} EXIT 0 ARGS ${command} ${arguments} ${option} ${largest})
  # One past the largest, in decimal digits: the seed's is past 64 bits.
  string(REGEX REPLACE "5$" "6" past "${largest}")
  string(REGEX REPLACE "0$" "1" past "${past}")
  modhost_cli_test(usage.past_largest${name} EXIT 2 ARGS ${command} ${arguments} ${option} ${past}
    STDERR_LINE "^modhost: ${option} takes a whole number from ${smallest} to ${largest}, not '${past}'\n$")
endforeach()
# The largest seed runs as it is (the repeat names each run's seed).
modhost_cli_test(validate.stress_largest_seed EXIT 0
  ARGS validate ${latch} --include stress --seed 18446744073709551615 --repeat 2
  STDOUT_MATCHES [[PASSED   stress \(seed 18446744073709551615\)]])

modhost_cli_test(input.missing_file EXIT 2 ARGS describe no/such/plugin.so
  STDERR_LINE [[^modhost: no/such/plugin.so: cannot open: No such file or directory
$]])
modhost_cli_test(input.missing_file_validate EXIT 2 ARGS validate no/such/plugin.so
  STDERR_LINE [[^modhost: no/such/plugin.so: cannot open: No such file or directory
$]])
if(TARGET peloader)
  set(not_loadable [[neither a shared object nor a Windows DLL]])
  # 54 bytes starting with "MZ": the loader finds no PE image in them.
  set(windows_image_refusal [[not a PE image: 54 bytes, too short for a DOS header]])
else()
  set(not_loadable [[not a shared object]])
  set(windows_image_refusal [[a Windows DLL; this modhost loads shared objects only]])
endif()
modhost_cli_test(input.text_file EXIT 2 ARGS run ${data_dir}/not-a-plugin.txt --set Mode=1
  STDERR_LINE "^modhost: .*/not-a-plugin.txt: ${not_loadable}\n$")
modhost_cli_test(input.windows_image EXIT 2 ARGS describe ${data_dir}/windows-image.bin
  STDERR_LINE "^modhost: .*/windows-image.bin: ${windows_image_refusal}\n$")
modhost_cli_test(input.directory EXIT 2 ARGS describe ${data_dir}
  STDERR_LINE [[^modhost: .*/data: is a directory, not a plug-in
$]])
foreach(command describe validate)
  modhost_cli_test(input.no_exports_${command} EXIT 2 ARGS ${command} ${plugins}/not_a_plugin.so
    STDERR_LINE [[^modhost: .*/not_a_plugin.so: exports neither getModuleProperties nor makeModule: not a plug-in of this format
$]])
endforeach()
modhost_cli_test(input.missing_export EXIT 2 ARGS run ${plugins}/missing_export.so --set Level=1
  STDERR_LINE [[^modhost: .*/missing_export.so: does not export makeModule
$]])
modhost_cli_test(input.unknown_pin EXIT 2 ARGS run ${latch} --set Level=HIGH --set Volume=1
  STDOUT_LACKS [[.]]
  STDERR_LINE [[^modhost: --set: no pin named 'Volume'; the pins are Level, Lamp
$]])
modhost_cli_test(input.bad_label EXIT 2 ARGS run ${latch} --set Level=MAYBE
  STDOUT_LACKS [[.]]
  STDERR_LINE [[^modhost: --set: 'MAYBE' is not a value of Level: give LOW, HIGH or a whole number
$]])
modhost_cli_test(input.bad_boolean EXIT 2 ARGS run ${latch} --set Lamp=2
  STDERR_LINE [[^modhost: --set: '2' is not a value of Lamp: give 0, 1, true or false
$]])
modhost_cli_test(input.bad_script_line EXIT 2 ARGS run ${latch} --script ${data_dir}/bad-value.script
  STDOUT_LACKS [[.]]
  STDERR_LINE [[^modhost: .*/bad-value.script:3: 'maybe' is not a value of Lamp: give 0, 1, true or false
$]])
modhost_cli_test(input.missing_script EXIT 2 ARGS run ${latch} --script no/such.script
  STDERR_LINE [[^modhost: cannot read the script no/such.script
$]])

# ---- run: pin values step by step ----
modhost_cli_test(run.stdin EXIT 0 ARGS run ${latch} STDIN ${data_dir}/latch.script
  STDOUT ${expected_dir}/test_latch.run.txt)
# "@2 " addresses a second GUI instance, with pin values of its own.
modhost_cli_test(run.two_instances EXIT 0 ARGS run ${latch} --script ${data_dir}/two-latches.script
  STDOUT ${expected_dir}/two_latches.run.txt)
# A script test shows instances that share a count: the second instance's
# first notice counts the first's too.
modhost_cli_test(run.instances_share_a_counter EXIT 1
  ARGS run ${CMAKE_BINARY_DIR}/test-plugins/SharedCounter.so --set In=1 --set "@2 In=1"
       --expect "@2 Count=1"
  STDOUT_MATCHES [[
@2 set In=1        1   2        notices: In, Count
@2 expect Count=1  does not hold: Count is 2
]]
  STDERR_LINE [[^modhost: --expect: @2 expect Count=1, but Count is 2
$]])
modhost_cli_test(usage.instance_out_of_reach EXIT 2 ARGS run ${latch} --set "@9 Level=HIGH"
  STDERR_LINE [[^modhost: --set: @9 names no instance: a step's instance is @1 to @8
$]])
modhost_cli_test(run.set_and_script EXIT 0
  ARGS run ${latch} --set Lamp=true --script ${data_dir}/latch.script --set 0=LOW
  STDOUT_MATCHES [[
set Lamp=true +HIGH +1 +notices: Lamp, Level
set Level=HIGH +HIGH +1 +notices: Level
.*
set Level=LOW +LOW +0 +notices: Level, Lamp
$]])
# Each step's notices, reads and writes under its own row.
modhost_cli_test(run.trace EXIT 0 ARGS run ${latch} --trace --set Level=HIGH --set Lamp=1
  STDOUT_MATCHES [[
set Level=HIGH +HIGH +1 +notices: Level, Lamp
    notice Level
      reads Level: 1
      reads Lamp: 0
      writes Lamp = 1
    notice Lamp
      reads Level: 1
      reads Lamp: 1
      writes Level = 1 \(unchanged\)
set Lamp=1 +HIGH +1 +notices: Lamp
    notice Lamp
      reads Level: 1
      reads Lamp: 1
      writes Level = 1 \(unchanged\)
$]])
# Expectations: those that hold are shown; the first that does not ends the
# run, naming its script line, and no later step runs.
modhost_cli_test(run.expect_holds EXIT 0
  ARGS run ${latch} --set Level=HIGH --expect Lamp=1 --expect Level=1
  STDOUT_MATCHES [[
expect Lamp=1 +holds
expect Level=1 +holds
$]])
modhost_cli_test(run.expect_fails EXIT 1 ARGS run ${latch} --script ${data_dir}/expect.script
  STDOUT_MATCHES [[
set Lamp=0 +LOW +0 +notices: Lamp, Level
expect Lamp=0 +holds
expect Level=LOW +holds
expect Level=HIGH +does not hold: Level is LOW
$]]
  STDOUT_LACKS [[set Level=1]]
  STDERR_LINE [[^modhost: .*/expect.script:7: expect Level=HIGH, but Level is LOW
$]])
modhost_cli_test(run.index_past_last EXIT 2 ARGS run ${latch} --set 2=1
  STDERR_LINE [[^modhost: --set: no pin 2: the pins are 0 to 1 \(Level, Lamp\)
$]])
# At start no notice, unless asked for one on every pin.
modhost_cli_test(run.quiet_start EXIT 0 ARGS run ${latch} --set Lamp=0
  STDOUT_MATCHES [[
start +LOW +0
]])
modhost_cli_test(run.notify_at_start EXIT 0 ARGS run ${latch} --notify-at-start --trace --set Lamp=0
  STDOUT_MATCHES [[
start +LOW +0 +notices: Level, Lamp
    notice Level
      reads Level: 0
      reads Lamp: 0
      writes Lamp = 0 \(unchanged\)
    notice Lamp
]])
modhost_cli_test(run.json EXIT 1 ARGS run ${latch} --json --set Level=HIGH --expect Lamp=0 --set Lamp=0
  STDOUT_JSON
  STDOUT_MATCHES [[
      "step": "set Level=HIGH",
      "origin": "--set",
      "settled": true,
      "values": \[
        {
          "index": 0,
          "pin": "Level",
          "value": "HIGH",
          "word": 1
        },
        {
          "index": 1,
          "pin": "Lamp",
          "value": "1",
          "word": 1
        }
      \],
      "notices": \[
        {
          "index": 0,
          "pin": "Level",
          "generation": 0
        },
        {
          "index": 1,
          "pin": "Lamp",
          "generation": 1
        }
      \],
      "writes": \[
        {
          "index": 1,
          "pin": "Lamp",
          "value": "1",
          "word": 1,
          "changed": true
        },
        {
          "index": 0,
          "pin": "Level",
          "value": "HIGH",
          "word": 1,
          "changed": false
        }
      \],
      "trace": \[\],
      "faults": \[\]
]] [[
      "step": "expect Lamp=0",
      "origin": "--expect",
      "holds": false,
      "found": "Lamp is 1",
]] [[
  "result": "FAILED"
}
$]]
  STDOUT_LACKS [[set Lamp=0]]
  STDERR_LINE [[^modhost: --expect: expect Lamp=0, but Lamp is 1
$]])
# A fault belongs to the step that caused it: here, creation.
modhost_cli_test(run.json_fault EXIT 1 ARGS run ${plugins}/writes_on_creation.so --json --set Level=HIGH
  STDOUT_JSON
  STDOUT_MATCHES [=[
      "step": "start",
.*      "faults": \[
        "GUI host opcode 15 \(WriteValue\) for index 1 arrived while makeModule was still creating the instance"
      \]
.*"step": "set Level=HIGH",.*"faults": \[\]]=]
  STDERR_MATCHES [[arrived while makeModule]])
modhost_cli_test(run.never_settles EXIT 1 ARGS run ${plugins}/never_settles.so --max-depth 3 --set Level=HIGH
  STDOUT_MATCHES [[did not settle: 4 notices \(Level, Lamp, Level, Lamp, \.\.\.\)]]
  STDERR_MATCHES [[^modhost: the module did not settle after set Level=HIGH: 4 notices
$]])
# --config: options from a TOML or an INI file; the command line wins over
# it, and a key that names no option is bad input. The files ask for
# --max-depth 5 (TOML) and 7 (INI): one notice more is not sent.
foreach(case "toml||6" "ini||8" "toml|--max-depth;3|4")
  string(REPLACE "|" ";" case "${case}")
  list(POP_FRONT case format)
  list(POP_BACK case notices)
  string(MAKE_C_IDENTIFIER "${format}${case}" name)
  modhost_cli_test(config.${name} EXIT 1
    ARGS run ${plugins}/never_settles.so ${case} --config ${data_dir}/config.${format}
    STDERR_LINE "^modhost: the module did not settle after set Level=HIGH: ${notices} notices\n$")
endforeach()
modhost_cli_test(config.unknown_key EXIT 2
  ARGS run ${latch} --config ${data_dir}/config-unknown-key.toml --set Level=HIGH
  STDOUT_LACKS [[.]]
  STDERR_LINE [[^modhost: --config: [^
]*nosuch
$]])
modhost_cli_test(run.echo_every_write EXIT 1 ARGS run ${latch} --echo-every-write --set Level=HIGH
  STDOUT_MATCHES [[did not settle: 33 notices \(Level, Lamp, Level, Lamp,]]
  STDERR_MATCHES [[did not settle after set Level=HIGH: 33 notices]])
modhost_cli_test(run.writes_on_creation EXIT 1 ARGS run ${plugins}/writes_on_creation.so --set Level=HIGH
  STDOUT_MATCHES [[set Level=HIGH +HIGH +1]]
  STDERR_LINE [[^modhost: the module broke the interface: GUI host opcode 15 \(WriteValue\) for index 1 arrived while makeModule was still creating the instance
$]])
modhost_cli_test(run.crash_on_notice EXIT 1 ARGS run ${plugins}/crash_on_notice.so --set Level=HIGH
  STDOUT_MATCHES [[
start +LOW +0
$]]
  STDERR_LINE [[^modhost: the plug-in crashed \(SIGSEGV\)
$]])
modhost_cli_test(run.wrong_magic EXIT 1 ARGS run ${plugins}/wrong_magic.so --set Level=HIGH
  STDERR_LINE [[^modhost: the DSP record's magic is 0x5345504D, not 0x5345504C
$]])

# ---- validate: statuses and exit codes ----
# heap-growth and allocation-failure count the plug-in's allocations
# through modhost's own malloc; where a sanitizer owns malloc they skip.
if(QK_SANITIZE OR QK_FUZZ)
  set(heap_skipped 2)
else()
  set(heap_skipped 0)
endif()
# "17 passed" on a plain build: `passed 17` gives the count of such a build
# here, the heap checks counted as skipped where they are.
function(passed_count out_var plain_count)
  math(EXPR count "${plain_count} - ${heap_skipped}")
  set(${out_var} ${count} PARENT_SCOPE)
endfunction()
passed_count(latch_passed 21)
set(all_passed "result: PASSED \\(${latch_passed} passed, 0 warned, 0 failed, 0 crashed, ${heap_skipped} skipped\\)\n$")
modhost_cli_test(validate.test_latch EXIT 0 ARGS validate ${latch} STDOUT_MATCHES ${all_passed})
passed_count(magic_passed 19)
modhost_cli_test(validate.wrong_magic EXIT 1 ARGS validate ${plugins}/wrong_magic.so
  STDOUT_MATCHES [[
FAILED   dsp-record
           magic is 0x5345504D, not 0x5345504C
PASSED   gui-record
]] "result: FAILED \\(${magic_passed} passed, 0 warned, 2 failed, 0 crashed, ${heap_skipped} skipped\\)")
modhost_cli_test(validate.missing_export EXIT 1 ARGS validate ${plugins}/missing_export.so
  STDOUT_MATCHES [[
FAILED   exports
           makeModule is not exported
PASSED   description
SKIPPED  unknown-index
           makeModule is not exported
]] [[result: FAILED \(2 passed, 0 warned, 1 failed, 0 crashed, 18 skipped\)]])
# A crashed check: its process dies by SIGSEGV, which qemu-i386 also
# reports on standard error. The sanitizers leave SIGSEGV alone in every test
# (handle_segv=0, QK_TEST_ENVIRONMENT), so the sanitized builds see the same.
set(crash_detail [[the plug-in crashed: signal 11 \(]])
set(crash_stderr [[^(qemu: uncaught target signal 11[^
]*
)*$]])

# The nested-pinAt trap: the checked builds (assertions on) stop the module
# at the second pinAt, so validate reports the check as crashed.
if(QK_SANITIZE)
  modhost_cli_test(validate.nested_pin_at_is_caught EXIT 1
    ARGS validate ${plugins}/nested_pin_at.so --include lifecycle
    STDERR_MATCHES [[shared accessor was bound again before it was used]]
    STDOUT_MATCHES "\nCRASHED  lifecycle\n")
endif()
math(EXPR crashed_count "8 - ${heap_skipped}")
modhost_cli_test(validate.crash_on_notice EXIT 1 ARGS validate ${plugins}/crash_on_notice.so
  STDERR_MATCHES ${crash_stderr}
  STDOUT_MATCHES [[
PASSED   pin-table
]] "\nCRASHED  lifecycle\n +${crash_detail}" [[
CRASHED  notices-settle
]] "\nCRASHED  gui-side-flags\n" [[
CRASHED  threads
]] "result: FAILED \\(13 passed, 0 warned, 0 failed, ${crashed_count} crashed, ${heap_skipped} skipped\\)")
modhost_cli_test(validate.hang_on_notice EXIT 1
  ARGS validate ${plugins}/hang_on_notice.so --timeout 2 --include pin-table,lifecycle
  STDOUT_MATCHES [[
PASSED   pin-table
FAILED   lifecycle
           did not finish within 2.0 s: the plug-in hangs or is far too slow
result: FAILED \(1 passed, 0 warned, 1 failed, 0 crashed, 0 skipped\)
$]])
# Its GUI constructor writes a pin through the accessor that all GUI
# instances share; creating instances is free to run on any thread, so under
# ThreadSanitizer the threads check also reports the race. Where the layer's
# assertions are on (the sanitized builds), the race now and then trips the
# shared accessor's assertion, which says so on standard error, and the
# threads check reports the crash: a run without it is as right.
set(creation_stderr "")
if("thread" IN_LIST QK_SANITIZE)
  set(creation_stderr STDERR_MATCHES "ThreadSanitizer: data race")
elseif(QK_SANITIZE)
  set(creation_stderr STDERR_MATCHES
      "^(modhost: [^\n]*the shared accessor was bound again before it was used[^\n]*\n)?$")
endif()
modhost_cli_test(validate.writes_on_creation EXIT 1 ARGS validate ${plugins}/writes_on_creation.so
  ${creation_stderr}
  STDOUT_MATCHES [[
FAILED   quiet-creation
           makeModule\(0, 2\) sent GUI host opcode 15 \(WriteValue\) with index 1, value 1 before the host had the instance's record
]])
modhost_cli_test(validate.never_settles EXIT 1 ARGS validate ${plugins}/never_settles.so
  STDOUT_MATCHES [[
FAILED   notices-settle
           setting Level to LOW does not settle: Level, Lamp, Level, Lamp, Level, Lamp, \.\.\. \(33 notices\)
]])
# The host models of run's options: a host that reports back every write
# (the latch writes on every notice, each echoed without end; its twin
# writes only what changes), and one that tells a new GUI instance of every
# pin. Each row: the plug-in, the options, the exit code, notices-settle's report.
set(host_models
  "test_latch||0|PASSED   notices-settle\n"
  "test_latch|--echo-every-write|1|FAILED   notices-settle\n +setting Level to LOW does not settle: Level, Lamp, Level, Lamp, Level, Lamp, \\.\\.\\. \\(33 notices\\)\n"
  "test_latch|--echo-every-write.--notify-at-start|1|FAILED   notices-settle\n +the notice of every pin at the start does not settle: Level, Lamp, [^\n]+\n +setting Level"
  "writes_only_changes|--echo-every-write.--notify-at-start|0|PASSED   notices-settle\n"
  "never_settles|--notify-at-start|1|FAILED   notices-settle\n +the notice of every pin at the start does not settle")
foreach(row IN LISTS host_models)
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 plugin)
  list(GET row 1 options)
  list(GET row 2 exit_code)
  list(GET row 3 report)
  string(REPLACE "." ";" options "${options}")
  string(REPLACE ";" "_" case "${plugin}${options}")
  string(REPLACE "--" "_" case "${case}")
  modhost_cli_test(validate.host_model.${case} EXIT ${exit_code}
    ARGS validate ${plugins}/${plugin}.so --include notices-settle ${options}
    STDOUT_MATCHES "^validating [^\n]+\n${report}")
endforeach()
# The shipped converters write on every notice, as they are defined: under
# a host that echoes every write they do not settle (the guide's host page
# says so).
modhost_cli_test(validate.host_model.shipped_writes_on_every_notice EXIT 1
  ARGS validate $<TARGET_FILE:Tarvolane> --include notices-settle --echo-every-write
  STDOUT_MATCHES [[
FAILED   notices-settle
 +setting Mode to OFF does not settle: Mode, Out, Mode, Out, Mode, Out, \.\.\. \(33 notices\)
]])
modhost_cli_test(validate.include_exclude EXIT 0
  ARGS validate ${latch} --include dsp-*,gui-record --exclude dsp-out-of-range
  STDOUT_MATCHES [[
PASSED   dsp-record
PASSED   gui-record
result: PASSED \(2 passed, 0 warned, 0 failed, 0 crashed, 0 skipped\)
$]]
  STDOUT_LACKS [[exports]] [[out-of-range]])
# A vendor the author is not (the kit's projects give QK): the latch's
# identifier begins with it, its display name does not; another vendor, or
# one that is only the start of a word, is no finding.
modhost_cli_test(validate.reserved_vendor EXIT 1
  ARGS validate ${latch} --include placeholder-texts --reserved-vendor Acme,QK --strict
  STDOUT_MATCHES [[
WARNING  placeholder-texts
 +identifier "QK Test Latch 1\.0" begins with "QK", a vendor that is not the plug-in's author: [^
]+
result: FAILED \(0 passed, 1 warned]]
  STDOUT_LACKS [[displayName]] [[Acme]])
modhost_cli_test(validate.reserved_vendor_other EXIT 0
  ARGS validate ${latch} --include placeholder-texts --reserved-vendor Q,Acme,Latch --strict
  STDOUT_MATCHES [[
PASSED   placeholder-texts
]])
modhost_cli_test(validate.json EXIT 1 ARGS validate --json ${plugins}/wrong_magic.so STDOUT_JSON
  STDOUT_MATCHES "^{
  \"plugin\": \".*wrong_magic.so\",
  \"result\": \"FAILED\",
  \"strict\": false,
  \"passed\": ${magic_passed},
  \"warned\": 0,
  \"failed\": 2,
  \"crashed\": 0,
  \"skipped\": ${heap_skipped},
  \"checks\": " [[
      "name": "dsp-record",
      "description": "[^"]+",
      "status": "FAILED",
      "details": \[
        "magic is 0x5345504D, not 0x5345504C"
      \],
      "milliseconds": [0-9]+
]])
# ---- validate: authoring mistakes, a test plug-in each ----
# Each row: the plug-in, the exit code, and the check's report (status,
# name, first detail) as a regular expression.
set(mistakes
  "repeat_last_on_first|1|FAILED   pin-table\n +pin 0 \\(Level\\) has RepeatLast but is not the last pin\n"
  "repeat_last_gui_only|0|WARNING  pin-table\n +pin 1 \\(Lamp\\) has RepeatLast, which repeats no pin: it is a GuiSide pin without AlsoDsp\n"
  "boolean_list_text|0|WARNING  pin-table\n +pin 1 \\(Lamp\\) has the list text \"OFF,ON\", but only a list pin reads one\n"
  "empty_name|1|FAILED   pin-names\n +pin 1 has an empty name\n"
  "duplicate_name|0|WARNING  pin-names\n +pin 1 \\(Level\\) has the name \"Level\" of pin 0 \\(Level\\): a user cannot tell them apart\n"
  "range_without_comma|1|FAILED   list-texts\n +pin 0 \\(Level\\) list text \"range 0-10\" has no comma between its bounds, so its high bound is undefined\n"
  "range_digit_after_keyword|0|WARNING  list-texts\n +pin 0 \\(Level\\) list text \"range5,10\" takes the \"5\" after the keyword as the separator: it reads as 0 to 10\n"
  "capital_range|0|WARNING  list-texts\n +pin 0 \\(Level\\) list text \"Range 0,10\" looks like a range, but only a text that begins with exactly \"range\" is one: it is a plain list of the labels \"Range 0\", \"10\"\n"
  "number_labels|0|WARNING  list-texts\n +pin 0 \\(Level\\) list text \"0,10\" has labels that are all numbers, but the label \"10\" has the value 1\n"
  "writes_boolean_two|1|FAILED   notices-settle\n +GUI host opcode 15 \\(WriteValue\\) for Lamp wrote 2, but a boolean holds 0 or 1"
  "writes_unknown_list_value|1|FAILED   notices-settle\n +GUI host opcode 15 \\(WriteValue\\) for Level wrote 5, which names no item of the list \"LOW,HIGH\""
  "no_gui_side_flag|0|WARNING  gui-side-flags\n +pin 1 \\(Lamp\\) has no GuiSide flag, but the GUI side reads and writes it: give it GuiSide, and AlsoDsp if the DSP side uses it too\n"
  "written_only_no_gui_side|0|WARNING  gui-side-flags\n +pin 1 \\(Lamp\\) has no GuiSide flag, but the GUI side writes it: give it GuiSide"
  "read_only_no_gui_side|0|WARNING  gui-side-flags\n +pin 0 \\(Level\\) has no GuiSide flag, but the GUI side reads it: give it GuiSide"
  "name_with_spaces|0|WARNING  pin-names\n +pin 1 \\( Lamp \\): the name \" Lamp \" begins or ends with white space\n"
  "writes_last_record_word|1|FAILED   gui-record\n +reserved word 4 is 0x1, not 0\n")
foreach(mistake IN LISTS mistakes)
  string(REPLACE "|" ";" mistake "${mistake}")
  list(GET mistake 0 plugin)
  list(GET mistake 1 exit_code)
  list(GET mistake 2 report)
  modhost_cli_test(validate.mistake.${plugin} EXIT ${exit_code} ARGS validate ${plugins}/${plugin}.so
    STDOUT_MATCHES "\n${report}")
endforeach()
# run shows a write outside the pin's values, and fails.
modhost_cli_test(run.writes_boolean_two EXIT 1 ARGS run ${plugins}/writes_boolean_two.so --set Level=HIGH
  STDOUT_MATCHES [[set Level=HIGH +HIGH +2]]
  STDERR_LINE [[^modhost: the module broke the interface: GUI host opcode 15 \(WriteValue\) for Lamp wrote 2, but a boolean holds 0 or 1
$]])
# A column is as wide as the widest value it shows; a crashed step's trace is not lost.
modhost_cli_test(run.wide_values EXIT 0
  ARGS run ${plugins}/wide_range.so --set Level=2147483647 --set Level=5
  STDOUT_MATCHES [[
                      Level       Lamp
start                 0           0
set Level=2147483647  2147483647  0       notices: Level
set Level=5           5           0       notices: Level
$]])
modhost_cli_test(run.crash_keeps_trace EXIT 1 ARGS run ${plugins}/crash_on_notice.so --trace --set Level=HIGH
  STDOUT_MATCHES [[
start +LOW +0
set Level=HIGH  \(the plug-in crashed during this step\)
    notice Level
$]]
  STDERR_LINE [[^modhost: the plug-in crashed \(SIGSEGV\)
$]])
# A crash outside any step, at close, has no step's trail to print: not the
# last traced step's, which ended.
modhost_cli_test(run.crash_at_close_prints_no_trail EXIT 1
  ARGS run ${plugins}/crash_on_close.so --trace --set Level=HIGH
  STDOUT_MATCHES [[
set Level=HIGH  HIGH +1 +notices: Level, Lamp
]]
  STDOUT_LACKS [[crashed during this step]]
  STDERR_LINE [[^modhost: the plug-in crashed \(SIGSEGV\)
$]])
# RepeatLast on the last pin is what the flag is for: nothing to report, not even a warning.
modhost_cli_test(validate.repeat_last_on_last EXIT 0
  ARGS validate --strict ${plugins}/repeat_last_on_last.so STDOUT_MATCHES ${all_passed})

# ---- validate: a warning is counted, and fails the run only under --strict ----
passed_count(warning_passed 20)
set(one_warning "\\(${warning_passed} passed, 1 warned, 0 failed, 0 crashed, ${heap_skipped} skipped\\)\n$")
modhost_cli_test(validate.warning EXIT 0 ARGS validate ${plugins}/duplicate_name.so
  STDOUT_MATCHES "\nresult: WARNING ${one_warning}")
modhost_cli_test(validate.warning_strict EXIT 1 ARGS validate --strict ${plugins}/duplicate_name.so
  STDOUT_MATCHES "\nresult: FAILED ${one_warning}")
modhost_cli_test(validate.warning_json EXIT 1 ARGS validate --json --strict ${plugins}/duplicate_name.so
  STDOUT_JSON STDOUT_MATCHES "
  \"result\": \"FAILED\",
  \"strict\": true,
  \"passed\": ${warning_passed},
  \"warned\": 1,
  \"failed\": 0," [[
      "name": "pin-names",
      "description": "[^"]+",
      "status": "WARNING",
      "details": \[
        "pin 1 \(Level\) has the name \\"Level\\" of pin 0 \(Level\): a user cannot tell them apart"
      \],]])

modhost_cli_test(validate.list EXIT 0 ARGS validate --list
  STDOUT_MATCHES [[^exports  +getModuleProperties and makeModule are exported]] [[
placeholder-texts  +the module's texts hold none of the plug-in template's placeholders]] [[
notices-settle  +setting any pin]] [[
heap-growth  +bytes in use stay level over many create / notice / close cycles]] [[
allocation-failure  +with each allocation the plug-in makes failing in turn]] [[
threads  +instances driven from several threads at once]])
modhost_cli_test(validate.list_json EXIT 0 ARGS validate --list --json STDOUT_JSON
  STDOUT_MATCHES [["name": "lifecycle"]] [["failureMeans": "[^"]+"]] [["fix": "[^"]+"]])
# The API reference's page of the checks is this output: a section a check,
# labelled for links, with what a failure means and how to fix it.
modhost_cli_test(validate.list_markdown EXIT 0 ARGS validate --list --markdown
  STDOUT_MATCHES [[^## exports {#check_exports}

Checks that getModuleProperties and makeModule are exported]] [[
## list-texts {#check_list_texts}

Checks that every list pin's list text reads as distinct, labelled items, and as its shape suggests[.]

\*\*What a failure means[.]\*\* A list text reads otherwise than it looks: [^
]+

\*\*How to fix it[.]\*\* Write a ranged integer as "range 0,16"]])
modhost_cli_test(usage.list_json_and_markdown EXIT 2 ARGS validate --list --json --markdown
  STDERR_LINE [[^modhost: validate --list takes --json or --markdown, not both
$]])
modhost_cli_test(usage.markdown_without_list EXIT 2 ARGS validate ${latch} --markdown
  STDERR_LINE [[^modhost: validate --markdown goes with --list
$]])

# ---- several plug-ins, folders, and what CI reads ----
# A folder stands for its plug-ins; with --only-failed a clean plug-in is
# its result line alone.
modhost_cli_test(validate.folder EXIT 0 ARGS validate ${CMAKE_BINARY_DIR}/plugins --only-failed
  STDOUT_MATCHES [[
plug-ins:
(PASSED   .*\.so
)+overall: PASSED
$]]
  STDOUT_LACKS "PASSED   [a-z]")
modhost_cli_test(validate.several EXIT 2
  ARGS validate ${latch} ${plugins}/not_a_plugin.so ${plugins}/wrong_magic.so --include dsp-record
  STDOUT_MATCHES [[
plug-ins:
PASSED   .*/test_latch.so
ERROR    .*/not_a_plugin.so: exports neither getModuleProperties nor makeModule: not a plug-in of this format
FAILED   .*/wrong_magic.so
overall: ERROR
$]]
  STDERR_LINE [[^modhost: .*/not_a_plugin.so: exports neither]])
modhost_cli_test(validate.several_failed EXIT 1 ARGS validate ${latch} ${plugins}/wrong_magic.so --json
  STDOUT_JSON STDOUT_MATCHES [[^{
  "result": "FAILED",
  "plugins": ]])
# One plug-in FAILED and another only WARNED: the run FAILED, in either order
# (CI reads a folder's exit code).
modhost_cli_test(validate.failed_and_warned EXIT 1
  ARGS validate ${plugins}/duplicate_name.so ${plugins}/wrong_magic.so --include dsp-record,pin-names
  STDOUT_MATCHES [[
plug-ins:
WARNING  .*/duplicate_name.so
FAILED   .*/wrong_magic.so
overall: FAILED
$]])
modhost_cli_test(validate.failed_then_warned EXIT 1
  ARGS validate ${plugins}/wrong_magic.so ${plugins}/duplicate_name.so --include dsp-record,pin-names
  STDOUT_MATCHES [[
FAILED   .*/wrong_magic.so
WARNING  .*/duplicate_name.so
overall: FAILED
$]])
modhost_cli_test(validate.empty_folder EXIT 2 ARGS validate ${data_dir}
  STDERR_LINE [[^modhost: .*/data: holds no .so or .dll file
$]])
set(junit_plugins ${latch} ${plugins}/wrong_magic.so ${plugins}/crash_on_notice.so
                  ${plugins}/missing_export.so ${plugins}/duplicate_name.so ${data_dir}/not-a-plugin.txt)
add_test(NAME modhost.validate.junit
  COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${modhost_command}" "-DPLUGINS=${junit_plugins}"
          -DOUT_DIR=${CMAKE_CURRENT_BINARY_DIR} -DPYTHON=${Python3_EXECUTABLE}
          -DCHECKER=${CMAKE_CURRENT_SOURCE_DIR}/check_junit.py
          -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckJUnit.cmake)

# In modhost's own process a crash is modhost's: nothing reports it.
modhost_cli_test(validate.in_process EXIT 0 ARGS validate ${latch} --in-process --include lifecycle,stress
  STDOUT_MATCHES [[
PASSED   lifecycle
PASSED   stress
]])
modhost_cli_test(validate.in_process_crash EXIT "Segmentation fault"
  ARGS validate ${plugins}/crash_on_notice.so --in-process --include lifecycle
  STDOUT_LACKS [[CRASHED]] STDERR_MATCHES [[.*]])

# ---- the stress check ----
# A module that corrupts its record for one value outside a pin's values:
# the fixed checks pass it, the stress check finds it and names its seed.
set(corrupts ${plugins}/corrupts_on_rare_value.so)
modhost_cli_test(validate.stress_finds_planted_fault EXIT 1 ARGS validate ${corrupts} --seed 1
  STDOUT_MATCHES [[
PASSED   lifecycle
PASSED   notices-settle
]] [[
FAILED   stress
           operation [0-9]+ of [0-9]+: G[0-9]+: set L[a-z]+ to -2147483648 \(outside its values\) and send its notice
           G[0-9]+'s record changed: word at offset [0-9]+ is 0xDEAD, was 0x0
]] [[
           seed 1: modhost validate .*/corrupts_on_rare_value.so --include stress --seed 1 replays it
]])
add_test(NAME modhost.validate.stress_replays_printed_seed
  COMMAND ${CMAKE_COMMAND} "-DCOMMAND=${modhost_command}" -DPLUGIN=${corrupts}
          -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/replay -P ${CMAKE_CURRENT_SOURCE_DIR}/ReplaySeed.cmake)
modhost_cli_test(validate.stress_repeat EXIT 0 ARGS validate ${latch} --include stress --seed 41 --repeat 3
  STDOUT_MATCHES [[
PASSED   stress \(seed 41\)
PASSED   stress \(seed 42\)
PASSED   stress \(seed 43\)
]])
# --split-threads: the DSP side on an audio thread, the GUI side on a GUI
# thread; the replay names the option.
modhost_cli_test(usage.help_validate_split_threads EXIT 0 ARGS validate --help
  STDOUT_MATCHES [[
  --split-threads +the stress check runs the DSP side on an audio thread and
]])
modhost_cli_test(validate.stress_split_threads EXIT 0
  ARGS validate ${latch} --include stress --seed 5 --split-threads
  STDOUT_MATCHES [[^validating [^
]*
PASSED   stress
result: PASSED]])
modhost_cli_test(validate.stress_split_threads_finds_planted_fault EXIT 1
  ARGS validate ${corrupts} --include stress --seed 1 --split-threads
  STDOUT_MATCHES [[
FAILED   stress
 +on the GUI thread, operation [0-9]+ of 4000: G[0-9]+: set (Level|Lamp) to -2147483648 \(outside its values\) and send its notice
]] [[
 +seed 1: modhost validate .*/corrupts_on_rare_value.so --include stress --seed 1 --split-threads replays it
]])
modhost_cli_test(validate.stress_crash_names_seed EXIT 1
  ARGS validate ${plugins}/crash_on_notice.so --include stress --seed 9
  STDERR_MATCHES ${crash_stderr}
  STDOUT_MATCHES "\nCRASHED  stress\n +${crash_detail}.*\n +seed 9: modhost validate .*/crash_on_notice.so --include stress --seed 9 replays it\n")
foreach(test validate.junit validate.stress_replays_printed_seed)
  if(QK_TEST_ENVIRONMENT)
    set_tests_properties(modhost.${test} PROPERTIES ENVIRONMENT "${QK_TEST_ENVIRONMENT}")
  endif()
endforeach()

# ---- the memory checks, on a plug-in with each fault (tests/plugins/MemoryFaults.cpp) ----
# On its .so, and on its DLL through the loader in the 32-bit build. Where a
# sanitizer owns malloc the two heap checks skip, saying why.
set(memory_fault_files "so|${CMAKE_BINARY_DIR}/test-plugins|.so")
if(TARGET peloader)
  cmake_path(GET QK_WIN32_PLUGIN_DIR PARENT_PATH win32_build_dir)
  list(APPEND memory_fault_files "dll|${win32_build_dir}/test-plugins|.dll")
endif()
set(leak_report [[
FAILED   heap-growth
 +bytes in use grew by [0-9,]+ over 100 cycles of a DSP and a GUI instance created, opened, given a notice for each pin's values and closed: [0-9]+ bytes a cycle
 +bytes in use grew by [0-9,]+ over 1,000 notices on one GUI instance: (4[89]|[5-9][0-9]) bytes a notice
]])
set(growth_report [[
FAILED   heap-growth
 +bytes in use grew by [0-9,]+ over 100 cycles of .*
 +bytes in use grew by [0-9,]+ over 1,000 notices on one GUI instance: [0-9]+ bytes a notice
]])
set(failed_allocation_report "\nCRASHED  allocation-failure\n +${crash_detail}.*; while allocation [0-9]+ \\(the 1st during the notice of pin 0 \\(In\\) set to [01]\\) fails\n")
foreach(kind_dir_suffix IN LISTS memory_fault_files)
  string(REPLACE "|" ";" kind_dir_suffix "${kind_dir_suffix}")
  list(GET kind_dir_suffix 0 kind)
  list(GET kind_dir_suffix 1 dir)
  list(GET kind_dir_suffix 2 suffix)
  set(prefix "")
  if(kind STREQUAL "dll")
    set(prefix dll.)
  endif()
  foreach(fault IN ITEMS LeaksPerNotice GrowsPerNotice CrashesOnFailedAllocation)
    set(file ${dir}/${fault}${suffix})
    set(needs_win32 "")
    if(kind STREQUAL "dll")
      set(needs_win32 NEEDS_WIN32_BUILD ${file})
    endif()
    if(heap_skipped)
      modhost_cli_test(${prefix}validate.memory.${fault} EXIT 0 ARGS validate ${file}
        --include heap-growth,allocation-failure ${needs_win32}
        STDOUT_MATCHES [[
SKIPPED  heap-growth
 +this build's sanitizer owns the allocator, so modhost cannot count or fail the plug-in's allocations; the plain builds run this check
SKIPPED  allocation-failure
]])
      continue()
    endif()
    if(fault STREQUAL "LeaksPerNotice")
      set(report ${leak_report})
    elseif(fault STREQUAL "GrowsPerNotice")
      set(report ${growth_report})
    else()
      set(report "\nPASSED   heap-growth${failed_allocation_report}")
    endif()
    # Every other check passes them: only the memory checks see the fault.
    if(fault STREQUAL "CrashesOnFailedAllocation")
      set(summary [[result: FAILED \([0-9]+ passed, 0 warned, 0 failed, 1 crashed, [0-9]+ skipped\)]])
      set(stderr STDERR_MATCHES ${crash_stderr})
    else()
      set(summary [[result: FAILED \([0-9]+ passed, 0 warned, 1 failed, 0 crashed, [0-9]+ skipped\)]])
      set(stderr "")
    endif()
    modhost_cli_test(${prefix}validate.memory.${fault} EXIT 1 ARGS validate ${file} ${needs_win32}
      STDOUT_MATCHES "${report}" "${summary}" ${stderr})
  endforeach()
endforeach()

# The session's last allocation fails too (here makeModule(0, 2)'s, whose
# throwing new lets std::bad_alloc out); and the report of an exception the
# plug-in's layer stopped (every notice of Thrower's pin Boom) is modhost's to
# allocate, not the plug-in's.
if(NOT heap_skipped)
  modhost_cli_test(validate.memory.last_allocation_fails EXIT 1
    ARGS validate ${plugins}/throwing_gui_allocation.so --include heap-growth,allocation-failure
    STDOUT_MATCHES [[
PASSED   heap-growth
FAILED   allocation-failure
 +with allocation 2 \(the 1st during makeModule\(0, 2\)\) failing: an exception left the plug-in during makeModule\(0, 2\): std::bad_alloc
]])
  modhost_cli_test(validate.memory.stopped_exception_reports_are_modhosts EXIT 1
    ARGS validate ${CMAKE_BINARY_DIR}/test-plugins/Thrower.so --include heap-growth
    STDOUT_MATCHES [[
FAILED   heap-growth
 +GUI opcode 7 \(PinChanged\) for Boom threw an exception, which the plug-in stopped]]
    STDOUT_LACKS [[bytes in use grew]])
endif()

# plugin_file_case(KIND|FILE): for a test of a plug-in's .so (KIND so) or DLL
# (KIND dll), sets `file`, the test name's `prefix` (dll. for a DLL) and the
# `needs_win32` arguments of modhost_cli_test (the DLL comes from the win32
# build).
macro(plugin_file_case kind_and_file)
  string(REPLACE "|" ";" _case "${kind_and_file}")
  list(GET _case 1 file)
  set(prefix "")
  set(needs_win32 "")
  list(GET _case 0 _kind)
  if(_kind STREQUAL "dll")
    set(prefix dll.)
    set(needs_win32 NEEDS_WIN32_BUILD ${file})
  endif()
endmacro()

# ---- instances-independent, on plug-ins whose GUI instances share state ----
# Their .so, and their DLLs through the loader in the 32-bit build. Each
# row: the plug-in and its report, whose lines are the first difference, the
# smallest case the check shrank it to, and the script that replays it
# (instances numbered as modhost run numbers them). SharedCounter counts
# every instance's notices in one static (SharedCounter.h); BorrowedBuffer's
# instances count in the newest one's buffer, freed under the others
# (BorrowedBuffer.h): a difference, or under AddressSanitizer the use of
# freed memory, which ends the run among others. The Hidden* plug-ins keep
# their state where it hides best (HiddenState.h): a last value, a count
# shown only at the range's top, the first value seen, which only instances
# made after it read; their twins keep the same state per instance and
# pass. (A list item cannot hold a semicolon: the "." of a regular
# expression stands for it.)
set(lockstep_99_case [[
 +the smallest case found, from the lockstep run of script set [0-9] of 2: 2 instances, 2 steps: GUI instance 1: its creation. GUI instance 2: its creation. GUI instance 1: pin 0 \(Level\) set to 99 with its notice. GUI instance 2: pin 0 \(Level\) set to 99 with its notice
 +to replay it: modhost run [^ ]+ --script FILE, FILE holding the lines below \(and its run alone: one instance's lines alone, as @1\)
 +@1 Level=99
 +@2 Level=99
result: FAILED]])
set(shared_state_cases
  "SharedCounter|FAILED   instances-independent
 +GUI instance 2 differs from its run alone at its step 2, pin 0 \\(In\\) set to 0 with its notice: \"wrote Count = 2\", where alone: \"wrote Count = 1\". it came after GUI instance 1's step 2, pin 0 \\(In\\) set to 0 with its notice
 +the smallest case found, from the lockstep run of script set [0-9] of 2: 2 instances, 2 steps: [^
]+
 +to replay it: modhost run [^
]+
 +@1 In=0
 +@2 In=0
result: FAILED"
  "BorrowedBuffer|(FAILED   instances-independent
 +GUI instance [0-9] differs from its run alone at its step [0-9]+, |FAILED   instances-independent
 +the run among others ended by )"
  "HiddenLastValueInLibrary|FAILED   instances-independent
 +GUI instance 2 differs from its run alone at its step 2, pin 0 \\(Level\\) set to 99 with its notice: \"pins then held 99 0\", where alone: \"wrote Out = 1\"[^
]*
${lockstep_99_case}"
  "HiddenTopEdgesInLibrary|FAILED   instances-independent
 +GUI instance 2 differs from its run alone at its step 2, pin 0 \\(Level\\) set to 99 with its notice: \"wrote Out = 2\", where alone: \"wrote Out = 1\"[^
]*
${lockstep_99_case}"
  "HiddenFirstSeenInLibrary|FAILED   instances-independent
 +GUI instance 2 differs from its run alone at its step 2, pin 0 \\(Level\\) set to 99 with its notice: \"wrote Out = 73\", where alone: \"wrote Out = 99\"[^
]*
 +the smallest case found, from the run of one instance after another of script set [0-9] of 2: 2 instances, 2 steps: GUI instance 1: its creation. GUI instance 1: pin 0 \\(Level\\) set to 26 with its notice. GUI instance 2: its creation. GUI instance 2: pin 0 \\(Level\\) set to 99 with its notice
 +to replay it: [^
]+
 +@1 Level=26
 +@2 Level=99
result: FAILED"
  "HiddenLastValueInInstance|PASSED   instances-independent"
  "HiddenTopEdgesInInstance|PASSED   instances-independent"
  "HiddenFirstSeenInInstance|PASSED   instances-independent")
foreach(row IN LISTS shared_state_cases)
  string(FIND "${row}" "|" bar)
  string(SUBSTRING "${row}" 0 ${bar} sharing)
  math(EXPR bar "${bar} + 1")
  string(SUBSTRING "${row}" ${bar} -1 report)
  set(exit_code 1)
  if(report MATCHES "^PASSED")
    set(exit_code 0)
  endif()
  # A buffer freed under another instance may end a run in a fresh child
  # with the C library's own message on standard error.
  set(stderr "")
  if(sharing STREQUAL "BorrowedBuffer")
    set(stderr STDERR_MATCHES "^")
  endif()
  set(sharing_files "so|${CMAKE_BINARY_DIR}/test-plugins/${sharing}.so")
  if(TARGET peloader)
    list(APPEND sharing_files "dll|${win32_build_dir}/test-plugins/${sharing}.dll")
  endif()
  foreach(kind_and_file IN LISTS sharing_files)
    plugin_file_case(${kind_and_file})
    # Time enough for the shrinking under qemu on a busy machine, which
    # would otherwise stop at half the default limit with a larger case.
    modhost_cli_test(${prefix}validate.shared_state.${sharing} EXIT ${exit_code}
      ARGS validate ${file} --include instances-independent --timeout 60 ${needs_win32}
      STDOUT_MATCHES "${report}" ${stderr})
  endforeach()
endforeach()

# The script the report gives replays the case: the second instance, made
# after the first instance's notice, writes Out = 73 where alone it writes 99.
modhost_cli_test(run.replays_the_smallest_case EXIT 0
  ARGS run ${CMAKE_BINARY_DIR}/test-plugins/HiddenFirstSeenInLibrary.so
       --script ${data_dir}/first-seen-replay.script
  STDOUT_MATCHES [[
@2 set Level=99 +99 +73 ]])

# ---- threads, on a plug-in whose DSP and GUI sides share a scratch word ----
# (tests/plugins/SharedScratchDsp.h.) Only threads finds it, in every run:
# the lockstep run puts DSP calls in the middle of the GUI notice that fills
# the word, writes Echo and then Copy from it. Its .so, and its DLL through
# the loader in the 32-bit build.
set(shared_scratch_files "so|${CMAKE_BINARY_DIR}/test-plugins/SharedScratch.so")
if(TARGET peloader)
  list(APPEND shared_scratch_files "dll|${win32_build_dir}/test-plugins/SharedScratch.dll")
endif()
passed_count(scratch_passed 19)
math(EXPR scratch_skipped "1 + ${heap_skipped}")
foreach(kind_and_file IN LISTS shared_scratch_files)
  plugin_file_case(${kind_and_file})
  modhost_cli_test(${prefix}validate.sides_share_a_scratch_word EXIT 1
    ARGS validate ${file} ${needs_win32}
    STDOUT_MATCHES [[
FAILED   threads
           GUI instance 1 on the GUI thread differs from its run alone at its step 4, pin 0 \(In\) set to 0 with its notice: "wrote Copy = -14", where alone: "wrote Copy = 0"; in the middle of it ran DSP instance 1's step 6, DSP opcode 13 \(audio thread 1\), DSP instance 2's step 6, DSP opcode 13 \(audio thread 2\) and 4 more steps of theirs
PASSED   instances-independent
PASSED   stress
]] "result: FAILED \\(${scratch_passed} passed, 0 warned, 1 failed, 0 crashed, ${scratch_skipped} skipped\\)\n$")
endforeach()

# ---- threads, on a plug-in whose DSP open crashes in a fresh library ----
# (TestFault::OpenCrashesInAFreshLibrary.) In the lockstep run a GUI notice
# comes before the DSP instances' opens, and all goes well; each DSP
# instance's run alone, in a child process that starts from the library's
# state before any instance, crashes at its open. The check fails, naming how
# each run alone ended, and does not go on to the free run as if they had
# passed.
modhost_cli_test(validate.threads_run_alone_crashes EXIT 1
  ARGS validate ${plugins}/open_crashes_in_a_fresh_library.so --include threads
  STDERR_MATCHES ${crash_stderr}
  STDOUT_MATCHES [[
FAILED   threads
 +DSP instance 1: its run alone ended by signal 11 \(Segmentation fault\)
 +DSP instance 2: its run alone ended by signal 11 \(Segmentation fault\)
result: FAILED \(0 passed, 0 warned, 1 failed, 0 crashed, 0 skipped\)
$]])

# ---- run, on a small-runtime plug-in that inserts into vectors ----
# (tests/plugins/VectorInsert.h.) Vectors move their tails up and down in
# place through memmove: the C library's in the .so, the small runtime's in
# the DLL, through the loader in the 32-bit build. Both print the digests
# the C library gives.
set(vector_insert_files "so|${CMAKE_BINARY_DIR}/test-plugins/VectorInsert.so")
if(TARGET peloader)
  list(APPEND vector_insert_files "dll|${win32_build_dir}/test-plugins/VectorInsert.dll")
endif()
foreach(kind_and_file IN LISTS vector_insert_files)
  plugin_file_case(${kind_and_file})
  modhost_cli_test(${prefix}run.vectors_insert_in_the_middle EXIT 0
    ARGS run ${file} --script ${data_dir}/vector-insert.script ${needs_win32}
    STDOUT ${expected_dir}/vector_insert.run.txt)
endforeach()

# ---- every registered plug-in ----
# validate on each build's file of it (its DLL too, in the 32-bit build), its
# own script test where it has one, and describe where an expected
# description is kept here.
# A check may not apply to a plug-in (list-texts to one without list pins):
# skipped is fine, nothing may fail. What is shipped passes every check.
set(registered_passed [[result: PASSED \([0-9]+ passed, 0 warned, 0 failed, 0 crashed, [0-9]+ skipped\)
$]])
qk_registered_plugins(registered_plugins)
foreach(plugin IN LISTS registered_plugins)
  get_target_property(shipped ${plugin} QK_SHIPPED)
  set(passed ${registered_passed})
  set(dll_passed ${registered_passed})
  if(shipped)
    set(passed ${all_passed})
    # Through the loader too: each thread has a thread environment of its own.
    set(dll_passed [[result: PASSED \(21 passed, 0 warned, 0 failed, 0 crashed, 0 skipped\)
$]])
  endif()
  # The same checks qk_add_plugin gives a plug-in outside the tree (cmake/PluginChecks.cmake).
  set(check MODHOST ${modhost_command} RUNNER ${CMAKE_CURRENT_SOURCE_DIR}/RunModhost.cmake
            ENVIRONMENT ${QK_TEST_ENVIRONMENT})
  qk_add_plugin_check(${plugin} FILE $<TARGET_FILE:${plugin}> KIND so PASSED ${passed} ${check})
  set(files "so|$<TARGET_FILE:${plugin}>")
  if(TARGET peloader)
    set(dll ${QK_WIN32_PLUGIN_DIR}/${plugin}.dll)
    qk_add_plugin_check(${plugin} FILE ${dll} KIND dll BUILT_ELSEWHERE PASSED ${dll_passed} ${check})
    list(APPEND files "dll|${dll}")
  endif()
  foreach(kind_and_file IN LISTS files)
    plugin_file_case(${kind_and_file})
    if(EXISTS ${expected_dir}/${plugin}.describe.txt)
      modhost_cli_test(${prefix}describe.${plugin} EXIT 0 ARGS describe ${file} ${needs_win32}
        STDOUT ${expected_dir}/${plugin}.describe.txt)
      modhost_cli_test(${prefix}describe.${plugin}.json EXIT 0 ARGS describe --json ${file}
        ${needs_win32} STDOUT_JSON STDOUT ${expected_dir}/${plugin}.describe.json)
    endif()
  endforeach()
endforeach()
if(TARGET Morvessa)
  modhost_cli_test(input.bad_boolean_morvessa EXIT 2 ARGS run $<TARGET_FILE:Morvessa> --set Mode=ON
    STDERR_LINE [[^modhost: --set: 'ON' is not a value of Mode: give 0, 1, true or false
$]])
endif()

# ---- the loader's refusals (32-bit build) ----
if(TARGET peloader)
  # Files the loader refuses: one line naming the problem, exit code 2.
  set(damaged ${damaged_dll_dir})
  set(refusals
    "not-pe|not a PE image: no PE signature at 0x80"
    "pe32plus|PE32\\+ \\(64-bit\\) image: only 32-bit PE32 DLLs can be loaded"
    "arm|machine 0x1c4 is not i386 \\(0x14c\\)"
    "headers-cut|optional header at 0x98 \\(96 bytes\\) lies outside the file \\(168 bytes\\)"
    "truncated|section [.a-z]+ raw data at 0x[0-9a-f]+ \\([0-9]+ bytes\\) lies outside the file \\([0-9]+ bytes\\)"
    "no-sections|0 sections \\(1 to 96 allowed\\)"
    "small-image|section [.a-z]+ at RVA 0x1000 \\([0-9]+ bytes\\) lies outside the image \\(0x1000 bytes\\)"
    "imports-outside|import table at RVA 0x[0-9a-f]+ \\([0-9]+ bytes\\) lies outside the image \\(0x[0-9a-f]+ bytes\\)"
    "import-name-outside|import library name at 0x7ffffff0 \\(1 bytes\\) lies outside the image \\([0-9]+ bytes\\)"
    "relocation-outside|relocation at RVA 0x7fff[0-9a-f]+ points outside the image \\(0x[0-9a-f]+ bytes\\)")
  foreach(refusal IN LISTS refusals)
    string(REPLACE "|" ";" refusal "${refusal}")
    list(GET refusal 0 file)
    list(GET refusal 1 message)
    modhost_cli_test(dll.refused.${file} EXIT 2 ARGS describe ${damaged}/${file}.dll
      STDERR_LINE "^modhost: .*/${file}.dll: ${message}\n$")
  endforeach()
  modhost_cli_test(dll.refused.validate EXIT 2 ARGS validate ${damaged}/pe32plus.dll
    STDERR_LINE [[^modhost: .*/pe32plus.dll: PE32\+ \(64-bit\) image]])
  # The stress check's sides on threads of their own, each with its thread
  # environment from the loader.
  if(TARGET Morvessa)
    set(dll ${QK_WIN32_PLUGIN_DIR}/Morvessa.dll)
    modhost_cli_test(dll.validate.stress_split_threads EXIT 0
      ARGS validate ${dll} --include stress --seed 5 --split-threads NEEDS_WIN32_BUILD ${dll}
      STDOUT_MATCHES [[
PASSED   stress
result: PASSED]])
  endif()
  # A good DLL, but not a plug-in: the loader's test DLL.
  modhost_cli_test(dll.no_exports EXIT 2 ARGS run ${good_dll} --set Mode=1
    STDERR_LINE [[^modhost: .*/PeFixture.dll: exports neither getModuleProperties nor makeModule: not a plug-in of this format
$]])
endif()
