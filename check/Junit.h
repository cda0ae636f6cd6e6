#pragma once

// The verdict as JUnit XML, the form in which CI systems show test results: one test case per
// function's contract, for the field rule and per function compared with an earlier build; a
// wrong answer or a call not made is a failure, a call that crashed, hung or ended the process
// an error, and so are the calls that did not return once, in a case of their own.

#include "Options.h"
#include "Report.h"

#include <string>
#include <string_view>

namespace check {

std::string junitReport(const CheckReport& report, const Options& options);

// Text made fit for an XML document: ASCII, every other character as a character reference,
// and U+FFFD for a byte that is not UTF-8 and a character that XML 1.0 cannot hold. In an
// attribute, tabs and line ends are references too, so that they stay as they are.
//   "a<b & \"c\""  -> "a&lt;b &amp; &quot;c&quot;"
//   "caf\xC3\xA9"  -> "caf&#xE9;"
//   "\x01\xFF"     -> "&#xFFFD;&#xFFFD;"
std::string xmlText(std::string_view text, bool attribute);

} // namespace check
