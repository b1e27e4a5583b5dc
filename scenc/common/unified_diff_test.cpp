#include "scenc/common/unified_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace scenario::scenc {
namespace {

// Twelve CR LF lines "r1" to "r12"; line 5 holds a Windows-1252 letter (0xE0).
std::string rows() {
    std::string text;
    for (int row = 1; row <= 12; ++row) {
        text += "r" + std::to_string(row) + (row == 5 ? "\xE0" : "") + "\r\n";
    }
    return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    return text.replace(text.find(from), from.size(), to);
}

// Every byte of a line stays as it is, its CR and its single-byte letters included; changes
// closer than twice the context share a hunk, those further apart get one each.
TEST(UnifiedDiff, KeepsEveryByteAndGroupsNearChanges) {
    const std::string head = "--- a/t.txt\n+++ b/t.txt\n";
    const std::pair<std::string, std::string> cases[] = {
        {replaced(rows(), "r5\xE0", "R5\xE0"),
         "@@ -2,7 +2,7 @@\n r2\r\n r3\r\n r4\r\n-r5\xE0\r\n+R5\xE0\r\n r6\r\n r7\r\n r8\r\n"},
        {replaced(replaced(rows(), "r1\r", "R1\r"), "r7\r", "r7\r\nnew\r"),
         "@@ -1,10 +1,11 @@\n-r1\r\n+R1\r\n r2\r\n r3\r\n r4\r\n r5\xE0\r\n r6\r\n r7\r\n"
         "+new\r\n r8\r\n r9\r\n r10\r\n"},
        {replaced(replaced(rows(), "r1\r", "R1\r"), "r12\r", "R12\r"),
         "@@ -1,4 +1,4 @@\n-r1\r\n+R1\r\n r2\r\n r3\r\n r4\r\n"
         "@@ -9,4 +9,4 @@\n r9\r\n r10\r\n r11\r\n-r12\r\n+R12\r\n"},
        {replaced(rows(), "r3\r\n", ""),
         "@@ -1,6 +1,5 @@\n r1\r\n r2\r\n-r3\r\n r4\r\n r5\xE0\r\n r6\r\n"},
    };
    for (const auto& [after, hunks] : cases) {
        EXPECT_EQ(unified_diff("t.txt", rows(), after), head + hunks) << hunks;
    }
    EXPECT_EQ(unified_diff("t.txt", rows(), rows()), "");
}

// A text that ends without a line end: the patch tools need to be told, on either side.
TEST(UnifiedDiff, MarksALastLineWithoutLineEnd) {
    EXPECT_EQ(unified_diff("t", "a\r\nb", "a\r\nb\r\nc\r\n"),
              "--- a/t\n+++ b/t\n@@ -1,2 +1,3 @@\n a\r\n-b\n\\ No newline at end of file\n"
              "+b\r\n+c\r\n");
    EXPECT_EQ(unified_diff("t", "", "a\r\n"), "--- a/t\n+++ b/t\n@@ -0,0 +1,1 @@\n+a\r\n");
}

}  // namespace
}  // namespace scenario::scenc
