// The scenario identity of an author's texts, from the options or from the texts' names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "compiler/identity.h"

namespace scenario::scenc {

// The stem is --stem, else what a route text named STEM_linea.txt says; the train number is
// --train-number, else what a train text named STEM_N-.txt says for that same stem. Throws
// UsageProblem naming the option that is needed, or when a part cannot be in a file name.
Identity identity_from_names(const std::filesystem::path& route, const std::filesystem::path& train,
                             const std::optional<std::string>& stem,
                             const std::optional<std::string>& train_number);

// Both parts of an identity become parts of file names: UsageProblem when one cannot.
void check_usable_identity(const Identity& id);

// Whether a stem or train number can be part of a file name in the output folder: not empty,
// "." or "..", and without "/", NUL or another control byte (ESC, a line end), which a
// terminal listing the folder would act on.
bool usable_in_file_name(std::string_view part);

}  // namespace scenario::scenc
