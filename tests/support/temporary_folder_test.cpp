// The temporary folder that the test programs share: a new one each time, its own, and gone
// with all it holds, but nothing outside it, however a test left it.
#include "TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <system_error>

#ifndef _WIN32
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using testsupport::TemporaryFolder;

bool there(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

TEST(TemporaryFolder, IsANewEmptyFolderOfItsOwnUnderTheTemporaryOne) {
    const TemporaryFolder first;
    const TemporaryFolder second;
    EXPECT_NE(first.path(), second.path());
    for (const TemporaryFolder* folder : {&first, &second}) {
        SCOPED_TRACE(folder->path().string());
        // As folders, whether or not the name of the temporary one ends in a separator.
        EXPECT_EQ((folder->path().parent_path() / "").lexically_normal(),
                  (fs::temp_directory_path() / "").lexically_normal());
        ASSERT_TRUE(fs::is_directory(folder->path()));
        EXPECT_TRUE(fs::is_empty(folder->path()));
#ifndef _WIN32
        EXPECT_EQ(fs::status(folder->path()).permissions(), fs::perms::owner_all);
#endif
    }
}

TEST(TemporaryFolder, NamesWhatItHoldsAndMakesFoldersOnlyWhenAsked) {
    const TemporaryFolder scratch;
    const std::string file = scratch / "a file";
    EXPECT_EQ(file, scratch.path().string() + "/a file");
    EXPECT_FALSE(there(file));
    const fs::path nested = scratch.folder("made/in/turn");
    EXPECT_EQ(nested, scratch.path() / "made/in/turn");
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(scratch.folder("made/in/turn"), nested); // there already
}

TEST(TemporaryFolder, GoesWithAllItHoldsButNothingALinkInItLeadsTo) {
    const TemporaryFolder outside;
    const fs::path kept = outside.folder("kept");
    std::ofstream(kept / "file") << "kept";
    fs::path inside;
    {
        const TemporaryFolder scratch;
        inside = scratch.path();
        const fs::path deep = scratch.folder("a/b/c");
        std::ofstream(deep / "file") << "text";
        std::ofstream(scratch / "read-only") << "text";
        fs::permissions(scratch / "read-only", fs::perms::owner_read);
        std::error_code noLinks; // Windows may not let this user make links
        fs::create_directory_symlink(kept, scratch.path() / "to a folder", noLinks);
        fs::create_symlink(kept / "file", scratch.path() / "to a file", noLinks);
        fs::create_symlink(scratch.path() / "nowhere", scratch.path() / "dangling", noLinks);
    }
    EXPECT_FALSE(there(inside));
    EXPECT_TRUE(fs::exists(kept / "file"));
}

TEST(TemporaryFolder, IsNoErrorToRemoveWhenATestHasRemovedItAlready) {
    fs::path removed;
    {
        const TemporaryFolder scratch;
        removed = scratch.path();
        fs::remove_all(removed);
    }
    EXPECT_FALSE(there(removed));
    EXPECT_TRUE(testsupport::removeTree(removed));
}

#ifndef _WIN32
// Folders that their owner may not write or search: root removes them anyway, so the removal is
// tried as another user where the test runs as root.
TEST(TemporaryFolder, GoesWithFoldersWithoutPermissions) {
    const pid_t child = fork();
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(77);
        }
        fs::path inside;
        try {
            const TemporaryFolder scratch;
            inside = scratch.path();
            for (const char* name : {"closed", "read-only"}) {
                std::ofstream(scratch.folder(name) / "file") << "text";
                scratch.folder(std::string(name) + "/deeper");
            }
            fs::permissions(scratch.path() / "closed", fs::perms::none);
            fs::permissions(scratch.path() / "read-only",
                            fs::perms::owner_read | fs::perms::owner_exec);
        } catch (const std::exception&) {
            _exit(78);
        }
        _exit(there(inside) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
        GTEST_SKIP() << "root here cannot become another user to try it";
    }
    if (WEXITSTATUS(status) == 78) {
        GTEST_SKIP() << "another user cannot make folders under " << fs::temp_directory_path();
    }
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a folder without permissions was left behind";
}
#endif

} // namespace
