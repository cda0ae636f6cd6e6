#pragma once

// The words of a report: each line as the text, the JSON and the JUnit forms all write it, and
// the report as a person reads it. Untrusted text (paths, the loader's words) goes through
// sanitize() here.

#include "Options.h"
#include "Report.h"

#include <string>

namespace check {

// The call as written in a report: "lobyte(64 (0x00000040))".
std::string callText(Function function, const Call& call);
// A build's answer: "165 (A5)", or how its call did not return.
std::string answerText(Function function, const Answer& answer);

// The lines of a report: a counterexample ("Long 564512345 (0x21A5C659): Byte2(564512345)
// gave 166 (A6), expected 165 (A5)"), a difference between two builds ("Byte2(564512345): new
// 166 (A6), old 165 (A5)"), a field that differs from our rule, and a call under no function
// that did not return once ("a call of Long 74565 crashed (signal 11); none did when its calls
// were made again").
std::string failureText(Function function, const Failure& failure);
std::string differenceText(Function function, const Difference& difference);
std::string fieldDifferenceText(const FieldDifference& difference);
std::string notRepeatedText(const Failure& failure);

// Why a function is not compared ("in the earlier build", where it is missing), or nothing
// when it is.
std::string notComparedText(const CheckReport& report, Function function);

// How a load of the library failed, in the words of the report; the loader's words when it
// refused it.
std::string loadFailureText(const LibraryReport& library);
// How unloading it failed: "unloading it did not finish within 1.00 s"; empty when it did not.
std::string unloadFailureText(const LibraryReport& library);

// The report as a person reads it: the files, then one row per function with its first
// counterexamples written as the window writes numbers, then the ParseDword field rule.
std::string textReport(const CheckReport& report, const Options& options);

} // namespace check
