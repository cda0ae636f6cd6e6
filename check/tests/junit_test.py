#!/usr/bin/env python3
"""quarnel-check --junit as a CI system reads it: a well-formed XML document whatever bytes a
path or a library's output holds, whose suites, cases, counts and properties say what the text
report says, written whole or not at all.

    junit_test.py QUARNEL_CHECK REFERENCE_FOLDER FIXTURE_FOLDER
"""
import hashlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

checker, reference, fixtures = (os.fsencode(argument) for argument in sys.argv[1:4])
failures = []


def fail(what):
    failures.append(what)
    print("FAIL:", what)


def expect(condition, what):
    if not condition:
        fail(what)
    return condition


def environment(more=None):
    # The search path of the test's own environment must not choose the library.
    env = {key: value for key, value in os.environb.items() if key != b"LD_LIBRARY_PATH"}
    env.update(more or {})
    return env


def run(*arguments, env=None):
    return subprocess.run([checker, *[os.fsencode(a) for a in arguments]], capture_output=True,
                          env=environment(env), timeout=120, check=False)


def fixture(folder, name):
    return os.path.join(fixtures, os.fsencode(folder), os.fsencode(name))


REFERENCE_QUARNEL = os.path.join(reference, b"libquarnel.so")
REFERENCE_TLBINF32 = os.path.join(reference, b"libTLBINF32.so")


def parsed(path, case):
    """The document, read as a strict reader reads it: None when it is not well-formed."""
    with open(path, "rb") as file:
        data = file.read()
    expect(all(byte < 0x80 for byte in data), f"{case}: the document is not ASCII")
    try:
        return ElementTree.fromstring(data)
    except ElementTree.ParseError as error:
        fail(f"{case}: not well-formed XML: {error}")
        return None


def check_counts(root, case):
    """Every count an element gives is the count of its children."""
    expect(root.tag == "testsuites", f"{case}: the root is {root.tag}")
    totals = dict.fromkeys(("tests", "failures", "errors", "skipped"), 0)
    for suite in root.findall("testsuite"):
        cases = suite.findall("testcase")
        counted = {
            "tests": len(cases),
            "failures": sum(1 for c in cases if c.find("failure") is not None),
            "errors": sum(1 for c in cases if c.find("error") is not None),
            "skipped": sum(1 for c in cases if c.find("skipped") is not None),
        }
        for key, value in counted.items():
            expect(suite.get(key) == str(value),
                   f"{case}: {suite.get('name')} says {key}={suite.get(key)}, has {value}")
            totals[key] += value
        for test in cases:
            expect(test.get("classname") and test.get("name"),
                   f"{case}: a case without a class or a name")
            results = [e for e in test if e.tag in ("failure", "error", "skipped")]
            expect(len(results) <= 1, f"{case}: {test.get('name')} has {len(results)} results")
            for result in results:
                expect(result.get("message"), f"{case}: {test.get('name')} has no message")
        float(suite.get("time"))
    for key, value in totals.items():
        expect(root.get(key) == str(value), f"{case}: the root says {key}={root.get(key)}")


def suite_named(root, name):
    for suite in root.findall("testsuite"):
        if suite.get("name") == name:
            return suite
    return None


def cases_of(suite):
    return {(c.get("classname"), c.get("name")): c for c in suite.findall("testcase")}


def properties_of(suite):
    return {p.get("name"): p.get("value") for p in suite.find("properties").findall("property")}


def sha256(path):
    with open(path, "rb") as file:
        return hashlib.sha256(file.read()).hexdigest()


