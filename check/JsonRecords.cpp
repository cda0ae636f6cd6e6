/*
 * Turns the records of a check into JSON and back, one writer and one reader for each kind. The
 * writers put readable forms (the hexadecimal Long, the call, a sentence) beside the plain
 * numbers; the readers take the numbers and ignore the readable forms, so wording can differ
 * without changing what is read. A call's place in the sweep is written by addPlace and read by
 * callFrom for failures and differences alike. Values that do not fit the record are refused with
 * Unreadable, which names the part of the document.
 */
#include "JsonRecords.h"

#include "Board.h"
#include "Children.h"
#include "ReportText.h"
#include "ValueText.h"

#include <algorithm>
#include <optional>
#include <string>

namespace check {

namespace {

std::string hex32(std::uint32_t raw) {
    return std::string(valuetext::eightDigitHexText(static_cast<std::int32_t>(raw)));
}

// What ended a call, a load or an unload that did not return, as far as `status` tells it:
// a crash's code as the platform names it (a signal's number, or an exception's code in
// hexadecimal), or the status the process was ended with.
void addEndingStatus(Json& json, Ending ending, std::int32_t status) {
    // A hang adds nothing here: its status is the time limit in milliseconds, not a code from the
    // system.
    if (ending == Ending::crashed) {
        if (const std::optional<std::string> text = crashCodeText(status)) {
            json[crashKey()] = *text;
        } else {
            json[crashKey()] = status;
        }
    } else if (ending == Ending::ended) {
        json["exitStatus"] = status;
    }
}

// Numbers as JSON gives them: a Byte result as 0 to 255, any other as a signed Long.
Json resultNumber(Function function, std::uint32_t raw) {
    // A raw result of 0x12345601 from a function that returns a Byte is written as 1, and its
    // upper 24 bits do not come back on reading. A Long result of 0xFFFFFFFF is written as -1.
    if (returnsByte(function)) {
        return raw & 0xFFU;
    }
    return static_cast<std::int32_t>(raw);
}

// Where a call comes in the sweep, and what it was given: what --merge needs, besides its
// Long, to put the call back as it was.
void addPlace(Json& json, std::uint64_t order, const Call& call) {
    json["order"] = order;
    json["stage"] = static_cast<unsigned>(call.stage);
    json["arguments"] = call.arguments;
}

Stage stageAt(const JsonObject& json) {
    const std::uint64_t stage = json.count("stage");
    // Checked before the cast, since a cast to the enum would take a number that names no stage.
    if (stage >= stagesPerLong) {
        throw Unreadable(json.where() + " has a \"stage\" that is none of a Long's");
    }
    return static_cast<Stage>(stage);
}

// Reads what addPlace wrote and also "long", which the writers of failures and differences set
// themselves. A record without one of the four is refused.
Call callFrom(const JsonObject& json) {
    Call call;
    call.order = json.count("order");
    call.value = json.whole("long");
    call.arguments = json.arguments("arguments");
    call.stage = stageAt(json);
    return call;
}

// Wider than unreturned by one ending: a call that vanished has no result to compare either.
bool unreturnedOutcome(Ending outcome) {
    return unreturned(outcome) || outcome == Ending::vanished;
}

// How a call failed, as a report names it.
Ending outcomeAt(const JsonObject& json, const char* name) {
    const std::optional<Ending> outcome = endingNamed(json.text(name));
    // None of these three is a failed call: the first is a success, the other two are said of
    // loads. What passes is wrong, garbageCounted, crashed, hung, ended or vanished.
    if (!outcome || *outcome == Ending::returned || *outcome == Ending::notTried ||
        *outcome == Ending::otherExports) {
        throw Unreadable(json.where() + " has an \"" + name + "\" that is none of a report's");
    }
    return *outcome;
}

} // namespace

Json jsonFailure(Function function, const Failure& failure) {
    Json json = {
        {"long", failure.value},
        {"hex", hex32(bits(failure.value))},
        {"call", callText(function, failure)},
        {"outcome", endingName(failure.outcome)},
    };
    // These two endings have a result to set against the expected one; the others have at most a
    // code or an exit status. failureFrom makes the same split, so the two must change together.
    if (failure.outcome == Ending::wrong || failure.outcome == Ending::garbageCounted) {
        json["expected"] = resultNumber(function, failure.expected);
        json["got"] = resultNumber(function, failure.got);
    } else {
        addEndingStatus(json, failure.outcome, failure.status);
    }
    json["text"] = failureText(function, failure);
    addPlace(json, failure.order, failure);
    // Written whatever the outcome, as the one place failureFrom reads the status from. The keys
    // of addEndingStatus cannot serve for that: the crash's value may be a text, and a hang has no
    // key at all.
    json["status"] = failure.status;
    return json;
}

Failure failureFrom(const JsonObject& json) {
    Failure failure{callFrom(json)};
    failure.status = json.whole("status");
    failure.outcome = outcomeAt(json, "outcome");
    // A call without a result has neither key, and asking for them would refuse a sound record.
    if (!unreturnedOutcome(failure.outcome)) {
        failure.expected = json.raw("expected");
        failure.got = json.raw("got");
    }
    return failure;
}

// The ending of the first attempt goes under "outcome", taken from `first`. The reader puts it
// back there and sets the overall outcome to vanished itself, as the record does not hold it.
Json jsonNotRepeated(const Failure& failure) {
    Json json = {
        {"long", failure.value},
        {"hex", hex32(bits(failure.value))},
        {"outcome", endingName(failure.first)},
    };
    addEndingStatus(json, failure.first, failure.status);
    json["text"] = notRepeatedText(failure);
    addPlace(json, failure.order, failure);
    json["status"] = failure.status;
    return json;
}

Failure notRepeatedFrom(const JsonObject& json) {
    Failure failure{callFrom(json)};
    failure.status = json.whole("status");
    failure.first = outcomeAt(json, "outcome");
    // Narrower than outcomeAt: crashed, hung and ended pass, while vanished is refused, being the
    // result of the repeats and not the way a first attempt ended.
    if (!unreturned(failure.first)) {
        throw Unreadable(json.where() + " has an \"outcome\" of a call that returned");
    }
    failure.outcome = Ending::vanished;
    return failure;
}

namespace {

Json jsonAnswer(Function function, const Answer& answer) {
    Json json = {{"reply", endingName(answer.reply)}};
    // Exactly one of "value" and "status" is written, and answerFrom chooses the one to read by
    // the reply.
    if (answer.reply == Ending::returned) {
        json["value"] = resultNumber(function, answer.value);
    } else {
        json["status"] = answer.status;
    }
    json["text"] = answerText(function, answer);
    return json;
}

Answer answerFrom(const JsonObject& json) {
    Answer answer;
    const std::optional<Ending> reply = endingNamed(json.text("reply"));
    // A reply is returned, crashed, hung or ended. Names such as "wrong" are known to endingNamed
    // too, but they judge a result and are no reply of a build.
    if (!reply || (*reply != Ending::returned && !unreturned(*reply))) {
        throw Unreadable(json.where() + " has a \"reply\" that is none of a report's");
    }
    answer.reply = *reply;
    if (answer.reply == Ending::returned) {
        answer.value = json.raw("value");
    } else {
        answer.status = json.whole("status");
    }
    return answer;
}

} // namespace

Json jsonDifference(Function function, const Difference& difference) {
    Json json = {
        {"call", callText(function, difference.call)},
        {"long", difference.call.value},
        {"new", jsonAnswer(function, difference.answers[index(Build::current)])},
        {"old", jsonAnswer(function, difference.answers[index(Build::earlier)])},
        {"text", differenceText(function, difference)},
    };
    addPlace(json, difference.order, difference.call);
    return json;
}

Difference differenceFrom(const JsonObject& json) {
    Difference difference;
    difference.call = callFrom(json);
    // The record has a single "order", written from the difference and not from its call, so both
    // get the same number here.
    difference.order = difference.call.order;
    difference.answers[index(Build::current)] =
        answerFrom(JsonObject(json.at("new"), json.where() + "'s new answer"));
    difference.answers[index(Build::earlier)] =
        answerFrom(JsonObject(json.at("old"), json.where() + "'s old answer"));
    return difference;
}

Json jsonFieldDifference(const FieldDifference& difference) {
    // The two field values are 32-bit patterns written as signed Longs: 0x80000000 becomes
    // -2147483648, which raw turns back into the same bits.
    return {
        {"long", difference.value},
        {"start", difference.start},
        {"length", difference.length},
        {"ours", static_cast<std::int32_t>(difference.ours)},
        {"library", static_cast<std::int32_t>(difference.library)},
    };
}

FieldDifference fieldDifferenceFrom(const JsonObject& json, std::uint64_t order) {
    FieldDifference difference;
    difference.value = json.whole("long");
    difference.start = static_cast<std::uint32_t>(json.count("start"));
    difference.length = static_cast<std::uint32_t>(json.count("length"));
    difference.ours = json.raw("ours");
    difference.library = json.raw("library");
    difference.order = order;
    return difference;
}

Json jsonRuns(const WordRuns& runs) {
    // Made a list from the start: without a run it would otherwise stay null, which runsFrom
    // refuses as no list.
    Json json = Json::array();
    for (const auto& run : runs) {
        // Both elements are numbers, so the braces make a list of two, [first, last].
        json.push_back({run[0], run[1]});
    }
    return json;
}

WordRuns runsFrom(const JsonObject& json, const char* name) {
    WordRuns runs;
    for (const ReadJson& run : json.array(name)) {
        const bool pair = run.is_array() && run.size() == 2 && run[0].is_number_unsigned() &&
                          run[1].is_number_unsigned();
        // The shape is tested first, so the numbers are taken only from a pair of them. Both ends
        // belong to the run: [5, 5] is the single word 5, [6, 5] is refused, and the last word
        // must stay below WordMemo::keys.
        if (!pair || run[0].get<std::uint64_t>() > run[1].get<std::uint64_t>() ||
            run[1].get<std::uint64_t>() >= WordMemo::keys) {
            throw Unreadable(json.where() + " has \"" + name + "\" that are not runs of words");
        }
        runs.push_back({run[0].get<std::uint32_t>(), run[1].get<std::uint32_t>()});
    }
    return runs;
}

namespace {

// Each function of the library, true when exported.
Json jsonExports(const std::array<bool, functionCount>& present, Library which) {
    Json exports = Json::object();
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        // The array covers the functions of both libraries, so those of the other one are left
        // out.
        if (libraryOf(function) == which) {
            exports[std::string(functionName(function))] = present[f];
        }
    }
    return exports;
}

std::array<bool, functionCount> exportsFrom(const JsonObject& exports, Library which) {
    // Functions of the other library stay false here; their own library's record holds them.
    std::array<bool, functionCount> present{};
    for (std::size_t f = 0; f < functionCount; ++f) {
        const auto function = static_cast<Function>(f);
        if (libraryOf(function) == which) {
            present[f] = exports.flag(std::string(functionName(function)).c_str());
        }
    }
    return present;
}

// How the library's load failed, and which files the search passed over.
void addLoadFindings(Json& json, const LibraryReport& library, Library which) {
    // This can hold for a library that is loaded, when a later load in a worker failed, so
    // jsonLibrary comes here on both of its paths. Nothing added here is read back by libraryFrom.
    if (library.loadFailure != Ending::returned) {
        json["error"] = library.error;
        Json failure = {{"outcome", endingName(library.loadFailure)},
                        {"inWorker", library.inWorker}};
        if (library.loadFailure == Ending::hung) {
            failure["seconds"] = library.loadSeconds;
        } else if (library.loadFailure == Ending::otherExports) {
            // What the worker found, to be set beside the first process's list under "exports".
            failure["exports"] = jsonExports(library.workerPresent, which);
        } else {
            addEndingStatus(failure, library.loadFailure, library.loadStatus);
        }
        json["loadFailure"] = std::move(failure);
    }
    Json files = Json::array();
    for (const diagnostics::PassedOver& file : library.passedOver) {
        const Json entry = {{"path", file.path}, {"reason", file.reason}};
        // The file at which the search stopped gets a key of its own, outside the list of those
        // passed over.
        if (file.stopped) {
            json["searchStoppedAt"] = entry;
        } else {
            files.push_back(entry);
        }
    }
    if (!files.empty()) {
        json["passedOver"] = std::move(files);
    }
}

// A digest is what says that two reports checked the same build: without one, or with one
// that is none, nothing does.
void checkDigest(const LibraryReport& library, const std::string& where) {
    if (library.sha256.empty()) {
        throw Unreadable(where + " has no SHA-256 (its file could not be read), so nothing shows "
                                 "that it is the build the other reports checked");
    }
    // A SHA-256 has 32 bytes, so 64 hexadecimal digits. Only lower-case ones pass, so equal
    // digests are also equal texts.
    const bool hex = std::all_of(library.sha256.begin(), library.sha256.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
    if (library.sha256.size() != 64 || !hex) {
        throw Unreadable(where + " has a \"sha256\" that is no SHA-256");
    }
}

} // namespace

Json jsonLibrary(const LibraryReport& library, Library which) {
    Json json = {
        {"name", libraryName(which)},
        {"fileName", library.fileName},
        {"loaded", library.loaded},
    };
    // Without a load there is no path, digest or list of exports to give. libraryFrom refuses such
    // a record before it asks for them.
    if (!library.loaded) {
        json["error"] = library.error;
        addLoadFindings(json, library, which);
        return json;
    }
    json["path"] = library.path;
    json["sha256"] = library.sha256;
    json["exports"] = jsonExports(library.present, which);
    if (!library.notes.empty()) {
        json["notes"] = library.notes;
    }
    // As with a failed call, "status" is there for reading back, and the keys from addEndingStatus
    // or "seconds" are there for people.
    if (library.unloadFailure != Ending::returned) {
        Json failure = {{"outcome", endingName(library.unloadFailure)},
                        {"status", library.unloadStatus},
                        {"text", unloadFailureText(library)}};
        if (library.unloadFailure == Ending::hung) {
            failure["seconds"] = library.unloadSeconds;
        } else {
            addEndingStatus(failure, library.unloadFailure, library.unloadStatus);
        }
        json["unloadFailure"] = std::move(failure);
    }
    addLoadFindings(json, library, which);
    return json;
}

LibraryReport libraryFrom(const JsonObject& json, Library which) {
    // The caller says which library it expects, and a record of the other one is refused even if
    // it is sound in itself.
    if (json.text("name") != libraryName(which)) {
        throw Unreadable(json.where() + " is not " + std::string(libraryName(which)));
    }
    LibraryReport library;
    library.fileName = json.text("fileName");
    library.loaded = json.flag("loaded");
    if (!library.loaded) {
        throw Unreadable(json.where() + " was not loaded");
    }
    library.path = json.text("path");
    library.sha256 = json.text("sha256");
    checkDigest(library, json.where());
    library.present =
        exportsFrom(JsonObject(json.at("exports"), json.where() + "'s exports"), which);
    // Notes and an unload failure are written only when there are some, so a missing key means
    // none and is no error.
    if (json.has("notes")) {
        for (const ReadJson& note : json.array("notes")) {
            if (!note.is_string()) {
                throw Unreadable(json.where() + " has \"notes\" that are not texts");
            }
            library.notes.push_back(note.get<std::string>());
        }
    }
    if (json.has("unloadFailure")) {
        const JsonObject failure(json.at("unloadFailure"), json.where() + "'s unloadFailure");
        const std::optional<Ending> outcome = endingNamed(failure.text("outcome"));
        // An unload that returned is not recorded as a failure, so only crashed, hung and ended
        // are taken.
        if (!outcome || !unreturned(*outcome)) {
            throw Unreadable(failure.where() + " has an \"outcome\" that is none of an unload's");
        }
        library.unloadFailure = *outcome;
        library.unloadStatus = failure.whole("status");
        if (*outcome == Ending::hung) {
            library.unloadSeconds = failure.real("seconds");
        }
    }
    return library;
}

} // namespace check
