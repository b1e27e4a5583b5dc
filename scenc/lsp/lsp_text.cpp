/*
 * EditorText keeps one text in two forms, the Windows-1252 bytes the check reads and the UTF-8 the
 * editor holds, and converts places between them by walking a line's UTF-8 characters in step with
 * its bytes, one byte per character, counting UTF-16 code units for the protocol. Diagnostic and
 * edit ranges go out through position, and client positions come in through byte_place after
 * position_numbers has checked them. Bad client input throws std::invalid_argument with a readable
 * message. The URI helpers split a URI after its last slash, decoding the file name and
 * percent-encoding a new one.
 */
#include "scenc/lsp/lsp_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "compiler/field_reader.h"
#include "compiler/windows_1252.h"

namespace scenario::scenc::lsp {

EditorText EditorText::from_editor(std::string utf8) {
    EditorText text;
    // The conversion reads utf8 before it is moved from, so this order must stay.
    text.single_byte_ = utf8_to_windows_1252(utf8);
    text.utf8_ = std::move(utf8);
    return text;
}

EditorText EditorText::from_disk(std::string single_byte) {
    EditorText text;
    // As in from_editor, the conversion must come before the move empties its source.
    text.utf8_ = windows_1252_to_utf8(single_byte);
    text.single_byte_ = std::move(single_byte);
    return text;
}

namespace {

// Positions and ranges go out with every diagnostic: built key by key, as a braced list of
// pairs first builds each pair as an array of its own.
nlohmann::json place_object(int line, int character) {
    nlohmann::json out = nlohmann::json::object();
    out["line"] = line;
    out["character"] = character;
    return out;
}

nlohmann::json range_object(nlohmann::json start, nlohmann::json end) {
    nlohmann::json out = nlohmann::json::object();
    out["start"] = std::move(start);
    out["end"] = std::move(end);
    return out;
}

}  // namespace

// Each byte of the single-byte text is one character of the editor's text, which takes two
// UTF-16 code units when it lies beyond the first plane.
nlohmann::json EditorText::position(int line, int byte_column) const {
    std::string_view rest = utf8_lines_.line(utf8_, line);
    int units = 0;
    for (int i = 0; i < byte_column && !rest.empty(); ++i) {
        const Utf8Character character = next_utf8_character(rest);
        rest.remove_prefix(character.bytes);
        units += character.code > 0xFFFF ? 2 : 1;
    }
    return place_object(std::max(line - 1, 0), units);
}

nlohmann::json EditorText::range(const SourceLocation& place) const {
    const int line = std::max(place.line, 1);
    // With no line or no column the whole line is marked; its length is measured in single-byte
    // bytes because position takes a byte column.
    if (place.line == 0 || place.column == 0) {
        const auto length = static_cast<int>(single_byte_lines_.line(single_byte_, line).size());
        return range_object(position(line, 0), position(line, length));
    }
    const int start = place.column - 1;
    // A span of 0 still marks one character, so the diagnostic stays visible.
    return range_object(position(line, start), position(line, start + std::max(place.span, 1)));
}

nlohmann::json EditorText::edit_range(const SourceLocation& place) const {
    const int start = std::max(place.column - 1, 0);
    // Unlike range, a span of 0 is kept here, so an edit can be a pure insertion.
    return {{"start", position(place.line, start)},
            {"end", position(place.line, start + std::max(place.span, 0))}};
}

bool EditorText::holds_as_checked(const SourceLocation& place) const {
    // Both lines are walked together; a '?' inside the edit that the editor holds as another
    // character, such as '€' typed in an editor, was a character Windows-1252 lacks, and replacing
    // it would lose that character.
    const std::string_view checked = single_byte_lines_.line(single_byte_, place.line);
    std::string_view editor = utf8_lines_.line(utf8_, place.line);
    const auto start = static_cast<std::size_t>(std::max(place.column - 1, 0));
    const std::size_t end =
        std::min(checked.size(), start + static_cast<std::size_t>(std::max(place.span, 0)));
    for (std::size_t i = 0; i < end && !editor.empty(); ++i) {
        const Utf8Character character = next_utf8_character(editor);
        if (i >= start && checked[i] == '?' && character.code != U'?') return false;
        editor.remove_prefix(character.bytes);
    }
    return true;
}

std::string_view EditorText::line_end() const {
    // Only the first line end decides; a text with no line end, or whose first line end is CRLF,
    // reports CRLF.
    const std::size_t end = utf8_.find_first_of("\r\n");
    if (end == std::string::npos || utf8_.compare(end, 2, "\r\n") == 0) return "\r\n";
    return utf8_[end] == '\n' ? "\n" : "\r";
}

namespace {

// A line or character number of a position: the protocol's uinteger, 0 to 2^31 - 1. A number
// past the signed 64 bits arrives unsigned, so it is told by its sign before it is converted.
std::int64_t coordinate(const nlohmann::json& value, const char* name) {
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    // Unsigned values are compared as unsigned, so 2^64 - 1 is refused instead of wrapping to -1.
    const bool fits = value.is_number_unsigned()
                          ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(largest)
                          : value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                                value.get<std::int64_t>() <= largest;
    if (!fits) {
        const std::string given = value.dump();
        std::string message = "Position.";
        message += name;
        message += " must be a uinteger (0 to " + std::to_string(largest) + "), not ";
        message += given.substr(0, 40);
        if (given.size() > 40) message += "...";
        throw std::invalid_argument(message);
    }
    // Safe to read as signed now, since the value lies in 0 to 2^31 - 1.
    return value.get<std::int64_t>();
}

// The number of lines an editor shows for a text: one more than its line ends.
std::int64_t line_count(std::string_view text) {
    std::int64_t lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A CR counts alone only when no LF follows, so "a\r\nb\rc" has three lines.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            ++lines;
        }
    }
    return lines;
}

}  // namespace

