/*
 * Turns a finished check report and the options it was made with into one JUnit XML string. The
 * work has two stages: suitesOf decides what each case's result and texts are, as plain TestSuite
 * and TestCase values, and junitReport then counts those results and writes the elements, with
 * caseXml for each case. Values from the report reach the XML through xmlText, directly or by way
 * of attribute, which repairs broken UTF-8 and writes whatever is not ASCII as a character
 * reference, so the document stays ASCII whatever bytes a library printed. The functions share no
 * state; the suites must be complete before anything is counted.
 */
#include "Junit.h"

#include "ReportText.h"
#include "Sanitize.h"
#include "Supervisor.h"
#include "Version.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace check {

namespace {

// The character that begins at `at`, and how many bytes it takes; U+FFFD and one byte where
// no character of UTF-8 begins.
std::pair<char32_t, std::size_t> decoded(std::string_view text, std::size_t at) {
    constexpr std::pair<char32_t, std::size_t> invalid{0xFFFD, 1};
    // Through unsigned char, because plain char may be signed and a byte such as 0xE2 would then
    // be negative and pass for ASCII in the next test.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    unsigned char low = 0x80; // what the second byte may be
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. They end
    // in the last branch, as do the continuation bytes 0x80 to 0xBF and everything above 0xF4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // After 0xF0 a second byte below 0x90 would spell a character below U+10000, which has a
        // shorter form.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        return invalid;
    }
    // A character cut off by the end of the text is invalid. This test must come before the loop,
    // which reads the following bytes without looking at the size again.
    if (at + length > text.size()) {
        return invalid;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For E2 82 AC the code starts as 0x2, becomes 0x82 and then 0x20AC.
    char32_t code = lead & (0x7FU >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        // Only the second byte has the narrowed range; later ones may be anything from 0x80 to
        // 0xBF. On a mismatch just the lead byte is given up, so the byte that broke the sequence
        // is decoded afresh: in E2 followed by '<', the '<' is still seen and escaped.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            return invalid;
        }
        code = (code << 6U) | (next & 0x3FU);
    }
    return {code, length};
}

// The characters XML 1.0 allows at all. The others, such as U+0000, U+001B or U+FFFE, may not
// appear even as a reference, so xmlText has to replace them before it escapes anything.
bool xmlCharacter(char32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// A hexadecimal character reference: 0x20AC gives "&#x20AC;". The longest possible text, eight
// digits with "&#x", ";" and the end mark, takes 13 of the 16 bytes.
std::string reference(char32_t code) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "&#x%X;", static_cast<unsigned>(code));
    return text.data();
}

// The number with exactly that many decimals and no exponent: 1.5 with 3 gives "1.500". Text
// longer than 63 characters is cut to fit the buffer.
std::string fixed(double value, int decimals) {
    std::array<char, 64> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return text.data();
}

// The number with its noun; only 1 takes the singular, so 0 gives "0 calls".
std::string plural(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// One testcase element before it is written. It holds unescaped text, since caseXml does the
// escaping; escaping here as well would show up twice in the output.
struct TestCase {
    enum class Result { passed, failure, error, skipped };

    TestCase(std::string inClass, std::string named, Result ended = Result::passed,
             std::string why = {})
        : classname(std::move(inClass)), name(std::move(named)), result(ended),
          message(std::move(why)) {}

    std::string classname;
    std::string name;
    Result result = Result::passed;
    std::string message; // one line: the counts
    // Empty for passed and skipped cases; caseXml then leaves the attribute out.
    std::string type;
    std::string details; // the counterexamples, one per line
    std::string output;  // what a passed case has to say
};

// A named group of cases. Its counts are worked out from the cases on request, so they cannot
// drift from the list.
struct TestSuite {
    std::string name;
    std::vector<TestCase> cases;

    std::size_t counted(TestCase::Result result) const {
        return static_cast<std::size_t>(
            std::count_if(cases.begin(), cases.end(),
                          [result](const TestCase& c) { return c.result == result; }));
    }
};

using Properties = std::vector<std::pair<std::string, std::string>>;

// Adds what identifies one library, under names that begin with the label, so that the current and
// the earlier build of the same library can stand in one list. A library with no file name adds
// nothing.
void addLibrary(Properties& properties, const std::string& label, Library which,
                const LibraryReport& library) {
    if (library.fileName.empty()) {
        return;
    }
    properties.emplace_back(label + " file",
                            sanitize(library.path.empty() ? library.fileName : library.path));
    // A library that did not load has its error in place of the hash and the exports.
    if (!library.loaded) {
        properties.emplace_back(label + " error", sanitize(library.error));
        return;
    }
    properties.emplace_back(label + " sha256", library.sha256);
    std::string exports;
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        // The presence flags are indexed over the functions of all libraries, so those that belong
        // to another library are passed over.
        if (libraryOf(function) == which && library.present[f]) {
            exports += (exports.empty() ? "" : " ") + std::string(functionName(function));
        }
    }
    properties.emplace_back(label + " exports", exports);
}

