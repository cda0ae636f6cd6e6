#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace commands {
class Form;
}

// Why a command stopped, with what the user needs to see to understand it. A command throws
// it where it stops; only the click handler catches it (failureOf, below) and turns it into
// the failure report.
class Failure : public std::exception {
public:
    enum class Kind : std::uint8_t {
        notANumber,
        outOfRange,
        libraryNotLoaded,
        functionNotFound,
        libraryFailure,
        toolkitFailure,
    };
    enum class Target : std::uint8_t { long32, byte };

    // `field` names the control the text came from, as the report should show it.
    static Failure notANumber(std::string text, std::string field);
    static Failure outOfRange(std::string text, std::string field, Target target);
    static Failure libraryNotLoaded(std::string fileName, std::string loaderMessage);
    static Failure functionNotFound(std::string functionName, std::string fileName,
                                    std::string loaderMessage);
    // An exception escaped an outside function (or, with an empty `functionName`, the
    // library's initialisers while it loaded): `what` is its what(), or nothing for an
    // exception that is not a std::exception.
    static Failure libraryFailure(std::string functionName, std::string fileName,
                                  std::optional<std::string> what);
    static Failure toolkitFailure(std::string message);

    Kind kind() const noexcept { return kind_; }
    const std::string& text() const noexcept { return text_; }
    const std::string& field() const noexcept { return field_; }
    const std::string& functionName() const noexcept { return functionName_; }
    const std::string& fileName() const noexcept { return fileName_; }
    // The loader's, the toolkit's or the library's own words.
    const std::string& message() const noexcept { return message_; }

    // The plain text of the failure report, UTF-8.
    const std::string& report() const noexcept { return report_; }
    const char* what() const noexcept override { return report_.c_str(); }

private:
    explicit Failure(Kind kind) : kind_(kind) {}

    Kind kind_;
    Target target_ = Target::long32;
    std::string text_;
    std::string field_;
    std::string functionName_;
    std::string fileName_;
    std::string message_;
    std::string report_;
    bool knownException_ = true;

    void compose();
};

// Runs a button's command as the click handler does: nothing when it returns, else why it
// stopped, whatever it threw.
std::optional<Failure> failureOf(void (*command)(commands::Form&), commands::Form& form);
