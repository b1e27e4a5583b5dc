/*
 * Builds the table of scenc subcommands (name, help text, factory) and drives the command line
 * through it in three calls that must come in order. define_subcommands registers each table entry
 * on the CLI app and pairs it with the object its factory makes. parse_command_line first rejects
 * options left without a value, then parses, turning any parse error into one message line and a
 * status. run_chosen_subcommand then runs whichever registered subcommand the parser marked. The
 * table alone sets the order of registration, of help listing and of the names in the
 * unknown-subcommand message.
 */
#include "scenc/subcommands.h"

#include <array>
#include <string>
#include <string_view>

#include "scenc/common/input_files.h"

namespace scenario::scenc {

std::span<const SubcommandEntry> subcommand_table() {
    // A static constexpr array lives for the whole program, so the span returned over it never
    // dangles; "plot" and "serve" exist only when their build macros are defined.
    static constexpr std::array table{
        SubcommandEntry{"check",
                        "Check ROUTE and TRAIN in memory and report every error found; writes "
                        "nothing.",
                        make_check_command},
        SubcommandEntry{"compile", "Compile ROUTE and TRAIN into the plan, record and cell files.",
                        make_compile_command},
        SubcommandEntry{"dump", "Show compiled files as tables.", make_dump_command},
        SubcommandEntry{"diff",
                        "Show what differs between two compiled scenarios, in the author's units.",
                        make_diff_command},
        SubcommandEntry{"decompile",
                        "Write the route and train texts that compile to a compiled scenario's "
                        "files.",
                        make_decompile_command},
#ifdef SCENC_WITH_PLOT
        SubcommandEntry{"plot", "Draw the ground plan and the line profile of a compiled scenario.",
                        make_plot_command},
#endif
        SubcommandEntry{"view",
                        "Write one HTML page to move along a compiled scenario in a browser.",
                        make_view_command},
        SubcommandEntry{"example",
                        "Write the carried scenario's texts and documents into DIR as a start.",
                        make_example_command},
        SubcommandEntry{"lsp", "Serve editors as a language server on standard input and output.",
                        make_lsp_command},
#ifdef SCENC_WITH_SERVE
        SubcommandEntry{"serve",
                        "Show ROUTE and TRAIN in a browser page that follows every save of them.",
                        make_serve_command},
#endif
        SubcommandEntry{"fmt", "Lay out route and train texts as the carried texts are laid out.",
                        make_fmt_command},
        SubcommandEntry{"explain",
                        "Explain an error number, a warning name or a row keyword, with a wrong "
                        "and a right row.",
                        make_explain_command},
    };
    return table;
}

std::vector<DefinedSubcommand> define_subcommands(CLI::App& app) {
    std::vector<DefinedSubcommand> defined;
    // Each entry's factory is called once here, and the made object gets its options attached to
    // its own CLI subcommand before being moved into the result.
    for (const SubcommandEntry& entry : subcommand_table()) {
        DefinedSubcommand subcommand{
            entry.make(), app.add_subcommand(std::string(entry.name), std::string(entry.help))};
        subcommand.subcommand->add_options(*subcommand.command);
        defined.push_back(std::move(subcommand));
    }
    return defined;
}

namespace {

bool is_subcommand_name(const std::string& name) {
    // Exact, case-sensitive comparison against every table name, including those compiled in by
    // macros.
    for (const SubcommandEntry& entry : subcommand_table()) {
        if (entry.name == name) return true;
    }
    return false;
}

// The one line an unknown subcommand gets, naming those that exist.
int unknown_subcommand(const std::string& name, std::ostream& err) {
    std::string names;
    for (const SubcommandEntry& entry : subcommand_table()) {
        // The separator is added only once a name exists, giving "check, compile, dump, ..." with
        // no leading comma.
        names += (names.empty() ? "" : ", ") + std::string(entry.name);
    }
    err << "scenc: no subcommand \"" << name << "\"; the subcommands are " << names
        << " (scenc --help)\n";
    return usage_problem_status;
}

// An option written with "=" and nothing after it, or -W without its name: the parser would
// take the next argument, a file, as its value. The problem in one line, if there is one.
std::optional<std::string> option_without_value(int argc, const char* const* argv) {
    // Index 0 is the program name; the scan stops at "--" because what follows it is positional
    // and may legitimately end in "=".
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") break;
        // Only long options are caught: "--out=" yields "--out: a value must follow the \"=\"".
        if (argument.starts_with("--") && argument.ends_with("=")) {
            return std::string(argument.substr(0, argument.size() - 1)) +
                   ": a value must follow the \"=\"";
        }
        // Only a bare "-W" matches; a joined form such as -Wno-NAME passes through.
        if (argument == "-W") {
            return "-W: the warning to turn off must be written with it, as -Wno-NAME";
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> parse_command_line(CLI::App& app, int argc, const char* const* argv,
                                      std::ostream& err) {
    // This runs before parsing because the parser would otherwise silently consume the following
    // file argument as the option's value.
    if (const std::optional<std::string> problem = option_without_value(argc, argv)) {
        err << "scenc: " << *problem << "\n";
        return usage_problem_status;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // A first argument that is neither an option nor a known name gets the list of real
        // subcommands instead of the parser's own message.
        if (argc > 1 && argv[1][0] != '-' && !is_subcommand_name(argv[1])) {
            return unknown_subcommand(argv[1], err);
        }
        // Exit code 0 marks --help or --version; app.exit prints that output and supplies the
        // status.
        if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
        err << "scenc: " << error.what() << "\n";
        return usage_problem_status;
    }
    // No value means parsing succeeded and the caller should go on to run the chosen subcommand;
    // any value is the status to exit with.
    return std::nullopt;
}

int run_chosen_subcommand(std::vector<DefinedSubcommand>& defined, std::ostream& out,
                          std::ostream& err) {
    for (DefinedSubcommand& subcommand : defined) {
        // The first subcommand the parser marked is run, and its result becomes the program's
        // status.
        if (subcommand.command->parsed()) return subcommand.subcommand->run(out, err);
    }
    // The parser requires one subcommand, so this is a fault of the table, not of the user.
    err << "scenc: no subcommand was chosen (scenc --help)\n";
    return usage_problem_status;
}

}  // namespace scenario::scenc