// The conditions of the run, in a fixed order. Optional entries appear only where they say
// something: a strict rule that is on, reports that were joined, output that a library wrote.
Properties propertiesOf(const CheckReport& report, const Options& options) {
    Properties properties;
    properties.emplace_back("checker", std::string(toolName) + " " + version);
    for (std::size_t i = 0; i < libraryCount; ++i) {
        const auto which = static_cast<Library>(i);
        const std::string name(libraryName(which));
        addLibrary(properties, name, which, report.libraries[i]);
        if (report.comparison.against[i]) {
            addLibrary(properties, "earlier " + name, which, report.comparison.earlier[i]);
        }
    }
    properties.emplace_back("range",
                            std::to_string(options.first) + ":" + std::to_string(options.last));
    properties.emplace_back("time limit", fixed(options.timeLimit, 2) + " s");
    if (options.strictField) {
        properties.emplace_back("strict field rule", "true");
    }
    if (report.joined != 0) {
        properties.emplace_back("joined from", plural(report.joined, "report", "reports"));
    }
    if (report.output.bytes != 0) {
        properties.emplace_back("library output",
                                plural(report.output.bytes, "byte", "bytes") +
                                    ", the first line: " + sanitize(report.output.firstLine));
    }
    return properties;
}

// The contract case of one function. The details are gathered first, whatever the result turns out
// to be; the result is chosen at the end from the gravest finding.
TestCase functionCase(const CheckReport& report, const Options& options, Function function) {
    const FunctionReport& row = report.functions[index(function)];
    TestCase test{std::string(libraryName(libraryOf(function))),
                  std::string(functionName(function))};
    if (!row.present) {
        test.result = TestCase::Result::failure;
        test.type = "missing";
        test.message = "not exported, not called";
        return test;
    }
    // The limit cuts only the examples listed here; the counts in the message come from the full
    // totals. The template argument is given because the two values may differ in type, which
    // std::min does not deduce.
    for (std::size_t e = 0; e < std::min<std::size_t>(row.unreturned.size(), options.examples);
         ++e) {
        test.details += failureText(function, row.unreturned[e]) + "\n";
    }
    for (std::uint32_t e = 0; e < row.failures.shown(options.examples); ++e) {
        test.details += failureText(function, row.failures.first[e]) + "\n";
    }
    // Kept as a string because it serves twice, as a line of the details and as the message when
    // nothing worse was found. Empty means that no call was left out.
    const std::string uncalled =
        row.uncalled == 0
            ? std::string()
            : "not called on every Long of the range: " + plural(row.uncalled, "call", "calls") +
                  " not made";
    if (!uncalled.empty()) {
        test.details += uncalled + "\n";
    }
    if (row.stopped) {
        test.details += "not called any more after " + std::to_string(interruptionsTaken) +
                        " crashes or hangs\n";
    }
    const std::string counts = plural(row.failures.count, "failure", "failures") + " in " +
                               plural(row.calls, "call", "calls");
    // The order of these tests is the order of gravity: a call that did not return makes the case
    // an error even where there are wrong results too, and those make it a failure ahead of calls
    // left out. With none of the three the case stays passed, its message empty.
    if (!row.unreturned.empty()) {
        test.result = TestCase::Result::error;
        test.type = "unreturned";
        test.message = counts + ", of which " + std::to_string(row.unreturned.size()) +
                       " crashed, hung or ended the process";
    } else if (row.failures.count != 0) {
        test.result = TestCase::Result::failure;
        test.type = "wrong";
        test.message = counts;
    } else if (!uncalled.empty()) {
        // Checked only in part: what was not called cannot pass.
        test.result = TestCase::Result::failure;
        test.type = "uncalled";
        test.message = uncalled;
    }
    return test;
}