const nlohmann::json& member_of(const nlohmann::json& value, const char* name,
                                std::string_view expected) {
    // Otherwise the message names what came, e.g. "…, not an object without line" or "…, not
    // array".
    if (value.is_object() && value.contains(name)) return value.at(name);
    std::string message(expected);
    message += ", not ";
    if (value.is_object()) {
        message += "an object without ";
        message += name;
    } else {
        message += value.type_name();
    }
    throw std::invalid_argument(message);
}

std::pair<std::int64_t, std::int64_t> position_numbers(const nlohmann::json& position) {
    constexpr std::string_view expected = "position must be a Position {line, character}";
    return {coordinate(member_of(position, "line", expected), "line"),
            coordinate(member_of(position, "character", expected), "character")};
}

std::pair<int, int> EditorText::byte_place(const nlohmann::json& position) const {
    const auto [zero_based_line, units] = position_numbers(position);
    const std::int64_t line = zero_based_line + 1;
    // A character past the line's end stands at its end, but a line past the text's is no
    // place in it.
    const std::int64_t lines = line_count(utf8_);
    if (line > lines) {
        throw std::invalid_argument("line " + std::to_string(line - 1) +
                                    " lies past the end of the document (lines 0 to " +
                                    std::to_string(lines - 1) + ")");
    }
    std::string_view rest = utf8_lines_.line(utf8_, static_cast<int>(line));
    int bytes = 0;
    // A character past the line's end stops at the end; a units value that splits a surrogate pair
    // places the byte after that character.
    for (std::int64_t seen = 0; seen < units && !rest.empty(); ++bytes) {
        const Utf8Character character = next_utf8_character(rest);
        rest.remove_prefix(character.bytes);
        seen += character.code > 0xFFFF ? 2 : 1;
    }
    return {static_cast<int>(line), bytes};
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decoded(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A '%' not followed by two hex digits is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string percent_encoded(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only unreserved characters pass; anything else, '/' and each UTF-8 byte included,
        // becomes uppercase hex, so a space becomes "%20".
        if (std::isalnum(byte) != 0 || std::string_view("-._~").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 0xF];
        }
    }
    return out;
}

std::size_t name_start(std::string_view uri) {
    const std::size_t slash = uri.find_last_of('/');
    // With no slash the name begins after the scheme's colon; with no colon either, npos + 1 wraps
    // to 0 and the whole URI is the name.
    return slash == std::string_view::npos ? uri.find(':') + 1 : slash + 1;
}

}  // namespace

std::string file_name_of(std::string_view uri) {
    return percent_decoded(uri.substr(name_start(uri)));
}

std::string folder_of(std::string_view uri) {
    // The folder keeps its trailing slash and its encoding, so sibling_uri can append an encoded
    // name directly.
    return std::string(uri.substr(0, name_start(uri)));
}

std::string sibling_uri(std::string_view uri, std::string_view file_name) {
    return folder_of(uri) + percent_encoded(file_name);
}

std::optional<std::string> path_of(std::string_view uri) {
    constexpr std::string_view scheme = "file://";
    if (!uri.starts_with(scheme)) return std::nullopt;
    std::string path = percent_decoded(uri.substr(scheme.size()));
    // file://host/path names another machine.
    if (!path.starts_with('/')) return std::nullopt;
    return path;
}

}  // namespace scenario::scenc::lsp
