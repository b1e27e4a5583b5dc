// End-to-end runs of scenc fmt (rewriting in place, --check and --diff), and of the rewrites in
// place that fmt and check --fix share.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "io/test_support.h"
#include "scenc/commands/program_test_support.h"

#ifdef SCENC_PROGRAM

namespace scenario::scenc {
namespace {

using scenario::testing::CommandResult;
using scenario::testing::quoted;
using scenario::testing::read_bytes;
using scenario::testing::TemporaryFolder;
using scenario::testing::write_bytes;
using testing::scenc;

const std::string loose_train = "[generale]\r\nSABBIA,200\r\nnumero vetture,    14\r\n[fine]";
const std::string laid_out_train =
    "[generale]\r\nsabbia,    200\r\nnumero vetture,    14\r\n[fine]";

struct Texts {
    TemporaryFolder folder{"scenc-fmt"};
    std::filesystem::path loose = folder / "a-.txt";
    std::filesystem::path neat = folder / "b-.txt";
    Texts() {
        write_bytes(loose, loose_train);
        write_bytes(neat, laid_out_train);
    }
};

TEST(ScencFmt, CheckListsTheFilesToLayOutAndDiffShowsWhyWithoutWriting) {
    Texts texts;
    const CommandResult check =
        scenc("fmt --check " + quoted(texts.loose) + " " + quoted(texts.neat));
    EXPECT_EQ(check.exit_status, 1) << check.output;
    EXPECT_EQ(check.output, texts.loose.string() + "\n");

    const CommandResult diff =
        scenc("fmt --diff " + quoted(texts.loose) + " " + quoted(texts.neat));
    EXPECT_EQ(diff.exit_status, 0) << diff.output;
    const std::string name = texts.loose.string();
    EXPECT_EQ(diff.output,
              "--- " + name + "\n+++ " + name +
                  "\n@@ -1,4 +1,4 @@\n [generale]\r\n-SABBIA,200\r\n+sabbia,    200\r\n"
                  " numero vetture,    14\r\n [fine]\n\\ No newline at end of file\n");
    EXPECT_EQ(read_bytes(texts.loose), loose_train);
}

TEST(ScencFmt, RewritesInPlaceKeepingPermissionsAndThenHasNothingToDo) {
    Texts texts;
    namespace fs = std::filesystem;
    fs::permissions(texts.loose, fs::perms::owner_read | fs::perms::owner_write);
    const CommandResult run = scenc("fmt " + quoted(texts.loose) + " " + quoted(texts.neat));
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(read_bytes(texts.loose), laid_out_train);
    EXPECT_EQ(fs::status(texts.loose).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(scenc("fmt --check " + quoted(texts.loose)).exit_status, 0);
}

TEST(ScencFmt, ANameTellsARouteTextEvenWithoutItsLengthRow) {
    TemporaryFolder folder{"scenc-fmt"};
    const std::string text = "[generale]\r\n[pendenze]\r\npendenza,1,2\r\n[fine]\r\n";
    write_bytes(folder / "S_linea.txt", text);
    write_bytes(folder / "other.txt", text);
    EXPECT_EQ(scenc("fmt " + quoted(folder / "S_linea.txt") + " " + quoted(folder / "other.txt"))
                  .exit_status,
              0);
    EXPECT_EQ(read_bytes(folder / "S_linea.txt"),
              "[generale]\r\n[pendenze]\r\npendenza,  1,  2\r\n[fine]\r\n");
    // Without the name, and without the length row's words, it is a train text.
    EXPECT_EQ(read_bytes(folder / "other.txt"), text);
}

// An author who starts from the example and adds `fmt --check` to a hook finds nothing to
// change. (That the example's texts compile to the package program's bytes is tested with
// compile.)
TEST(ScencFmt, TheExampleTextsAreAlreadyLaidOut) {
    TemporaryFolder folder{"scenc-fmt"};
    ASSERT_EQ(scenc("example " + quoted(folder.path())).exit_status, 0);
    const CommandResult check =
        scenc("fmt --check " + quoted(folder / "Brenzola_Tessalto_linea.txt") + " " +
              quoted(folder / "Brenzola_Tessalto_917-.txt"));
    EXPECT_EQ(check.exit_status, 0) << check.output;
    EXPECT_EQ(check.output, "");
}

TEST(ScencFmt, AFileThatCannotBeReadIsOneLineAndTheOthersAreStillDone) {
    Texts texts;
    const CommandResult run =
        scenc("fmt " + quoted(texts.folder / "missing.txt") + " " + quoted(texts.loose));
    EXPECT_EQ(run.exit_status, 2) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_NE(run.output.find("missing.txt"), std::string::npos) << run.output;
    EXPECT_EQ(read_bytes(texts.loose), laid_out_train);
}

// A text of each kind with something for each rewrite to change: a train text fmt lays out, a
// route text with a keyword slip check --fix mends.
struct Rewrite {
    std::string command;  // run with the text's path in place of FILE
    std::string file;
    std::string before;
    std::string after;
};

std::vector<Rewrite> rewrites(const TemporaryFolder& folder) {
    const std::string route = "[generale]\r\nlunghezza percorso, 10000\r\n[tracciato]\r\n";
    const std::string train = quoted(folder / "X_1-.txt");
    write_bytes(folder / "X_1-.txt", "[generale]\r\nvelocita, 0, 100\r\n[fine]\r\n");
    return {{"fmt FILE", "a-.txt", loose_train, laid_out_train},
            {"check --fix --stem X --train-number 1 FILE " + train, "X_linea.txt",
             route + "pendneza, 500, 3\r\n[fine]\r\n", route + "pendenza, 500, 3\r\n[fine]\r\n"}};
}

CommandResult run_rewrite(const Rewrite& rewrite, const std::filesystem::path& path,
                          const std::string& runner = "") {
    std::string command = rewrite.command;
    command.replace(command.find("FILE"), 4, quoted(path));
    if (runner.empty()) return scenc(command);
    return scenario::testing::run_command(runner + " " + quoted(SCENC_PROGRAM) + " " + command);
}

// Both rewrites write through a link, as editors do, and leave a read-only text alone with
// one line that says so.
TEST(ScencRewrite, BothWriteThroughALinkAndRefuseAReadOnlyText) {
    TemporaryFolder folder{"scenc-rewrite"};
    for (const Rewrite& rewrite : rewrites(folder)) {
        SCOPED_TRACE(rewrite.command);
        const std::filesystem::path text = folder / rewrite.file;
        const std::filesystem::path link = folder / ("link-" + rewrite.file);
        write_bytes(text, rewrite.before);
        std::filesystem::create_symlink(rewrite.file, link);
        const CommandResult through = run_rewrite(rewrite, link);
        EXPECT_EQ(through.exit_status, 0) << through.output;
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(read_bytes(text), rewrite.after);

        write_bytes(text, rewrite.before);
        ASSERT_EQ(::chmod(text.c_str(), 0444), 0);
        const CommandResult refused = run_rewrite(rewrite, text);
        EXPECT_EQ(refused.exit_status, 3);
        EXPECT_EQ(refused.output, "scenc: " + text.string() + ": read-only: not rewritten\n");
        EXPECT_EQ(read_bytes(text), rewrite.before);
    }
}

// Run by root, each rewrite leaves another user's private text that user's; run as that
// user, neither takes a text of root's from root, though the folder lets them replace it.
TEST(ScencRewrite, BothKeepTheOwnerOrRefuse) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    TemporaryFolder folder{"scenc-rewrite"};
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    for (const Rewrite& rewrite : rewrites(folder)) {
        SCOPED_TRACE(rewrite.command);
        const std::filesystem::path text = folder / rewrite.file;
        write_bytes(text, rewrite.before);
        ASSERT_EQ(::chown(text.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(text.c_str(), 0600), 0);
        EXPECT_EQ(run_rewrite(rewrite, text).exit_status, 0);
        struct stat after {};
        ASSERT_EQ(::stat(text.c_str(), &after), 0);
        EXPECT_EQ(read_bytes(text), rewrite.after);
        EXPECT_EQ(after.st_mode & 07777, 0600u);
        EXPECT_EQ(after.st_uid, 65534u);
        EXPECT_EQ(after.st_gid, 65534u);

        write_bytes(text, rewrite.before);
        ASSERT_EQ(::chown(text.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(text.c_str(), 0666), 0);
        ASSERT_EQ(::chmod((folder / "X_1-.txt").c_str(), 0666), 0);
        const CommandResult refused =
            run_rewrite(rewrite, text, "setpriv --reuid=65534 --regid=65534 --clear-groups");
        EXPECT_EQ(refused.exit_status, 3) << refused.output;
        EXPECT_NE(refused.output.find(text.string() + ": owned by a user or group"),
                  std::string::npos)
            << refused.output;
        ASSERT_EQ(::stat(text.c_str(), &after), 0);
        EXPECT_EQ(read_bytes(text), rewrite.before);
        EXPECT_EQ(after.st_uid, 0u);
    }
}

// One file given as both texts, by one name or by two, is refused before anything is read
// as the other kind: no fix is offered, nothing is written.
TEST(ScencRewrite, OneFileGivenAsBothTextsIsRefused) {
    TemporaryFolder folder{"scenc-rewrite"};
    const std::string train = "[generale]\r\naderenza, 0, 100\r\nvelocita, 0, 100\r\n[fine]\r\n";
    const std::filesystem::path text = folder / "X_1-.txt";
    write_bytes(text, train);
    std::filesystem::create_symlink("X_1-.txt", folder / "other.txt");
    for (const std::string& command :
         {"check --fix --dry-run " + quoted(text) + " " + quoted(text),
          "check --fix " + quoted(folder / "other.txt") + " " + quoted(text),
          "compile --stem X --train-number 1 -o " + quoted(folder.path()) + " " + quoted(text) +
              " " + quoted(text)}) {
        SCOPED_TRACE(command);
        const CommandResult run = scenc(command);
        EXPECT_EQ(run.exit_status, 2) << run.output;
        EXPECT_NE(run.output.find("are the same file"), std::string::npos) << run.output;
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    }
    EXPECT_EQ(read_bytes(text), train);
}

}  // namespace
}  // namespace scenario::scenc

#endif  // SCENC_PROGRAM
