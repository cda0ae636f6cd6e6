#include "Failure.h"

#include <cstddef>
#include <utility>

namespace {

// A text typed by the user is quoted, not trusted: control characters would garble the
// report, and a pasted novel would make a box taller than the screen.
constexpr std::size_t quotedCharacters = 80;

bool startsCharacter(unsigned char byte) {
    return (byte & 0xC0U) != 0x80U;
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    std::size_t characters = 0;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (startsCharacter(byte) && ++characters > quotedCharacters) {
            break;
        }
        if (byte < 0x20U || byte == 0x7FU) {
            out += "\xEF\xBF\xBD"; // U+FFFD REPLACEMENT CHARACTER
        } else {
            out += text[i];
        }
    }
    out += '"';
    if (i < text.size()) {
        std::size_t total = characters - 1;
        for (; i < text.size(); ++i) {
            total += startsCharacter(static_cast<unsigned char>(text[i])) ? 1 : 0;
        }
        out.insert(out.size() - 1, "\xE2\x80\xA6"); // U+2026 HORIZONTAL ELLIPSIS
        out += " (" + std::to_string(total) + " characters in all)";
    }
    return out;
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

Failure Failure::toolkitFailure(std::string message) {
    Failure failure(Kind::toolkitFailure);
    failure.message_ = std::move(message);
    failure.compose();
    return failure;
}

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
        report_ = "Library cannot be loaded\n\nThe library " + fileName_ +
                  " could not be loaded.\n\nThe loader said: " + message_;
        break;
    case Kind::functionNotFound:
        report_ = "Function not found\n\nThe function " + functionName_ +
                  " was not found in the library " + fileName_ +
                  ".\n\nThe loader said: " + message_;
        break;
    case Kind::toolkitFailure:
        report_ = "Toolkit failure\n\nThe window toolkit failed during the command: " + message_;
        break;
    }
    report_ += "\n\nquarnel_test ends when you close this message.";
}
