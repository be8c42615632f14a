"""Checks a JUnit XML report of modhost validate against what the JUnit
schemas CI systems read require, and that modhost's statuses map onto it.

usage: check_junit.py REPORT STRICT_REPORT

REPORT comes from a run over the test plug-ins test_latch, wrong_magic,
crash_on_notice, missing_export, duplicate_name and a file that is not a
plug-in; STRICT_REPORT from the same run with --strict.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree

COUNTS = ("tests", "failures", "errors", "skipped")
SUITE_ATTRIBUTES = ("name", "id", "package", "timestamp", "hostname", "time") + COUNTS
TIMESTAMP = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d$")
problems = []


def expect(holds, message):
    if not holds:
        problems.append(message)


def number(element, name):
    value = element.get(name)
    expect(value is not None, f"<{element.tag}> has no {name}")
    try:
        return float(value) if name == "time" else int(value)
    except (TypeError, ValueError):
        problems.append(f"<{element.tag}> {name}={value!r} is not a number")
        return 0


def outcome_of(case):
    """The one child that says how the test case ended, or None for a pass."""
    outcomes = [child for child in case if child.tag in ("failure", "error", "skipped")]
    expect(len(outcomes) <= 1, f"test case {case.get('name')} has {len(outcomes)} outcomes")
    for child in outcomes:
        if child.tag != "skipped":
            expect(child.get("type") and child.get("message") is not None,
                   f"<{child.tag}> of {case.get('name')} lacks type or message")
    return outcomes[0] if outcomes else None


def check_suite(suite):
    for name in SUITE_ATTRIBUTES:
        expect(suite.get(name) is not None, f"suite {suite.get('name')} has no {name}")
    expect(TIMESTAMP.match(suite.get("timestamp", "")), "timestamp is not ISO 8601")
    children = [child.tag for child in suite]
    expect(children[:1] == ["properties"], f"suite {suite.get('name')} does not start with <properties>")
    expect(children[-2:] == ["system-out", "system-err"],
           f"suite {suite.get('name')} does not end with <system-out> and <system-err>")
    cases = suite.findall("testcase")
    kinds = {"failure": 0, "error": 0, "skipped": 0}
    seconds = 0.0
    for case in cases:
        for name in ("name", "classname", "time"):
            expect(case.get(name), f"a test case of {suite.get('name')} has no {name}")
        seconds += number(case, "time")
        ended = outcome_of(case)
        if ended is not None:
            kinds[ended.tag] += 1
    expect(number(suite, "tests") == len(cases), f"{suite.get('name')}: tests is not its test cases")
    expect(number(suite, "failures") == kinds["failure"], f"{suite.get('name')}: failures miscounted")
    expect(number(suite, "errors") == kinds["error"], f"{suite.get('name')}: errors miscounted")
    expect(number(suite, "skipped") == kinds["skipped"], f"{suite.get('name')}: skipped miscounted")
    expect(abs(number(suite, "time") - seconds) < 0.01 * len(cases) + 0.002,
           f"{suite.get('name')}: time is not the sum of its test cases")
    return {case.get("name"): case for case in cases}


def read(path):
    root = ElementTree.parse(path).getroot()
    expect(root.tag == "testsuites", f"the root is <{root.tag}>, not <testsuites>")
    suites = root.findall("testsuite")
    for name in COUNTS:
        expect(number(root, name) == sum(number(suite, name) for suite in suites),
               f"<testsuites> {name} is not the sum of its suites")
    return {suite.get("name").rsplit("/", 1)[-1]: check_suite(suite) for suite in suites}


def outcome(report, plugin, case):
    cases = report.get(plugin, {})
    expect(case in cases, f"{plugin} has no test case {case}")
    return outcome_of(cases[case]) if case in cases else None


def check_mapping(report, strict):
    # The heap checks skip where a sanitizer owns malloc; every other check passes.
    heap_checks = ("heap-growth", "allocation-failure")
    expect(all(outcome_of(case) is None
               or (name in heap_checks and outcome_of(case).tag == "skipped")
               for name, case in report.get("test_latch.so", {}).items()),
           "a check of test_latch.so did not pass")
    failed = outcome(report, "wrong_magic.so", "dsp-record")
    expect(failed is not None and failed.tag == "failure" and failed.get("type") == "FAILED"
           and "magic" in failed.get("message", ""), "FAILED is not a <failure> naming the fault")
    crashed = outcome(report, "crash_on_notice.so", "lifecycle")
    expect(crashed is not None and crashed.tag == "error" and crashed.get("type") == "CRASHED",
           "CRASHED is not an <error>")
    skipped = outcome(report, "missing_export.so", "unknown-index")
    expect(skipped is not None and skipped.tag == "skipped", "SKIPPED is not <skipped>")
    warned = outcome(report, "duplicate_name.so", "pin-names")
    if strict:
        expect(warned is not None and warned.tag == "failure" and warned.get("type") == "WARNING",
               "under --strict a WARNING is not a <failure> of type WARNING")
    else:
        out = report.get("duplicate_name.so", {}).get("pin-names")
        expect(warned is None and out is not None and out.findtext("system-out", "").startswith("WARNING"),
               "a WARNING is not a pass with its details in <system-out>")
    load = outcome(report, "not-a-plugin.txt", "load")
    expect(load is not None and load.tag == "error", "a file that is no plug-in is not an <error>")


def main():
    check_mapping(read(sys.argv[1]), strict=False)
    check_mapping(read(sys.argv[2]), strict=True)
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


main()
