#pragma once
// The objective item score's cases, read by the shared rule's own test and
// by both sides' callers (the correction screen's total, the server's
// correction and report pages): one table, so the three cannot drift apart.
// Every row is scored with full mark 4 and partial mark 2.

namespace testsupport {

struct ObjectiveItemCase {
    const char* name;
    const char* answer;
    const char* key;
    double score;
};

inline constexpr double kCaseFull = 4, kCasePartial = 2;

inline constexpr ObjectiveItemCase kObjectiveItemCases[] = {
    {"the key", "AB", "AB", 4},
    {"the key, letters turned", "BA", "AB", 4},
    {"a letter twice is the same answer", "ABA", "AB", 4},
    {"part of the key", "A", "AB", 2},
    {"part of the key, written twice", "AA", "AB", 2},
    {"a wrong letter beside a right one", "AC", "AB", 0},
    {"one letter too many", "ABC", "AB", 0},
    {"a wrong letter only", "C", "AB", 0},
    {"blank", "", "AB", 0},
    {"no key", "A", "", 0},
    {"one of one, right", "D", "D", 4},
    {"one of one, wrong", "C", "D", 0},
    {"letters count as written", "ab", "AB", 0},
    {"four of four, in another order", "DCBA", "ABCD", 4},
    {"three of four", "ACD", "ABCD", 2},
};

}  // namespace testsupport