// The calls that did not return once and of whose Long none did when its calls were made
// again: no function's case can hold them, so they have one of their own.
TestCase notRepeatedCase(const CheckReport& report, const Options& options) {
    const auto& notRepeated = report.notRepeated;
    TestCase test{toolName, "calls that did not return once", TestCase::Result::error};
    test.type = "not repeated";
    test.message = plural(notRepeated.count, "call", "calls") +
                   " did not return once; none did when made again";
    for (std::uint32_t e = 0; e < notRepeated.shown(options.examples); ++e) {
        test.details += notRepeatedText(notRepeated.first[e]) + "\n";
    }
    return test;
}

// A library whose unloading crashed or hung: its functions were checked, but the library is at
// fault all the same, and its case says so.
TestCase unloadCase(const LibraryReport& library, Library which) {
    TestCase test{std::string(libraryName(which)), "unloading", TestCase::Result::error};
    test.type = "unload";
    // Cleaned once here and then used again in the details, where only the path still needs it.
    test.message = sanitize(unloadFailureText(library));
    test.details = sanitize(library.path) + ": " + test.message + "\n";
    return test;
}

// The case for the one rule whose breach is a failure only on request. Without
// options.strictField, differences leave the case passed and are told in its output instead.
TestCase fieldRuleCase(const CheckReport& report, const Options& options) {
    TestCase test{std::string(libraryName(Library::quarnel)), "ParseDword field rule"};
    const FunctionReport& parseDword = report.functions[index(Function::ParseDword)];
    const auto& differences = report.fieldDifferences;
    // With no completed call there is nothing to judge, so the case is skipped rather than passed.
    // The missing function itself already fails in functionCase.
    if (!parseDword.present || report.fieldCalls == 0) {
        test.result = TestCase::Result::skipped;
        test.message =
            parseDword.present ? "ParseDword never completed a call" : "ParseDword is missing";
        return test;
    }
    if (differences.count == 0) {
        return test;
    }
    std::string details;
    for (std::uint32_t e = 0; e < differences.shown(options.examples); ++e) {
        details += fieldDifferenceText(differences.first[e]) + "\n";
    }
    const std::string counts = "differs from ours in " + std::to_string(differences.count) +
                               " of " + plural(report.fieldCalls, "call", "calls");
    if (options.strictField) {
        test.result = TestCase::Result::failure;
        test.type = "field rule";
        test.message = counts + " (--strict-field)";
        test.details = details;
    } else {
        test.output = counts + " (reported, not failed: see --strict-field)\n" + details;
    }
    return test;
}

// One function held against the same function of the earlier build. suitesOf asks for it only
// where the function's library has an earlier build to compare with.
TestCase comparisonCase(const CheckReport& report, const Options& options, Function function) {
    const ComparisonReport& comparison = report.comparison;
    TestCase test{std::string(libraryName(libraryOf(function))) + " against the earlier build",
                  std::string(functionName(function))};
    // A non-empty reason means that the comparison could not be made, which counts as a failure,
    // not as a skip.
    if (const std::string why = notComparedText(report, function); !why.empty()) {
        test.result = TestCase::Result::failure;
        test.type = "missing";
        test.message = "missing " + why + ", not compared";
        return test;
    }
    for (const Difference& difference : comparison.firstDifferences(function, options.examples)) {
        test.details += differenceText(function, difference) + "\n";
    }
    if (comparison.stopped[index(function)]) {
        test.details += "not called in the earlier build any more after " +
                        std::to_string(interruptionsTaken) + " crashes or hangs\n";
    }
    if (const std::uint64_t differ = comparison.differenceCount(function); differ != 0) {
        test.result = TestCase::Result::failure;
        test.type = "difference";
        // The noun follows the number compared, not the number that differs: "1 of 20 inputs
        // differ", "1 of 1 input differs".
        test.message = std::to_string(differ) + " of " +
                       plural(comparison.comparedCount(function), "input differs", "inputs differ");
    }
    return test;
}

