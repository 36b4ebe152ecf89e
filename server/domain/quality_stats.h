#pragma once
// The figures of the marking-quality page and of the progress page's
// chart, as pure functions of plain values: the pages gather the marks
// from the store, these say what the numbers are. docs/protocol.md writes
// every definition down.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::quality {

// The "safe score" (保险分) a hesitant marker falls back on: 71% of the full
// mark. A score is near it when it lies within half a score step, so with
// step 1 exactly one whole score counts (7 of 10, 3 of 4, 11 of 15).
bool near_safe_score(double score, double full, double step);
// The share of the scores near it; 0 without scores.
double safe_share(const std::vector<double>& scores, double full, double step);

// A pause between two saves longer than this is a break, not marking.
inline constexpr std::int64_t kMaxGapSeconds = 600;

// Seconds spent on each mark, from the times of all of one teacher's marks
// in a subject (any order; the result follows it). The marks of one save
// share a time; each took the time since the teacher's save before it,
// divided by the marks of the save. The first save, and a save after a
// break (a gap over kMaxGapSeconds), have no time.
std::vector<std::optional<double>> seconds_per_mark(const std::vector<std::int64_t>& times);

// The middle value (the mean of the two middle ones for an even count).
std::optional<double> median(std::vector<double> v);

// Scores counted in bins of whole score steps from 0 to the full mark, at
// most kMaxBins of them (wider bins of several steps beyond that); the
// full mark falls in the last bin.
inline constexpr int kMaxBins = 16;
struct Histogram {
    double width = 1;  // points per bin
    std::vector<int> counts;
    int total() const;
};
Histogram histogram(const std::vector<double>& scores, double full, double step);
// A small inline picture: the teacher's shares as filled bars over the
// question's as outlines, on one scale; its title lists the counts.
std::string histogram_svg(const Histogram& mine, const Histogram& all);

// Double marking, from each answer's marks in the order they were given.
// A teacher's agreement counts every pair of marks of an answer the
// teacher is in (a third marker's two pairs too), agreeing when they
// differ by at most the tolerance. The first pair decides whether the
// answer went on to a third marker (differs beyond the tolerance): the
// share of a teacher's first pairs that did is their third-marking rate.
struct Agreement {
    int pairs = 0, agree = 0;         // pairs of marks, of them within the tolerance
    int first_pairs = 0, beyond = 0;  // answers' first pairs, of them sent on
};
struct TeacherMark {
    std::int64_t teacher = 0;
    double score = 0;
};
// Adds one answer's marks (in order given) to each teacher's figures and to
// the question's (`all`).
void add_double_marks(const std::vector<TeacherMark>& marks, double tolerance,
    std::map<std::int64_t, Agreement>& by_teacher, Agreement& all);

// Answers marked per clock hour, for the progress page's chart: the last
// `hours` hours up to the one holding `now`, oldest first, from counts per
// hour number (seconds since the epoch / 3600).
std::vector<std::int64_t> last_hours(const std::map<std::int64_t, std::int64_t>& per_hour, std::int64_t now, int hours);
// Bars of the counts with the hours' labels under them (labels: the local
// hour of each bar, "HH").
std::string hourly_svg(const std::vector<std::int64_t>& counts, const std::vector<std::string>& labels);

}  // namespace velmora::quality
