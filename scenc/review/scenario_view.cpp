/*
 * Turns a compiled scenario's track cells and numbered records into the names, roles and labelled
 * values that review output shows. Records are classified by slot: fixed slots have set roles, and
 * the rest are stations or sign boards, judged either by content (record_role) or by which slots
 * sign-board cells point at (station_slots). cell_meanings and record_meanings build FieldMeaning
 * lists of field, label, shown text, JSON value and unit, which meaning_of searches by field name.
 * cell_runs groups neighbouring cells by one byte field, the decoded_* functions render decoded
 * rows as text or JSON, and approach_text links an approach byte to its signal or stop.
 */
#include "scenc/review/scenario_view.h"

#include <map>
#include <set>

#include "compiler/decoded_values.h"
#include "scenc/common/input_files.h"
#include "scenc/common/units.h"

namespace scenario::scenc {

std::string cell_kind_name(std::uint8_t kind) {
    // Built once on the first call; any kind not listed here comes back as "unknown".
    static const std::map<std::uint8_t, const char*> names{
        {cell_kind::empty, "empty"},
        {cell_kind::signal, "signal"},
        {cell_kind::slowdown_end, "slowdown end"},
        {cell_kind::slowdown_start, "slowdown start"},
        {cell_kind::slowdown_advance, "slowdown advance point"},
        {cell_kind::slowdown_warning, "slowdown warning board"},
        {cell_kind::speed_boards, "speed boards"},
        {cell_kind::station_stop, "station stop"},
        {cell_kind::mountain_marker, "mountain marker"},
        {cell_kind::code_change, "code change"},
        {cell_kind::code_change_plain, "code change, no value"},
        {cell_kind::sign_board, "sign board"},
    };
    auto found = names.find(kind);
    return found == names.end() ? "unknown" : found->second;
}

// Only kind, val1 to val4, signal_time and approach count, so a cell that differs from an empty
// one just in mountain, speed limit, gradient or adhesion holds no feature.
bool holds_feature(const TrackCell& cell) {
    return cell.kind != 0 || cell.val1 != 0 || cell.val2 != 0 || cell.val3 != 0 || cell.val4 != 0 ||
           cell.signal_time != 0 || cell.approach != 0;
}

// Compares against a value-initialised record, so every field, text included, must be at its
// default.
bool is_cleared(const ScenarioRecord& record) {
    return record == ScenarioRecord{};
}

namespace {

// A sign board's record holds its text and nothing else.
bool looks_like_sign_board(const ScenarioRecord& record) {
    // Clears the text on a copy so the caller's record is left alone; a record with empty text is
    // never taken for a sign board, even when cleared.
    ScenarioRecord numbers = record;
    numbers.text.clear();
    return !record.text.empty() && is_cleared(numbers);
}

}  // namespace

// The fixed slots are matched first and get their role whatever they hold. Any other slot yields
// an empty role when it is 0, lies past last_sign_board or is cleared; otherwise its content
// decides between sign board and station.
std::string record_role(int slot, const ScenarioRecord& record) {
    switch (slot) {
        case record_slot::progressive_three:
            return "km reference 3";
        case record_slot::progressive_two:
            return "km reference 2";
        case record_slot::progressive_one:
            return "km reference 1";
        case record_slot::totals:
            return "totals";
        case record_slot::route_identity:
            return "route identity";
        case record_slot::train_identity:
            return "train identity";
        default:
            break;
    }
    if (slot == 0 || slot > record_slot::last_sign_board || is_cleared(record)) return "";
    return looks_like_sign_board(record) ? "sign board" : "station";
}

// Scans slots 1 to last_sign_board and keeps the highest one whose role is station; returns 0 when
// there is none.
int terminus_slot(const std::array<ScenarioRecord, record_count>& records) {
    int last = 0;
    for (int slot = 1; slot <= record_slot::last_sign_board; ++slot) {
        if (record_role(slot, records[slot]) == "station") last = slot;
    }
    return last;
}

// Unlike record_role, this judges by the cells: a slot counts as a sign board only when some
// sign_board cell names it in val1, so a text-only record that no cell names is listed as a
// station. Slots come out in ascending order.
std::vector<int> station_slots(const Model& model) {
    std::set<int> sign_boards;
    for (const TrackCell& cell : model.cells) {
        if (cell.kind == cell_kind::sign_board) sign_boards.insert(cell.val1);
    }
    std::vector<int> slots;
    for (int slot = 1; slot <= record_slot::last_sign_board; ++slot) {
        if (!is_cleared(model.records[slot]) && !sign_boards.contains(slot)) slots.push_back(slot);
    }
    return slots;
}

// Every cell byte under its field name, in a fixed order.
std::vector<RawField> raw_fields(const TrackCell& c) {
    return {{"kind", c.kind},         {"val1", c.val1},         {"val2", c.val2},
            {"val3", c.val3},         {"val4", c.val4},         {"signal_time", c.signal_time},
            {"approach", c.approach}, {"mountain", c.mountain}, {"speed_limit", c.speed_limit},
            {"gradient", c.gradient}, {"adhesion", c.adhesion}};
}

// The record's numbers only; its text is not among the raw fields.
std::vector<RawField> raw_fields(const ScenarioRecord& r) {
    return {{"kind", r.kind},         {"zone_start", r.zone_start}, {"zone_end", r.zone_end},
            {"position", r.position}, {"opt_a", r.opt_a},           {"par_a", r.par_a},
            {"par_b", r.par_b},       {"par_c", r.par_c},           {"par_d", r.par_d},
            {"par_e", r.par_e},       {"opt_b", r.opt_b},           {"opt_c", r.opt_c},
            {"opt_d", r.opt_d},       {"opt_e", r.opt_e},           {"time_s", r.time_s}};
}

namespace {

// The value carries both the metre count and its km text, and the shown text comes from
// units::position_text.
FieldMeaning position(const char* field, const char* label, std::int64_t metres) {
    return {field,
            label,
            units::position_text(metres),
            {{"m", metres}, {"km", units::km_and_metres(metres)}},
            "m"};
}
FieldMeaning clock(const char* field, const char* label, std::int64_t seconds) {
    std::string time = units::clock_time(seconds);
    return {field, label, time, time, "hh:mm:ss"};
}
FieldMeaning speed(const char* field, const char* label, int kmh) {
    return {field, label, std::to_string(kmh) + " km/h", kmh, "km/h"};
}
// The unit follows the number after a space only when given: a braked mass of 85 with unit "%"
// shows as "85 %", a car count of 12 as "12".
FieldMeaning plain(const char* field, const char* label, std::int64_t value,
                   const std::string& unit = "") {
    std::string shown = std::to_string(value) + (unit.empty() ? "" : " " + unit);
    return {field, label, shown, value, unit};
}

// Only the three kinds whose val1 points elsewhere, at a warning board number or a record slot,
// get a meaning here; every other kind adds nothing.
void add_feature_meanings(std::vector<FieldMeaning>& m, const TrackCell& c) {
    switch (c.kind) {
        case cell_kind::slowdown_warning:
            m.push_back(plain("val1", "warning board", c.val1));
            break;
        case cell_kind::station_stop:
            m.push_back(plain("val1", "station record", c.val1));
            break;
        case cell_kind::sign_board:
            m.push_back(plain("val1", "board text record", c.val1));
            break;
        default:
            break;
    }
}

void add_station_meanings(std::vector<FieldMeaning>& m, const ScenarioRecord& r, bool terminus) {
    m.push_back(position("position", "position", r.position));
    m.push_back(position("zone_start", "stretch start", r.zone_start));
    m.push_back(position("zone_end", "stretch end", r.zone_end));
    // The timetable holds the departure at the origin and the stops, the arrival at the end;
    // a station the train passes has no time.
    if (r.time_s != 0) m.push_back(clock("time_s", terminus ? "arrival" : "departure", r.time_s));
}

// record_meanings calls this after the station lines, but a slot gets at most one set: fixed slots
// never have the station role, and station slots fall to the default here.
void add_fixed_slot_meanings(std::vector<FieldMeaning>& m, int slot, const ScenarioRecord& r) {
    switch (slot) {
        case record_slot::progressive_one:
        case record_slot::progressive_two:
        case record_slot::progressive_three:
            m.push_back(position("zone_start", "from", r.zone_start));
            m.push_back(position("zone_end", "kilometric value", r.zone_end));
            m.push_back(plain("position", "direction", r.position));
            break;
        case record_slot::totals:
            m.push_back(plain("zone_start", "braked mass", r.zone_start, "%"));
            m.push_back(position("zone_end", "route length", r.zone_end));
            m.push_back(plain("position", "cars", r.position));
            break;
        case record_slot::route_identity:
            m.push_back(plain("zone_start", "background 1", r.zone_start));
            m.push_back(plain("position", "background 2", r.position));
            m.push_back(plain("zone_end", "background 3", r.zone_end));
            m.push_back(plain("par_a", "marker", r.par_a));
            m.push_back(plain("time_s", "weighted contest code", r.time_s));
            break;
        case record_slot::train_identity:
            m.push_back(position("zone_start", "signal repetition from", r.zone_start));
            m.push_back(position("zone_end", "signal repetition to", r.zone_end));
            m.push_back(plain("position", "codes", r.position));
            m.push_back(plain("par_a", "sand", r.par_a));
            // Hours, minutes and seconds: each of the three shows the whole clock.
            for (const char* field : {"par_c", "par_d", "par_e"}) {
                // For par_c 14, par_d 5 and par_e 30 each entry holds (14 * 60 + 5) * 60 + 30 =
                // 50730 seconds, so meaning_of finds the clock under any of the three fields.
                m.push_back(clock(field, "start clock", (r.par_c * 60 + r.par_d) * 60 + r.par_e));
            }
            break;
        default:
            break;
    }
}

}  // namespace

// Only cell 1 can hold the markers, and only when its val1 equals marker::first_cell.
bool holds_markers(std::size_t index, const TrackCell& cell) {
    return index == 1 && cell.val1 == marker::first_cell;
}

std::string cell_name(std::size_t index, const TrackCell& cell) {
    // A marker cell whose kind is not empty keeps its kind's name, though cell_meanings still
    // reads its val1 and val2 as markers.
    if (holds_markers(index, cell) && cell.kind == cell_kind::empty) return "markers";
    return cell_kind_name(cell.kind);
}

// Marker meanings replace the feature meanings; speed limit and gradient are added for every cell,
// so the list is never empty.
std::vector<FieldMeaning> cell_meanings(std::size_t index, const TrackCell& cell) {
    std::vector<FieldMeaning> m;
    if (holds_markers(index, cell)) {
        m.push_back(plain("val1", "marker", cell.val1));
        m.push_back(plain("val2", "plain contest code", cell.val2));
    } else {
        add_feature_meanings(m, cell);
    }
    m.push_back(speed("speed_limit", "speed limit", units::speed_kmh(cell.speed_limit)));
    std::optional<int> gradient = units::gradient_per_mille(cell.gradient);
    // The shown text always comes from gradient_text, but the value is JSON null when
    // gradient_per_mille yields no number.
    m.push_back({"gradient", "gradient", units::gradient_text(cell.gradient),
                 gradient ? nlohmann::json(*gradient) : nlohmann::json(nullptr), "per mille"});
    return m;
}

std::vector<FieldMeaning> record_meanings(int slot, const ScenarioRecord& record, bool terminus) {
    std::vector<FieldMeaning> m;
    // Station lines come only for records that record_role takes for stations; the fixed-slot
    // lines follow.
    if (record_role(slot, record) == "station") add_station_meanings(m, record, terminus);
    add_fixed_slot_meanings(m, slot, record);
    return m;
}

// Returns the first meaning with that field, or nullptr; the pointer refers into the vector and is
// good only while the vector lives unchanged.
const FieldMeaning* meaning_of(const std::vector<FieldMeaning>& meanings, std::string_view field) {
    for (const FieldMeaning& m : meanings) {
        if (m.field == field) return &m;
    }
    return nullptr;
}

// Splits the cells into maximal runs of equal values in the chosen byte, with inclusive first and
// last indexes that cover every cell once, in order. For bytes 3, 3, 5 it yields {0, 1, 3} and {2,
// 2, 5}; no cells give no runs.
std::vector<CellRun> cell_runs(const std::vector<TrackCell>& cells,
                               std::uint8_t TrackCell::*field) {
    std::vector<CellRun> runs;
    for (std::size_t first = 0; first < cells.size();) {
        const std::uint8_t byte = cells[first].*field;
        std::size_t last = first;
        while (last + 1 < cells.size() && cells[last + 1].*field == byte) ++last;
        runs.push_back({first, last, byte});
        first = last + 1;
    }
    return runs;
}

// Zero means no mountain; any other byte shows as its type number, so 2 becomes "type 2".
std::string mountain_text(std::uint8_t byte) {
    return byte == 0 ? "none" : "type " + std::to_string(byte);
}

namespace {

// Only these units are appended to a shown decoded value; any other unit leaves the bare number.
bool is_measure(std::string_view unit) {
    return unit == "m" || unit == "km/h" || unit == "%";
}

// Each decoded value becomes a field with its name, number, unit, meaning and storage place; only
// a station row's kind has its meaning extended by station_kind_meaning of the value.
std::vector<DecodedField> fields_of(const std::vector<DecodedValue>& values) {
    std::vector<DecodedField> fields;
    for (const DecodedValue& v : values) {
        const std::string unit(v.field->unit);
        std::string meaning(v.field->meaning);
        if (v.row == RowKind::station && v.field->name == "kind") {
            meaning += ": " + std::string(station_kind_meaning(v.value));
        }
        fields.push_back({std::string(v.field->name), v.value, unit, meaning,
                          std::string(v.stored_in),
                          std::to_string(v.value) + (is_measure(unit) ? " " + unit : "")});
    }
    return fields;
}

}  // namespace

std::vector<DecodedField> decoded_fields(const TrackCell& cell) {
    return fields_of(decoded_cell(cell));
}

std::vector<DecodedField> decoded_fields(const ScenarioRecord& record) {
    return fields_of(decoded_station(record));
}

// Joins each field as its name, a space and its shown text, separated by commas, such as "a 80
// km/h, b 3"; no fields give an empty line.
std::string decoded_line(const std::vector<DecodedField>& fields) {
    std::string line;
    for (const DecodedField& f : fields)
        line += (line.empty() ? "" : ", ") + f.name + " " + f.shown;
    return line;
}

// Keys the object by field name, so a later field with the same name replaces an earlier one; the
// shown text is left out, as value and unit are there apart.
nlohmann::json decoded_json(const std::vector<DecodedField>& fields) {
    nlohmann::json json = nlohmann::json::object();
    for (const DecodedField& f : fields) {
        json[f.name] = {{"value", f.value},
                        {"unit", f.unit},
                        {"meaning", f.meaning},
                        {"stored_in", f.stored_in}};
    }
    return json;
}

// index must lie inside cells, since its approach byte is read before any check. Zero yields no
// text; a byte approach_mark cannot read, or one whose signal or stop is not where its step says,
// gets the closing fallback text.
std::optional<std::string> approach_text(const std::vector<TrackCell>& cells, std::size_t index) {
    const std::uint8_t byte = cells[index].approach;
    if (byte == 0) return std::nullopt;
    const std::optional<ApproachMark> mark = approach_mark(byte);
    const std::string step = mark ? std::to_string(mark->step) : "";
    // A signal marks the cells 2, 4, 6 and 8 before it with its side codes.
    const std::size_t signal = mark ? index + 2 * static_cast<std::size_t>(mark->step) : 0;
    // For a mark with step 3 at cell 100 the signal is looked for in cell 106, and its sides must
    // equal the mark's.
    if (mark && signal < cells.size() && cells[signal].kind == cell_kind::signal &&
        signal_sides(cells[signal]) == mark->sides) {
        const auto written = units::written_position(cell_kind::signal, signal);
        return "approach " + step + " of the signal at " + units::km_and_metres(*written) +
               " (cell " + std::to_string(signal) + ")";
    }
    // A station marks the four cells before its stop cell with 81 to 84, the nearest first.
    const std::size_t stop = mark ? index + static_cast<std::size_t>(mark->step) : 0;
    // The stop lies step cells on, so a mark with step 2 at cell 40 points at cell 42; this is
    // tried only when the signal reading failed and the mark's sides are 8.
    if (mark && mark->sides == 8 && stop < cells.size() &&
        cells[stop].kind == cell_kind::station_stop) {
        return "approach " + step + " of the station stop in cell " + std::to_string(stop);
    }
    return "approach mark " + std::to_string(byte) + " of no signal or stop here";
}

// A positive length in the totals record wins; otherwise the length is 50 m per cell, so 1200
// cells give 60000.
std::int32_t route_length(const Model& model) {
    std::int32_t declared = model.records[record_slot::totals].zone_end;
    if (declared > 0) return declared;
    return static_cast<std::int32_t>(model.cells.size()) * 50;
}

}  // namespace scenario::scenc