// Either the contracts suite alone, when the report has an error, or the contracts followed by the
// comparison, if there is one.
std::vector<TestSuite> suitesOf(const CheckReport& report, const Options& options) {
    std::vector<TestSuite> suites;
    TestSuite contracts{"contracts", {}};
    if (!report.error.empty()) {
        // Nothing, or not everything, was checked: the one error says why, and no contract
        // passes.
        TestCase check{toolName, "check", TestCase::Result::error};
        check.type = report.libraryFault ? "load" : "check";
        check.message = sanitize(report.error.substr(0, report.error.find('\n')));
        // One line of details for each line of the error. For "a\nb" the first pass takes [0, 1),
        // the second [2, 3), and begin = 4 ends the loop. std::min turns the npos of a last line
        // without "\n" into the size.
        for (std::size_t begin = 0; begin < report.error.size();) {
            const std::size_t end = std::min(report.error.find('\n', begin), report.error.size());
            check.details += sanitize(report.error.substr(begin, end - begin)) + "\n";
            begin = end + 1;
        }
        contracts.cases.push_back(check);
        // The functions are still listed, as skipped, so that a reader of the document sees them
        // as not checked instead of gone.
        for (std::size_t f = 0; f < functionCount; ++f) {
            const auto function = static_cast<Function>(f);
            contracts.cases.push_back({std::string(libraryName(libraryOf(function))),
                                       std::string(functionName(function)),
                                       TestCase::Result::skipped, "not checked"});
        }
        suites.push_back(std::move(contracts));
        return suites;
    }
    for (std::size_t f = 0; f < functionCount; ++f) {
        contracts.cases.push_back(functionCase(report, options, static_cast<Function>(f)));
    }
    contracts.cases.push_back(fieldRuleCase(report, options));
    // Unlike the function cases, this one and the unloading cases exist only when there is
    // something to tell, so the number of tests can differ between runs.
    if (report.notRepeated.count != 0) {
        contracts.cases.push_back(notRepeatedCase(report, options));
    }
    for (std::size_t i = 0; i < libraryCount; ++i) {
        if (report.libraries[i].unloadFailure != Ending::returned) {
            contracts.cases.push_back(unloadCase(report.libraries[i], static_cast<Library>(i)));
        }
    }
    suites.push_back(std::move(contracts));
    if (report.comparison.any()) {
        TestSuite compared{"comparison with the earlier builds", {}};
        for (std::size_t f = 0; f < functionCount; ++f) {
            const auto function = static_cast<Function>(f);
            // Only some of the libraries may have an earlier build; functions of the others get no
            // case here.
            if (report.comparison.against[index(libraryOf(function))]) {
                compared.cases.push_back(comparisonCase(report, options, function));
            }
        }
        suites.push_back(std::move(compared));
    }
    return suites;
}

// Begins with the space that parts it from what stands before, so calls can be strung together.
// The value is escaped here and must come in unescaped; the name is written as it is.
std::string attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + xmlText(value, true) + "\"";
}

// Four numbers of one type, so a swapped argument would compile: the order is tests, failures,
// errors, skipped, as in the totals of junitReport. Passed cases are not given; they are what
// remains.
std::string countsOf(std::size_t tests, std::size_t failures, std::size_t errors,
                     std::size_t skipped) {
    return attribute("tests", std::to_string(tests)) +
           attribute("failures", std::to_string(failures)) +
           attribute("errors", std::to_string(errors)) +
           attribute("skipped", std::to_string(skipped));
}

