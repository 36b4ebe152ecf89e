#pragma once
// The figures of the report pages, as pure functions of plain values: the
// pages gather the values from the store and write the HTML, these say
// what the numbers are. docs/protocol.md writes down every formula.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velmora::report {

// Count, mean, population standard deviation, highest and lowest of a list
// of scores; all 0 for an empty list.
struct Spread {
    std::size_t n = 0;
    double mean = 0, sd = 0, top = 0, bottom = 0;
};
Spread spread(const std::vector<double>& v);

// Mean over a full mark (difficulty, score rate); 0 without a full mark.
double rate(double mean, double full);

// Ranks by descending value, equal values (within 1e-9) sharing a rank:
// 1 + how many are higher, so 10, 9, 9, 8 rank 1, 2, 2, 4.
std::vector<int> ranks(const std::vector<double>& v);
// The order of the indices by descending value, equal values in their
// given order.
std::vector<std::size_t> by_descending(const std::vector<double>& v);

// One question's figures over the scores counted: the spread, how many
// reached the full mark, how many scored 0, the score rate.
struct QuestionFigures {
    Spread s;
    int full = 0, zero = 0;
    double rate = 0;
};
QuestionFigures question_figures(const std::vector<double>& scores, double full);

// 容易 p >= 0.7, 中等 p >= 0.4, else 较难.
const char* difficulty_word(double p);
// 很好 D >= 0.4, 良好 >= 0.3, 尚可 >= 0.2, else 需改进.
const char* discrimination_word(double d);
// (upper mean - lower mean) / full; 0 without a full mark.
double discrimination(double upper_mean, double lower_mean, double full);

// Ten bands of a tenth of the full total each. Band 9 is the highest and
// closed above ([lo, full]); the others are [lo, hi). A band's bounds are
// full * b / 10 and full * (b + 1) / 10, so neighbours share them exactly.
constexpr int kBands = 10;
double band_low(double full, int band);
double band_high(double full, int band);
// The band of a total, -1 below band 0. Bounds are met within 1e-9.
int band_of(double total, double full);
// "[a, b)" with the bounds to one decimal, "]" for the top band.
std::string band_label(double full, int band);

// The upper and lower groups of discrimination: of the students that
// count (`counts`), the ceil(27%) with the highest and with the lowest
// totals (indices into `totals`; ties keep the given order). With fewer
// than four students that count the groups overlap.
struct Groups {
    std::vector<std::size_t> upper, lower;
};
Groups groups(const std::vector<double>& totals, const std::vector<bool>& counts);

// A class's (or every class's) line of the class analysis: the spread of
// the totals, and the shares at or above 60% (pass) and 85% (excellent) of
// the full total.
struct ClassFigures {
    Spread s;
    double pass = 0, excellent = 0;
};
ClassFigures class_figures(const std::vector<double>& totals, double full);

// Marking progress of a question: the share marked, and answers per hour
// between the first and the last mark; none under one mark's span.
double done_rate(long long marked, long long answers);
std::optional<double> marking_speed(long long marked, long long first_at, long long last_at);

// How the students answered an objective question: each option letter A
// to D as often as chosen (a letter once per student), blanks, students,
// and how many chose exactly the key's letters.
struct AnswerCounts {
    int letter[4] = {0, 0, 0, 0};
    int blank = 0, students = 0, right = 0;
};
AnswerCounts answer_counts(const std::vector<std::string>& picks, const std::string& key);

}  // namespace velmora::report
