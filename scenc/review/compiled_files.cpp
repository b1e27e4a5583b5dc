/*
 * Classifies, finds and decodes the three compiled files of one scenario: the plan file, the
 * record file and the cell file. A file's name gives one kind (compiled_file_kind) and its bytes
 * give another (compiled_kind_from_content); the content decides, and a conflict is refused.
 * Inputs are named in one of two ways. A folder given alone is resolved by names_in_folder from a
 * given identity or from the identity inside its only .sim file. Otherwise each file is sorted
 * into a slot by its name through take_file. load_named then decodes each slot, checking the
 * content against it, and fills the Model's bounds and identity. refuse_mixed_set is a separate
 * check on the loaded result.
 */
#include "scenc/review/compiled_files.h"

#include <string>

#include "compiler/identity.h"
#include "compiler/numeric.h"
#include "scenc/common/identity_from_names.h"
#include "scenc/common/input_files.h"
#include "scenc/common/units.h"

namespace scenario::scenc {

// A file whose name gives no kind is still accepted when its content shows one. The content's kind
// is returned in that case.
CompiledFileKind checked_compiled_kind(const std::filesystem::path& path, std::string_view bytes) {
    std::optional<CompiledFileKind> named = compiled_file_kind(path);
    std::optional<CompiledFileKind> content = compiled_kind_from_content(bytes);
    std::string size = std::to_string(bytes.size()) + " bytes";
    if (!content) {
        std::string promise =
            named ? "named as a " + kind_description(*named) + ", but its " : "its ";
        throw UsageProblem(path.string() + ": " + promise + size +
                           " look like no compiled file (no marker or layout fits)");
    }
    if (named && *named != *content) {
        throw UsageProblem(path.string() + ": named as a " + kind_description(*named) +
                           ", but it looks like a " + kind_description(*content) + " (" + size +
                           ")");
    }
    return *content;
}

std::optional<CompiledFileKind> compiled_file_kind(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    // The _linea.dat test must come before the .dat test; otherwise plan files would be classed as
    // cell files.
    if (name.ends_with("_linea.dat")) return CompiledFileKind::plan;
    if (name.ends_with(".sim")) return CompiledFileKind::records;
    if (name.ends_with(".dat")) return CompiledFileKind::cells;
    return std::nullopt;
}

namespace {

// The content must show the expected kind, whatever the file is called.
template <typename Decoded>
Decoded decode_named_file(const std::filesystem::path& path, CompiledFileKind expected,
                          Decoded (*decode)(std::string_view)) {
    std::string bytes = read_compiled_file(path);
    std::optional<CompiledFileKind> content = compiled_kind_from_content(bytes);
    // The kind expected comes from the slot the file was put in, not from its name.
    if (content && *content != expected) {
        throw UsageProblem(path.string() + ": taken as the " + kind_description(expected) +
                           ", but it looks like a " + kind_description(*content));
    }
    if (!content) checked_compiled_kind(path, bytes);  // throws, naming what is missing
    return decode_file_bytes(path, bytes, decode);
}

struct CompiledFileNames {
    std::optional<std::filesystem::path> plan;
    std::optional<std::filesystem::path> records;
    std::optional<std::filesystem::path> cells;
};

void take_file(CompiledFileNames& names, const std::filesystem::path& path) {
    std::error_code ignored;
    // An error from the folder test is ignored, so an unreadable path is treated as a file and
    // judged by its name.
    if (std::filesystem::is_directory(path, ignored)) {
        throw UsageProblem(path.string() + ": a folder must be given alone");
    }
    std::optional<CompiledFileKind> kind = compiled_file_kind(path);
    if (!kind) {
        throw UsageProblem(path.string() +
                           ": not a compiled file name (STEM_linea.dat, STEM_N.sim or STEM_N.dat)");
    }
    // The name picks one of the three slots, by reference, so the assignment below fills that
    // slot.
    std::optional<std::filesystem::path>& slot = *kind == CompiledFileKind::plan ? names.plan
                                                 : *kind == CompiledFileKind::records
                                                     ? names.records
                                                     : names.cells;
    // A second file of the same kind is refused, naming the one already taken.
    if (slot) throw UsageProblem(path.string() + ": " + slot->string() + " is of the same kind");
    slot = path;
}

std::filesystem::path only_record_file_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    // increment(error) stops the loop on the first listing error, which is reported after the
    // loop.
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().extension() == ".sim") found.push_back(entry->path());
    }
    if (error) throw UsageProblem(folder.string() + ": cannot be listed: " + error.message());
    if (found.empty()) throw UsageProblem(folder.string() + ": holds no record file (STEM_N.sim)");
    if (found.size() > 1) {
        // Sorting makes the two names in the message the first two in path order, not in listing
        // order.
        std::sort(found.begin(), found.end());
        throw UsageProblem(folder.string() + ": holds several record files (" +
                           found[0].filename().string() + ", " + found[1].filename().string() +
                           ", ...); name the files to use");
    }
    return found.front();
}

