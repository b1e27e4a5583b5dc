#include "scenc/common/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace scenario::scenc {
namespace {

// Each line with its LF, the last one without when the text does not end with one.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

enum class Step { same, removed, added };

// The shortest edit script from `a` to `b` (Myers' greedy search), one step per line. The
// furthest reach of every diagonal is kept for each number of changes, so that the path can be
// walked back; common ends are taken off first, as most fixes change a few lines. A removed
// line comes before the line added in its place.
std::vector<Step> edit_script(const std::vector<std::string_view>& a,
                              const std::vector<std::string_view>& b) {
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    const auto n = static_cast<long>(a.size() - head - tail);
    const auto m = static_cast<long>(b.size() - head - tail);
    auto same = [&](long x, long y) {
        return a[head + static_cast<std::size_t>(x)] == b[head + static_cast<std::size_t>(y)];
    };
    // reach[d][k + d]: the furthest x on diagonal k = x - y after d changes, or `none` where
    // no path of d changes stays inside both texts.
    constexpr long none = -1;
    std::vector<std::vector<long>> reach;
    auto furthest = [&](long d, long k) {
        return reach[static_cast<std::size_t>(d)][static_cast<std::size_t>(k + d)];
    };
    // Whether diagonal k is reached after d changes by a line added (from diagonal k + 1)
    // rather than by one removed (from k - 1): whichever came further.
    auto by_adding = [&](long d, long k) {
        return k == -d || (k != d && furthest(d - 1, k - 1) < furthest(d - 1, k + 1));
    };
    for (long d = 0;; ++d) {
        std::vector<long> row(static_cast<std::size_t>(2 * d + 1), none);
        bool done = false;
        for (long k = -d; k <= d; k += 2) {
            long x = 0;
            if (d > 0) {
                const long from = by_adding(d, k) ? furthest(d - 1, k + 1) : furthest(d - 1, k - 1);
                if (from == none) continue;
                x = by_adding(d, k) ? from : from + 1;
            }
            long y = x - k;
            if (x > n || y > m) continue;
            while (x < n && y < m && same(x, y)) ++x, ++y;
            row[static_cast<std::size_t>(k + d)] = x;
            done = done || (x == n && y == m);
        }
        reach.push_back(std::move(row));
        if (done) break;
    }
    std::vector<Step> middle;
    long x = n;
    long y = m;
    for (long d = static_cast<long>(reach.size()) - 1; d > 0; --d) {
        const long k = x - y;
        const bool down = by_adding(d, k);
        const long from_x = down ? furthest(d - 1, k + 1) : furthest(d - 1, k - 1);
        const long from_y = from_x - (down ? k + 1 : k - 1);
        for (; x > (down ? from_x : from_x + 1) && y > (down ? from_y + 1 : from_y); --x, --y) {
            middle.push_back(Step::same);
        }
        middle.push_back(down ? Step::added : Step::removed);
        x = from_x;
        y = from_y;
    }
    for (; x > 0; --x) middle.push_back(Step::same);
    std::vector<Step> steps(head, Step::same);
    steps.insert(steps.end(), middle.rbegin(), middle.rend());
    steps.insert(steps.end(), tail, Step::same);
    return steps;
}

void add_line(std::string& hunk, char mark, std::string_view line) {
    hunk += mark;
    hunk += line;
    if (!line.ends_with('\n')) hunk += "\n\\ No newline at end of file\n";
}

// "@@ -START,COUNT +START,COUNT @@": an empty side starts at the line before it.
std::string hunk_header(std::size_t a_start, std::size_t a_count, std::size_t b_start,
                        std::size_t b_count) {
    auto side = [](char sign, std::size_t start, std::size_t count) {
        return std::string(1, sign) + std::to_string(count == 0 ? start : start + 1) + "," +
               std::to_string(count);
    };
    return "@@ " + side('-', a_start, a_count) + " " + side('+', b_start, b_count) + " @@\n";
}

}  // namespace

std::string unified_diff(std::string_view name, std::string_view before, std::string_view after) {
    constexpr std::size_t context = 3;
    const std::vector<std::string_view> a = lines_of(before);
    const std::vector<std::string_view> b = lines_of(after);
    const std::vector<Step> steps = edit_script(a, b);
    // Where each step stands in a and in b.
    std::vector<std::size_t> at_a(steps.size() + 1);
    std::vector<std::size_t> at_b(steps.size() + 1);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        at_a[i + 1] = at_a[i] + (steps[i] != Step::added ? 1 : 0);
        at_b[i + 1] = at_b[i] + (steps[i] != Step::removed ? 1 : 0);
    }
    std::string diff;
    std::size_t i = 0;
    while (true) {
        while (i < steps.size() && steps[i] == Step::same) ++i;
        if (i == steps.size()) break;
        // A hunk runs from its first change to the last one closer than twice the context.
        const std::size_t begin = i > context ? i - context : 0;
        std::size_t end = i;
        for (std::size_t same_run = 0; end < steps.size() && same_run <= 2 * context; ++end) {
            same_run = steps[end] == Step::same ? same_run + 1 : 0;
        }
        while (end > i && steps[end - 1] == Step::same) --end;
        end = std::min(end + context, steps.size());
        std::string hunk =
            hunk_header(at_a[begin], at_a[end] - at_a[begin], at_b[begin], at_b[end] - at_b[begin]);
        for (std::size_t s = begin; s < end; ++s) {
            if (steps[s] == Step::added) {
                add_line(hunk, '+', b[at_b[s]]);
            } else {
                add_line(hunk, steps[s] == Step::same ? ' ' : '-', a[at_a[s]]);
            }
        }
        diff += hunk;
        i = end;
    }
    if (diff.empty()) return "";
    return "--- a/" + std::string(name) + "\n+++ b/" + std::string(name) + "\n" + diff;
}

}  // namespace scenario::scenc
