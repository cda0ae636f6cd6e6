/*
 * Builds the failure report from the facts a command throws, and turns whatever escapes a command
 * into a Failure. Each factory fills the fields its kind needs and then calls compose, which
 * writes the report once; report() and what() only hand it out. Texts from outside pass through
 * quoted or words, which sanitize them and limit their length in characters, not bytes.
 */
#include "Failure.h"

#include "Sanitize.h"

#include <cstddef>
#include <utility>

namespace {

// A text typed by the user is quoted, not trusted: control characters would garble the
// report, and a pasted novel would make a box taller than the screen.
constexpr std::size_t quotedCharacters = 80;
// The loader's and the toolkit's words come whole, unless a library makes them absurd: a
// needed-library entry can be any length.
constexpr std::size_t messageCharacters = 1000;

// In UTF-8 a byte of the form 10xxxxxx continues a character and any other starts one: "é" is C3
// A9, of which only C3 counts.
bool startsCharacter(unsigned char byte) {
    return (byte & 0xC0U) != 0x80U;
}

struct Cut {
    std::string kept;  // sanitized, at most the limit's number of characters
    std::string extra; // empty, or " (N characters in all)" when characters were cut off
};

// Sanitizes before counting, so the limit and the total both refer to the text as it is shown. A
// text of exactly the limit's length comes back whole, and so does an empty one.
Cut cut(const std::string& text, std::size_t limit) {
    const std::string clean = sanitize(text);
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < clean.size(); ++i) {
        // The limit is tested only at a byte that starts a character, so the cut never splits one.
        // The loop leaves i at the first byte to drop.
        if (startsCharacter(static_cast<unsigned char>(clean[i])) && ++characters > limit) {
            break;
        }
    }
    if (i == clean.size()) {
        return {clean, {}};
    }
    // The character that broke the limit is already counted, and the loop below starts at it
    // again, hence the 1 taken off. For 100 ASCII characters and a limit of 80, the first loop
    // stops at i = 80 with characters = 81; total starts at 80 and gains 20, giving 100.
    std::size_t total = characters - 1;
    for (std::size_t j = i; j < clean.size(); ++j) {
        total += startsCharacter(static_cast<unsigned char>(clean[j])) ? 1 : 0;
    }
    // U+2026 HORIZONTAL ELLIPSIS marks the cut.
    return {clean.substr(0, i) + "\xE2\x80\xA6",
            " (" + std::to_string(total) + " characters in all)"};
}

std::string quoted(const std::string& text) {
    const Cut shown = cut(text, quotedCharacters);
    return "\"" + shown.kept + "\"" + shown.extra;
}

std::string words(const std::string& message) {
    const Cut shown = cut(message, messageCharacters);
    return shown.kept + shown.extra;
}

const char* rangeOf(Failure::Target target) {
    return target == Failure::Target::byte ? "a Byte (0 to 255)"
                                           : "a Long (-2147483648 to 2147483647)";
}

} // namespace

Failure Failure::notANumber(std::string text, std::string field) {
    Failure failure(Kind::notANumber);
    failure.text_ = std::move(text);
    failure.field_ = std::move(field);
    failure.compose();
    return failure;
}

Failure Failure::outOfRange(std::string text, std::string field, Target target) {
    Failure failure(Kind::outOfRange);
    failure.text_ = std::move(text);
    failure.field_ = std::move(field);
    // Only this kind of failure reads target_; the others leave it at its default.
    failure.target_ = target;
    failure.compose();
    return failure;
}

Failure Failure::libraryNotLoaded(std::string fileName, std::string loaderMessage) {
    Failure failure(Kind::libraryNotLoaded);
    failure.fileName_ = std::move(fileName);
    failure.message_ = std::move(loaderMessage);
    failure.compose();
    return failure;
}

Failure Failure::functionNotFound(std::string functionName, std::string fileName,
                                  std::string loaderMessage) {
    Failure failure(Kind::functionNotFound);
    failure.functionName_ = std::move(functionName);
    failure.fileName_ = std::move(fileName);
    failure.message_ = std::move(loaderMessage);
    failure.compose();
    return failure;
}

Failure Failure::libraryFailure(std::string functionName, std::string fileName,
                                std::optional<std::string> what) {
    Failure failure(Kind::libraryFailure);
    failure.functionName_ = std::move(functionName);
    failure.fileName_ = std::move(fileName);
    // Kept apart from the message because an exception with an empty what() and one that is not a
    // std::exception both leave message_ empty, yet are reported in different words.
    failure.knownException_ = what.has_value();
    failure.message_ = std::move(what).value_or(std::string());
    failure.compose();
    return failure;
}

Failure Failure::toolkitFailure(std::string message) {
    Failure failure(Kind::toolkitFailure);
    failure.message_ = std::move(message);
    failure.compose();
    return failure;
}

// Reads the fields, so a factory must set them all before calling it; a field changed afterwards
// would not reach the report. The first line of each text is a short title, followed by a blank
// line and the details.
void Failure::compose() {
    switch (kind_) {
    case Kind::notANumber:
        report_ = "Not a number\n\nThe text " + quoted(text_) + " in " + field_ +
                  " cannot be read as a number.";
        break;
    case Kind::outOfRange:
        report_ = "Out of range\n\nThe number " + quoted(text_) + " in " + field_ +
                  " lies outside the range of " + rangeOf(target_) + ".";
        break;
    case Kind::libraryNotLoaded:
        report_ = "Library cannot be loaded\n\nThe library " + words(fileName_) +
                  " could not be loaded.\n\nThe loader said: " + words(message_);
        break;
    case Kind::functionNotFound:
        report_ = "Function not found\n\nThe function " + functionName_ +
                  " was not found in the library " + words(fileName_) +
                  ".\n\nThe loader said: " + words(message_);
        break;
    case Kind::libraryFailure:
        report_ =
            "Library failure\n\n" +
            (functionName_.empty()
                 ? "The library " + words(fileName_) + ", while it was loaded,"
                 : "The function " + functionName_ + " in the library " + words(fileName_)) +
            (knownException_ ? " threw an exception: " + words(message_)
                             : std::string(" threw an exception that is not a std::exception."));
        break;
    case Kind::toolkitFailure:
        report_ =
            "Toolkit failure\n\nThe window toolkit failed during the command: " + words(message_);
        break;
    }
    // Added to every kind, since the program ends after any failure.
    report_ += "\n\nquarnel_test ends when you close this message.";
}

// The clause for Failure must stand before the one for std::exception, its base: otherwise a
// Failure would be taken for a toolkit failure, with its whole report quoted as the message. The
// Failure is returned as a copy, which outlives the exception caught here.
std::optional<Failure> failureOf(void (*command)(commands::Form&), commands::Form& form) {
    try {
        command(form);
        return std::nullopt;
    } catch (const Failure& stopped) {
        return stopped;
    } catch (const std::exception& error) {
        return Failure::toolkitFailure(error.what());
    } catch (...) {
        return Failure::toolkitFailure("an unexpected error");
    }
}
