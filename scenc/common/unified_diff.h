// The differences between two versions of a text as a unified diff that `patch` and
// `git apply` apply byte for byte.
#pragma once

#include <string>
#include <string_view>

namespace scenario::scenc {

// The lines of `after` that differ from those of `before`, with three lines of context, as
// "--- a/NAME", "+++ b/NAME" and its hunks. Lines end at LF as the patch tools count them, and
// every byte is written as it stands: a CR before the LF, Windows-1252 letters, a last line
// without a line end (followed by "\ No newline at end of file"). Empty when nothing differs.
std::string unified_diff(std::string_view name, std::string_view before, std::string_view after);

}  // namespace scenario::scenc