// Adds the source path in front of the identity check's message.
void refuse_unusable_identity(const std::filesystem::path& source, const Identity& id) {
    try {
        check_usable_identity(id);
    } catch (const UsageProblem& problem) {
        throw UsageProblem(source.string() + ": " + problem.what());
    }
}

// In a folder, the identity (given, or held by the only record file) names the files.
CompiledFileNames names_in_folder(const std::filesystem::path& folder,
                                  const std::optional<Identity>& given) {
    CompiledFileNames names;
    Identity id;
    if (given) {
        id = *given;
        refuse_unusable_identity(folder, id);
        // With a given identity, the record file name is built from it; whether that file exists
        // is not checked here.
        names.records = folder / file_name::records(id);
    } else {
        names.records = only_record_file_in(folder);
        auto records =
            decode_named_file(*names.records, CompiledFileKind::records, decode_record_file);
        // The identity is the texts of the route and train identity records.
        id = {records[record_slot::route_identity].text, records[record_slot::train_identity].text};
        refuse_unusable_identity(*names.records, id);
    }
    // The cell file is always named from the identity. The plan file is named only when it is
    // present in the folder.
    names.cells = folder / file_name::cells(id);
    std::filesystem::path plan = folder / file_name::plan(id);
    std::error_code ignored;
    // An error from the existence test counts as no plan file.
    if (std::filesystem::exists(plan, ignored)) names.plan = plan;
    return names;
}

CompiledScenario load_named(const CompiledFileNames& names) {
    // This is reached when files are named one by one, where either the record file or the cell
    // file may be missing.
    if (!names.records || !names.cells) {
        throw UsageProblem(
            "both the record file (STEM_N.sim) and the cell file (STEM_N.dat) "
            "are needed; the plan file is optional");
    }
    CompiledScenario scenario;
    Model& model = scenario.model;
    model.records =
        decode_named_file(*names.records, CompiledFileKind::records, decode_record_file);
    model.cells = decode_named_file(*names.cells, CompiledFileKind::cells, decode_cell_file);
    // cell_upper is the last cell index; an empty table gives -1.
    model.cell_upper = static_cast<std::int32_t>(model.cells.size()) - 1;
    if (names.plan) {
        scenario.plan = decode_named_file(*names.plan, CompiledFileKind::plan, decode_plan_file);
        model.plan_upper = scenario.plan.upper();
        // plan_option is set to 1 only when a plan file was decoded.
        model.plan_option = 1;
    }
    // The identity comes from the records' contents, not from the file names.
    model.route_stem = model.records[record_slot::route_identity].text;
    model.train_number = model.records[record_slot::train_identity].text;
    scenario.records_file = *names.records;
    scenario.cells_file = *names.cells;
    scenario.plan_file = names.plan;
    return scenario;
}

}  // namespace

CompiledScenario load_compiled_folder(const std::filesystem::path& folder,
                                      const std::optional<Identity>& identity) {
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored)) {
        throw UsageProblem(folder.string() + ": not a folder");
    }
    return load_named(names_in_folder(folder, identity));
}

std::vector<std::filesystem::path> compiled_folder_files(const std::filesystem::path& folder) {
    const CompiledFileNames names = names_in_folder(folder, std::nullopt);
    std::vector<std::filesystem::path> files;
    // The files are listed in the order plan, records, cells, skipping a plan that was not found.
    for (const auto& name : {names.plan, names.records, names.cells}) {
        if (name) files.push_back(*name);
    }
    return files;
}

void refuse_mixed_set(const CompiledScenario& scenario) {
    const Plan& plan = scenario.plan;
    const std::vector<TrackCell>& cells = scenario.model.cells;
    // No check is made without plan points, without cells, or without a plan file.
    if (!plan.exists() || cells.empty() || !scenario.plan_file) return;
    // The plan's last metre, divided by cell_length and rounded half to even, plus one. With 50 m
    // cells, 1025 m gives 20.5, rounded to 20, so 21 cells; 1075 m gives 21.5, rounded to 22, so
    // 23 cells.
    const auto expected_cells = round_half_even(plan.upper() / double{cell_length}) + 1;
    if (expected_cells == static_cast<std::int64_t>(cells.size())) return;
    // The message shows both lengths: cell count times cell_length, and the plan's upper metre.
    throw UsageProblem(scenario.cells_file.string() + " and " + scenario.plan_file->string() +
                       " are not one compiled set: the cell file covers " +
                       units::km_and_metres(static_cast<std::int64_t>(cells.size()) * cell_length) +
                       ", the plan file " + units::km_and_metres(plan.upper()));
}

CompiledScenario load_compiled_scenario(const std::vector<std::filesystem::path>& inputs) {
    std::error_code ignored;
    // A folder is taken only as the sole input; a folder among other files reaches take_file,
    // which refuses it.
    if (inputs.size() == 1 && std::filesystem::is_directory(inputs.front(), ignored)) {
        return load_compiled_folder(inputs.front());
    }
    CompiledFileNames names;
    // Each file is sorted by its name only; its content is checked when load_named decodes it.
    for (const auto& path : inputs) take_file(names, path);
    return load_named(names);
}

}  // namespace scenario::scenc