// The start tag is left open at first, because a passed case without output closes itself with
// "/>" while the others need ">" and a child element.
std::string caseXml(const TestCase& test) {
    std::string xml =
        "    <testcase" + attribute("classname", test.classname) + attribute("name", test.name);
    // Finishes the open start tag, writes the failure or error element with the details as its
    // text, and closes the test case. It appends to xml, so it may run only once for a case.
    const auto element = [&](const char* name) {
        xml += ">\n      <" + std::string(name) + attribute("message", test.message);
        if (!test.type.empty()) {
            xml += attribute("type", test.type);
        }
        if (test.details.empty()) {
            xml += "/>\n";
        } else {
            xml += ">" + xmlText(test.details, false) + "</" + name + ">\n";
        }
        xml += "    </testcase>\n";
    };
    switch (test.result) {
    case TestCase::Result::failure:
        element("failure");
        break;
    case TestCase::Result::error:
        element("error");
        break;
    case TestCase::Result::skipped:
        xml += ">\n      <skipped" + attribute("message", test.message) + "/>\n    </testcase>\n";
        break;
    case TestCase::Result::passed:
        if (test.output.empty()) {
            xml += "/>\n";
        } else {
            xml += ">\n      <system-out>" + xmlText(test.output, false) +
                   "</system-out>\n    </testcase>\n";
        }
        break;
    }
    return xml;
}

} // namespace

// Escapes text for an element or, with attribute set, for a quoted attribute value. Invalid bytes
// and characters that XML forbids become U+FFFD, written as "&#xFFFD;", so any input gives
// well-formed text.
std::string xmlText(std::string_view text, bool attribute) {
    std::string xml;
    xml.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        auto [code, length] = decoded(text, at);
        // The length is at least 1 even for an invalid byte, so the loop always moves on.
        at += length;
        code = xmlCharacter(code) ? code : 0xFFFD;
        switch (code) {
        case '&':
            xml += "&amp;";
            break;
        case '<':
            xml += "&lt;";
            break;
        case '>':
            xml += "&gt;";
            break;
        case '"':
            // Quotes could end an attribute value but mean nothing in element text, where they
            // stay readable.
            xml += attribute ? "&quot;" : "\"";
            break;
        case '\'':
            xml += attribute ? "&apos;" : "'";
            break;
        case '\r':
            xml += "&#xD;"; // a line end that a reader would otherwise take as "\n"
            break;
        case '\n':
        case '\t':
            // A reader turns a literal line end or tab in an attribute into a space; as a
            // reference it survives. In element text both are kept as they are, so that the
            // details stay one per line.
            xml += attribute ? reference(code) : std::string(1, static_cast<char>(code));
            break;
        default:
            xml += code < 0x80 ? std::string(1, static_cast<char>(code)) : reference(code);
        }
    }
    return xml;
}

// Builds the whole document in memory and returns it.
std::string junitReport(const CheckReport& report, const Options& options) {
    const std::vector<TestSuite> suites = suitesOf(report, options);
    // The time of the whole run: the root and each suite carry the same value, so the suites'
    // times are not to be added up.
    const std::string time = attribute("time", fixed(report.seconds, 3));
    // In the order that countsOf takes: tests, failures, errors, skipped.
    std::array<std::size_t, 4> total{};
    std::string body;
    for (const TestSuite& suite : suites) {
        const std::size_t failures = suite.counted(TestCase::Result::failure);
        const std::size_t errors = suite.counted(TestCase::Result::error);
        const std::size_t skipped = suite.counted(TestCase::Result::skipped);
        total[0] += suite.cases.size();
        total[1] += failures;
        total[2] += errors;
        total[3] += skipped;
        body += "  <testsuite" + attribute("name", std::string(toolName) + " " + suite.name) +
                countsOf(suite.cases.size(), failures, errors, skipped) + time + ">\n";
        body += "    <properties>\n";
        // The properties describe the run, not the suite, and are repeated in each one because
        // they are written as children of the suite.
        for (const auto& [name, value] : propertiesOf(report, options)) {
            body +=
                "      <property" + attribute("name", name) + attribute("value", value) + "/>\n";
        }
        body += "    </properties>\n";
        for (const TestCase& test : suite.cases) {
            body += caseXml(test);
        }
        body += "  </testsuite>\n";
    }
    // The root comes last in the making although it is first in the document: its totals are known
    // only once every suite has been counted.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" + attribute("name", toolName) +
           countsOf(total[0], total[1], total[2], total[3]) + time + ">\n" + body +
           "</testsuites>\n";
}

} // namespace check
