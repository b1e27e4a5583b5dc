/*
 * Reads files named on the command line through read_whole_file with a size cap, and turns each
 * refusal or system failure into a UsageProblem that starts with the path. Scenario texts and
 * compiled files share one reader and differ only in their limit, and scenario texts get further
 * content checks. Output paths are checked before anything is written, so a folder, link or device
 * standing where an output goes is refused rather than replaced. report_problems runs a subcommand
 * and maps every exception it throws to one line on err and an exit status.
 */
#include "scenc/common/input_files.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "compiler/windows_1252.h"
#include "io/exit_status.h"
#include "io/file_input.h"
#include "io/file_rewrite.h"
#include "io/output_folder_lock.h"
#include "scenc/common/terminal_text.h"

namespace scenario::scenc {

namespace {

// `what` appears only in the too-large message; `identity` is handed on to read_whole_file
// unchanged.
std::string read_input_file(const std::filesystem::path& path, std::uintmax_t largest,
                            const std::string& what, FileIdentity* identity = nullptr) {
    std::optional<std::string> content;
    try {
        content = read_whole_file(path, largest, identity);
    } catch (const RefusedFile& refused) {
        // Only a folder and an oversized file get their own wording; any other refusal keeps its
        // own text.
        if (refused.error_number == EISDIR) throw UsageProblem(path.string() + ": is a folder");
        if (refused.error_number == EFBIG) {
            throw UsageProblem(path.string() + ": larger than " + size_in_mib(largest) +
                               ", more than " + what + " can be");
        }
        throw UsageProblem(path.string() + ": " + refused.what() + "; not read");
    } catch (const SystemFailure& failure) {
        throw UsageProblem(path.string() +
                           ": cannot be read: " + std::strerror(failure.error_number));
    }
    // An empty result from read_whole_file is reported as a missing file.
    if (!content) throw UsageProblem(path.string() + ": no such file");
    return std::move(*content);
}

}  // namespace

std::string read_compiled_file(const std::filesystem::path& path) {
    return read_input_file(path, largest_compiled_file, "a compiled file");
}

std::string read_any_text(const std::filesystem::path& path, FileIdentity* identity) {
    return read_input_file(path, largest_text_file, "a scenario text", identity);
}

std::string read_scenario_text(const std::filesystem::path& path, FileIdentity* identity) {
    std::string text = read_any_text(path, identity);
    // Emptiness is tested before the NUL search, so an empty file gets its own message rather than
    // the binary-data one.
    if (text.empty()) throw UsageProblem(path.string() + ": the file is empty");
    if (text.find('\0') != std::string::npos) {
        throw UsageProblem(path.string() + ": not a scenario text (it holds binary data)");
    }
    return text;
}

void make_output_folder(const std::filesystem::path& folder) {
    // An empty path, as the parent of a bare file name gives, means the current folder, so nothing
    // is made.
    if (folder.empty()) return;
    std::error_code error;
    // The error_code overloads keep a failed status from throwing. status follows links, so a link
    // to a folder is accepted.
    const auto status = std::filesystem::status(folder, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        throw UsageProblem(folder.string() + ": not a folder, so nothing can be written into it");
    }
    // A link whose target is missing reads as not existing through status, but symlink_status
    // still sees the link, so it is refused instead of a folder being made behind it.
    if (!std::filesystem::exists(status) &&
        std::filesystem::is_symlink(std::filesystem::symlink_status(folder, error))) {
        throw UsageProblem(folder.string() + ": a link to nothing, not a folder");
    }
    make_folders(folder);
}

void prepare_output_file(const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so even a link to a regular file is refused rather
    // than written through.
    const auto status = std::filesystem::symlink_status(path, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        const std::string kind = std::filesystem::is_symlink(status)     ? "a link"
                                 : std::filesystem::is_directory(status) ? "a folder"
                                                                         : "a special file";
        throw UsageProblem(path.string() + ": " + kind +
                           ", not a regular file; only a regular file is replaced");
    }
    make_output_folder(path.parent_path());
}

std::string system_failure_line(const SystemFailure& failure) {
    return "scenc: " + failure.path.string() + ": " + std::strerror(failure.error_number) +
           " (system error " + std::to_string(failure.error_number) + ")";
}

// UsageProblem maps to usage_problem_status, and every other caught failure to
// exit_status::system_failure. RefusedRewrite is caught before SystemFailure so that its own
// message is shown.
int report_problems(std::ostream& err, const std::function<int()>& subcommand) {
    try {
        return subcommand();
    } catch (const UsageProblem& problem) {
        err << "scenc: " << terminal_text(problem.what()) << "\n";
        return usage_problem_status;
    } catch (const FolderBusy& busy) {
        err << "scenc: " << terminal_text(busy.path.string())
            << ": busy: another run has been writing into this "
            << "folder for the last " << busy.waited.count() / 1000
            << " s; try again when it has finished\n";
        return exit_status::system_failure;
    } catch (const RefusedRewrite& refused) {
        err << "scenc: " << terminal_text(refused.path.string()) << ": " << refused.what() << "\n";
        return exit_status::system_failure;
    } catch (const SystemFailure& failure) {
        err << terminal_text(system_failure_line(failure)) << "\n";
        return exit_status::system_failure;
    } catch (const std::exception& failure) {
        err << "scenc: " << failure.what() << "\n";
        return exit_status::system_failure;
    }
}

std::string single_byte_to_utf8(std::string_view text) {
    return windows_1252_to_utf8(text);
}

}  // namespace scenario::scenc
