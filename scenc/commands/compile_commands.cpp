#include "scenc/commands/compile_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <ostream>
#include <tuple>

#include "compiler/check.h"
#include "compiler/driver.h"
#include "compiler/field_reader.h"
#include "compiler/fixes.h"
#include "compiler/row_scanner.h"
#include "compiler/warnings.h"
#include "compiler/windows_1252.h"
#include "io/exit_status.h"
#include "io/file_output.h"
#include "io/file_rewrite.h"
#include "io/output_folder_lock.h"
#include "scenc/common/identity_from_names.h"
#include "scenc/common/input_files.h"
#include "scenc/common/terminal_text.h"
#include "scenc/common/unified_diff.h"
#include "scenc/reports/error_report.h"
#include "scenc/reports/warning_options.h"
#include "scenc/review/scenario_view.h"

namespace scenario::scenc {

namespace {

Identity identity_for(const CompileRequest& request) {
    return identity_from_names(request.route, request.train, request.stem, request.train_number);
}

// Without a "[generale]" field the train parser reads no row at all, so a file of another
// format would compile as a train without stations or signals: refuse it instead.
std::string read_train_text(const std::filesystem::path& path, FileIdentity& identity) {
    std::string text = read_scenario_text(path, &identity);
    if (!opens_general_block(text)) {
        throw UsageProblem(path.string() + ": not a train text (it has no [generale])");
    }
    return text;
}

// Both texts, named by their paths as the author typed them, and the files they were read from.
struct RequestTexts {
    SourceText route;
    SourceText train;
    FileIdentity route_file;
    FileIdentity train_file;
};

// One file given as both texts would be read as a route and as a train, and a fix made to
// one reading would be written over the other.
RequestTexts read_texts(const CompileRequest& request) {
    RequestTexts texts;
    texts.route = {request.route.string(), read_scenario_text(request.route, &texts.route_file)};
    texts.train = {request.train.string(), read_train_text(request.train, texts.train_file)};
    if (texts.route_file == texts.train_file) {
        throw UsageProblem(request.route.string() + " and " + request.train.string() +
                           " are the same file; give the route text first and the train text "
                           "second");
    }
    return texts;
}

// A problem of the files' names that would stop compile: an error of the check, though it
// has no scenario error number, named as the warning it once was.
Diagnostic file_name_problem(const std::filesystem::path& named, const UsageProblem& problem) {
    Diagnostic error = warning_diagnostic(warning_name::file_names, {named.string()},
                                          std::string("compile will stop here: ") + problem.what());
    error.severity = Severity::error;
    return error;
}

// The stem in a train text's name STEM_N-.txt, for asking about its train number when the
// route's name tells no stem; "scenario" when the name is not of that form.
std::string stem_a_train_name_suggests(const std::filesystem::path& train) {
    const std::string name = train.filename().string();
    const std::string ending = "-.txt";
    const std::size_t underscore = name.rfind('_');
    if (!name.ends_with(ending) || underscore == std::string::npos || underscore == 0) {
        return "scenario";
    }
    return name.substr(0, underscore);
}

// What the texts' names tell: the identity, or when they tell none one to check under and
// every problem compile stops at, all of them at once: the route stem's (asked with the train
// number settled) and then the train number's (with the stem settled), each with the text it
// is about.
struct NamedIdentity {
    Identity id;
    std::vector<std::pair<std::filesystem::path, UsageProblem>> problems;
};

NamedIdentity identity_from_request(const CompileRequest& request) {
    try {
        return {identity_for(request), {}};
    } catch (const UsageProblem&) {
    }
    NamedIdentity named;
    const std::string any_number = request.train_number.value_or("0");
    std::optional<std::string> stem = request.stem;
    try {
        stem =
            identity_from_names(request.route, request.train, request.stem, any_number).route_stem;
    } catch (const UsageProblem& problem) {
        named.problems.emplace_back(request.route, problem);
    }
    const std::string any_stem = stem.value_or(stem_a_train_name_suggests(request.train));
    try {
        check_usable_identity(
            identity_from_names(request.route, request.train, any_stem, request.train_number));
    } catch (const UsageProblem& problem) {
        named.problems.emplace_back(request.train, problem);
    }
    if (named.problems.empty()) identity_for(request);  // throws what the probes missed
    named.id = {any_stem, any_number};
    return named;
}

// check needs no identity to find errors: names that do not tell one are no reason to stop
// reading, and each problem compile would stop at is an error of the check.
Identity identity_for_check(const CompileRequest& request, Diagnostics& problems) {
    NamedIdentity named = identity_from_request(request);
    for (const auto& [path, problem] : named.problems) {
        problems.push_back(file_name_problem(path, problem));
    }
    return named.id;
}

// Names that tell no identity are often texts given the wrong way round; when their content
// says so too, the advice says so beside the option that would name the identity.
std::string swap_advice(const CompileRequest& request) {
    try {
        if (texts_look_swapped(read_scenario_text(request.route),
                               read_scenario_text(request.train))) {
            return "; but the texts look swapped: " + request.train.string() +
                   " holds the route length, so give it first and " + request.route.string() +
                   " second";
        }
    } catch (const std::exception&) {
        // A text that cannot be read is reported as compile goes on to read it.
    }
    return "";
}

// compile stops at names that tell no identity, and names on err every problem the check
// names, one line each, the advice to swap the texts after the last.
std::optional<Identity> identity_for_compile(const CompileRequest& request, std::ostream& err) {
    const NamedIdentity named = identity_from_request(request);
    if (named.problems.empty()) return named.id;
    const std::string advice = swap_advice(request);
    for (std::size_t i = 0; i < named.problems.size(); ++i) {
        const std::string last = i + 1 == named.problems.size() ? advice : "";
        err << "scenc: " << terminal_text(named.problems[i].second.what() + last) << "\n";
    }
    return std::nullopt;
}

// A plan file the compile does not write stays beside the new files it no longer matches.
void warn_about_stale_plan(const CompileRequest& request, const Identity& id,
                           Diagnostics& warnings) {
    const std::filesystem::path plan = request.output_folder / file_name::plan(id);
    std::error_code ignored;
    if (!request.no_plan || !std::filesystem::exists(plan, ignored)) return;
    warnings.push_back(warning_diagnostic(
        warning_name::stale_plan, {plan.string()},
        "--no-plan leaves this plan file from an earlier compile in place; it will not match "
        "the new record and cell files"));
}

// What the check keeps of the warnings, so that those no one will see are not held.
WarningLimit warning_limit(const WarningOptions& options) {
    WarningLimit limit{.none = options.silent, .off = {}, .most = options.max_warnings};
    for (const std::string& value : options.switches) limit.off.push_back(value.substr(3));
    return limit;
}

// Shows the warnings the options let through, with those the limit left out counted; true
// when they should fail the command.
bool report_warnings(const CompileRequest& request, const Diagnostics& warnings,
                     std::size_t omitted, std::ostream& err) {
    const Diagnostics shown = shown_warnings(warnings, request.warnings);
    print_warnings(err, shown, request.warnings.max_warnings, omitted);
    return warnings_fail(shown, request.warnings);
}

// The warnings of the texts the limit keeps; those it leaves out are added to omitted.
Diagnostics text_warnings(const CompileRequest& request, const RequestTexts& texts,
                          const CompiledSources& compiled, std::size_t& omitted) {
    return scenario_warnings(texts.route, texts.train, compiled.model,
                             warning_limit(request.warnings), &omitted);
}

// Colours only when the report's stream is a terminal, and not when the author has asked for
// none (NO_COLOR).
bool use_color(ColorChoice choice, int stream) {
    if (choice != ColorChoice::automatic) return choice == ColorChoice::always;
    const char* no_color = std::getenv("NO_COLOR");
    return ::isatty(stream) == 1 && (no_color == nullptr || *no_color == '\0');
}

struct CheckReport {
    std::string text;
    bool has_error = false;
    bool warning_shown = false;
};

// The keep-going check of the texts, with the extra diagnostics (file names, a stale plan)
// among its warnings, rendered as the options ask: what check prints and what compile prints
// when it fails.
CheckReport checked_report(const CompileRequest& files, const RequestTexts& read,
                           const Identity& id, const Diagnostics& extra, int stream) {
    const CheckedTexts texts{read.route, read.train, id.route_stem + "_" + id.train_number};
    const ReportChoices& choices = files.report;
    CheckResult found = check_scenario(texts.route, texts.train, id,
                                       {.max_errors = choices.max_errors,
                                        .warnings = warning_limit(files.warnings),
                                        .extra = extra});
    make_lost_rows_errors(found.diagnostics, files.warnings);
    // Errors always stay; warnings only as the options let them through.
    CheckReport report;
    const CheckResult result = kept_diagnostics(found, [&](std::size_t index) {
        const Diagnostic& d = found.diagnostics[index];
        const bool shown = warning_shown(d, files.warnings);
        report.warning_shown = report.warning_shown || shown;
        return d.severity == Severity::error || shown;
    });
    report.has_error = last_error(result.diagnostics) != nullptr;
    report.text = render_check(result, texts,
                               {.format = choices.format,
                                .color = use_color(choices.color, stream),
                                .max_errors = choices.max_errors,
                                .max_warnings = files.warnings.max_warnings,
                                .tool_version = choices.tool_version});
    return report;
}

std::vector<std::filesystem::path> output_paths(const CompileRequest& request, const Identity& id) {
    std::vector<std::filesystem::path> paths{request.output_folder / file_name::records(id),
                                             request.output_folder / file_name::cells(id)};
    if (!request.no_plan) paths.insert(paths.begin(), request.output_folder / file_name::plan(id));
    return paths;
}

void refuse_overwriting_inputs(const CompileRequest& request, const Identity& id) {
    for (const auto& output : output_paths(request, id)) {
        for (const auto& input : {request.route, request.train}) {
            std::error_code ignored;
            if (std::filesystem::equivalent(output, input, ignored)) {
                throw UsageProblem("compiling would overwrite the input " + input.string());
            }
        }
    }
}

// Takes the output folder's lock, and says what the mending of an interrupted earlier run did.
void lock_output_folder(const CompileRequest& request, std::optional<OutputFolderLock>& lock,
                        std::ostream& err) {
    if (lock) return;
    lock.emplace(request.output_folder);
    for (const std::string& note : lock->notes()) err << terminal_text(note) << "\n";
}

// Whether the compile lost a row the options do not silence: the compile's own warnings about
// its rows tell.
bool loses_a_row(const CompileRequest& request, const CompiledSources& compiled) {
    Diagnostics raised = compiled.model.diagnostics;
    make_lost_rows_errors(raised, request.warnings);
    return last_error(raised) != nullptr;
}

// Shows a clean compile's warnings, or, when the compile stopped or ended with an error or the
// texts lose a row, check's report of the texts in its place; true when the warnings or a lost
// row alone should fail the command.
bool report_compile_diagnostics(const CompileRequest& request, const RequestTexts& texts,
                                const Identity& id, const CompiledSources& compiled,
                                const Diagnostics& extra, std::ostream& err) {
    if (compiled.report.empty() && !loses_a_row(request, compiled)) {
        std::size_t omitted = 0;
        Diagnostics warnings = extra;
        const Diagnostics found = text_warnings(request, texts, compiled, omitted);
        warnings.insert(warnings.end(), found.begin(), found.end());
        return report_warnings(request, warnings, omitted, err);
    }
    const CheckReport report = checked_report(request, texts, id, extra, STDERR_FILENO);
    err << report.text;
    // Should the check ever miss the compile's error, its own words are not lost.
    if (!report.has_error) err << compiled.report;
    // A lost row fails the command, though the package program writes its files all the same.
    return compiled.report.empty();
}

int write_outcome(const CompileRequest& request, const Identity& id,
                  const CompiledSources& compiled, std::optional<OutputFolderLock>& lock,
                  std::ostream& out, std::ostream& err) {
    if (compiled.outcome.status != CompileOutcome::Status::ready) {
        err << "nothing written\n";
        return exit_status::stopped;
    }
    make_output_folder(request.output_folder);
    lock_output_folder(request, lock, err);
    for (const std::string& note : write_files_together(
             request.output_folder,
             compiled_files_by_name(id, compiled.model, compiled.outcome.files), &*lock)) {
        err << terminal_text(note) << "\n";
    }
    for (const auto& path : output_paths(request, id)) out << wrote_line(path);
    return compiled.report.empty() ? exit_status::clean : exit_status::scenario_error;
}

}  // namespace

// Applies the safe fixes of a check to both texts: a diff on out for a dry run, else each
// changed text replaced by rename, with one line on err for it. The texts as the fixes make
// them, written or not.
RequestTexts apply_safe_fixes(const CheckRequest& request, const RequestTexts& read,
                              const Diagnostics& diagnostics, std::ostream& out,
                              std::ostream& err) {
    RequestTexts fixed = read;
    for (auto [text, path, file] :
         {std::tuple{&fixed.route, request.texts.route, read.route_file},
          std::tuple{&fixed.train, request.texts.train, read.train_file}}) {
        const EditedText edited =
            apply_edits(text->text, safe_edits_for(diagnostics, text->display_name));
        if (edited.applied.empty()) continue;
        if (request.dry_run) {
            out << unified_diff(text->display_name, text->text, edited.text);
        } else {
            rewrite_in_place(path, file, edited.text);
            err << "fixed " << edited.applied.size()
                << (edited.applied.size() == 1 ? " place" : " places") << " in "
                << terminal_text(text->display_name) << "\n";
        }
        text->text = edited.text;
    }
    return fixed;
}

int run_check(const CheckRequest& request, std::ostream& out, std::ostream& err) {
    return report_problems(err, [&] {
        const CompileRequest& files = request.texts;
        check_warning_switches(files.warnings);
        Diagnostics file_problems;
        const Identity id = identity_for_check(files, file_problems);
        RequestTexts read = read_texts(files);
        if (request.fix) {
            const CheckResult before =
                check_scenario(read.route, read.train, id, {.max_errors = 0});
            read = apply_safe_fixes(request, read, before.diagnostics, out, err);
        }
        const CheckReport report = checked_report(files, read, id, file_problems, STDOUT_FILENO);
        const bool failed = report.has_error || (report.warning_shown && files.warnings.as_errors);
        // A dry run's output is the diff alone; its status is the check's on the fixed texts.
        if (!request.dry_run) {
            out << report.text;
        } else if (failed) {
            err << "scenc: the texts still fail the check after these fixes\n";
        }
        return failed ? exit_status::scenario_error : exit_status::clean;
    });
}

int run_compile(const CompileRequest& request, std::ostream& out, std::ostream& err) {
    return report_problems(err, [&] {
        check_warning_switches(request.warnings);
        const std::optional<Identity> named = identity_for_compile(request, err);
        if (!named) return usage_problem_status;
        const Identity& id = *named;
        refuse_overwriting_inputs(request, id);
        // An existing folder is locked and mended before anything else; a new one once it
        // has been made.
        std::optional<OutputFolderLock> lock;
        std::error_code ignored;
        if (std::filesystem::is_directory(request.output_folder, ignored)) {
            lock_output_folder(request, lock, err);
        }
        const RequestTexts texts = read_texts(request);
        CompiledSources compiled =
            compile_sources(texts.route, texts.train, id, request.no_plan ? 0 : 1);
        Diagnostics warnings;
        warn_about_stale_plan(request, id, warnings);
        const bool warnings_failed =
            report_compile_diagnostics(request, texts, id, compiled, warnings, err);
        const int status = write_outcome(request, id, compiled, lock, out, err);
        return status == exit_status::clean && warnings_failed ? exit_status::scenario_error
                                                               : status;
    });
}

}  // namespace scenario::scenc
