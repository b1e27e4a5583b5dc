/*
 * Builds the self-contained HTML review page of a compiled scenario. view_data gathers one JSON
 * object from the model and plan: profile runs per lane, stations, features, slowdown stretches,
 * the timetable diagram, thinned plan levels and every cell's position, adding source-row places
 * only when SourceRows is given. view_page_with_data copies the page built into the program and
 * writes the live-server JSON and that data in place of their marks, escaping each "<" first.
 * run_view is the command: it checks the output name, loads the compiled files, reads the two
 * scenario texts when both are given, and writes the page.
 */
#include "scenc/review/view.h"

#include <cmath>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "compiler/numeric.h"
#include "compiler/row_grammar.h"
#include "io/file_output.h"
#include "scenc/common/input_files.h"
#include "scenc/common/terminal_text.h"
#include "scenc/common/units.h"
#include "scenc/review/compiled_files.h"
#include "scenc/review/scenario_view.h"
#include "scenc/review/timetable_diagram.h"

// The page's HTML, script and style, built into the program (CMakeLists.txt).
extern "C" const char view_page_start[];
// The page's bytes run from view_page_start up to view_page_end, so its length is their difference
// and no terminator is needed.
extern "C" const char view_page_end[];

namespace scenario::scenc {

namespace {

using nlohmann::json;

// The page draws the coarsest plan whose tolerance is below half a pixel at its zoom; the
// finest one is for a few hundred metres across the screen.
constexpr double plan_tolerances[] = {0.1, 1.0, 8.0, 64.0};

// Where the page's script finds its data, and where a served page finds its server.
constexpr std::string_view data_mark = "/*@SCENARIO_DATA@*/null";
// Each whole mark, comment and trailing null alike, is replaced by JSON; in the page as built, the
// script reads null there.
constexpr std::string_view live_mark = "/*@LIVE_SERVER@*/null";

// A cell's first metre, computed in 64 bits.
std::int64_t metre_of(std::size_t cell) {
    return static_cast<std::int64_t>(cell) * cell_length;
}

// A label and value pair, the form in which every listed line reaches the page.
json shown(std::string_view label, const std::string& value) {
    return json::array({label, value});
}

std::string with_unit(std::int64_t value, std::string_view unit) {
    return std::to_string(value) + " " + std::string(unit);
}

// ---- Sources -------------------------------------------------------------------------

void add_source(json& entry, const SourceRow* row) {
    // A null row leaves the entry without an "s" place.
    if (row != nullptr) entry["s"] = row->place();
}

// Null when no source rows were read, so callers need not check rows themselves.
const SourceRow* row_near(const SourceRows* rows, RowKind kind, std::int64_t metre) {
    return rows == nullptr ? nullptr : rows->nearest(kind, metre);
}

// ---- Profiles ------------------------------------------------------------------------

struct ProfileLane {
    // The key under "profiles" in the page data.
    const char* name;
    // Which cell byte the lane follows, passed to cell_runs.
    std::uint8_t TrackCell::*field;
    // The kind of source row a run's place is looked up in; empty means no place.
    std::optional<RowKind> rows;
    // The value the lane plots and the text shown for it.
    std::optional<int> (*value)(std::uint8_t);
    // value may give no number, which becomes null in the run, while text is always shown.
    std::string (*text)(std::uint8_t);
};

std::optional<int> speed_value(std::uint8_t b) {
    return units::speed_kmh(b);
}
std::string speed_text(std::uint8_t b) {
    return with_unit(units::speed_kmh(b), "km/h");
}
// The byte itself is the plotted value, so adhesion and mountain never plot null.
std::optional<int> plain_value(std::uint8_t b) {
    return b;
}
std::string plain_text(std::uint8_t b) {
    return std::to_string(b);
}

// The four lanes the page plots, each under its name in "profiles"; only gradient uses a value
// function that may give no number.
const ProfileLane profile_lanes[] = {
    {"speed", &TrackCell::speed_limit, RowKind::speed_limit, speed_value, speed_text},
    {"gradient", &TrackCell::gradient, RowKind::gradient, units::gradient_per_mille,
     units::gradient_text},
    {"adhesion", &TrackCell::adhesion, RowKind::adhesion, plain_value, plain_text},
    {"mountain", &TrackCell::mountain, RowKind::mountain, plain_value, mountain_text},
};

// Runs of equal cells: [first cell, last cell, value or null, shown text, source].
json profile_runs(const Model& model, const ProfileLane& lane, const SourceRows* rows) {
    json runs = json::array();
    // Each run is first cell, last cell, value or null and text, and gains a fifth element, the
    // place of the nearest source row of the lane's kind to the run's first metre, when one is
    // found.
    for (const CellRun& r : cell_runs(model.cells, lane.field)) {
        std::optional<int> value = lane.value(r.byte);
        json run =
            json::array({r.first, r.last, value ? json(*value) : json(nullptr), lane.text(r.byte)});
        const SourceRow* row = lane.rows ? row_near(rows, *lane.rows, metre_of(r.first)) : nullptr;
        // Mountain runs with byte 0 are stretches with no mountain and get no place even when a
        // row is near.
        if (row != nullptr && (r.byte != 0 || lane.field != &TrackCell::mountain)) {
            run.push_back(row->place());
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

// ---- Features ------------------------------------------------------------------------

std::string record_text(const Model& model, int slot) {
    // The slot comes from a cell's val1, so it is range-checked: an out-of-range slot shows as
    // placeholder text instead of indexing past the records.
    if (slot < 0 || slot >= record_count) return "(no record " + std::to_string(slot) + ")";
    return single_byte_to_utf8(model.records[slot].text);
}

struct FeatureShape {
    const char* category;  // the lane the page draws it in
    // Heading of the feature entry, "t" in the page data.
    const char* title;
    // Kind of source row looked up for the feature; every shape below sets one.
    std::optional<RowKind> rows;
};

// Only these kinds become features; empty cells, mountain markers and any unlisted kind get no
// shape and are skipped. Both code-change kinds share one shape.
std::optional<FeatureShape> shape_of(std::uint8_t kind) {
    switch (kind) {
        case cell_kind::signal:
            return FeatureShape{"signal", "signal", RowKind::signal};
        case cell_kind::slowdown_start:
            return FeatureShape{"slowdown", "slowdown start", RowKind::slowdown};
        case cell_kind::slowdown_end:
            return FeatureShape{"slowdown", "slowdown end", RowKind::slowdown};
        case cell_kind::slowdown_advance:
            return FeatureShape{"slowdown", "slowdown advance point", RowKind::slowdown};
        case cell_kind::slowdown_warning:
            return FeatureShape{"slowdown", "slowdown warning board", RowKind::slowdown};
        case cell_kind::speed_boards:
            return FeatureShape{"board", "maximum-speed boards", RowKind::speed_board};
        case cell_kind::sign_board:
            return FeatureShape{"board", "route sign board", RowKind::sign_board};
        case cell_kind::station_stop:
            return FeatureShape{"stop", "station stop cell", RowKind::station};
        case cell_kind::code_change:
        case cell_kind::code_change_plain:
            return FeatureShape{"code", "code-change point", RowKind::code_drop};
        default:
            return std::nullopt;
    }
}

// Lines shown for a feature, by kind. For a slowdown, d_v appears only when nonzero and the
// whole-train flag only for start and end; a warning board with val1 2 shows "2 of 4". A plain
// code change and any other kind give no lines.
json feature_values(const Model& model, const TrackCell& c) {
    json lines = json::array();
    switch (c.kind) {
        case cell_kind::signal:
        case cell_kind::speed_boards:
            // The row's fields, decoded from the packed cell values, each with its meaning.
            for (const DecodedField& f : decoded_fields(c)) {
                lines.push_back(shown(f.name + " (" + f.meaning + ")", f.shown));
            }
            break;
        case cell_kind::slowdown_start:
        case cell_kind::slowdown_end:
        case cell_kind::slowdown_advance:
            lines.push_back(shown("speed", with_unit(c.val1, "km/h")));
            if (c.val2 != 0) lines.push_back(shown("speed d_v", with_unit(c.val2, "km/h")));
            if (c.kind != cell_kind::slowdown_advance) {
                lines.push_back(shown("whole train", c.val3 != 0 ? "yes" : "no"));
            }
            break;
        case cell_kind::slowdown_warning:
            lines.push_back(shown("board", std::to_string(c.val1) + " of 4"));
            break;
        case cell_kind::sign_board:
            lines.push_back(shown("text", record_text(model, c.val1)));
            break;
        case cell_kind::station_stop:
            lines.push_back(shown("station", record_text(model, c.val1)));
            break;
        case cell_kind::code_change:
            lines.push_back(shown("code value", std::to_string(c.val1)));
            break;
        default:
            break;
    }
    return lines;
}

// A station stop cell names its station's row; every other feature the nearest row of
// its kind.
const SourceRow* feature_row(const Model& model, const TrackCell& c, std::size_t index,
                             const FeatureShape& shape, const SourceRows* rows) {
    // A stop cell whose val1 is not a record slot from 1 to record_count - 1 falls back to the
    // nearest station row by its own metre.
    if (rows == nullptr || !shape.rows) return nullptr;
    if (c.kind == cell_kind::station_stop && c.val1 > 0 && c.val1 < record_count) {
        return rows->station_at(model.records[c.val1].position);
    }
    return rows->nearest(*shape.rows, metre_of(index));
}

// One entry per cell with a shape, in cell order: cell "c", lane "k", title "t", lines "l",
// written position "w" when units gives one, and source "s" when a row is found.
json features(const Model& model, const SourceRows* rows) {
    json list = json::array();
    for (std::size_t i = 0; i < model.cells.size(); ++i) {
        const TrackCell& c = model.cells[i];
        std::optional<FeatureShape> shape = shape_of(c.kind);
        if (!shape) continue;
        json entry{
            {"c", i}, {"k", shape->category}, {"t", shape->title}, {"l", feature_values(model, c)}};
        // Where the row put it, which for most kinds is 50 m before the cell's first metre.
        if (std::optional<std::int64_t> written = units::written_position(c.kind, i)) {
            entry["w"] = units::km_and_metres(*written);
        }
        const SourceRow* row = feature_row(model, c, i, *shape, rows);
        add_source(entry, row);
        // The compile adds code-change points around slowdowns that no row asks for.
        if (rows != nullptr && row == nullptr && c.kind == cell_kind::code_change) {
            entry["l"].push_back(shown("placed by", "the compile, around a slowdown"));
        }
        list.push_back(std::move(entry));
    }
    return list;
}

// The first stop cell naming the slot, or none; each call scans every cell.
std::optional<std::size_t> stop_cell_of(const Model& model, int slot) {
    for (std::size_t i = 0; i < model.cells.size(); ++i) {
        if (model.cells[i].kind == cell_kind::station_stop && model.cells[i].val1 == slot) return i;
    }
    return std::nullopt;
}

// A station's values as dump shows them (position, stretch, departure or arrival), then
// what the page adds.
json station_lines(const Model& model, int slot, bool terminus, std::optional<std::size_t> stop) {
    // record_meanings supplies the position, stretch and time lines, so the lines added here say
    // what it leaves out: the passing case, the kind, the stop cell and the slot.
    const ScenarioRecord& r = model.records[slot];
    json lines = json::array();
    for (const FieldMeaning& meaning : record_meanings(slot, r, terminus)) {
        lines.push_back(shown(meaning.label, meaning.shown));
    }
    if (r.time_s == 0) lines.push_back(shown("time", "none: the train passes"));
    lines.push_back(shown("kind", std::to_string(r.kind)));
    lines.push_back(shown("stop cell", stop ? std::to_string(*stop) : "none"));
    lines.push_back(shown("record slot", std::to_string(slot)));
    return lines;
}

json stations(const Model& model, const SourceRows* rows) {
    json list = json::array();
    const std::vector<int> slots = station_slots(model);
    for (int slot : slots) {
        const ScenarioRecord& r = model.records[slot];
        std::optional<std::size_t> stop = stop_cell_of(model, slot);
        // The terminus is the last slot station_slots lists, the highest one, so its time reads as
        // arrival; slots cannot be empty inside the loop, so back is valid.
        json entry{{"n", single_byte_to_utf8(r.text)},
                   {"p", r.position},
                   {"a", r.zone_start},
                   {"b", r.zone_end},
                   {"l", station_lines(model, slot, slot == slots.back(), stop)}};
        if (stop) entry["stop"] = *stop;
        // The station's source row is found by its position, not by its stop cell.
        if (rows != nullptr) add_source(entry, rows->station_at(r.position));
        list.push_back(std::move(entry));
    }
    return list;
}

// Each slowdown from its start cell to the first end cell after it.
json slowdown_stretches(const Model& model) {
    // Each entry is start cell, end cell and speed: a start at cell 10 with 60 in val1 and the
    // next end at cell 25 gives 10, 25 and "60 km/h". With no end after it, the stretch runs to
    // the last cell.
    json list = json::array();
    const auto& cells = model.cells;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].kind != cell_kind::slowdown_start) continue;
        std::size_t end = i;
        while (end + 1 < cells.size() && cells[end].kind != cell_kind::slowdown_end) ++end;
        list.push_back(json::array({i, end, with_unit(cells[i].val1, "km/h")}));
    }
    return list;
}

// ---- Plan ----------------------------------------------------------------------------

double distance_to_chord(const Plan& plan, std::int32_t a, std::int32_t b, std::int32_t p) {
    // Perpendicular distance of p from the line through a and b, as the cross product over the
    // chord length; when a and b coincide, the plain distance from a.
    double dx = plan.x[b] - plan.x[a], dy = plan.y[b] - plan.y[a];
    double px = plan.x[p] - plan.x[a], py = plan.y[p] - plan.y[a];
    double length = std::hypot(dx, dy);
    if (length == 0) return std::hypot(px, py);
    return std::abs(dx * py - dy * px) / length;
}

// Decimetres are finer than any screen shows and keep the numbers short.
std::int64_t decimetres(double metres) {
    // For 123.456 m the product 1234.56 rounds to 1235.
    return round_half_even(metres * 10);
}

json plan_levels(const Plan& plan) {
    json levels = json::array();
    // No levels when the plan is absent or has no origin; otherwise one per tolerance, coarsest
    // last, each listing its kept points as flat triples of index, x and y in decimetres.
    if (!plan.exists() || !plan.origin_set) return levels;
    for (double tolerance : plan_tolerances) {
        json points = json::array();
        for (std::int32_t p : thinned_plan(plan, tolerance)) {
            points.push_back(p);
            points.push_back(decimetres(plan.x[p]));
            points.push_back(decimetres(plan.y[p]));
        }
        levels.push_back({{"tolerance", tolerance}, {"points", std::move(points)}});
    }
    return levels;
}

json cell_positions(const Model& model) {
    json list = json::array();
    for (std::size_t i = 0; i < model.cells.size(); ++i) {
        // Text position of each cell's first metre, indexed like the cells.
        list.push_back(units::km_and_metres(metre_of(i)));
    }
    return list;
}

// Inside a script element "</" would end it and "<!--" would make the parser swallow the
// page's own script after it; a "<" only ever stands inside a JSON string, where \u003c is
// the same character.
std::string script_safe(const std::string& json_text) {
    std::string safe;
    // Each "<" grows the text by five bytes, so the reserve is only a lower bound.
    safe.reserve(json_text.size());
    for (char c : json_text) {
        if (c == '<') {
            safe += "\\u003c";
        } else {
            safe += c;
        }
    }
    return safe;
}

}  // namespace

// Thins the plan's computed points 0 to computed_end - 1: keeping both ends, it splits each span
// at its point farthest from the chord while that distance exceeds the tolerance. For (0, 0), (5,
// 0.5), (10, 0) a tolerance of 1 keeps points 0 and 2, while 0.1 keeps all three. Indexes come out
// ascending; none without an origin or computed points.
std::vector<std::int32_t> thinned_plan(const Plan& plan, double tolerance) {
    std::vector<std::int32_t> kept;
    if (!plan.origin_set || plan.computed_end < 1) return kept;
    std::int32_t last = plan.computed_end - 1;
    std::vector<bool> keep(static_cast<std::size_t>(last) + 1, false);
    keep[0] = keep[last] = true;
    // An explicit stack of spans replaces recursion; each span is judged on its own, so the order
    // spans are taken in does not change which points are kept.
    std::vector<std::pair<std::int32_t, std::int32_t>> pending{{0, last}};
    while (!pending.empty()) {
        auto [a, b] = pending.back();
        pending.pop_back();
        double worst = 0;
        std::int32_t worst_at = a;
        for (std::int32_t p = a + 1; p < b; ++p) {
            double d = distance_to_chord(plan, a, b, p);
            // Strictly greater keeps the first of equal distances, and a span whose points all lie
            // on the chord stays at 0 and is not split.
            if (d > worst) worst = d, worst_at = p;
        }
        if (worst <= tolerance) continue;
        keep[worst_at] = true;
        pending.push_back({a, worst_at});
        pending.push_back({worst_at, b});
    }
    for (std::int32_t p = 0; p <= last; ++p) {
        if (keep[p]) kept.push_back(p);
    }
    return kept;
}

// The timetable diagram: every station as [metre, seconds or null, name], and each run
// between timed stations with its fastest path as [metre, seconds] points.
json timetable(const Model& model) {
    // Fastest-path seconds are rounded to tenths, 12.34 becoming 12.3; a run is tight when too
    // fast or when it does not rise.
    const TimetableDiagram diagram = timetable_diagram(model);
    json stations = json::array();
    for (const DiagramStation& s : diagram.stations) {
        stations.push_back(json::array(
            {s.position, s.timed ? json(s.seconds) : json(nullptr), single_byte_to_utf8(s.name)}));
    }
    json runs = json::array();
    for (const DiagramRun& run : diagram.runs) {
        json fastest = json::array();
        for (const DiagramPoint& point : run.fastest) {
            fastest.push_back(json::array({point.metre, std::round(point.seconds * 10) / 10}));
        }
        runs.push_back({{"from", run.run.from},
                        {"to", run.run.to},
                        {"tight", run.run.too_fast() || !run.run.rises()},
                        {"scheduled", duration_text(run.run.scheduled_s)},
                        {"least", duration_text(run.run.least_whole_s())},
                        {"fastest", std::move(fastest)}});
    }
    return {{"stations", std::move(stations)}, {"runs", std::move(runs)}};
}

json view_data(const Model& model, const Plan& plan, const SourceRows* rows) {
    json profiles = json::object();
    for (const ProfileLane& lane : profile_lanes) {
        profiles[lane.name] = profile_runs(model, lane, rows);
    }
    // The title is the route identity text and the train identity text joined by a space;
    // "sources" tells the page whether places were looked up.
    return {{"title", single_byte_to_utf8(model.records[record_slot::route_identity].text) + " " +
                          single_byte_to_utf8(model.records[record_slot::train_identity].text)},
            {"length", route_length(model)},
            {"cellLength", cell_length},
            {"cells", model.cells.size()},
            {"cellPositions", cell_positions(model)},
            {"profiles", std::move(profiles)},
            {"stations", stations(model, rows)},
            {"features", features(model, rows)},
            {"slowdowns", slowdown_stretches(model)},
            {"timetable", timetable(model)},
            {"plan", plan_levels(plan)},
            {"sources", rows != nullptr}};
}

std::string view_page(const Model& model, const Plan& plan, const SourceRows* rows) {
    return view_page_with_data(view_data(model, plan, rows).dump());
}

std::string view_page_with_data(const std::string& data_json, const std::string& live_json) {
    // Copies the built-in page, then replaces the first occurrence of each mark, live first; a
    // page lacking either mark throws logic_error.
    std::string page(view_page_start, static_cast<std::size_t>(view_page_end - view_page_start));
    for (auto [mark, value] :
         {std::pair{live_mark, &live_json}, std::pair{data_mark, &data_json}}) {
        std::size_t at = page.find(mark);
        if (at == std::string::npos) throw std::logic_error("the view page lacks a mark");
        page.replace(at, mark.size(), script_safe(*value));
    }
    return page;
}

int run_view(const ViewRequest& request, std::ostream& out, std::ostream& err) {
    return report_problems(err, [&] {
        // The extension check ignores case, so "route.HTM" passes.
        std::string extension = ascii_lowered(request.output.extension().string());
        if (extension != ".html" && extension != ".htm") {
            throw UsageProblem(request.output.string() + ": the page's name must end in .html");
        }
        CompiledScenario scenario = load_compiled_scenario(request.inputs);
        refuse_mixed_set(scenario);
        // A scenario with no cells is refused before any output file is touched.
        if (scenario.model.cells.empty()) throw UsageProblem("the scenario has no cells to show");
        std::optional<SourceRows> rows;
        // Source places need exactly two scenario texts; any other count builds the page without
        // them, and every place lookup then yields nothing.
        if (request.texts.size() == 2) {
            rows.emplace(read_scenario_text(request.texts[0]), request.texts[0].string(),
                         read_scenario_text(request.texts[1]), request.texts[1].string());
        }
        // The output file is prepared only after all input has been read and checked.
        prepare_output_file(request.output);
        write_file_replacing(request.output,
                             view_page(scenario.model, scenario.plan, rows ? &*rows : nullptr));
        // Success prints the written line and returns 0; problems thrown inside the lambda go to
        // report_problems, which writes them to err.
        out << wrote_line(request.output);
        return 0;
    });
}

}  // namespace scenario::scenc
