// What scenc check and compile do with warnings: -w, --werror and -Wno-NAME, and the one
// place that prints them.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "compiler/diagnostic.h"

namespace scenario::scenc {

struct WarningOptions {
    bool silent = false;     // -w: no warning is shown
    bool as_errors = false;  // --werror: a shown warning makes the exit status 1
    // The values of -W, each "no-NAME": that warning is not shown.
    std::vector<std::string> switches;
    std::size_t max_warnings = 50;  // --max-warnings: at most this many shown; 0 for all
};

// UsageProblem for a -W value that is not "no-" and a warning's name.
void check_warning_switches(const WarningOptions& options);

// Whether the options let a warning through (-w and -Wno-NAME).
bool warning_shown(const Diagnostic& warning, const WarningOptions& options);

// The warnings of a list that the options let through, in their order.
Diagnostics shown_warnings(const Diagnostics& diagnostics, const WarningOptions& options);

// The warnings about a row the compile loses because it cannot be read as written (a short row
// that took the next row's keyword as its last field) become errors, without an error number:
// the package program compiles on without the row, and check and compile fail. -Wno-NAME
// leaves them warnings, which it then silences.
void make_lost_rows_errors(Diagnostics& diagnostics, const WarningOptions& options);

// True when the shown warnings should fail the command.
bool warnings_fail(const Diagnostics& shown, const WarningOptions& options);

// One line each: "FILE:LINE:COL: warning: message [-WNAME]"; the place is shortened to what
// is known of it. Past max_warnings, one line counts them all, with `omitted` that were left
// out before.
void print_warnings(std::ostream& err, const Diagnostics& shown, std::size_t max_warnings,
                    std::size_t omitted = 0);

}  // namespace scenario::scenc
