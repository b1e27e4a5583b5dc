#include "io/file_rewrite.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "io/test_support.h"

namespace scenario {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::TemporaryFolder;
using testing::write_bytes;

constexpr uid_t nobody = 65534;
constexpr gid_t nogroup = 65534;

std::size_t count_entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

struct stat status_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status;
}

// Reads the text as a command would, then rewrites it.
void rewrite(const fs::path& path, const std::string& bytes,
             const std::function<void()>& before_rename = {}) {
    FileIdentity read{};
    ASSERT_TRUE(read_whole_file(path, 1 << 20, &read));
    rewrite_in_place(path, read, bytes, before_rename);
}

// Runs the body in a child process as the user nobody; its exit status, or -1.
int as_nobody(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(nobody) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The new file takes the old one's mode, owner and group: a private text stays private, a
// text of another user stays theirs when root lays it out.
TEST(RewriteInPlace, KeepsModeOwnerAndGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    struct Case {
        mode_t mode;
        uid_t owner;
        gid_t group;
    };
    for (const Case& c : {Case{0600, 0, 0}, Case{0640, 0, nogroup}, Case{0600, nobody, nogroup},
                          Case{0664, nobody, 0}, Case{02750, 0, nogroup}}) {
        TemporaryFolder folder{"rewrite"};
        const fs::path text = folder / "a.txt";
        write_bytes(text, "old");
        ASSERT_EQ(::chown(text.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(text.c_str(), c.mode), 0);
        rewrite(text, "new");
        const struct stat after = status_of(text);
        EXPECT_EQ(read_bytes(text), "new");
        EXPECT_EQ(after.st_mode & 07777, c.mode) << std::oct << c.mode;
        EXPECT_EQ(after.st_uid, c.owner) << std::oct << c.mode;
        EXPECT_EQ(after.st_gid, c.group) << std::oct << c.mode;
        EXPECT_EQ(count_entries(folder.path()), 1u);
    }
}

// Run as another user, the rewrite of that user's own text keeps it theirs; a text of root's
// in a folder that user may write is not taken from root.
TEST(RewriteInPlace, AnotherUserKeepsTheirOwnTextsAndCannotTakeOthers) {
    if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
    TemporaryFolder folder{"rewrite"};
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    const fs::path theirs = folder / "theirs.txt";
    const fs::path roots = folder / "roots.txt";
    write_bytes(theirs, "old");
    write_bytes(roots, "old");
    ASSERT_EQ(::chown(theirs.c_str(), nobody, nogroup), 0);
    ASSERT_EQ(::chmod(theirs.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(roots.c_str(), 0666), 0);
    EXPECT_EQ(as_nobody([&] {
                  FileIdentity read{};
                  (void)read_whole_file(theirs, 100, &read);
                  rewrite_in_place(theirs, read, "new");
                  return 0;
              }),
              0);
    EXPECT_EQ(read_bytes(theirs), "new");
    EXPECT_EQ(status_of(theirs).st_uid, nobody);
    EXPECT_EQ(status_of(theirs).st_mode & 07777, 0600u);

    EXPECT_EQ(as_nobody([&] {
                  FileIdentity read{};
                  (void)read_whole_file(roots, 100, &read);
                  try {
                      rewrite_in_place(roots, read, "new");
                  } catch (const RefusedRewrite& refused) {
                      return std::string(refused.what()).ends_with(": not rewritten") ? 7 : 8;
                  }
                  return 0;
              }),
              7);
    EXPECT_EQ(read_bytes(roots), "old");
    EXPECT_EQ(status_of(roots).st_uid, 0u);
    EXPECT_EQ(count_entries(folder.path()), 2u);
}

TEST(RewriteInPlace, AReadOnlyTextIsRefusedAndLeftAsItWas) {
    TemporaryFolder folder{"rewrite"};
    const fs::path text = folder / "a.txt";
    write_bytes(text, "old");
    fs::permissions(text, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    try {
        rewrite(text, "new");
        FAIL() << "a read-only text must not be rewritten";
    } catch (const RefusedRewrite& refused) {
        EXPECT_STREQ(refused.what(), "read-only: not rewritten");
        EXPECT_EQ(refused.path, text);
    }
    EXPECT_EQ(read_bytes(text), "old");
    EXPECT_EQ(count_entries(folder.path()), 1u);
}

// A link stays a link and the file it names gets the new content, as an editor saves it.
TEST(RewriteInPlace, WritesThroughALink) {
    TemporaryFolder folder{"rewrite"};
    fs::create_directory(folder / "real");
    write_bytes(folder / "real" / "a.txt", "old");
    fs::create_symlink("real/a.txt", folder / "link.txt");
    rewrite(folder / "link.txt", "new");
    EXPECT_TRUE(fs::is_symlink(folder / "link.txt"));
    EXPECT_EQ(read_bytes(folder / "real" / "a.txt"), "new");
    EXPECT_EQ(count_entries(folder / "real"), 1u);
}

// The folder is swapped for another holding a file of the same name just before the rename:
// the rename still happens in the folder that was opened, on the file that was read, and the
// other folder's file is not touched.
TEST(RewriteInPlace, AFolderSwappedInUnderTheSameNameIsNeverWritten) {
    TemporaryFolder folder{"rewrite"};
    const fs::path texts = folder / "texts";
    fs::create_directory(texts);
    write_bytes(texts / "a.txt", "read");
    rewrite(texts / "a.txt", "new", [&] {
        fs::rename(texts, folder / "moved");
        fs::create_directory(texts);
        write_bytes(texts / "a.txt", "someone else's");
    });
    EXPECT_EQ(read_bytes(texts / "a.txt"), "someone else's");
    EXPECT_EQ(read_bytes(folder / "moved" / "a.txt"), "new");
    EXPECT_EQ(count_entries(folder / "moved"), 1u);
}

// Another file put at the name since it was read is kept, and so is the file that was read
// (under the name it was moved to): nothing is renamed over either.
TEST(RewriteInPlace, ANameThatNoLongerStandsForTheFileReadIsRefused) {
    TemporaryFolder folder{"rewrite"};
    const fs::path text = folder / "a.txt";
    write_bytes(text, "read");
    try {
        rewrite(text, "new", [&] {
            fs::rename(text, folder / "kept.txt");
            write_bytes(text, "someone else's");
        });
        FAIL() << "a replaced file must not be rewritten";
    } catch (const RefusedRewrite& refused) {
        EXPECT_STREQ(refused.what(), "replaced by another file since it was read: not rewritten");
    }
    EXPECT_EQ(read_bytes(text), "someone else's");
    EXPECT_EQ(read_bytes(folder / "kept.txt"), "read");
    EXPECT_EQ(count_entries(folder.path()), 2u);
}

}  // namespace
}  // namespace scenario
