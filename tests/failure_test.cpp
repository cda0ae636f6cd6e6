#include "Failure.h"

#include <gtest/gtest.h>
#include <string>

namespace {

constexpr std::string_view ending = "\n\nquarnel_test ends when you close this message.";

struct Case {
    std::string_view name;
    Failure failure;
    Failure::Kind kind;
    std::string_view report;
};

TEST(Failure, ReportNamesTheKindAndTheParticularsInPlainWords) {
    const Case cases[] = {
        {"not a number", Failure::notANumber("12abc", "Text1 (\"Long\")"),
         Failure::Kind::notANumber,
         "Not a number\n\nThe text \"12abc\" in Text1 (\"Long\") cannot be read as a number."},
        {"empty text", Failure::notANumber("", "Text1 (\"Long\")"), Failure::Kind::notANumber,
         "Not a number\n\nThe text \"\" in Text1 (\"Long\") cannot be read as a number."},
        {"long out of range",
         Failure::outOfRange("2147483648", "Text1 (\"Long\")", Failure::Target::long32),
         Failure::Kind::outOfRange,
         "Out of range\n\nThe number \"2147483648\" in Text1 (\"Long\") lies outside the range "
         "of a Long (-2147483648 to 2147483647)."},
        {"byte out of range",
         Failure::outOfRange("300", "txtLength (\"Length\")", Failure::Target::byte),
         Failure::Kind::outOfRange,
         "Out of range\n\nThe number \"300\" in txtLength (\"Length\") lies outside the range of "
         "a Byte (0 to 255)."},
        {"library", Failure::libraryNotLoaded("libquarnel.so", "no such file"),
         Failure::Kind::libraryNotLoaded,
         "Library cannot be loaded\n\nThe library libquarnel.so could not be loaded.\n\nThe "
         "loader said: no such file"},
        {"function", Failure::functionNotFound("Byte2", "libquarnel.so", "undefined symbol: Byte2"),
         Failure::Kind::functionNotFound,
         "Function not found\n\nThe function Byte2 was not found in the library "
         "libquarnel.so.\n\nThe loader said: undefined symbol: Byte2"},
        {"toolkit", Failure::toolkitFailure("std::bad_alloc"), Failure::Kind::toolkitFailure,
         "Toolkit failure\n\nThe window toolkit failed during the command: std::bad_alloc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure.kind(), c.kind);
        EXPECT_EQ(c.failure.report(), std::string(c.report) + std::string(ending));
        EXPECT_STREQ(c.failure.what(), c.failure.report().c_str());
    }
}

TEST(Failure, KeepsTheParticularsApartFromTheReport) {
    const Failure failure = Failure::functionNotFound("hibyte", "libTLBINF32.so", "said");
    EXPECT_EQ(failure.functionName(), "hibyte");
    EXPECT_EQ(failure.fileName(), "libTLBINF32.so");
    EXPECT_EQ(failure.message(), "said");
    const Failure reading = Failure::notANumber("x", "Text1");
    EXPECT_EQ(reading.text(), "x");
    EXPECT_EQ(reading.field(), "Text1");
}

TEST(Failure, QuotesControlCharactersAsReplacementCharacters) {
    const Failure failure = Failure::notANumber("1\t2\n3", "Text1");
    EXPECT_NE(failure.report().find("\"1\xEF\xBF\xBD"
                                    "2\xEF\xBF\xBD"
                                    "3\""),
              std::string::npos)
        << failure.report();
}

TEST(Failure, QuotesALongTextShortenedWithItsLength) {
    // 100 characters, some of them two bytes long, cut at a character boundary.
    std::string text;
    for (int i = 0; i < 50; ++i) {
        text += "7\xC3\xA9"; // "7é"
    }
    const Failure failure = Failure::notANumber(text, "Text1");
    std::string kept;
    for (int i = 0; i < 40; ++i) {
        kept += "7\xC3\xA9";
    }
    EXPECT_NE(failure.report().find("\"" + kept + "\xE2\x80\xA6\" (100 characters in all)"),
              std::string::npos)
        << failure.report();
}

TEST(Failure, QuotesATextOfExactlyTheLimitWhole) {
    const std::string text(80, '9');
    EXPECT_NE(Failure::notANumber(text, "Text1").report().find("\"" + text + "\" in"),
              std::string::npos);
}

} // namespace
