// Warnings in scenc check and compile: shown, silenced, turned off, counted as errors.
#include <gtest/gtest.h>

#include "compiler/identity.h"
#include "io/test_support.h"
#include "scenc/commands/program_test_support.h"

#ifdef SCENC_PROGRAM

namespace scenario::scenc {
namespace {

using scenario::testing::CommandResult;
using scenario::testing::quoted;
using scenario::testing::read_bytes;
using scenario::testing::run_command;
using scenario::testing::TemporaryFolder;
using scenario::testing::write_bytes;
using testing::scenc;

// Counts every occurrence of part, overlapping ones included, since the search resumes one byte
// after each match rather than past it; the "warning:" label cannot overlap itself, so the count
// is the number of warnings.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The carried texts with slips the compile accepts: a misspelt row, a speed and a gradient
// that wrap.
struct SlippedScenario {
    // folder is declared first, so it exists before the text paths are built from it.
    TemporaryFolder folder{"scenc-warnings"};
    Identity id = carried_identity();
    std::filesystem::path route = folder / file_name::route_text(id);
    std::filesystem::path train = folder / file_name::train_text(id);

    // The example texts are written first, then the slipped rows go in before each text's last
    // "[fine]"; tests read and edit the texts only after this.
    SlippedScenario() {
        EXPECT_EQ(scenc("example " + quoted(folder.path())).exit_status, 0);
        // A gradient of 500 lies outside what one byte holds, so it wraps and gives a value-wraps
        // warning.
        insert_before_end(route, "pendenza,  240000,   500\r\n");
        // "stazoine" is the misspelt keyword; the speed 5000 is the second value that wraps.
        insert_before_end(train, "stazoine,  1000\r\nvelocita,  240000,  5000\r\n");
    }
    static void insert_before_end(const std::filesystem::path& path, const std::string& rows) {
        std::string text = read_bytes(path);
        text.insert(text.rfind("[fine]"), rows);
        write_bytes(path, text);
    }
    // Route first, then train, the order check and compile take them in.
    std::string texts() const { return quoted(route) + " " + quoted(train); }
    // Each compile writes into its own subfolder named by into, so the outputs of different runs
    // can be compared.
    CommandResult compile(const std::string& into, const std::string& options) {
        return scenc("compile " + texts() + " -o " + quoted(folder / into) + " " + options);
    }
};

// With --werror any warning would fail the check, so status 0 and no "warning:" show the carried
// texts give none.
TEST(ScencWarnings, CarriedScenarioGivesNone) {
    TemporaryFolder folder("scenc-carried");
    ASSERT_EQ(scenc("example " + quoted(folder.path())).exit_status, 0);
    const Identity id = carried_identity();
    CommandResult result = scenc("check --werror " + quoted(folder / file_name::route_text(id)) +
                                 " " + quoted(folder / file_name::train_text(id)));
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(result.output.find("warning:"), std::string::npos) << result.output;
}

// The carried train with its stop at Civitanova moved from 11:31 to 11:10 and Ancona's hours
// typed as 25: the run from San Benedetto (11:06) is too fast, Ancona's clock out of range;
// each warning turns off by its own name. docs/timetable.md quotes these lines.
TEST(ScencWarnings, TimetableWarningsNameBothFigures) {
    SlippedScenario scenario;
    std::string text = read_bytes(scenario.train);
    for (auto [from, to] :
         {std::pair<std::string, std::string>{"11,31, 0, CIVITANOVA", "11,10, 0, CIVITANOVA"},
          {"12, 2, 0, ANCONA", "25, 2, 0, ANCONA"}}) {
        // Each replacement is asserted to find its text first, so a change in the example texts
        // stops the test instead of editing the wrong place.
        ASSERT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    }
    write_bytes(scenario.train, text);
    CommandResult result = scenc("check " + scenario.texts());
    // One warning names both figures, the 4 minutes scheduled and the 16 min 53 s the speed limits
    // need, tagged with its warning name.
    EXPECT_NE(result.output.find(
                  ":51:63: warning: run from \"SAN BENEDETTO\" to \"CIVITANOVA "
                  "MARCHE-MONTEGRANARO\" scheduled 4 min 00 s for 41.8 km; at the line's speed "
                  "limits it takes at least 16 min 53 s [-Wtimetable-too-fast]"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find(":57:63: warning: hours 25 of station \"ANCONA\" lies outside "
                                 "0 to 23: the time 25:02:00 is not a clock time [-Wclock-range]"),
              std::string::npos)
        << result.output;
    // Turning off both warnings by name removes both tags from the report.
    CommandResult off = scenc("check -Wno-timetable-too-fast -Wno-clock-range " + scenario.texts());
    EXPECT_EQ(off.output.find("-Wtimetable-too-fast"), std::string::npos) << off.output;
    EXPECT_EQ(off.output.find("-Wclock-range"), std::string::npos) << off.output;
}

TEST(ScencWarnings, CompileShowsThemAndWritesTheSameBytesWithMinusW) {
    SlippedScenario slipped;
    // Without options compile shows the warnings and still succeeds with status 0.
    CommandResult shown = slipped.compile("shown", "");
    EXPECT_EQ(shown.exit_status, 0) << shown.output;
    const std::string route_line = slipped.route.string() + ":";
    EXPECT_NE(shown.output.find(
                  ": warning: gradient 500 per mille is stored as 88 in one byte: the simulator "
                  "sees -12 per mille (gradients lie between -100 and 155) [-Wvalue-wraps]"),
              std::string::npos)
        << shown.output;
    EXPECT_NE(shown.output.find(slipped.train.string() + ":"), std::string::npos);
    EXPECT_NE(shown.output.find("did you mean \"stazione\"? [-Wunknown-keyword]"),
              std::string::npos);
    // Three warnings: two value wraps, gradient and speed, and the unknown keyword.
    EXPECT_EQ(count_of(shown.output, "warning:"), 3u) << shown.output;

    // -w hides every warning, and the files compiled under it must be byte for byte those of the
    // run that showed them.
    CommandResult silent = slipped.compile("silent", "-w");
    EXPECT_EQ(silent.exit_status, 0);
    EXPECT_EQ(silent.output.find("warning:"), std::string::npos) << silent.output;
    for (const char* name : {"Brenzola_Tessalto_917.sim", "Brenzola_Tessalto_917.dat",
                             "Brenzola_Tessalto_linea.dat"}) {
        EXPECT_EQ(read_bytes(slipped.folder / "shown" / name),
                  read_bytes(slipped.folder / "silent" / name))
            << name;
    }
}

TEST(ScencWarnings, WerrorFailsAndMinusWnoTurnsOneOff) {
    SlippedScenario slipped;
    // Warnings alone leave check at status 0; --werror turns them into status 1 for check and
    // compile alike.
    EXPECT_EQ(scenc("check " + slipped.texts()).exit_status, 0);
    EXPECT_EQ(scenc("check --werror " + slipped.texts()).exit_status, 1);
    EXPECT_EQ(slipped.compile("out", "--werror").exit_status, 1);

    // Turning off value-wraps drops both wraps, leaving 3 − 2 = 1 warning, the unknown keyword.
    CommandResult one_off = scenc("check -Wno-value-wraps " + slipped.texts());
    EXPECT_EQ(count_of(one_off.output, "warning:"), 1u) << one_off.output;
    CommandResult all_off =
        scenc("check --werror -Wno-value-wraps -Wno-unknown-keyword " + slipped.texts());
    EXPECT_EQ(all_off.exit_status, 0) << all_off.output;
    EXPECT_EQ(all_off.output.find("warning:"), std::string::npos);

    // An unknown warning name makes the command unusable, status 2.
    CommandResult unknown = scenc("check -Wno-no-such-thing " + slipped.texts());
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_NE(unknown.output.find("-Wno-no-such-thing: no such warning"), std::string::npos)
        << unknown.output;
}

TEST(ScencWarnings, FileNamesAndALeftOverPlan) {
    SlippedScenario slipped;
    // route.txt is not named STEM_linea.txt, so no stem can be taken from it.
    const std::filesystem::path renamed = slipped.folder / "route.txt";
    std::filesystem::copy_file(slipped.route, renamed);
    CommandResult names = scenc("check -Wno-value-wraps -Wno-unknown-keyword " + quoted(renamed) +
                                " " + quoted(slipped.train));
    // What would stop compile is an error of the check.
    EXPECT_EQ(names.exit_status, 1);
    EXPECT_NE(names.output.find(renamed.string() +
                                ": error: compile will stop here: cannot tell the route stem "
                                "from " +
                                renamed.string() +
                                " (not named STEM_linea.txt): give --stem [file-names]"),
              std::string::npos)
        << names.output;

    // The first compile into out writes a plan; the second, with --no-plan into the same folder,
    // leaves that plan there, which the stale-plan warning reports, so the order of the two calls
    // matters.
    ASSERT_EQ(slipped.compile("out", "-w").exit_status, 0);
    CommandResult no_plan =
        slipped.compile("out", "--no-plan -Wno-value-wraps -Wno-unknown-keyword");
    EXPECT_EQ(no_plan.exit_status, 0);
    EXPECT_NE(no_plan.output.find("Brenzola_Tessalto_linea.dat: warning: --no-plan leaves this "
                                  "plan file"),
              std::string::npos)
        << no_plan.output;
    EXPECT_NE(no_plan.output.find("[-Wstale-plan]"), std::string::npos);
}

// A station without its name takes the next station's keyword as its name, and that station is
// lost: an error of check and compile, which still writes the files the package program
// writes; -w leaves it an error, only -Wno-row-runs-on turns it off.
TEST(ScencWarnings, ALostRowIsAnErrorUnlessTurnedOffByName) {
    SlippedScenario slipped;
    std::string text = read_bytes(slipped.train);
    // Removing the name leaves the MONTESILVANO row one field short, so its line ends after 16 of
    // its 17 fields.
    const std::string name = ", MONTESILVANO\r\n";
    ASSERT_NE(text.find(name), std::string::npos);
    text.replace(text.find(name), name.size(), "\r\n");
    write_bytes(slipped.train, text);
    const std::string error = slipped.train.string() +
                              ":37:71: error: the row 'stazione' ends on its line after 16 of its "
                              "17 fields, so 'stazione' on the next line was read as its last "
                              "field, and the row there is lost [row-runs-on]\n";
    // Silencing the two slipped-row warnings keeps only the lost-row error in play.
    const std::string quiet = "-Wno-value-wraps -Wno-unknown-keyword ";
    // Each case gives the command, its expected status and whether the error shows: -w does not
    // hide it, only -Wno-row-runs-on does.
    const std::tuple<std::string, int, bool> cases[] = {
        {"check " + quiet + slipped.texts(), 1, true},
        {"check -w " + slipped.texts(), 1, true},
        {"compile " + quiet + slipped.texts() + " -o " + quoted(slipped.folder / "out"), 1, true},
        {"check -Wno-row-runs-on " + quiet + slipped.texts(), 0, false},
        {"compile -Wno-row-runs-on " + quiet + slipped.texts() + " -o " +
             quoted(slipped.folder / "quiet"),
         0, false},
    };
    for (const auto& [command, status, reported] : cases) {
        SCOPED_TRACE(command);
        const CommandResult result = scenc(command);
        EXPECT_EQ(result.exit_status, status) << result.output;
        EXPECT_EQ(result.output.find(error) != std::string::npos, reported) << result.output;
        // The name row-runs-on appears only when the error is reported.
        EXPECT_EQ(result.output.find("row-runs-on") != std::string::npos, reported);
    }
    // Compile writes the cell file even when it fails with this error, and that file matches the
    // one written with the error turned off.
    EXPECT_EQ(read_bytes(slipped.folder / "out" / file_name::cells(slipped.id)),
              read_bytes(slipped.folder / "quiet" / file_name::cells(slipped.id)));
}

}  // namespace
}  // namespace scenario::scenc

#endif
