// End-to-end runs of the built scenc program (only once the build makes it).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "compiler/errors.h"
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

// The carried texts as `scenc example` writes them, and the files compiled from them.
struct CarriedScenario {
    // folder is declared first, so it exists before the paths below are built from it, and each
    // CarriedScenario owns its own temporary folder, so tests never share texts or compiled files.
    TemporaryFolder folder{"scenc-program"};
    Identity id = carried_identity();
    // The text paths carry the names file_name derives from the carried identity, so compile can
    // take the stem from them without --stem; the fix test, whose texts are named freely, passes
    // --stem instead.
    std::filesystem::path route = folder / file_name::route_text(id);
    std::filesystem::path train = folder / file_name::train_text(id);
    // out and edited are only paths here; compile -o and compile_edited create them when a test
    // needs them.
    std::filesystem::path out = folder / "out";
    std::filesystem::path edited = folder / "edited";

    // The carried texts are written by `scenc example` first, so every member function and test
    // finds both texts in place.
    CarriedScenario() { EXPECT_EQ(scenc("example " + quoted(folder.path())).exit_status, 0); }
    // Extra options follow the two texts on the command line; the empty default only leaves a
    // trailing space.
    CommandResult compile(const std::string& options = "") {
        return scenc("compile " + quoted(route) + " " + quoted(train) + " " + options);
    }
    // The carried route with this train text, compiled into `edited`, which also holds the text.
    CommandResult compile_edited(const std::string& train_text) {
        // The edited folder may not exist yet, and the train text must be written into it before
        // compile reads it; the route stays the carried one, so only the train text differs from
        // what went into out.
        std::filesystem::create_directories(edited);
        const std::filesystem::path edited_train = edited / file_name::train_text(id);
        write_bytes(edited_train, train_text);
        return scenc("compile " + quoted(route) + " " + quoted(edited_train) + " -o " +
                     quoted(edited));
    }
};

// check reports "no errors" with status 0 for the carried texts; then a duplicate signal row makes
// it fail with status 1, and that failure is checked in the plain, colored, gcc, JSON and SARIF
// reports.
TEST(ScencProgram, CheckPassesTheCarriedScenarioAndPointsAtABrokenRow) {
    CarriedScenario carried;
    CommandResult clean = scenc("check " + quoted(carried.route) + " " + quoted(carried.train));
    EXPECT_EQ(clean.exit_status, 0) << clean.output;
    EXPECT_EQ(clean.output, "no errors\n");

    // The carried signal at 8650 once more, just before the closing "[fine]" on line 204.
    std::string train = read_bytes(carried.train);
    train.insert(train.rfind("[fine]"), "segnale,    8650,   2, 4, 0,  0, 0,    2,  1,0,0, 0\r\n");
    std::filesystem::path broken = carried.folder / "rotto.txt";
    write_bytes(broken, train);
    // rotto.txt tells compile no train number; that problem is not what this test is about.
    const std::string texts = "--train-number 917 " + quoted(carried.route) + " " + quoted(broken);
    // The same arguments serve every format below, so each report describes the same single error.
    CommandResult error = scenc("check " + texts);
    // The reason names what holds the cell and the row it came from.
    const std::string taken =
        "cell 174 already holds a signal, from " + broken.string() + " line 81";
    EXPECT_EQ(error.exit_status, 1);
    EXPECT_EQ(error.output.substr(0, error.output.find('\n')),
              broken.string() + ":204:13: error 16: " + error_meaning(16) + ": " + taken);
    // The report quotes the offending source line after its line number and a bar.
    EXPECT_NE(error.output.find("\n 204 | segnale,    8650,"), std::string::npos);
    EXPECT_NE(error.output.find("note: the package program reports this error\n1 error\n"),
              std::string::npos);
    EXPECT_EQ(error.output.find('\x1b'), std::string::npos);  // not a terminal
    // --color=always turns on ANSI escape sequences even though standard output is not a terminal,
    // starting the error label in bold red.
    EXPECT_NE(scenc("check --color=always " + texts).output.find("\x1b[1;31merror 16:"),
              std::string::npos);

    // Machine formats: the report alone on standard output, the final error marked.
    CommandResult gcc = scenc("check --format=gcc " + texts);
    EXPECT_EQ(gcc.exit_status, 1);
    // The gcc format puts the whole diagnostic on one line, with the error number and the package
    // program note moved into brackets at its end.
    EXPECT_EQ(gcc.output, broken.string() + ":204:13: error: " + error_meaning(16) + ": " + taken +
                              " [error 16; the package program reports this error]\n");
    CommandResult json = scenc("check --format=json " + texts);
    EXPECT_EQ(json.exit_status, 1);
    // The error is the last entry of "diagnostics", so back() picks it whatever entries come
    // before.
    const nlohmann::json reported = nlohmann::json::parse(json.output)["diagnostics"].back();
    EXPECT_EQ(
        reported["location"],
        nlohmann::json({{"file", broken.string()}, {"line", 204}, {"column", 13}, {"span", 4}}));
    EXPECT_TRUE(reported["reported_by_package_program"]);
    std::filesystem::path sarif = carried.folder / "check.sarif";
    // The shell redirection sends the SARIF report to a file while the exit status still comes
    // from scenc.
    EXPECT_EQ(scenc("check --format=sarif " + texts + " > " + quoted(sarif)).exit_status, 1);
    // validate_json.py is handed the validator class by name; the SARIF 2.1.0 schema is checked
    // with Draft 4, and the script prints exactly "valid" on success.
    EXPECT_EQ(run_command("python3 " + quoted(SOURCE_FOLDER "/scenc/reports/validate_json.py") +
                          " Draft4Validator " +
                          quoted(SOURCE_FOLDER "/../shared/schemas/sarif-schema-2.1.0.json") + " " +
                          quoted(sarif))
                  .output,
              "valid\n");
}

