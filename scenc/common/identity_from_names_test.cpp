/*
 * Runs identify_from_names over one table of cases. Each row gives the two names, the optional
 * stem and number options, and either the expected "stem/number" or a piece of the refusal
 * message. Successes and refusals are turned into one outcome string, and both are checked the
 * same way, by searching for the expected text in it.
 */
#include "scenc/common/identity_from_names.h"

#include <gtest/gtest.h>

#include "scenc/common/input_files.h"

namespace scenario::scenc {
namespace {

TEST(ScencIdentity, FromNamesOrOptions) {
    struct Case {
        const char* route;
        const char* train;
        std::optional<std::string> stem;
        std::optional<std::string> number;
        const char* expected;  // "stem/number", or a piece of the refusal
    };
    // The rows cover stems and numbers read from names, with inner underscores kept, and options
    // that override names. They also cover names that do not fit the pattern or the stem, an empty
    // stem or number, and control bytes or '/' or ".." in a stem, number or route name, all
    // refused. A stem holding bytes above 0x7F is accepted unchanged.
    const Case cases[] = {
        {"dir/Brenzola_Tessalto_linea.txt",
         "dir/Brenzola_Tessalto_917-.txt",
         {},
         {},
         "Brenzola_Tessalto/917"},
        {"a_b_linea.txt", "a_b_12_x-.txt", {}, {}, "a_b/12_x"},
        {"linea.txt", "treno.txt", "Mia", "5", "Mia/5"},
        {"Mia_linea.txt", "treno.txt", {}, "5", "Mia/5"},
        {"linea.txt", "Mia_5-.txt", "Mia", {}, "Mia/5"},
        {"linea.txt", "Mia_5-.txt", {}, {}, "give --stem"},
        {"_linea.txt", "_5-.txt", {}, {}, "give --stem"},
        {"Mia_linea.txt", "treno.txt", {}, {}, "give --train-number"},
        {"Mia_linea.txt", "Tua_5-.txt", {}, {}, "is not named Mia_N-.txt"},
        {"Mia_linea.txt", "Mia_-.txt", {}, {}, "is not named Mia_N-.txt"},
        {"x.txt", "y.txt", "a/b", "1", "route stem \"a/b\" cannot be part of a file name"},
        {"x.txt", "y.txt", "a", "..", "train number \"..\" cannot be part"},
        {"x.txt", "y.txt", "a\x1b[2J", "1", "cannot be part of a file name"},
        {"x.txt", "y.txt", "a", "1\n2", "cannot be part of a file name"},
        {"x.txt", "y.txt", "a\x7f", "1", "cannot be part of a file name"},
        {"\x1b]0;t\x07_linea.txt", "y.txt", {}, "1", "cannot be part of a file name"},
        {"x.txt", "y.txt", "Citt\xe0 \x80", "1", "Citt\xe0 \x80/1"},
    };
    for (const Case& c : cases) {
        // Every row shares one EXPECT, so the trace tags a failure with the row's names.
        SCOPED_TRACE(std::string(c.route) + " " + c.train);
        std::string outcome;
        try {
            Identity id = identity_from_names(c.route, c.train, c.stem, c.number);
            outcome = id.route_stem + "/" + id.train_number;
        } catch (const UsageProblem& problem) {
            outcome = problem.what();
        }
        // The match is a substring search, so a row need give only a distinctive piece of a long
        // refusal message.
        EXPECT_NE(outcome.find(c.expected), std::string::npos) << outcome;
    }
}

}  // namespace
}  // namespace scenario::scenc
