/*
 * Works out the scenario identity, a route stem and a train number, either from options or from
 * the names of the route and train texts, and checks that each part can go into a file name. An
 * option always wins over a name. The stem is settled first, because the train name is parsed
 * against it. Every refusal is a UsageProblem that names the option to give instead.
 */
#include "scenc/common/identity_from_names.h"

#include <algorithm>
#include <string_view>

#include "scenc/common/input_files.h"

namespace scenario::scenc {

namespace {

constexpr std::string_view route_suffix = "_linea.txt";
constexpr std::string_view train_suffix = "-.txt";

std::optional<std::string> stem_from_route_name(const std::filesystem::path& route) {
    std::string name = route.filename().string();
    // A name that is only the suffix would give an empty stem, so it counts as no match and the
    // caller asks for --stem. For example, "Mia_linea.txt" gives "Mia", while "_linea.txt" and
    // "linea.txt" give nothing.
    if (!name.ends_with(route_suffix) || name.size() == route_suffix.size()) return std::nullopt;
    return name.substr(0, name.size() - route_suffix.size());
}

std::string train_number_from_name(const std::filesystem::path& train, const std::string& stem) {
    std::string name = train.filename().string();
    std::string prefix = stem + "_";
    if (!name.ends_with(train_suffix)) {
        throw UsageProblem("cannot tell the train number from " + train.string() +
                           " (not named STEM_N-.txt): give --train-number");
    }
    // The length test refuses an empty number: "Mia_-.txt" is 9 bytes, exactly prefix "Mia_" (4)
    // plus suffix "-.txt" (5).
    if (!name.starts_with(prefix) || name.size() <= prefix.size() + train_suffix.size()) {
        throw UsageProblem("the train text " + train.string() + " is not named " + prefix +
                           "N-.txt for the route stem \"" + stem +
                           "\": rename it or give --train-number");
    }
    // Example: stem "a_b" and name "a_b_12_x-.txt" (13 bytes) take substr(4, 13 - 4 - 5 = 4),
    // which is "12_x". Underscores inside the number are kept.
    return name.substr(prefix.size(), name.size() - prefix.size() - train_suffix.size());
}

// Both parts become file names in the output folder.
void check_usable_in_file_name(const std::string& part, const char* what) {
    if (!usable_in_file_name(part)) {
        throw UsageProblem(std::string("the ") + what + " \"" + part +
                           "\" cannot be part of a file name");
    }
}

}  // namespace

bool usable_in_file_name(std::string_view part) {
    return !part.empty() && part != "." && part != ".." &&
           std::none_of(part.begin(), part.end(), [](char c) {
               const auto byte = static_cast<unsigned char>(c);
               // Only '/', bytes below 0x20 (NUL included) and 0x7F are refused. Bytes from 0x80
               // up pass, so single-byte non-ASCII names stay usable.
               return c == '/' || byte < 0x20 || byte == 0x7F;
           });
}

void check_usable_identity(const Identity& id) {
    check_usable_in_file_name(id.route_stem, "route stem");
    check_usable_in_file_name(id.train_number, "train number");
}

Identity identity_from_names(const std::filesystem::path& route, const std::filesystem::path& train,
                             const std::optional<std::string>& stem,
                             const std::optional<std::string>& train_number) {
    Identity id;
    if (stem) {
        id.route_stem = *stem;
    } else if (auto from_name = stem_from_route_name(route)) {
        id.route_stem = *from_name;
    } else {
        throw UsageProblem("cannot tell the route stem from " + route.string() +
                           " (not named STEM_linea.txt): give --stem");
    }
    // The stem is checked before the train name is parsed, so a bad stem is reported first.
    check_usable_in_file_name(id.route_stem, "route stem");
    // When --train-number is given, the train text's name is never looked at, so it may be named
    // anything.
    id.train_number = train_number ? *train_number : train_number_from_name(train, id.route_stem);
    check_usable_in_file_name(id.train_number, "train number");
    return id;
}

}  // namespace scenario::scenc