// A keyword slip and a station off the grid, both with a safe fix: the dry run shows them as a
// diff the patch tools apply byte for byte, writes nothing and exits as the check of the fixed
// texts would; --fix writes them and only those bytes change; the reports with fixes validate
// against their schemas.
TEST(ScencProgram, CheckFixAppliesTheSafeFixesAndTheReportsCarryThem) {
    TemporaryFolder folder{"scenc-fix"};
    const std::filesystem::path route = folder / "linea.txt";
    const std::filesystem::path train = folder / "treno.txt";
    // "pendneza" is the keyword slip in the route text; both texts use CRLF line ends, which the
    // corrected bytes must keep.
    const std::string route_text =
        "[generale]\r\nlunghezza percorso, 10000\r\n[tracciato]\r\npendneza, 500, 3\r\n[fine]\r\n";
    // The station row holds the off-grid position 1010 and a name ending in a two-byte sequence;
    // both are corrected in the train text.
    const std::string train_text =
        "[generale]\r\nvelocita, 0, 100\r\n"
        "stazione, 1010, 12, 400, 0,0,0,0,0,0,0,0,0,0, 0,0,0, Citt\xC3\xA0\r\n[fine]\r\n";
    write_bytes(route, route_text);
    write_bytes(train, train_text);
    // Free file names give compile no stem and no train number, so both come as options.
    const std::string texts = "--stem X --train-number 1 " + quoted(route) + " " + quoted(train);

    // Before any correction, each report format must list the fixes, exit 1 for the unfixed texts
    // and validate against its own schema.
    for (const char* format : {"json", "sarif"}) {
        SCOPED_TRACE(format);
        const std::filesystem::path report = folder / (std::string("check.") + format);
        EXPECT_EQ(
            scenc(std::string("check --format=") + format + " " + texts + " > " + quoted(report))
                .exit_status,
            1);
        EXPECT_NE(read_bytes(report).find("\"fixes\""), std::string::npos);
        // The check report has its own schema under docs, while SARIF is checked against the
        // shared 2.1.0 schema; the validator class changes with it, Draft 2020-12 against Draft 4.
        const std::filesystem::path schema = std::string(format) == "json" ? SOURCE_FOLDER
                                                 "/docs/scenc-check.schema.json"
                                                                           : SOURCE_FOLDER
                                                 "/../shared/schemas/sarif-schema-2.1.0.json";
        EXPECT_EQ(run_command(
                      "python3 " + quoted(SOURCE_FOLDER "/scenc/reports/validate_json.py") + " " +
                      (std::string(format) == "json" ? "Draft202012Validator" : "Draft4Validator") +
                      " " + quoted(schema) + " " + quoted(report))
                      .output,
                  "valid\n");
    }

    // The dry run's diff, made in the texts' folder, applies byte for byte as it stands; its
    // status is the check's on the fixed texts.
    const std::string in_folder = "cd " + quoted(folder.path()) + " && ";
    // Running in the texts' folder with relative names makes the diff headers read a/linea.txt and
    // b/linea.txt, which git apply and patch -p1 resolve there; the braces keep the redirection
    // into fix.diff inside the command run_command captures.
    const CommandResult dry =
        run_command("{ " + in_folder + quoted(SCENC_PROGRAM) +
                    " check --fix --dry-run --stem X --train-number 1 linea.txt treno.txt "
                    "> fix.diff; }");
    // Status 0 although the unfixed texts fail with 1 above: the dry run exits with the status of
    // the check on the texts as corrected.
    EXPECT_EQ(dry.exit_status, 0) << dry.output;
    // Nothing is captured beside the diff, which went to fix.diff.
    EXPECT_EQ(dry.output, "");
    const std::string diff = read_bytes(folder / "fix.diff");
    // Each expected hunk line keeps the CRLF of the texts; the last piece shows the station at
    // 1000 and the name with its single replacement byte.
    for (const char* piece :
         {"--- a/linea.txt\n+++ b/linea.txt\n", "-pendneza, 500, 3\r\n+pendenza, 500, 3\r\n",
          "+stazione, 1000, 12, 400, 0,0,0,0,0,0,0,0,0,0, 0,0,0, Citt\xE0\r\n"}) {
        EXPECT_NE(diff.find(piece), std::string::npos) << piece << "\n" << diff;
    }
    // Both tools only test that the diff would apply, and the byte comparisons right after confirm
    // that neither they nor the dry run touched the texts.
    for (const char* check : {"git apply --check fix.diff", "patch -p1 --dry-run < fix.diff"}) {
        const CommandResult applies = run_command(in_folder + check);
        EXPECT_EQ(applies.exit_status, 0) << check << "\n" << applies.output;
    }
    EXPECT_EQ(read_bytes(route), route_text);
    EXPECT_EQ(read_bytes(train), train_text);

    // --fix writes both files and then checks the corrected texts, hence status 0 and a report
    // ending in "no errors".
    const CommandResult fixed = scenc("check --fix " + texts);
    EXPECT_EQ(fixed.exit_status, 0) << fixed.output;
    // Only the tail is compared: the train text's 2 corrections (position and name) are reported
    // last, just before the check's summary.
    EXPECT_TRUE(fixed.output.ends_with("fixed 2 places in " + train.string() + "\nno errors\n"))
        << fixed.output;
    std::string route_expected = route_text;
    // The expected bytes come from the same replacements --fix makes: the 8 bytes of "pendneza",
    // the 4 digits of "1010", and the 6 bytes of the name's tail, which become 5.
    route_expected.replace(route_expected.find("pendneza"), 8, "pendenza");
    std::string train_expected = train_text;
    train_expected.replace(train_expected.find("1010"), 4, "1000");
    train_expected.replace(train_expected.find("Citt\xC3\xA0"), 6, "Citt\xE0");
    EXPECT_EQ(read_bytes(route), route_expected);
    EXPECT_EQ(read_bytes(train), train_expected);

    // The diff gives the very bytes --fix writes.
    write_bytes(route, route_text);
    write_bytes(train, train_text);
    ASSERT_EQ(run_command(in_folder + "git apply fix.diff").exit_status, 0);
    EXPECT_EQ(read_bytes(route), route_expected);
    EXPECT_EQ(read_bytes(train), train_expected);

    // A signal past the track's end, which no fix mends: the dry run fails as the check would.
    std::string beyond = train_text;
    // 90000 lies far beyond the 10000 the route text gives as its length, an error no safe
    // correction changes; this train text has a single "[fine]", so find and rfind would agree.
    beyond.insert(beyond.find("[fine]"), "segnale, 90000, 2,4,0,0,0,2,1,0,0,0\r\n");
    write_bytes(train, beyond);
    // The dry run exits 1 with a closing note, since the corrected texts would still fail the
    // check.
    const CommandResult left = scenc("check --fix --dry-run " + texts);
    EXPECT_EQ(left.exit_status, 1) << left.output;
    EXPECT_NE(left.output.find("scenc: the texts still fail the check after these fixes\n"),
              std::string::npos)
        << left.output;
}

