// scenc check: the keep-going check of a route and train pair, reported in one of four formats.
#include "scenc/commands/command_options.h"
#include "scenc/commands/subcommand.h"

namespace scenario::scenc {
namespace {

// The options bind straight into request_, so add_options must run before the command line is
// parsed, and run only after parsing, when request_ holds the parsed values.
class CheckCommand : public Subcommand {
  public:
    void add_options(CLI::App& command) override {
        // The report and warning options fill fields nested inside request_.texts, which run_check
        // then reads as the compile request.
        add_texts_and_identity(command, request_.texts);
        add_report_options(command, request_.texts.report);
        add_warning_options(command, request_.texts.warnings);
        // With --fix, run_check first checks the texts with no error limit. It then rewrites each
        // text that has safe edits, and checks and reports the fixed texts.
        command.add_flag("--fix", request_.fix,
                         "apply every safe fix to the texts (each rewritten by rename through "
                         "a link, keeping mode, owner and group, every other byte unchanged), "
                         "then report what is left");
        // needs makes the parser reject --dry-run given alone. In a dry run the diff replaces the
        // report on standard output, and texts that still fail get one line on standard error.
        command
            .add_flag("--dry-run", request_.dry_run,
                      "with --fix: print the changes as a unified diff and write nothing")
            ->needs("--fix");
        // This text is only help: the exit statuses it lists are set by run_check and
        // report_problems, not here.
        command.footer(
            "Each error is shown as FILE:LINE:COL: error N: reason, with the line and a caret "
            "under\n"
            "the field, then a summary line; the error the package program would report is "
            "marked.\n"
            "--format=gcc, json and sarif write only the report to standard output, for editors "
            "and\n"
            "tools; a file that cannot be used is one line on standard error.\n"
            "Warnings come with their name, [-WNAME]: -w silences them, -Wno-NAME one of them,\n"
            "--werror makes them count as errors, --max-warnings N shows the first N.\n"
            "Texts larger than 16 MiB, and files that are not regular files, are not read.\n"
            "Exit status: 0 no error (warnings alone included); 1 errors, or a warning with\n"
            "--werror; 2 the check could not run (bad arguments, a missing or unusable file, one\n"
            "file given as both texts, or an unknown -Wno-NAME); 3 with --fix, a text could not\n"
            "be rewritten (read-only, its owner could not be kept, or replaced meanwhile).");
    }

    // run_check writes the report or diff on out, and the notes of fixed texts and problems on
    // err.
    int run(std::ostream& out, std::ostream& err) override { return run_check(request_, out, err); }

  private:
    CheckRequest request_;
};

}  // namespace

// Each call gives a new command with an empty request, so no parsed values carry over from an
// earlier parse.
std::unique_ptr<Subcommand> make_check_command() {
    return std::make_unique<CheckCommand>();
}

}  // namespace scenario::scenc
