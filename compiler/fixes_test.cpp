/*
 * Tests that the scenario checker attaches fixes to its diagnostics, and that applying the safe
 * ones does what it should. Helpers wrap given rows in a minimal route text and train text, run
 * check_scenario on the pair, and then either apply one file's safe edits or collect the
 * replacements offered by the first matching diagnostic. A table test checks the offered texts and
 * their safety for each kind of mistake. Further tests check again after the safe fixes are
 * applied: only diagnostics without a safe fix may remain, and no byte outside the edited ranges
 * may change. apply_edits is also tested directly on overlapping edits and on a line past the end.
 */
#include "compiler/fixes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace scenario {
namespace {

// Keeps a station's length at 400, on its grid of 100, so that a case built from it is not also
// flagged for the length.
const std::string station_fields = ", 12, 400, 0,0,0,0,0,0,0,0,0,0, 0,0,0, ";

// A case supplies only the rows it tests; they follow a route length of 10000 and a flat gradient
// row, and every line ends in CRLF.
std::string route_text(const std::string& rows) {
    return "[generale]\r\nlunghezza percorso, 10000\r\n[tracciato]\r\npendenza, 0, 0\r\n" + rows +
           "[fine]\r\n";
}

// The rows follow a speed row in the general section.
std::string train_text(const std::string& rows) {
    return "[generale]\r\nvelocita, 0, 100\r\n" + rows + "[fine]\r\n";
}

// The file names must match the ones later passed to fixed and safe_edits_for, since edits are
// picked by the diagnostic's file.
CheckResult check(const std::string& route, const std::string& train) {
    return check_scenario({"linea.txt", route}, {"treno.txt", train}, carried_identity(),
                          {.max_errors = 0});
}

// Unsafe fixes are left out, and only the resulting text is returned, not the list of applied
// edits.
std::string fixed(const CheckResult& result, const std::string& file, const std::string& text) {
    return apply_edits(text, safe_edits_for(result.diagnostics, file)).text;
}

// What the fixes of the first diagnostic of a number or name offer, as the texts they write.
struct Offered {
    // The first edit's replacement of each fix, in the order the diagnostic lists its fixes.
    std::vector<std::string> replacements;
    // True if any one of the fixes is safe.
    bool safe = false;
};

Offered offered(const CheckResult& result, std::int32_t number, const std::string& name) {
    Offered out;
    for (const Diagnostic& d : result.diagnostics) {
        // With no name, the match is on number and error severity, so a warning with the same
        // number is passed over; with a name, the number is ignored, which is why the table passes
        // 0 there.
        if ((name.empty() && d.number == number && d.severity == Severity::error) ||
            (!name.empty() && d.name == name)) {
            for (const Fix& fix : d.fixes) {
                // at(0) throws if a fix has no edits, which fails the test rather than reading
                // past the vector.
                out.replacements.push_back(fix.edits.at(0).replacement);
                out.safe = out.safe || fix.safe;
            }
            // Only the earliest matching diagnostic is judged, even when several share the number
            // or name.
            return out;
        }
    }
    // A missing diagnostic is a failure, so a table row expecting no replacements still requires
    // the diagnostic itself to exist.
    ADD_FAILURE() << "no diagnostic " << number << name;
    return out;
}

TEST(Fixes, EachObviousCauseOffersItsFix) {
    struct Case {
        const char* what;
        std::string route;
        std::string train;
        std::int32_t number;
        std::string name;
        std::vector<std::string> replacements;
        bool safe;
    };
    // Station positions round to the nearer multiple of 50: 1010 is 10 from 1000 and 40 from 1050,
    // so 1000 is safe. 12875 is 25 from both 12850 and 12900, so both are offered and neither is
    // safe. For the duplicated signal at 5000, with 4900, 4950 and 5050 taken, the nearest free
    // cell is 5100, 100 metres off, against 4850 at 150.
    const std::vector<Case> cases{
        {"an unknown keyword gets the nearest",
         route_text("pendneza, 500, 3\r\n"),
         train_text(""),
         0,
         "unknown-keyword",
         {"pendenza"},
         true},
        {"an unknown keyword whose fields were read apart (a negative number reads as a "
         "comment) is offered, not safe: the comments counted before the next row would change",
         route_text("pendneza, 500, -3\r\n"),
         train_text(""),
         0,
         "unknown-keyword",
         {"pendenza"},
         false},
        {"a field that holds the words of a suggestion gets no fix from them",
         route_text("pendneza did you mean \"\r\n"),
         train_text(""),
         0,
         "unknown-keyword",
         {},
         false},
        {"an unknown keyword of a row short on its line is offered, not safe: the row would "
         "take the next line's keyword as its text",
         route_text("[indicazioni]\r\ncartello_indi7000, 0\r\npendenza, 500, 3\r\n"),
         train_text(""),
         0,
         "unknown-keyword",
         {"cartello_indicatore"},
         false},
        {"a station off the grid gets the nearer multiple of 50",
         route_text(""),
         train_text("stazione, 1010" + station_fields + "Alfa\r\n"),
         8,
         "",
         {"1000"},
         true},
        {"a tie offers both neighbours, neither safe",
         route_text(""),
         train_text("stazione, 12875" + station_fields + "Alfa\r\n"),
         8,
         "",
         {"12850", "12900"},
         false},
        {"a station length off the grid gets the nearer multiple of 100",
         route_text(""),
         train_text("stazione, 1000, 12, 420, 0,0,0,0,0,0,0,0,0,0, 0,0,0, Alfa\r\n"),
         9,
         "",
         {"400"},
         true},
        {"a signal on a taken cell moves to the one free neighbour",
         route_text(""),
         train_text("segnale, 4900, 0,0,0,0,0,0,0,0,0,0\r\n"
                    "segnale, 4950, 0,0,0,0,0,0,0,0,0,0\r\nsegnale, 5050, 0,0,0,0,0,0,0,0,0,0\r\n"
                    "segnale, 5000, 0,0,0,0,0,0,0,0,0,0\r\nsegnale, 5000, 0,0,0,0,0,0,0,0,0,0\r\n"),
         16,
         "",
         {"5100"},
         true},
        // Halfway between two cells a position goes to the cell the compiler rounds it to, and
        // the nearest free cell is the one whose position lies fewest metres away.
        {"a signal halfway after a taken cell moves to the next cell",
         route_text(""),
         train_text("segnale, 1650, 0,0,0,0,0,0,0,0,0,0\r\nsegnale, 1675, 0,0,0,0,0,0,0,0,0,0\r\n"),
         16,
         "",
         {"1700"},
         true},
        {"a signal halfway before a taken cell moves to the cell before",
         route_text(""),
         train_text("segnale, 1650, 0,0,0,0,0,0,0,0,0,0\r\nsegnale, 1625, 0,0,0,0,0,0,0,0,0,0\r\n"),
         16,
         "",
         {"1600"},
         true},
        {"a sign board halfway after a taken cell moves to the next cell",
         route_text("cartello_indicatore, 1650, (A)\r\ncartello_indicatore, 1675, (B)\r\n"),
         train_text(""),
         6,
         "",
         {"1700"},
         true},
        {"a code drop halfway into a taken cell moves to the nearer free cell",
         route_text(""),
         train_text("segnale, 1650, 0,0,0,0,0,0,0,0,0,0\r\nabbattimento, 1675, 180\r\n"),
         7,
         "",
         {"1650"},
         true},
        {"a code drop between two free cells offers both",
         route_text(""),
         train_text("segnale, 5000, 0,0,0,0,0,0,0,0,0,0\r\nabbattimento, 5050, 180\r\n"),
         7,
         "",
         {"5000", "5100"},
         false},
        {"a curve without its class offers the six classes",
         route_text("curvas7, 2000, 100\r\n"),
         train_text(""),
         103,
         "",
         {"curvas1", "curvas2", "curvas3", "curvas4", "curvas5", "curvas6"},
         false},
        {"a value past its field gets the largest it keeps",
         route_text(""),
         train_text("sabbia, 40000\r\n"),
         25,
         "",
         {"32767"},
         false},
        {"a board speed past 16 bits gets the largest its pair keeps",
         route_text("indicatori_vmax, 1000, 2000, 0, 0, 0, 140, 0, 0, 0\r\n"),
         train_text(""),
         25,
         "",
         {"1635"},
         false},
        {"a right board speed past 16 bits gets the lowest the simulator reads back",
         route_text("indicatori_vmax, 1000, 0, 10, 0, 0, 0, -200000, 0, 0\r\n"),
         train_text(""),
         25,
         "",
         {"0"},
         false},
        {"a right board speed past 16 bits gets the highest its pair leaves room for",
         route_text("indicatori_vmax, 1000, 1635, 0, 0, 0, 200000, 0, 0, 0\r\n"),
         train_text(""),
         25,
         "",
         {"335"},
         false},
        {"a speed limit past its byte gets the largest step it keeps",
         route_text(""),
         train_text("velocita, 500, 1300\r\n"),
         0,
         "value-wraps",
         {"1275"},
         false},
        {"a speed limit off its steps gets the step the simulator sees",
         route_text(""),
         train_text("velocita, 500, 162\r\n"),
         0,
         "value-rounded",
         {"160"},
         true},
        {"a gradient that wraps gets the largest it keeps",
         route_text("pendenza, 500, 170\r\n"),
         train_text(""),
         0,
         "value-wraps",
         {"155"},
         false},
        {"a UTF-8 name gets its Windows-1252 spelling",
         route_text(""),
         train_text("stazione, 1000" + station_fields + "Citt\xC3\xA0\r\n"),
         0,
         "text-encoding",
         {"Citt\xE0"},
         true},
        {"without a route length the route may be no route at all (a train text read as one): "
         "its unknown keywords get no nearest",
         "[generale]\r\n[tracciato]\r\naderenza, 0, 100\r\n[fine]\r\n",
         train_text(""),
         0,
         "unknown-keyword",
         {},
         false},
        {"a missing route length gets the row to add",
         "[generale]\r\n[tracciato]\r\npendenza, 12830, 0\r\n[fine]\r\n",
         train_text(""),
         104,
         "",
         {"lunghezza percorso, 12850\r\n"},
         false},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's description, since every case runs through the same
        // expectations.
        SCOPED_TRACE(c.what);
        const Offered got = offered(check(c.route, c.train), c.number, c.name);
        EXPECT_EQ(got.replacements, c.replacements);
        EXPECT_EQ(got.safe, c.safe);
    }
}

TEST(Fixes, TextsSwappedGetNoRouteLengthRow) {
    // The train text is passed as the route: the missing-length diagnostic must still be found,
    // but it must offer no row.
    const CheckResult result = check(train_text(""), route_text(""));
    EXPECT_TRUE(offered(result, 104, "").replacements.empty());
}

TEST(Fixes, TwoSignalsOnOneCellAreNotMovedIntoTheSameFreeCell) {
    // Three signals share 5000 while 4950 is taken, so the duplicates compete for the same free
    // cells.
    const std::string train = train_text(
        "segnale, 4950, 0,0,0,0,0,0,0,0,0,0\r\nsegnale, 5000, 0,0,0,0,0,0,0,0,0,0\r\n"
        "segnale, 5000, 0,0,0,0,0,0,0,0,0,0\r\nsegnale, 5000, 0,0,0,0,0,0,0,0,0,0\r\n");
    const CheckResult result = check(route_text(""), train);
    // One round of safe fixes only; the recheck shows what is left after it.
    const std::string once = fixed(result, "treno.txt", train);
    // The first moves to the one free neighbour; the second, whose nearest free cells are
    // then as near on both sides, is left to the author.
    const CheckResult again = check(route_text(""), once);
    std::vector<int> taken_lines;
    for (const Diagnostic& d : again.diagnostics) {
        if (d.number == 16) taken_lines.push_back(d.location.line);
    }
    EXPECT_EQ(taken_lines, std::vector<int>{6});
}

// Walks both texts together, skipping each edit's range in the original and its replacement in
// the changed text; every other byte must match.
bool same_outside_edits(const std::string& original, const std::string& changed,
                        std::vector<TextEdit> edits) {
    // edits is a copy, so sorting it leaves the caller's list alone; sorting by start lets the
    // walk meet the edits in text order.
    std::sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) {
        return std::pair{a.range.line, a.range.column} < std::pair{b.range.line, b.range.column};
    });
    std::size_t from = 0;
    std::size_t to = 0;
    int line = 1;
    std::size_t line_start = 0;
    auto next = edits.begin();
    // Uses <= so that an edit starting just past the last byte, such as an insertion at the end,
    // is still met.
    while (from <= original.size()) {
        if (next != edits.end() && next->range.line == line &&
            from == line_start + static_cast<std::size_t>(next->range.column - 1)) {
            if (changed.compare(to, next->replacement.size(), next->replacement) != 0) return false;
            to += next->replacement.size();
            // A span of 0 inserts without consuming any of the original.
            from += static_cast<std::size_t>(next->range.span);
            ++next;
            continue;
        }
        if (from == original.size()) break;
        if (to >= changed.size() || original[from] != changed[to]) return false;
        // Lines are counted on '\n' alone, so both CRLF and a bare LF end a line.
        if (original[from] == '\n') {
            ++line;
            line_start = from + 1;
        }
        ++from;
        ++to;
    }
    // An edit never reached, such as one on a line past the end, or extra bytes left in the
    // changed text both mean the texts differ.
    return next == edits.end() && to == changed.size();
}