// 2 whenever the check cannot run, and then nothing on standard output in any format.
TEST(ScencProgram, CheckCannotRunIsStatusTwoWithNothingOnStandardOutput) {
    CarriedScenario carried;
    const std::string texts = quoted(carried.route) + " " + quoted(carried.train);
    // Each argument list breaks the check in one way: an unknown format, an unknown color mode, a
    // negative error limit, a route with no train text, a train text that does not exist and a
    // folder in place of the route text.
    const std::string arguments[] = {
        "--format=xml " + texts,
        "--color=sometimes " + texts,
        "--max-errors=-1 " + texts,
        "--format=json " + quoted(carried.route),
        "--format=json " + quoted(carried.route) + " " + quoted(carried.folder / "missing-.txt"),
        "--format=sarif " + quoted(carried.folder.path()) + " " + quoted(carried.train),
    };
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(argument);
        // The braces send scenc's standard error to /dev/null, so the captured output can only be
        // standard output, which must stay empty even for the JSON and SARIF formats.
        CommandResult result =
            run_command("{ " + quoted(SCENC_PROGRAM) + " check " + argument + " 2>/dev/null; }");
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.output, "");
        EXPECT_FALSE(scenc("check " + argument).output.empty());  // said on standard error
    }
    // The help text documents the exit statuses these tests rely on: 0 for warnings alone, 1 for
    // errors and, as the cases above show, 2 when the check cannot run.
    CommandResult help = scenc("check --help");
    EXPECT_NE(help.output.find("Exit status: 0 no error (warnings alone included); 1 errors"),
              std::string::npos);
}