def test_the_cases_say_what_the_report_says(folder):
    report = os.path.join(folder, b"report.xml")
    crashing = fixture("byte2_wrong_and_crash", "libquarnel.so")
    # Byte2 is wrong on the Longs 1000 to 1099 and crashes on 2000.
    result = run("--quarnel", crashing, "--against", REFERENCE_QUARNEL, "--range", "0:3000",
                 "--jobs", "2", "--junit", report)
    expect(result.returncode == 1, f"failing: status {result.returncode}: {result.stderr}")
    root = parsed(report, "failing")
    if root is None:
        return
    check_counts(root, "failing")
    contracts = suite_named(root, "quarnel-check contracts")
    compared = suite_named(root, "quarnel-check comparison with the earlier builds")
    if not expect(contracts is not None and compared is not None, "failing: a suite is missing"):
        return
    cases = cases_of(contracts)
    functions = ["Byte0", "Byte1", "Byte2", "Byte3", "DwordFromBytes", "ParseDword"]
    words = ["loword", "hiword", "lobyte", "hibyte"]
    expect(set(cases) == {("quarnel", f) for f in functions} | {("TLBINF32", f) for f in words}
           | {("quarnel", "ParseDword field rule")}, f"failing: the cases are {sorted(cases)}")
    byte2 = cases[("quarnel", "Byte2")]
    error = byte2.find("error")
    if expect(error is not None, "failing: Byte2's crash is no error"):
        expect(error.get("message") ==
               "101 failures in 3001 calls, of which 1 crashed, hung or ended the process",
               f"failing: Byte2's message is {error.get('message')!r}")
        lines = error.text.splitlines()
        expect(lines[0] == "Long 2000 (0x000007D0): Byte2(2000) crashed with signal 11 "
               "(Segmentation fault)", f"failing: Byte2's first line is {lines[0]!r}")
        expect(lines[1] == "Long 1000 (0x000003E8): Byte2(1000) gave 1 (01), expected 0 (00)",
               f"failing: Byte2's second line is {lines[1]!r}")
        expect(len(lines) == 6, f"failing: Byte2 shows {len(lines)} lines")
    for name, test in cases.items():
        if name != ("quarnel", "Byte2"):
            expect(len(test) == 0, f"failing: {name} does not pass")
    differ = cases_of(compared)[("quarnel against the earlier build", "Byte2")].find("failure")
    if expect(differ is not None, "failing: the builds' difference is no failure"):
        expect(differ.get("message") == "101 of 3001 inputs differ",
               f"failing: the difference says {differ.get('message')!r}")
        expect(differ.text.startswith("Byte2(1000): new 1 (01), old 0 (00)\n"),
               f"failing: the first difference is {differ.text!r}")
    properties = properties_of(contracts)
    expect(properties.get("quarnel file") == os.fsdecode(crashing),
           f"failing: the quarnel file is {properties.get('quarnel file')!r}")
    expect(properties.get("quarnel sha256") == sha256(crashing), "failing: quarnel's digest")
    expect(properties.get("earlier quarnel sha256") == sha256(REFERENCE_QUARNEL),
           "failing: the earlier quarnel's digest")
    expect(properties.get("TLBINF32 sha256") == sha256(REFERENCE_TLBINF32),
           "failing: TLBINF32's digest")
    expect(properties.get("range") == "0:3000", "failing: the range")

    # The field rule fails only when held strictly, and says its differences either way.
    for strict in (False, True):
        arguments = ["--quarnel", fixture("field_wraps", "libquarnel.so"), "--range", "0:100",
                     "--junit", report] + (["--strict-field"] if strict else [])
        result = run(*arguments)
        expect(result.returncode == (1 if strict else 0), f"field rule: {result.returncode}")
        root = parsed(report, "field rule")
        if root is None:
            continue
        check_counts(root, "field rule")
        rule = cases_of(suite_named(root, "quarnel-check contracts"))[
            ("quarnel", "ParseDword field rule")]
        if strict:
            expect(rule.find("failure") is not None, "field rule: strict, and no failure")
        else:
            expect(rule.find("failure") is None and "differs from ours" in
                   rule.findtext("system-out", ""), "field rule: lenient, and not said")

    # Nothing checked: the reason as an error, and no function passes.
    result = run("--quarnel", "/nonexistent/libquarnel.so", "--range", "0:1", "--junit", report)
    expect(result.returncode == 2, f"unloadable: status {result.returncode}")
    root = parsed(report, "unloadable")
    if root is not None:
        check_counts(root, "unloadable")
        expect(root.get("errors") == "1" and root.get("skipped") == "10",
               f"unloadable: errors={root.get('errors')} skipped={root.get('skipped')}")


