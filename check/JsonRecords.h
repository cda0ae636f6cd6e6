#pragma once

// Each record of the JSON report, written and read back side by side, so that what --merge
// reads is what a check wrote: a call that broke a contract or did not return once, a
// difference between the builds with each one's answer, a field that differs from ours, the
// runs of words, a library.

#include "JsonObject.h"
#include "Report.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace check {

// A document as it is written: its objects' keys in the order they are set, so that each
// object reads name first.
using Json = nlohmann::ordered_json;

Json jsonFailure(Function function, const Failure& failure);
Failure failureFrom(const JsonObject& json);

// A call that did not return once, under no function: how it ended the first time.
Json jsonNotRepeated(const Failure& failure);
Failure notRepeatedFrom(const JsonObject& json);

Json jsonDifference(Function function, const Difference& difference);
Difference differenceFrom(const JsonObject& json);

// A field difference does not say where it came in the sweep: it is given the place it is
// read at.
Json jsonFieldDifference(const FieldDifference& difference);
FieldDifference fieldDifferenceFrom(const JsonObject& json, std::uint64_t order);

Json jsonRuns(const WordRuns& runs);
WordRuns runsFrom(const JsonObject& json, const char* name);

// A library is read back only when loaded, with a digest that says which build it was.
Json jsonLibrary(const LibraryReport& library, Library which);
LibraryReport libraryFrom(const JsonObject& json, Library which);

} // namespace check
