// quarnel-check's account of which file answered: the file named from the loaded object
// itself, and the files of the library's name on the search path that the loader passed over.
#include "ProcessTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

using namespace processtest;
namespace fs = std::filesystem;

// For as long as it lives, the test (and so every checker it starts) is in `folder`.
class InFolder {
public:
    explicit InFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() {
        std::error_code ignored;
        fs::current_path(before_, ignored);
    }

private:
    fs::path before_;
};

// The loader reads a relative folder of the search path from the folder the checker is in; an
// initialiser that moves the process elsewhere must not make it name, hash and blame a file
// there.
TEST(Loading, TheFileThatAnsweredIsTheOneLoadedWhereverItsInitialiserMovesTheProcess) {
    const TemporaryFolder scratch;
    fs::create_directories(scratch / "started/lib");
    fs::create_directories(scratch / "moved/lib");
    const std::string library = scratch / "started/lib/libquarnel.so";
    fs::copy_file(fixture("chdir_at_load", "libquarnel.so"), library);
    // Another build, a wrong one, where the relative folder leads from the folder moved to.
    fs::copy_file(fixture("byte2_once", "libquarnel.so"), scratch / "moved/lib/libquarnel.so");

    const InFolder started(scratch / "started");
    const Finished result =
        run({"--range", "564512340:564512350", "--jobs", "1"},
            {{"LD_LIBRARY_PATH", "lib"}, {"QUARNEL_FIXTURE_FOLDER", scratch / "moved"}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(
        result.out.find("quarnel   " + library + "\n          sha256 " + sha256sum(library) + "\n"),
        std::string::npos)
        << result.out;
    EXPECT_EQ(result.err.find("passed over"), std::string::npos) << result.err;
}

} // namespace
