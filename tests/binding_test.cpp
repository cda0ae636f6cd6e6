// Binding of the outside functions. Each suite runs in its own process against the library
// folder that its CTest entry puts on LD_LIBRARY_PATH, or on Windows beside the libraries of its
// folder.
#include "Failure.h"
#include "LoadedLibraries.h"
#include "PlatformLibrary.h"
#include "Quarnel.h"
#include "Tlbinf32.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

// The file names the platform gives the two libraries, and a part of what its loader says when
// it finds no library or no function.
struct PlatformWords {
    const char* quarnel;
    const char* tlbinf32;
    const char* noLibrary;
    const char* noFunction;
};
#ifdef _WIN32
constexpr PlatformWords platformWords{"quarnel.dll", "TLBINF32.DLL", "(error 126)", "(error 127)"};
#else
constexpr PlatformWords platformWords{"libquarnel.so", "libTLBINF32.so",
                                      "cannot open shared object file", "Byte2"};
#endif

template <typename Call> Failure failureOf(Call call) {
    try {
        call();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "the call did not fail";
    return Failure::toolkitFailure("no failure");
}

struct Split {
    std::int32_t value;
    std::uint8_t bytes[4];
};

constexpr Split splits[] = {
    {564512345, {89, 198, 165, 33}},
    {0, {0, 0, 0, 0}},
    {-1, {255, 255, 255, 255}},
    {65536, {0, 0, 1, 0}},
    {2147483647, {255, 255, 255, 127}},
    {-2147483647 - 1, {0, 0, 0, 128}},
    {0x01020304, {4, 3, 2, 1}},
    {static_cast<std::int32_t>(0x80FF7F01U), {1, 127, 255, 128}},
};

void expectSplitsAndReassembly() {
    for (const Split& split : splits) {
        SCOPED_TRACE(split.value);
        EXPECT_EQ(quarnel::Byte0(split.value), split.bytes[0]);
        EXPECT_EQ(quarnel::Byte1(split.value), split.bytes[1]);
        EXPECT_EQ(quarnel::Byte2(split.value), split.bytes[2]);
        EXPECT_EQ(quarnel::Byte3(split.value), split.bytes[3]);
        EXPECT_EQ(
            quarnel::DwordFromBytes(split.bytes[0], split.bytes[1], split.bytes[2], split.bytes[3]),
            split.value);
    }
}

void expectWordSplits() {
    for (const Split& split : splits) {
        SCOPED_TRACE(split.value);
        const std::int32_t low = tlbinf32::loword(split.value);
        const std::int32_t high = tlbinf32::hiword(split.value);
        EXPECT_EQ(tlbinf32::lobyte(low), split.bytes[0]);
        EXPECT_EQ(tlbinf32::hibyte(low), split.bytes[1]);
        EXPECT_EQ(tlbinf32::lobyte(high), split.bytes[2]);
        EXPECT_EQ(tlbinf32::hibyte(high), split.bytes[3]);
    }
}

TEST(Lazy, NothingIsLoadedBeforeTheFirstCallOfOneOfItsFunctions) {
    EXPECT_FALSE(isLoaded(platformWords.quarnel));
    EXPECT_FALSE(isLoaded(platformWords.tlbinf32));
    EXPECT_EQ(quarnel::Byte0(564512345), 89);
    EXPECT_TRUE(isLoaded(platformWords.quarnel));
    EXPECT_FALSE(isLoaded(platformWords.tlbinf32));
    EXPECT_EQ(tlbinf32::loword(564512345), 50777);
    EXPECT_TRUE(isLoaded(platformWords.tlbinf32));
}

TEST(Reference, SplitsAndReassemblesEveryEdgeLong) {
    expectSplitsAndReassembly();
}

TEST(Reference, SplitsWordsThenBytes) {
    expectWordSplits();
}

TEST(Reference, WordsHaveTheirUpperBitsClear) {
    EXPECT_EQ(tlbinf32::loword(564512345), 0xC659);
    EXPECT_EQ(tlbinf32::hiword(564512345), 0x21A5);
    EXPECT_EQ(tlbinf32::loword(-1), 0xFFFF);
    EXPECT_EQ(tlbinf32::hiword(-1), 0xFFFF);
}

struct Field {
    std::int32_t value;
    std::uint8_t start;
    std::uint8_t length;
    std::int32_t result;
};

TEST(Reference, ParseDwordTakesTheFieldDownToBitZero) {
    constexpr std::int32_t all = -1;
    constexpr std::int32_t top = -2147483647 - 1;
    const Field fields[] = {
        {564512345, 4, 20, 679013},
        {all, 0, 0, 0},
        {all, 0, 1, 1},
        {all, 0, 31, 2147483647},
        {all, 0, 32, -1},
        {all, 0, 255, -1},
        {all, 1, 0, 0},
        {all, 1, 1, 1},
        {all, 1, 31, 2147483647},
        {all, 1, 32, 2147483647},
        {all, 1, 255, 2147483647},
        {all, 31, 0, 0},
        {all, 31, 1, 1},
        {all, 31, 255, 1},
        {top, 31, 1, 1},
        {top, 30, 2, 2},
        {all, 32, 1, 0},
        {all, 32, 255, 0},
        {all, 255, 1, 0},
        {all, 255, 255, 0},
        {0x0F0, 4, 4, 0xF},
        {0x0F0, 5, 2, 3},
    };
    for (const Field& field : fields) {
        SCOPED_TRACE(testing::Message()
                     << field.value << ", " << int{field.start} << ", " << int{field.length});
        EXPECT_EQ(quarnel::ParseDword(field.value, field.start, field.length), field.result);
    }
}

TEST(DirtyResults, ByteResultsKeepOnlyTheirLowEightBits) {
    expectSplitsAndReassembly();
}

TEST(DirtyResults, SignExtendedWordsGiveTheSameBytes) {
    EXPECT_EQ(tlbinf32::loword(564512345), static_cast<std::int16_t>(0xC659));
    expectWordSplits();
}

TEST(MissingLibrary, EveryCallFailsNamingTheFileAndTheLoadersWords) {
    const Failure failure = failureOf([] { quarnel::Byte0(1); });
    EXPECT_EQ(failure.kind(), Failure::Kind::libraryNotLoaded);
    EXPECT_EQ(failure.fileName(), platformWords.quarnel);
    // The system's own words come first, then (on Windows) the error code.
    EXPECT_NE(failure.message().find(platformWords.noLibrary), std::string::npos)
        << failure.message();
    EXPECT_GT(failure.message().find(platformWords.noLibrary), 0U) << failure.message();
    // The report names the file as the platform names it and gives the system's words.
    EXPECT_NE(
        failure.report().find("The library " + std::string(platformWords.quarnel) +
                              " could not be loaded.\n\nThe loader said: " + failure.message()),
        std::string::npos)
        << failure.report();

    EXPECT_EQ(failureOf([] { quarnel::ParseDword(1, 2, 3); }).kind(),
              Failure::Kind::libraryNotLoaded);
    const Failure words = failureOf([] { tlbinf32::loword(1); });
    EXPECT_EQ(words.kind(), Failure::Kind::libraryNotLoaded);
    EXPECT_EQ(words.fileName(), platformWords.tlbinf32);
}

TEST(WithoutByte2, OnlyTheMissingFunctionFails) {
    EXPECT_EQ(quarnel::Byte0(564512345), 89);
    EXPECT_EQ(quarnel::Byte1(564512345), 198);
    const Failure failure = failureOf([] { quarnel::Byte2(564512345); });
    EXPECT_EQ(failure.kind(), Failure::Kind::functionNotFound);
    EXPECT_EQ(failure.functionName(), "Byte2");
    EXPECT_EQ(failure.fileName(), platformWords.quarnel);
    EXPECT_NE(failure.message().find(platformWords.noFunction), std::string::npos)
        << failure.message();
    EXPECT_EQ(quarnel::Byte3(564512345), 33);
}

// Run with a quarnel whose Byte0 is a data object (or a thread-local variable, as the CTest
// entry says in EXPECTED_KIND): it is refused as not found, and nothing at its address runs.
TEST(NotAFunction, IsRefusedAtBindingNamingWhatItIs) {
    const Failure failure = failureOf([] { quarnel::Byte0(564512345); });
    EXPECT_EQ(failure.kind(), Failure::Kind::functionNotFound);
    EXPECT_EQ(failure.functionName(), "Byte0");
    const char* expected = std::getenv("EXPECTED_KIND");
    ASSERT_NE(expected, nullptr);
    // "Byte0 in <the library's absolute path> is <what it is>, not a function"
    const std::string message = failure.message();
    const std::string ending = " is " + std::string(expected) + ", not a function";
    ASSERT_TRUE(message.starts_with("Byte0 in ") && message.ends_with(ending)) << message;
    const std::filesystem::path path(message.substr(9, message.size() - 9 - ending.size()));
    EXPECT_TRUE(path.is_absolute()) << message;
    EXPECT_EQ(path.filename(), platformWords.quarnel) << message;
    EXPECT_EQ(quarnel::Byte1(564512345), 198);
}

#ifndef _WIN32
// A library loaded apart from the program's (in a link-map namespace of its own, as an earlier
// build is) is one whose segments the loader's list of this namespace does not hold: that an
// export lies in executable memory is read from the kernel's list of mappings instead. Run with
// a quarnel whose Byte0 is a bare label in its data, with no symbol type to tell.
TEST(ApartFromTheProgram, AnExportIsAFunctionOnlyInExecutableMemory) {
    const char* file = std::getenv("APART_LIBRARY");
    ASSERT_NE(file, nullptr);
    const platform::Opened opened = platform::openLibraryApart(file);
    ASSERT_NE(opened.handle, nullptr) << opened.error;
    const platform::Found data = platform::findFunction(opened.handle, "Byte0");
    EXPECT_EQ(data.address, nullptr);
    EXPECT_TRUE(data.error.ends_with("/libquarnel.so is outside executable memory, not a function"))
        << data.error;
    const platform::Found code = platform::findFunction(opened.handle, "Byte1");
    ASSERT_NE(code.address, nullptr) << code.error;
    EXPECT_EQ(reinterpret_cast<std::uint32_t (*)(std::int32_t)>(code.address)(564512345) & 0xFFU,
              198U);
}
#endif

} // namespace