def test_nothing_unchecked_or_unblamed_passes(folder):
    """A crash that did not come back, a function not called on every Long, a worker that found
    other exports: none of them passes, each where a CI system shows it."""
    report = os.path.join(folder, b"report.xml")
    rows = [
        # name, fixture, range, the case, its result, its type, its message, its first line
        ("not repeated", "byte1_flaky", "74000:75000",
         ("quarnel-check", "calls that did not return once"), "error", "not repeated",
         "1 call did not return once; none did when made again",
         "a call of Long 74565 crashed (signal 11); none did when its calls were made again"),
        ("uncalled", "copies_its_worker", "0:5000", ("quarnel", "Byte0"), "failure", "uncalled",
         "not called on every Long of the range: 1024 calls not made",
         "not called on every Long of the range: 1024 calls not made"),
        ("other exports", "byte1_resolved_once", "0:1000", ("quarnel-check", "check"), "error",
         "load", None,
         "loading it again in a worker process did not find Byte1, which the first process "
         "found"),
    ]
    for name, library, longs, key, result, kind, message, line in rows:
        file = fixture(library, "libquarnel.so")
        mark = os.path.join(folder, name.replace(" ", "_").encode() + b".mark")
        run_result = run("--quarnel", file, "--tlbinf32", REFERENCE_TLBINF32, "--range", longs,
                         "--jobs", "1", "--junit", report, env={b"QUARNEL_FIXTURE_MARK": mark})
        expect(run_result.returncode == 1,
               f"{name}: status {run_result.returncode}: {run_result.stderr}")
        root = parsed(report, name)
        if root is None:
            continue
        check_counts(root, name)
        expect(root.get("failures") != "0" or root.get("errors") != "0",
               f"{name}: the document holds no failure and no error")
        cases = cases_of(suite_named(root, "quarnel-check contracts"))
        test = cases.get(key)
        if not expect(test is not None, f"{name}: no case {key} among {sorted(cases)}"):
            continue
        element = test.find(result)
        if not expect(element is not None, f"{name}: {key} has no {result}"):
            continue
        expect(element.get("type") == kind, f"{name}: the type is {element.get('type')!r}")
        wanted = message or "cannot load quarnel from " + os.fsdecode(file) + ": " + line
        expect(element.get("message") == wanted,
               f"{name}: the message is {element.get('message')!r}")
        expect(line in (element.text or ""),
               f"{name}: the text is {element.text!r}")
        if name == "not repeated":
            # No function is blamed for it.
            for other, case in cases.items():
                if other != key:
                    expect(len(case) == 0, f"{name}: {other} does not pass")


def test_any_bytes_of_a_path_or_a_library(folder):
    # A folder whose name holds bytes that are not UTF-8, controls, XML's own characters,
    # the end of a CDATA section and U+FFFE, which is UTF-8 but no XML character.
    hostile = os.path.join(folder, b"q\xff\xfe\n\x01\x1b[31m&<>\"']]>\xef\xbf\xbe")
    os.mkdir(hostile)
    shutil.copy(REFERENCE_QUARNEL, hostile)
    report = os.path.join(hostile, b"r\xff.xml")
    result = run("--quarnel", os.path.join(hostile, b"libquarnel.so"), "--tlbinf32",
                 REFERENCE_TLBINF32, "--range", "0:10", "--junit", report)
    expect(result.returncode == 0, f"hostile path: status {result.returncode}: {result.stderr}")
    root = parsed(report, "hostile path")
    if root is not None:
        check_counts(root, "hostile path")
        shown = properties_of(suite_named(root, "quarnel-check contracts"))["quarnel file"]
        expect(shown.endswith("/q\ufffd\ufffd\ufffd\ufffd\ufffd[31m&<>\"']]>\ufffd/libquarnel.so"),
               f"hostile path: shown as {shown!r}")

    # What a library writes, escape sequences and all.
    result = run("--quarnel", fixture("noisy", "libquarnel.so"), "--range", "0:10", "--junit",
                 report, env={b"QUARNEL_FIXTURE_MARK": os.path.join(folder, b"mark")})
    expect(result.returncode == 0, f"noisy: status {result.returncode}")
    root = parsed(report, "noisy")
    if root is not None:
        output = properties_of(suite_named(root, "quarnel-check contracts"))["library output"]
        expect("the first line: \ufffd[31mnoisy\ufffd[0m on standard error" in output,
               f"noisy: the output is {output!r}")