// Each unusable route file must give status 2 and exactly one line naming the cause; a route
// argument named with no stem must make compile ask for --stem.
TEST(ScencProgram, UnusableFilesAreOneLineAndStatusTwo) {
    TemporaryFolder folder("scenc-files");
    write_bytes(folder / "empty_linea.txt", "");
    // The length 13 keeps the NUL byte and the two bytes after the 10 characters of "[generale]",
    // which a string built from the literal alone would cut at the NUL.
    write_bytes(folder / "binary_linea.txt", std::string("[generale]\0\x01\x02", 13));
    // A minimal train text that stays the same across the cases, so only the route file varies.
    write_bytes(folder / "train-.txt", "[generale]\r\n[fine]\r\n");
    const std::pair<std::string, std::string> cases[] = {
        {"missing_linea.txt", "no such file"},
        {"", "is a folder"},
        {"empty_linea.txt", "the file is empty"},
        {"binary_linea.txt", "holds binary data"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(message);
        CommandResult result =
            scenc("check " + quoted(folder / name) + " " + quoted(folder / "train-.txt"));
        EXPECT_EQ(result.exit_status, 2);
        // Exactly one newline means the reason fits on a single line.
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
        EXPECT_NE(result.output.find(message), std::string::npos) << result.output;
    }
    CommandResult unnamed =
        scenc("compile " + quoted(folder / "train-.txt") + " " + quoted(folder / "train-.txt"));
    EXPECT_EQ(unnamed.exit_status, 2);
    EXPECT_NE(unnamed.output.find("give --stem"), std::string::npos);
}

TEST(ScencProgram, CompileWritesWhatThePackageProgramWritesAndLeavesItsInputs) {
    TemporaryFolder package("scenc-package");
    // The package program runs from a fresh folder of its own, and the files it writes there
    // become the expected bytes.
    std::filesystem::copy_file(PACKAGE_PROGRAM, package / "package");
    CommandResult packaged =
        run_command("cd " + quoted(package.path()) + " && env -u DISPLAY ./package");
    ASSERT_EQ(packaged.exit_status, 0) << packaged.output;

    CarriedScenario carried;
    std::string route_before = read_bytes(carried.route);
    std::string train_before = read_bytes(carried.train);
    CommandResult compiled = carried.compile("-o " + quoted(carried.out));
    ASSERT_EQ(compiled.exit_status, 0) << compiled.output;
    // All three compiled files (plan, records, cells) must equal the package program's byte for
    // byte.
    for (const std::string& name : {file_name::plan(carried.id), file_name::records(carried.id),
                                    file_name::cells(carried.id)}) {
        SCOPED_TRACE(name);
        std::string expected = read_bytes(package / name);
        // Guards against two empty files passing as equal.
        EXPECT_FALSE(expected.empty());
        // EXPECT_TRUE on == keeps a mismatch from printing the whole binary contents in the
        // failure message.
        EXPECT_TRUE(read_bytes(carried.out / name) == expected);
    }
    // compile must leave both texts unchanged.
    EXPECT_EQ(read_bytes(carried.route), route_before);
    EXPECT_EQ(read_bytes(carried.train), train_before);

    std::filesystem::path no_plan = carried.folder / "no_plan";
    // With --no-plan the plan file is not written, while the cell file still matches the package
    // program's.
    ASSERT_EQ(carried.compile("--no-plan -o " + quoted(no_plan)).exit_status, 0);
    EXPECT_FALSE(std::filesystem::exists(no_plan / file_name::plan(carried.id)));
    EXPECT_TRUE(read_bytes(no_plan / file_name::cells(carried.id)) ==
                read_bytes(package / file_name::cells(carried.id)));
}

TEST(ScencProgram, DumpJsonAndPlotOfTheCarriedFiles) {
    CarriedScenario carried;
    ASSERT_EQ(carried.compile("-o " + quoted(carried.out)).exit_status, 0);
    const Identity& id = carried.id;
    // The files are given as records, cells, plan, and the JSON array holds one object per file in
    // that order.
    CommandResult dumped = scenc("dump --json " + quoted(carried.out / file_name::records(id)) +
                                 " " + quoted(carried.out / file_name::cells(id)) + " " +
                                 quoted(carried.out / file_name::plan(id)));
    ASSERT_EQ(dumped.exit_status, 0);
    nlohmann::json json = nlohmann::json::parse(dumped.output);
    ASSERT_EQ(json.size(), 3u);
    const nlohmann::json& records = json[0]["records"];
    // The last record holds the train number 917 given by the carried texts.
    EXPECT_EQ(records.back()["slot"], 86);
    EXPECT_EQ(records.back()["text"], "917");
    EXPECT_EQ(records.back()["zone_end"], 241000);
    EXPECT_EQ(records[34]["text"], "TESSALTO");
    EXPECT_EQ(records[34]["position"], 238450);
    EXPECT_EQ(json[1]["cell_count"], 5001);
    bool signal_found = false;
    // Entries of other cells are skipped; the carried signal at 8650 sits in cell 174, as the
    // check test reports.
    for (const auto& cell : json[1]["cells"]) {
        if (cell["cell"] != 174) continue;
        signal_found = cell["kind_name"] == "signal" && cell["val1"] == 41 && cell["val4"] == 8;
    }
    EXPECT_TRUE(signal_found);
    EXPECT_EQ(json[2]["bytes"], 4999964);
    EXPECT_EQ(json[2]["computed_points"], 249997);

    // Pictures go into folders that do not exist yet; the SVG stays small.
    for (const char* picture : {"pictures/new/scenario.png", "pictures/scenario.svg"}) {
        SCOPED_TRACE(picture);
        CommandResult plotted =
            scenc("plot " + quoted(carried.out) + " -o " + quoted(carried.folder / picture));
        EXPECT_EQ(plotted.exit_status, 0) << plotted.output;
        EXPECT_GT(std::filesystem::file_size(carried.folder / picture), 10000u);
    }
    // The SVG, though over 10000 bytes, must stay below 150000.
    EXPECT_LT(std::filesystem::file_size(carried.folder / "pictures/scenario.svg"), 150'000u);
    // The view's page as well.
    CommandResult viewed =
        scenc("view " + quoted(carried.out) + " -o " + quoted(carried.folder / "pages/view.html"));
    EXPECT_EQ(viewed.exit_status, 0) << viewed.output;
    EXPECT_TRUE(std::filesystem::exists(carried.folder / "pages/view.html"));
    // --from and --to take kilometres, here the stretch from 214 to 216 km, written as a PDF.
    CommandResult stretch = scenc("plot " + quoted(carried.out) + " --from 214 --to 216 -o " +
                                  quoted(carried.folder / "stretch.pdf"));
    EXPECT_EQ(stretch.exit_status, 0) << stretch.output;
    // A unit suffix is refused: "2km" is no plain number of kilometres, so plot exits 2 with a
    // one-line reason.
    CommandResult bad_km = scenc("plot " + quoted(carried.out) + " --from 2km -o " +
                                 quoted(carried.folder / "bad.pdf"));
    EXPECT_EQ(bad_km.exit_status, 2);
    EXPECT_EQ(bad_km.output, "scenc: 2km: not a distance in kilometres (e.g. 102.5)\n");
    // --version prints only the program name and its version.
    EXPECT_EQ(scenc("--version").output, "scenc 1.0.0\n");
}

// The JSON of every kind of file, whole and for a stretch, against the published schema.
TEST(ScencProgram, DumpJsonFollowsItsSchema) {
    CarriedScenario carried;
    ASSERT_EQ(carried.compile("-o " + quoted(carried.out)).exit_status, 0);
    const Identity& id = carried.id;
    std::filesystem::path schema =
        std::filesystem::path(SOURCE_FOLDER) / "docs/scenc-dump.schema.json";
    // The first dump covers all three files whole; the second a stretch of the cell file from 0 to
    // 9.5 km with --all.
    const std::string dumps[] = {
        quoted(carried.out / file_name::records(id)) + " " +
            quoted(carried.out / file_name::cells(id)) + " " +
            quoted(carried.out / file_name::plan(id)),
        "--all --from 0 --to 9.5 " + quoted(carried.out / file_name::cells(id)),
    };
    for (const std::string& files : dumps) {
        SCOPED_TRACE(files);
        std::filesystem::path output = carried.folder / "dump.json";
        // Each dump is written through the shell into the same file, overwritten on the next pass,
        // and then validated.
        ASSERT_EQ(scenc("dump --json " + files + " > " + quoted(output)).exit_status, 0);
        // The inline Python loads the schema and the dump and prints "valid" only if validate
        // raises nothing; otherwise the exception ends the script before the print.
        CommandResult validated = run_command(
            "python3 -c 'import json, sys, jsonschema; "
            "jsonschema.Draft202012Validator(json.load(open(sys.argv[1])))"
            ".validate(json.load(open(sys.argv[2]))); print(\"valid\")' " +
            quoted(schema) + " " + quoted(output));
        EXPECT_EQ(validated.output, "valid\n");
    }
}

TEST(ScencProgram, DumpShowsUnitsAndRefusesARenamedFile) {
    CarriedScenario carried;
    ASSERT_EQ(carried.compile("-o " + quoted(carried.out)).exit_status, 0);
    const Identity& id = carried.id;
    CommandResult records = scenc("dump " + quoted(carried.out / file_name::records(id)));
    // The text dump shows times as clock times, both the departure and the start clock.
    EXPECT_NE(records.output.find("departure 10:50:00"), std::string::npos);
    EXPECT_NE(records.output.find("start clock 10:49:40"), std::string::npos);
    // A stretch from 0 to 0.1 km of the cell file lists markers with their code and speed limit in
    // km/h.
    CommandResult cells =
        scenc("dump --from 0 --to 0.1 " + quoted(carried.out / file_name::cells(id)));
    EXPECT_NE(cells.output.find("markers"), std::string::npos) << cells.output;
    EXPECT_NE(cells.output.find("marker 5121, plain contest code 2485, speed limit 155 km/h"),
              std::string::npos);

    // A stretch of the record file: its stations, and its sign boards placed by the cell file
    // beside it (the carried boards stand at 4+400 and 8+500).
    auto rows_of = [](const std::string& text, const std::string& role) {
        // Counts occurrences of role, stepping past each match so none overlap.
        std::size_t count = 0;
        for (std::size_t at = text.find(role); at != std::string::npos; at = text.find(role, at)) {
            ++count;
            at += role.size();
        }
        return count;
    };
    const std::string record_file = quoted(carried.out / file_name::records(id));
    // From 0 to 8.5 km the stretch holds BRENZOLA CENTRALE and both boards, at 4+400 and 8+500,
    // but no train identity row.
    CommandResult stretch = scenc("dump --from 0 --to 8.5 " + record_file);
    EXPECT_EQ(stretch.exit_status, 0) << stretch.output;
    EXPECT_NE(stretch.output.find("BRENZOLA CENTRALE"), std::string::npos) << stretch.output;
    EXPECT_EQ(rows_of(stretch.output, "  sign board  "), 2u) << stretch.output;
    EXPECT_EQ(stretch.output.find("train identity"), std::string::npos) << stretch.output;
    // From 4.4 to 8.4 km only the board at 4+400 falls inside; the one at 8+500 lies past the end,
    // so 1 row.
    CommandResult one_board = scenc("dump --from 4.4 --to 8.4 " + record_file);
    EXPECT_EQ(rows_of(one_board.output, "  sign board  "), 1u) << one_board.output;
    // Copied alone, the record file has no cell file beside it, so dump cannot place boards and
    // says so.
    std::filesystem::copy_file(carried.out / file_name::records(id), carried.folder / "alone.sim");
    CommandResult alone = scenc("dump --from 0 --to 8.5 " + quoted(carried.folder / "alone.sim"));
    EXPECT_NE(alone.output.find("(sign boards not placed: no cell file)"), std::string::npos)
        << alone.output;
    EXPECT_EQ(rows_of(alone.output, "  sign board  "), 0u) << alone.output;

    // The record file under a cell file's name: 3,465 bytes are 231 cells, but its content
    // says what it is.
    std::filesystem::copy_file(carried.out / file_name::records(id),
                               carried.folder / "renamed.dat");
    // dump goes by the content rather than the .dat name and refuses with status 2.
    CommandResult renamed = scenc("dump " + quoted(carried.folder / "renamed.dat"));
    EXPECT_EQ(renamed.exit_status, 2);
    EXPECT_EQ(renamed.output, "scenc: " + (carried.folder / "renamed.dat").string() +
                                  ": named as a cell file, but it looks like a record file "
                                  "(3465 bytes)\n");
}

// A folder named alone is its compiled set, whether it holds only the compiled files or the
// texts beside them as the scenario's folder does; shown as the same files named one by one.
TEST(ScencProgram, DumpOfAFolderShowsItsCompiledSet) {
    CarriedScenario carried;
    // Compiling into the carried folder itself puts the compiled files beside the texts, the case
    // a scenario's folder presents.
    ASSERT_EQ(carried.compile("-o " + quoted(carried.folder.path())).exit_status, 0);
    const Identity& id = carried.id;
    const std::filesystem::path& folder = carried.folder.path();
    // The compiled files named one by one give the output the folder dump must match exactly.
    const std::string named = quoted(folder / file_name::plan(id)) + " " +
                              quoted(folder / file_name::records(id)) + " " +
                              quoted(folder / file_name::cells(id));
    // Plain text, JSON and a stretch from 214.9 to 215.1 km are each compared.
    for (const char* options : {"", "--json ", "--from 214.9 --to 215.1 "}) {
        SCOPED_TRACE(options);
        CommandResult whole = scenc("dump " + std::string(options) + quoted(folder));
        EXPECT_EQ(whole.exit_status, 0) << whole.output;
        EXPECT_EQ(whole.output, scenc("dump " + std::string(options) + named).output);
    }

    // edited is created empty, so it has no record file to dump.
    std::filesystem::create_directories(carried.edited);
    // A folder must also stand alone: given with another input, even one of its own files, it is
    // refused.
    const std::pair<std::string, std::string> refused[] = {
        {quoted(carried.edited), carried.edited.string() + ": holds no record file (STEM_N.sim)"},
        {quoted(folder) + " " + quoted(folder / file_name::cells(id)),
         folder.string() + ": a folder must be given alone"},
    };
    for (const auto& [inputs, message] : refused) {
        CommandResult result = scenc("dump " + inputs);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(result.output, "scenc: " + message + "\n");
    }
}

TEST(ScencProgram, DiffOfTheCarriedSetAgainstOneChangedDeparture) {
    CarriedScenario carried;
    ASSERT_EQ(carried.compile("-o " + quoted(carried.out)).exit_status, 0);
    // A second compile of the unchanged texts into "same" gives a set that diff must find equal to
    // out.
    ASSERT_EQ(carried.compile("-o " + quoted(carried.folder / "same")).exit_status, 0);
    std::string train = read_bytes(carried.train);
    const std::string departure = "BRENZOLA CENTRALE";
    // The departure time is looked up on the station's own line: rfind finds the newline before
    // the first BRENZOLA CENTRALE, and the ASSERT_LT below confirms the time comes before the
    // name.
    std::size_t line = train.rfind("\n", train.find(departure)) + 1;
    std::size_t time = train.find("10,50, 0,", line);
    ASSERT_LT(time, train.find(departure));
    // The 9 bytes "10,50, 0," become "10,52, 0,", moving the departure 2 minutes later.
    train.replace(time, 9, "10,52, 0,");
    ASSERT_EQ(carried.compile_edited(train).exit_status, 0);
    const std::filesystem::path& edited = carried.edited;

    CommandResult changed = scenc("diff " + quoted(carried.out) + " " + quoted(edited));
    // diff exits 1 when the sets differ, and 0 with "same" when they do not.
    EXPECT_EQ(changed.exit_status, 1);
    // time_s counts seconds of the day: 10×3600 + 50×60 = 39000, and two minutes later 39120.
    EXPECT_EQ(changed.output,
              "station \"BRENZOLA CENTRALE\": departure 10:50:00 → 10:52:00 "
              "(time_s 39000 → 39120)\n");
    CommandResult same =
        scenc("diff " + quoted(carried.out) + " " + quoted(carried.folder / "same"));
    EXPECT_EQ(same.exit_status, 0);
    EXPECT_EQ(same.output, "same\n");
    CommandResult json = scenc("diff --json " + quoted(carried.out) + " " + quoted(edited));
    EXPECT_EQ(json.exit_status, 1);
    EXPECT_EQ(nlohmann::json::parse(json.output)["differences"][0]["new_text"], "10:52:00");
}

// One signal of the carried set moved 50 m on: one line, its approach marks left out.
TEST(ScencProgram, DiffOfTheCarriedSetWithOneSignalMoved) {
    CarriedScenario carried;
    ASSERT_EQ(carried.compile("-o " + quoted(carried.out)).exit_status, 0);
    std::string train = read_bytes(carried.train);
    const std::string signal = "segnale,    8650,";
    const std::size_t at = train.find(signal);
    ASSERT_NE(at, std::string::npos);
    // Moving the signal from 8650 to 8700 shifts it by 50 m, from cell 174 to 175.
    train.replace(at, signal.size(), "segnale,    8700,");
    ASSERT_EQ(carried.compile_edited(train).exit_status, 0);
    const std::filesystem::path& edited = carried.edited;
    CommandResult moved = scenc("diff " + quoted(carried.out) + " " + quoted(edited));
    EXPECT_EQ(moved.exit_status, 1);
    EXPECT_EQ(moved.output, "signal moved 8+650 → 8+700 (cell 174 → 175)\n");
    const nlohmann::json json = nlohmann::json::parse(
        scenc("diff --json " + quoted(carried.out) + " " + quoted(edited)).output)["differences"];
    // The JSON lists exactly one difference, with the old and new positions written as km+m.
    ASSERT_EQ(json.size(), 1u) << json;
    EXPECT_EQ(json[0]["old_text"], "8+650");
    EXPECT_EQ(json[0]["new_text"], "8+700");
}

TEST(ScencProgram, ExplainAnErrorAWarningAKeywordAndRefuseOtherNames) {
    // Each pair is a name and the start its explanation must have: an error number, a warning
    // name, a name explained as an error, and a row keyword.
    const std::pair<std::string, std::string> explained[] = {
        {"16", "error 16: signal on a cell already taken\n"},
        {"out-of-order", "warning out-of-order: "},
        {"file-names", "error file-names: "},
        {"stazione", "\"stazione\": station, in the train text"},
    };
    for (const auto& [name, start] : explained) {
        SCOPED_TRACE(name);
        const CommandResult result = scenc("explain " + name);
        EXPECT_EQ(result.exit_status, 0);
        // rfind from position 0 can only match at the start, so this checks a prefix.
        EXPECT_EQ(result.output.rfind(start, 0), 0u);
    }
    // 14 is refused as no known error number, with status 2.
    const CommandResult unknown = scenc("explain 14");
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.output,
              "scenc explain: \"14\" is no error number, warning name or row keyword\n");
    // A close misspelling is refused too, but the reason offers the nearest known name.
    const CommandResult misspelt = scenc("explain out-of-ordr");
    EXPECT_EQ(misspelt.exit_status, 2);
    EXPECT_EQ(misspelt.output,
              "scenc explain: \"out-of-ordr\" is no error number, warning name or row keyword; "
              "did you mean \"out-of-order\"?\n");
}

TEST(ScencProgram, UnknownSubcommandAndExampleUnderTheAuthorsNames) {
    // An unknown subcommand exits 2, and the reason lists every subcommand.
    CommandResult unknown = scenc("difff a b");
    EXPECT_EQ(unknown.exit_status, 2);
    EXPECT_EQ(unknown.output,
              "scenc: no subcommand \"difff\"; the subcommands are check, compile, dump, diff, "
              "decompile, plot, view, example, lsp, serve, fmt, explain (scenc --help)\n");

    TemporaryFolder folder("scenc-example");
    CommandResult written =
        scenc("example --stem Valle_Alta --train-number 2024 " + quoted(folder.path()));
    EXPECT_EQ(written.exit_status, 0) << written.output;
    // The renamed texts still pass the check.
    CommandResult checked = scenc("check " + quoted(folder / "Valle_Alta_linea.txt") + " " +
                                  quoted(folder / "Valle_Alta_2024-.txt"));
    EXPECT_EQ(checked.exit_status, 0) << checked.output;
    for (const char* name : {"Valle_Alta_2024_note.txt", "Valle_Alta_2024_rallentamenti.txt",
                             "Valle_Alta_2024_scheda_treno.txt"}) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    // A stem holding a slash cannot form a file name, so example refuses it with status 2.
    CommandResult bad_name = scenc("example --stem a/b " + quoted(folder / "x"));
    EXPECT_EQ(bad_name.exit_status, 2);
    EXPECT_NE(bad_name.output.find("cannot be part of a file name"), std::string::npos);
}

}  // namespace
}  // namespace scenario::scenc

#endif  // SCENC_PROGRAM
