/*
 * Checks the text a Failure shows the user and the particulars it keeps beside that text. The
 * tests build failures through static factories such as notANumber and libraryFailure, then
 * compare report() with literal wording, whole or by searching for one part. A table pins down the
 * complete reports; the later tests pass in control characters, malformed UTF-8 and overlong text
 * to see how these are quoted or cut. The tests share only the closing sentence and can run in any
 * order.
 */
#include "Failure.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Kept out of the table rows and appended when comparing, so a row holds only what differs between
// failures.
constexpr std::string_view ending = "\n\nquarnel_test ends when you close this message.";

// The views point at string literals, which outlive the table. The report is given without the
// closing sentence.
struct Case {
    std::string_view name;
    Failure failure;
    Failure::Kind kind;
    std::string_view report;
};

TEST(Failure, ReportNamesTheKindAndTheParticularsInPlainWords) {
    // Two arguments change the sentence within one kind: an empty function name gives "while it
    // was loaded", and std::nullopt for the exception text gives "an exception that is not a
    // std::exception".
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
        {"library threw", Failure::libraryFailure("Byte0", "/lib/libquarnel.so", "bad byte"),
         Failure::Kind::libraryFailure,
         "Library failure\n\nThe function Byte0 in the library /lib/libquarnel.so threw an "
         "exception: bad byte"},
        {"library threw something else",
         Failure::libraryFailure("loword", "/lib/libTLBINF32.so", std::nullopt),
         Failure::Kind::libraryFailure,
         "Library failure\n\nThe function loword in the library /lib/libTLBINF32.so threw an "
         "exception that is not a std::exception."},
        {"library threw while it loaded",
         Failure::libraryFailure("", "/lib/libquarnel.so", "no quarnel today"),
         Failure::Kind::libraryFailure,
         "Library failure\n\nThe library /lib/libquarnel.so, while it was loaded, threw an "
         "exception: no quarnel today"},
        {"toolkit", Failure::toolkitFailure("std::bad_alloc"), Failure::Kind::toolkitFailure,
         "Toolkit failure\n\nThe window toolkit failed during the command: std::bad_alloc"},
    };
    for (const Case& c : cases) {
        // EXPECT macros carry on after a mismatch, so the row's name has to be attached to each
        // message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure.kind(), c.kind);
        EXPECT_EQ(c.failure.report(), std::string(c.report) + std::string(ending));
        // EXPECT_STREQ compares characters; EXPECT_EQ on two char pointers would compare
        // addresses.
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
    // The tab and the newline each become U+FFFD. The literal is split because a hex escape
    // swallows all hex digits that follow: "\xBD2" would be one escape.
    EXPECT_NE(failure.report().find("\"1\xEF\xBF\xBD"
                                    "2\xEF\xBF\xBD"
                                    "3\""),
              std::string::npos)
        << failure.report();
}

TEST(Failure, NoUntrustedTextCanForgeALineOrReorderOne) {
    const std::string fffd = "\xEF\xBF\xBD";
    // Each expected part includes the text around the replaced character. Only the control
    // characters go: after the escape character is replaced, "[32m" stays as ordinary text.
    const struct {
        std::string_view name;
        Failure failure;
        std::string expected; // a part of the report
    } cases[] = {
        {"typed right-to-left override",
         Failure::notANumber("12\xE2\x80\xAE"
                             "cba",
                             "Text1"),
         "\"12" + fffd + "cba\""},
        {"pasted C1 control",
         Failure::notANumber("1\xC2\x9B"
                             "2",
                             "Text1"),
         "\"1" + fffd + "2\""},
        {"invalid UTF-8", Failure::notANumber("1\xFF", "Text1"), "\"1" + fffd + "\""},
        // A needed-library entry of a library is the loader's message, and can be anything.
        {"loader message with a forged line and colours",
         Failure::libraryNotLoaded("libquarnel.so",
                                   "libx\n\nEvery contract holds.\x1B[32m: cannot open"),
         "The loader said: libx" + fffd + fffd + "Every contract holds." + fffd +
             "[32m: cannot open\n\nquarnel_test ends"},
        {"loader message of a function",
         Failure::functionNotFound("Byte0", "libquarnel.so", "a\rb\xE2\x80\xA8"),
         "The loader said: a" + fffd + "b" + fffd + "\n\n"},
        {"library's exception text",
         Failure::libraryFailure("Byte0", "/l/libquarnel.so", "x\n\xE2\x81\xA6y"),
         "threw an exception: x" + fffd + fffd + "y\n\n"},
        {"toolkit message", Failure::toolkitFailure("a\nb"), "command: a" + fffd + "b\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.failure.report().find(c.expected), std::string::npos) << c.failure.report();
    }
}

TEST(Failure, CutsAnAbsurdlyLongLoaderMessageSayingHowLongItWas) {
    // A loader message keeps its first 1000 characters, far more than the 80 of a quoted text,
    // followed by an ellipsis and the original length.
    const Failure failure = Failure::libraryNotLoaded("libquarnel.so", std::string(5000, 'x'));
    EXPECT_NE(failure.report().find("The loader said: " + std::string(1000, 'x') +
                                    "\xE2\x80\xA6 (5000 characters in all)\n\n"),
              std::string::npos);
}

TEST(Failure, QuotesALongTextShortenedWithItsLength) {
    // 100 characters, some of them two bytes long, cut at a character boundary.
    std::string text;
    // Fifty pairs make 100 characters but 150 bytes. Eighty characters are 40 whole pairs, whereas
    // a cut at 80 bytes would fall after 26 pairs, a "7" and the first half of an "é".
    for (int i = 0; i < 50; ++i) {
        text += "7\xC3\xA9"; // "7é"
    }
    const Failure failure = Failure::notANumber(text, "Text1");
    std::string kept;
    for (int i = 0; i < 40; ++i) {
        kept += "7\xC3\xA9";
    }
    // The ellipsis stands inside the closing quote and the length outside it, so the note cannot
    // be taken for part of the text.
    EXPECT_NE(failure.report().find("\"" + kept + "\xE2\x80\xA6\" (100 characters in all)"),
              std::string::npos)
        << failure.report();
}

TEST(Failure, QuotesATextOfExactlyTheLimitWhole) {
    const std::string text(80, '9');
    // Searching for the closing quote directly followed by " in" shows that neither an ellipsis
    // nor a length was added at 80 characters.
    EXPECT_NE(Failure::notANumber(text, "Text1").report().find("\"" + text + "\" in"),
              std::string::npos);
}

} // namespace