def test_written_whole_or_not_at_all(folder):
    report = os.path.join(folder, b"report.xml")
    with open(report, "wb") as file:
        file.write(b"what was there")
    # A run killed in its sweep leaves what was there, and nothing beside it.
    for sent in (signal.SIGKILL, signal.SIGINT):
        process = subprocess.Popen([checker, b"--junit", report, b"--no-progress"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=environment())
        time.sleep(1.0)
        expect(process.poll() is None, "the sweep ended before it was killed")
        process.send_signal(sent)
        process.wait(timeout=60)
        with open(report, "rb") as file:
            expect(file.read() == b"what was there", f"{sent.name}: the file was changed")
        expect(os.listdir(folder) == [b"report.xml"],
               f"{sent.name}: the folder holds {os.listdir(folder)}")
    # A finished run replaces it, and leaves nothing beside it either.
    result = run("--range", "0:10", "--junit", report)
    expect(result.returncode == 0, f"replacing: status {result.returncode}")
    expect(parsed(report, "replacing") is not None and os.listdir(folder) == [b"report.xml"],
           f"replacing: the folder holds {os.listdir(folder)}")
    # A file that cannot be written is told before the sweep, in one line.
    for target, why in ((os.path.join(folder, b"none", b"r.xml"), "No such file or directory"),
                        (folder, "Is a directory")):
        started = time.monotonic()
        result = run("--junit", target)
        expect(result.returncode == 2 and result.stdout == b"",
               f"unwritable: status {result.returncode}")
        expect(result.stderr == b"quarnel-check: cannot write the JUnit report " + target +
               b": " + why.encode() + b"\n", f"unwritable: said {result.stderr!r}")
        expect(time.monotonic() - started < 5, "unwritable: told only after the sweep")


def test_a_join(folder):
    parts = []
    for name, longs in (("low", "0:999"), ("high", "1000:1999")):
        result = run("--range", longs, "--json", "--jobs", "1")
        parts.append(os.path.join(folder, name.encode() + b".json"))
        with open(parts[-1], "wb") as file:
            file.write(result.stdout)
    report = os.path.join(folder, b"joined.xml")
    result = run("--merge", *parts, "--range", "0:1999", "--junit", report)
    expect(result.returncode == 0, f"join: status {result.returncode}: {result.stderr}")
    root = parsed(report, "join")
    if root is not None:
        check_counts(root, "join")
        properties = properties_of(suite_named(root, "quarnel-check contracts"))
        expect(properties.get("joined from") == "2 reports" and
               properties.get("range") == "0:1999", f"join: the properties are {properties}")


def main():
    for test in (test_the_cases_say_what_the_report_says,
                 test_nothing_unchecked_or_unblamed_passes, test_any_bytes_of_a_path_or_a_library,
                 test_written_whole_or_not_at_all, test_a_join):
        with tempfile.TemporaryDirectory(prefix="quarnel-check-junit-") as folder:
            test(os.fsencode(folder))
    if failures:
        print(f"{len(failures)} failed")
        return 1
    print("all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
