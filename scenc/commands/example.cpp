#include "scenc/commands/example.h"

#include <optional>
#include <ostream>
#include <vector>

#include "compiler/formatter.h"
#include "compiler/identity.h"
#include "io/exit_status.h"
#include "io/file_output.h"
#include "scenc/common/identity_from_names.h"
#include "scenc/common/input_files.h"
#include "scenc/common/terminal_text.h"
#include "sources/line_table.h"
#include "sources/notes.h"
#include "sources/route_text.h"
#include "sources/slowdown_order.h"
#include "sources/timetable_card.h"
#include "sources/train_text.h"

namespace scenario::scenc {

namespace {

// One file the example writes; the route and train texts name where their rows begin.
struct ExampleFile {
    TextDocument document;
    std::optional<RowPlace> first_place;  // none for the documents, which fmt does not lay out
};

std::vector<ExampleFile> carried_files(const Identity& id) {
    return {{dati_linea(id), RowPlace::route_general},
            {dati_treno(id), RowPlace::train},
            {dati_note(id), std::nullopt},
            {dati_rallentamenti(id), std::nullopt},
            {dati_scheda(id), std::nullopt}};
}

// The texts go out in fmt's layout, so that `fmt --check` passes on an untouched example; the
// layout changes only blanks between fields, so they compile to the same bytes as the carried
// texts (whose first gradient rows carry one blank more than fmt writes).
std::string example_bytes(const ExampleFile& file) {
    std::string bytes = line_table_bytes(file.document.lines);
    if (!file.first_place) return bytes;
    return formatted_scenario_text(bytes, file.document.file_name, *file.first_place);
}

void refuse_replacing(const ExampleRequest& request, const std::vector<ExampleFile>& files) {
    if (request.force) return;
    for (const ExampleFile& file : files) {
        std::filesystem::path path = request.folder / file.document.file_name;
        std::error_code ignored;
        if (std::filesystem::exists(path, ignored)) {
            throw UsageProblem(path.string() + " already exists: give --force to replace it");
        }
    }
}

}  // namespace

int run_example(const ExampleRequest& request, std::ostream& out, std::ostream& err) {
    return report_problems(err, [&] {
        std::error_code ignored;
        if (std::filesystem::exists(request.folder, ignored) &&
            !std::filesystem::is_directory(request.folder, ignored)) {
            throw UsageProblem(request.folder.string() + ": not a folder");
        }
        check_usable_identity(request.identity);
        const std::vector<ExampleFile> files = carried_files(request.identity);
        refuse_replacing(request, files);
        make_folders(request.folder);
        for (const ExampleFile& file : files) {
            std::filesystem::path path = request.folder / file.document.file_name;
            write_file_replacing(path, example_bytes(file));
            out << wrote_line(path);
        }
        return 0;
    });
}

}  // namespace scenario::scenc