// The pair of ten mistakes, with slips that have a safe fix added: after the safe fixes only
// the mistakes without one remain, and every byte outside the fixed fields is as it was.
TEST(Fixes, ApplyingTheSafeFixesLeavesOnlyTheMistakesWithoutOne) {
    // The route mixes slips that have a safe fix, such as the misspelt keyword, with mistakes that
    // have none.
    const std::string route = route_text(
        "indicatori_vmax, 1000, 60, 70, 75, 2, , , , 0\r\n"
        "indicatore cartello, 1000, (Ponte)\r\n"
        "pendenza, 99000, 5\r\n"
        "curva, 2000, 100\r\n"
        "pendneza, 3000, 2\r\n");
    // Among the train's rows, the UTF-8 name and the station at 2025 are among the slips with a
    // safe fix.
    const std::string train = train_text(
        "stazione, 1000" + station_fields + "Alfa\r\n" + "stazione, 2025" + station_fields +
        "Beta\r\n" + "stazione, 3000, 12, 450, 0,0,0,0,0,0,0,0,0,0, 10,0,0, Gamma\r\n" +
        "stazione, 3810" + station_fields + "Citt\xC3\xA0\r\n" +
        "segnale, 5000, 2,4,0,0,0,2,1,0,0,0\r\n"
        "segnale, 5000, 2,4,0,0,0,2,1,0,0,0\r\n"
        "abbattimento, 5050, 180\r\n"
        "numero vetture, 1x2\r\n"
        "sabbia, 40000\r\n"
        "stazione, 6000, 866, 400\r\n");
    const CheckResult before = check(route, train);
    const std::string route_fixed = fixed(before, "linea.txt", route);
    const std::string train_fixed = fixed(before, "treno.txt", train);
    // Checks the edited texts again so they can be compared with the first result diagnostic by
    // diagnostic.
    const CheckResult after = check(route_fixed, train_fixed);

    std::size_t with_safe_fix = 0;
    for (const Diagnostic& d : before.diagnostics) {
        const bool safe =
            std::any_of(d.fixes.begin(), d.fixes.end(), [](const Fix& f) { return f.safe; });
        with_safe_fix += safe ? 1 : 0;
        const bool remains = std::any_of(
            after.diagnostics.begin(), after.diagnostics.end(), [&](const Diagnostic& a) {
                // Matching is by file and line, not column, so a fix that changes a field's width
                // still finds the same place; this relies on the safe fixes adding or removing no
                // lines.
                return a.number == d.number && a.name == d.name &&
                       a.location.file == d.location.file && a.location.line == d.location.line;
            });
        // A diagnostic with a safe fix must be gone, and one without must still be reported.
        EXPECT_EQ(remains, !safe) << d.location.file << ":" << d.location.line << " " << d.message;
    }
    EXPECT_GE(with_safe_fix, 3u);  // the keyword, the name, the station off the grid

    // Outside the fixed fields the texts are byte for byte the same.
    for (const auto& [file, original, changed] : {std::tuple{"linea.txt", route, route_fixed},
                                                  std::tuple{"treno.txt", train, train_fixed}}) {
        SCOPED_TRACE(file);
        // Uses the edits apply_edits actually made, so any edit it dropped is not counted as a
        // change.
        EXPECT_TRUE(same_outside_edits(
            original, changed,
            apply_edits(original, safe_edits_for(before.diagnostics, file)).applied));
    }
}

TEST(Fixes, ApplyEditsKeepsEveryOtherByteAndSkipsOverlaps) {
    const std::string text = "a, 1\r\nb, 22\nc, 3\r\n";
    const EditedText edited =
        apply_edits(text, {TextEdit{{"t", 2, 4, 2}, "50"}, TextEdit{{"t", 2, 5, 1}, "9"},
                           TextEdit{{"t", 1, 1, 0}, "x, 0\r\n"}, TextEdit{{"t", 9, 1, 1}, "z"}});
    // The bare LF after "b, 50" stays as it was, and the overlapping "9" is not written.
    EXPECT_EQ(edited.text, "x, 0\r\na, 1\r\nb, 50\nc, 3\r\n");
    // Only the replacement of "22" and the inserted line are applied.
    EXPECT_EQ(edited.applied.size(), 2u);
}

}  // namespace
}  // namespace scenario
