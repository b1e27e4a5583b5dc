/*
 * Checks the -W switch values, decides which warnings the -w and -Wno-NAME options let through,
 * turns lost-row warnings into errors, and prints the warnings that are shown. warning_shown is
 * the single filter: shown_warnings applies it to a list, and print_warnings and warnings_fail
 * both work on that filtered list. make_lost_rows_errors changes a diagnostic's severity, so any
 * diagnostic it promotes is no longer a warning and shown_warnings leaves it out.
 */
#include "scenc/reports/warning_options.h"

#include <algorithm>
#include <ostream>

#include "compiler/warnings.h"
#include "scenc/common/input_files.h"

namespace scenario::scenc {

namespace {

constexpr std::string_view off_prefix = "no-";

// Joins the names with ", " in the order all_warning_names gives them, for the usage message.
std::string known_names() {
    std::string names;
    for (std::string_view name : all_warning_names()) {
        names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return names;
}

// Whether -Wno-NAME turns the warning off.
bool switched_off(std::string_view name, const WarningOptions& options) {
    // A switch must equal "no-" plus the name exactly. A name given twice is still just a match.
    const std::string off = std::string(off_prefix) + std::string(name);
    return std::find(options.switches.begin(), options.switches.end(), off) !=
           options.switches.end();
}

}  // namespace

// Every value must be "no-" followed by an exact known name. "foo", or "no-" alone, throws for
// -Wfoo or -Wno- with the whole list of names.
void check_warning_switches(const WarningOptions& options) {
    const auto& names = all_warning_names();
    for (const std::string& value : options.switches) {
        const bool known =
            value.starts_with(off_prefix) &&
            std::find(names.begin(), names.end(), value.substr(off_prefix.size())) != names.end();
        if (!known) {
            throw UsageProblem("-W" + value +
                               ": no such warning to turn off (give -Wno-NAME, "
                               "NAME one of " +
                               known_names() + ")");
        }
    }
}

void make_lost_rows_errors(Diagnostics& diagnostics, const WarningOptions& options) {
    for (Diagnostic& d : diagnostics) {
        // -w alone does not stop the promotion; only -Wno- of this warning's name keeps it a
        // warning.
        if (d.severity == Severity::warning && d.name == warning_name::row_runs_on &&
            !switched_off(d.name, options)) {
            d.severity = Severity::error;
        }
    }
}

bool warning_shown(const Diagnostic& warning, const WarningOptions& options) {
    // Any diagnostic that is not a warning, errors included, is never shown here.
    if (options.silent || warning.severity != Severity::warning) return false;
    return !switched_off(warning.name, options);
}

Diagnostics shown_warnings(const Diagnostics& diagnostics, const WarningOptions& options) {
    Diagnostics shown;
    for (const Diagnostic& d : diagnostics) {
        if (warning_shown(d, options)) shown.push_back(d);
    }
    return shown;
}

bool warnings_fail(const Diagnostics& shown, const WarningOptions& options) {
    // --werror fails only when something is shown, so -w with --werror never fails on warnings.
    return options.as_errors && !shown.empty();
}

void print_warnings(std::ostream& err, const Diagnostics& shown, std::size_t max_warnings,
                    std::size_t omitted) {
    // A cap of 0 prints every shown warning.
    const std::size_t count =
        max_warnings == 0 ? shown.size() : std::min(shown.size(), max_warnings);
    for (std::size_t i = 0; i < count; ++i) {
        const Diagnostic& w = shown[i];
        const SourceLocation& at = w.location;
        if (!at.file.empty()) err << at.file << ":";
        // A line of 0 means the place is unknown; when the line is known, the column is printed
        // with it.
        if (at.line > 0) err << at.line << ":" << at.column << ":";
        err << (at.file.empty() ? "" : " ") << "warning: " << w.message << " [-W" << w.name
            << "]\n";
    }
    // The count line appears whenever anything was held back. With 60 shown, a cap of 50 and none
    // omitted, it reads "60 warnings, 50 shown". With 10 shown and 5 omitted, it reads "15
    // warnings, 10 shown".
    if (count < shown.size() + omitted) {
        err << "scenc: " << shown.size() + omitted << " warnings, " << count
            << " shown; --max-warnings 0 shows them all\n";
    }
}

}  // namespace scenario::scenc
