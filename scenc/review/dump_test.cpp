/*
 * Checks the review dump's text tables and JSON for a compiled scenario: records, track cells,
 * ground-plan summaries and approach-mark labels. Most tests build a small model by hand with
 * dump_model and dump_plan, change a few cells or records, then look for exact substrings in the
 * rendered text. The spacing and wording of each expected string are therefore part of the check.
 * One test instead compiles the carried route and train, and checks every approach mark the
 * compile writes against the rows that could have written it. The stretch tests select cells or
 * records by metre, and both ends of the stretch are included.
 */
#include "scenc/review/dump.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "compiler/decoded_values.h"
#include "compiler/identity.h"
#include "compiler/test_models.h"
#include "scenc/common/units.h"
#include "scenc/review/scenario_view.h"
#include "sources/line_table.h"
#include "sources/route_text.h"
#include "sources/train_text.h"

namespace scenario::scenc {
namespace {

// The cells table counts this model as six cells (0..5), and only cells 1 and 4 hold a feature.
// Records 1, 80 and 86 are the only filled ones, so the record table folds slot 0, 2..79 and
// 81..85.
Model dump_model() {
    Model model = testing::model_with_cells(5);
    model.cells[1].val1 = 5121;  // a marker without a kind still counts as content
    // A signal whose stored numbers the later tests read back field by field; the JSON checks
    // expect val3 -1 and val4 8 from it.
    model.cells[4] = {1, 41, 0, -1, 8, 101, 81, 3, 32, 92, 255};
    model.cells[5].speed_limit = 30;  // profile bytes alone are not a feature
    model.records[1].kind = 8;
    // The last byte is a single-byte character; both the table and the JSON must show it as the
    // two-byte UTF-8 sequence C3 88.
    model.records[1].text = "S. BENEDETTO \xC8";
    model.records[80].text = "(Km 341+500)";
    model.records[86].text = "917";
    return model;
}

Plan dump_plan() {
    Plan plan;
    plan.x = {0, 0, 0, 3, 3, 0};
    plan.y = {0, 1, 2, 6, 2, 0};
    plan.origin_set = true;
    plan.computed_end = 5;
    return plan;
}

// A run of cleared records folds into one line with its count (2..79 gives 78), while lone cleared
// slot 0 keeps its own line.
TEST(ScencDump, RecordTableFoldsClearedRecordsAndNamesRoles) {
    std::string table = records_table(dump_model().records);
    EXPECT_NE(table.find("\n   0  (cleared)\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\n 2..79  (78 cleared records)\n"), std::string::npos) << table;
    EXPECT_NE(table.find("\n81..85  (5 cleared records)\n"), std::string::npos) << table;
    EXPECT_NE(table.find("station"), std::string::npos);
    EXPECT_NE(table.find("S. BENEDETTO \xC3\x88\n"), std::string::npos);  // shown as UTF-8
    EXPECT_NE(table.find("sign board"), std::string::npos);
    EXPECT_NE(table.find("train identity"), std::string::npos);
}

// Every approach mark of the carried set is labelled with a row that marks that cell with that
// byte: a station with the stop cell `step` cells after it, or a signal `2 * step` cells after.
TEST(ScencDump, EveryApproachMarkNamesTheRowItBelongsTo) {
    // The train's lines serve twice: they are compiled with the route, and their "stazione" lines
    // give the number of station records to check.
    const std::vector<std::string> train = dati_treno(carried_identity()).lines;
    const testing::Compile run = testing::compile(
        line_table_bytes(dati_linea(carried_identity()).lines), line_table_bytes(train));
    const std::vector<TrackCell>& cells = run.model.cells;
    // The labels each row would give the cells it marks, with the byte it writes there.
    std::map<std::pair<std::size_t, int>, std::set<std::string>> owners;
    const auto stations = std::count_if(train.begin(), train.end(), [](const std::string& line) {
        return line.starts_with("stazione");
    });
    for (int i = 1; i <= stations; ++i) {
        // Each station's stop cell is found from where its stretch ends. Marks 81..84 stand one to
        // four cells before that stop cell.
        const std::int64_t stop =
            cell_at(run.model.records[static_cast<std::size_t>(i)].zone_end, -1.0);
        for (int step = 1; step <= 4; ++step) {
            owners[{static_cast<std::size_t>(stop - step), 80 + step}].insert(
                "approach " + std::to_string(step) + " of the station stop in cell " +
                std::to_string(stop));
        }
    }
    for (std::size_t s = 0; s < cells.size(); ++s) {
        if (cells[s].kind != cell_kind::signal) continue;
        // The label cites the metre one cell before the signal: cell 12 gives 12 * 50 - 50 = 550,
        // shown as 0+550.
        const std::string at = units::km_and_metres(s * 50 - 50);
        for (int step = 1; step <= 4; ++step) {
            // Signal marks stand two cells further back per step. Their byte is the signal's sides
            // times ten plus the step. A cell and byte reached by several rows collect all those
            // rows' labels in the set.
            owners[{s - 2 * static_cast<std::size_t>(step),
                    static_cast<int>(signal_sides(cells[s])) * 10 + step}]
                .insert("approach " + std::to_string(step) + " of the signal at " + at + " (cell " +
                        std::to_string(s) + ")");
        }
    }
    int station_marks = 0;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        const std::optional<std::string> label = approach_text(cells, c);
        if (cells[c].approach == 0) continue;
        ASSERT_TRUE(label) << c;
        // A mark that no row writes with that byte in that cell fails here, before its label is
        // compared.
        const auto owner = owners.find({c, cells[c].approach});
        ASSERT_NE(owner, owners.end()) << "cell " << c << ": " << *label;
        EXPECT_TRUE(owner->second.contains(*label)) << "cell " << c << ": " << *label;
        // Each stopping station can contribute up to four labels naming a station, which is why
        // the count can exceed the number of stations.
        station_marks += label->find("station") != std::string::npos;
    }
    // Stations that stop mark their approach; the carried set has many.
    EXPECT_GT(station_marks, stations);
}

// Cell 5 holds only a speed limit, so the default selection lists cells 1 and 4, while the all
// selection lists six rows.
TEST(ScencDump, CellTableListsCellsWithAFeatureOrAll) {
    Model model = dump_model();
    std::string some = cells_table(model.cells, {});
    std::string all = cells_table(model.cells, {.all = true, .stretch = {}});
    EXPECT_NE(some.find("6 cells (0..5), 2 holding a feature"), std::string::npos) << some;
    EXPECT_NE(some.find("signal"), std::string::npos);
    EXPECT_NE(some.find("5121"), std::string::npos);
    auto rows = [](const std::string& table) {
        // Two newlines in each table end lines that are not cell rows, as the six rows of the full
        // listing bear out.
        return std::count(table.begin(), table.end(), '\n') - 2;
    };
    EXPECT_EQ(rows(some), 2);
    EXPECT_EQ(rows(all), 6);

    nlohmann::json json = cells_json(model.cells, {});
    ASSERT_EQ(json["cells"].size(), 2u);
    EXPECT_EQ(json["cells"][1]["cell"], 4);
    // Cell 4 starts at 4 * 50 = 200 m, and it is listed second, after cell 1.
    EXPECT_EQ(json["cells"][1]["metre"], 200);
    EXPECT_EQ(json["cells"][1]["kind_name"], "signal");
    EXPECT_EQ(json["cells"][1]["val3"], -1);
}

TEST(ScencDump, PlanSummaryMeasuresTheComputedPoints) {
    Plan plan = dump_plan();
    PlanSummary summary = summarize_plan(plan);
    EXPECT_EQ(summary.points, 6);
    // Computed points run from index 2 up to computed_end - 1, here 2..4.
    EXPECT_EQ(summary.computed_points, 3);
    EXPECT_DOUBLE_EQ(summary.length, 1 + 1 + 5 + 4);  // (0,0) (0,1) (0,2) (3,6) (3,2)
    EXPECT_EQ(summary.x_max, 3);
    EXPECT_EQ(summary.y_max, 6);
    EXPECT_EQ(summary.end_y, 2);
    EXPECT_NE(plan_summary_text(plan).find("computed points: 3 (2..4)"), std::string::npos);

    nlohmann::json json = plan_json(plan);
    EXPECT_EQ(json["computed_points"], 3);
    EXPECT_EQ(json["length"], 11.0);

    plan.origin_set = false;
    plan.computed_end = 2;
    // Without an origin, or with computed_end at 2, no point counts as computed.
    EXPECT_EQ(plan_json(plan)["computed_points"], 0);
}

TEST(ScencDump, RecordJsonHoldsTheFilledRecords) {
    nlohmann::json json = records_json(dump_model().records);
    // The JSON holds only records 1, 80 and 86, in slot order.
    ASSERT_EQ(json["records"].size(), 3u);
    EXPECT_EQ(json["records"][0]["slot"], 1);
    EXPECT_EQ(json["records"][0]["text"], "S. BENEDETTO \xC3\x88");
    EXPECT_EQ(json["records"][2]["role"], "train identity");
}

TEST(ScencDump, ValuesAreShownInTheAuthorsUnits) {
    Model model = dump_model();
    model.cells[1].val2 = 2485;
    // Turning cell 3 into a slowdown start makes the default listing cells 1, 3 and 4, so cell 4
    // sits at index 2 of the JSON below.
    model.cells[3] = {cell_kind::slowdown_start, 80, 80, 0, 0, 0, 0, 0, 31, 0, 100};
    std::string cells = cells_table(model.cells, {});
    const char* const cell_texts[] = {
        "\n         -      1      50   0 markers ",  // cell 1 names its markers, not "empty"
        "marker 5121, plain contest code 2485, speed limit 0 km/h",
        "\n     0+100      3     150   3 slowdown start",  // written 50 m before its cell
        "v 80 km/h, d_v 80 km/h, f_tt 0, speed limit 155 km/h, gradient none\n",
        "\n     0+150      4     200   1 signal",
        // The packed codes come back as the row's fields; -1 packs s3 -1 and d3 9.
        "  sx 2, s1 4, s2 0, s3 -1, rapp 0, dx 2, d1 1, d2 0, d3 9, tempo 101, speed limit "
        "160 km/h, gradient -8 \u2030, approach mark 81 of no signal or stop here, mountain "
        "type 3\n",
    };
    for (const char* text : cell_texts) EXPECT_NE(cells.find(text), std::string::npos) << text;

    // Positions print in metres and as km+m: 12850 becomes 12+850, and -500 becomes -0+500.
    model.records[1].position = 12850;
    model.records[1].zone_start = -500;
    // 39000 s reads as 10:50:00, and record 2's 40000 s reads as 11:06:40.
    model.records[1].time_s = 39000;
    model.records[2] = model.records[1];
    model.records[2].time_s = 40000;  // the last station: its time is the arrival
    model.records[84].zone_start = 130;
    model.records[84].zone_end = 243000;
    model.records[84].position = 14;
    // The values 10, 49 and 40 read together as the hours, minutes and seconds of the start clock.
    model.records[86].par_c = 10;
    model.records[86].par_d = 49;
    model.records[86].par_e = 40;
    std::string records = records_table(model.records);
    const char* const record_texts[] = {
        ("position 12850 m (12+850), stretch start -500 m (-0+500), stretch end 0 m (0+000), "
         "departure 10:50:00\n"),
        "arrival 11:06:40\n",
        "braked mass 130 %, route length 243000 m (243+000), cars 14\n",
        "start clock 10:49:40\n",
    };
    for (const char* text : record_texts) EXPECT_NE(records.find(text), std::string::npos) << text;

    nlohmann::json json = records_json(model.records);
    const nlohmann::json& units = json["records"][0]["units"];
    EXPECT_EQ(units["time_s"]["value"], "10:50:00");
    EXPECT_EQ(units["time_s"]["unit"], "hh:mm:ss");
    EXPECT_EQ(units["position"]["value"]["km"], "12+850");
    nlohmann::json cell_units = cells_json(model.cells, {})["cells"][0]["units"];
    EXPECT_EQ(cell_units["val1"]["label"], "marker");
    EXPECT_EQ(cells_json(model.cells, {})["cells"][2]["units"]["gradient"]["value"], -8);
    // JSON keeps the stored numbers beside the decoded fields.
    const nlohmann::json signal = cells_json(model.cells, {})["cells"][2];
    EXPECT_EQ(signal["val4"], 8);
    EXPECT_EQ(signal["decoded"]["dx"]["value"], 2);
    EXPECT_EQ(signal["decoded"]["dx"]["stored_in"], "val4");
    EXPECT_EQ(signal["decoded"]["s1"]["meaning"], "first left-hand value");
}

// Packed cell values and approach marks decode back into the fields the rows wrote, and
// --raw adds the stored numbers.
TEST(ScencDump, CellsShowTheRowFieldsTheirValuesPack) {
    Model model = testing::model_with_cells(20);
    model.cells[12] = {
        cell_kind::signal, 41, 11, 0, 8, 0, 0, 0, 31, 100, 100};  // 2, 4 1 0 / 2, 1 1 0
    // Eight cells before cell 12 is step 4 of its approach (12 - 2 * 4), so byte 84 is labelled
    // with that signal.
    model.cells[4].approach = 84;                                 // 8 cells before
    model.cells[5] = {cell_kind::speed_boards, 2828, 1200, 3232, 21, 0, 0, 0, 31, 100, 100};
    model.cells[16] = {cell_kind::station_stop, 1, 0, 0, 0, 0, 0, 0, 31, 100, 100};
    model.cells[15].approach = 81;  // the cell before the stop
    model.cells[17] = {cell_kind::code_change, 180, 0, 0, 0, 0, 0, 0, 31, 100, 100};
    const struct {
        std::size_t cell;
        const char* values;
    } cases[] = {
        {12, "sx 2, s1 4, s2 1, s3 0, rapp 0, dx 2, d1 1, d2 1, d3 0, tempo 0,"},
        {4, "approach 4 of the signal at 0+550 (cell 12)"},
        {5,
         "vas 140 km/h, vbs 60 km/h, vcs 160 km/h, strisces 2, vad 140 km/h, vbd 0 km/h, "
         "vcd 160 km/h, strisced 1,"},
        {15, "approach 1 of the station stop in cell 16"},
        {17, "value 180,"},
    };
    CellSelection selection{.all = true, .stretch = {}};
    const std::string table = cells_table(model.cells, selection);
    for (const auto& c : cases) {
        // A row is found by its cell number between spaces. This needs the first such match in the
        // table to be that cell's row.
        const std::string cell = " " + std::to_string(c.cell) + " ";
        const std::size_t row = table.find(cell);
        ASSERT_NE(row, std::string::npos) << cell;
        const std::string line = table.substr(row, table.find('\n', row) - row);
        EXPECT_NE(line.find(c.values), std::string::npos) << line;
    }
    // Without raw the stored-value columns are absent; raw adds them beside the decoded fields.
    EXPECT_EQ(table.find("val1"), std::string::npos);
    selection.raw = true;
    const std::string raw = cells_table(model.cells, selection);
    EXPECT_NE(raw.find("val1   val2"), std::string::npos) << raw;
    EXPECT_NE(raw.find("   2828   1200   3232     21"), std::string::npos) << raw;
}

TEST(ScencDump, StretchListsOnlyItsCells) {
    Model model = testing::model_with_cells(300);
    for (std::size_t i : {159u, 160u, 190u, 191u}) model.cells[i].kind = cell_kind::signal;
    // Cells 160 and 190 start at 8000 and 9500 m, the two ends of the stretch, so both are listed;
    // cells 159 and 191 fall just outside.
    CellSelection stretch{false, units::Stretch{8000, 9500}};
    std::string table = cells_table(model.cells, stretch);
    EXPECT_NE(table.find("from 8000 m (8+000) to 9500 m (9+500)"), std::string::npos);
    EXPECT_EQ(table.find("    159    7950  "), std::string::npos);
    // The first column shows the written position, 50 m before the cell's own metre.
    EXPECT_NE(table.find("\n     7+950    160    8000   1 signal"), std::string::npos) << table;
    EXPECT_NE(table.find("\n     9+450    190    9500   1 signal"), std::string::npos) << table;
    EXPECT_EQ(table.find("    191    9550  "), std::string::npos);
    nlohmann::json json = cells_json(model.cells, stretch);
    EXPECT_EQ(json["cells"].size(), 2u);
    EXPECT_EQ(json["stretch"]["to_m"], 9500);
}

TEST(ScencDump, StretchOnARecordFileListsItsStationsAndBoards) {
    Model model = dump_model();
    model.records[1].position = 8700;  // inside
    model.records[2] = model.records[1];
    model.records[2].text = "TESSALTO";
    model.records[2].position = 9600;  // past the stretch's end
    model.records[79].text = "(Km 341+000)";
    // The boards stand where their cells put them: 80 on the stretch's last metre, 79 before.
    model.cells = testing::model_with_cells(200).cells;
    model.cells[191] = {cell_kind::sign_board, 80, 0, 0, 0, 0, 0, 0, 31, 100, 100};
    model.cells[160] = {cell_kind::sign_board, 79, 0, 0, 0, 0, 0, 0, 31, 100, 100};
    // A board's position is one cell before its cell's metre: 191 * 50 - 50 = 9500 and 160 * 50 -
    // 50 = 7950.
    EXPECT_EQ(board_positions(model.cells), (std::map<int, std::int64_t>{{79, 7950}, {80, 9500}}));

    // With both a stretch and board positions, the listing keeps the station at 8700 and board 80
    // at 9500. It drops the station at 9600 and board 79 at 7950.
    RecordSelection selection{units::Stretch{8000, 9500}, board_positions(model.cells)};
    std::string table = records_table(model.records, selection);
    EXPECT_NE(table.find("stations and sign boards from 8000 m (8+000) to 9500 m (9+500)\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("S. BENEDETTO"), std::string::npos) << table;
    EXPECT_NE(table.find("(Km 341+500)"), std::string::npos) << table;
    // The train identity and the cleared folds are neither stations nor boards, so the stretch
    // listing leaves them out as well.
    for (const char* left_out : {"TESSALTO", "(Km 341+000)", "train identity", "cleared"}) {
        EXPECT_EQ(table.find(left_out), std::string::npos) << left_out << "\n" << table;
    }
    nlohmann::json json = records_json(model.records, selection);
    ASSERT_EQ(json["records"].size(), 2u);
    EXPECT_EQ(json["records"][0]["slot"], 1);
    EXPECT_EQ(json["records"][1]["slot"], 80);
    EXPECT_EQ(json["stretch"]["from_m"], 8000);

    // Without the cells the boards cannot be placed, and the listing says so.
    selection.board_positions.reset();
    // With the board positions removed, stations are still placed by their own position field;
    // only the boards are dropped.
    table = records_table(model.records, selection);
    EXPECT_NE(table.find("(sign boards not placed: no cell file)"), std::string::npos) << table;
    EXPECT_EQ(table.find("(Km 341+500)"), std::string::npos) << table;
    EXPECT_NE(table.find("S. BENEDETTO"), std::string::npos) << table;
}

}  // namespace
}  // namespace scenario::scenc
