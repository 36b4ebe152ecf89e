/*
 * Derives the report's figures from plain score vectors: spreads and rates, ranks, the upper and
 * lower 27% groups, and bands of tenths of the full mark. It also gives class pass rates, marking
 * progress and an objective item's answer counts. by_descending orders both ranks and groups.
 * Ranks, bands and pass rates compare with a small epsilon.
 */
#include "domain/report_stats.h"

#include "domain/text.h"
#include "protocol/objective_item.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora::report {

namespace {
constexpr double kEps = 1e-9;
}

Spread spread(const std::vector<double>& v)
{
    Spread s;
    if (v.empty())
        return s;
    s.n = v.size();
    double sum = 0;
    for (double x : v)
        sum += x;
    s.mean = sum / double(v.size());
    double sq = 0;
    for (double x : v)
        sq += (x - s.mean) * (x - s.mean);
    // Population standard deviation, dividing by n: {2, 4} gives mean 3 and sd 1.
    s.sd = std::sqrt(sq / double(v.size()));
    s.top = *std::max_element(v.begin(), v.end());
    s.bottom = *std::min_element(v.begin(), v.end());
    return s;
}

double rate(double mean, double full) { return full > 0 ? mean / full : 0; }

std::vector<std::size_t> by_descending(const std::vector<double>& v)
{
    std::vector<std::size_t> order(v.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // stable_sort keeps equal values in input order, so ties are grouped by position.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return v[a] > v[b]; });
    return order;
}

std::vector<int> ranks(const std::vector<double>& v)
{
    const std::vector<std::size_t> order = by_descending(v);
    std::vector<int> r(v.size());
    for (std::size_t k = 0; k < order.size(); ++k) {
        // Ties share the first tied rank and the next value skips: 90, 90, 80 rank 1, 1, 3.
        const bool tie = k > 0 && v[order[k - 1]] - v[order[k]] <= kEps;
        r[order[k]] = tie ? r[order[k - 1]] : int(k) + 1;
    }
    return r;
}

QuestionFigures question_figures(const std::vector<double>& scores, double full)
{
    QuestionFigures f;
    f.s = spread(scores);
    // These counts compare without an epsilon, unlike the bands.
    f.full = int(std::count_if(scores.begin(), scores.end(), [&](double x) { return x >= full; }));
    f.zero = int(std::count_if(scores.begin(), scores.end(), [](double x) { return x <= 0; }));
    f.rate = rate(f.s.mean, full);
    return f;
}

const char* difficulty_word(double p) { return p >= 0.7 ? "容易" : p >= 0.4 ? "中等" : "较难"; }

const char* discrimination_word(double d)
{
    return d >= 0.4 ? "很好" : d >= 0.3 ? "良好" : d >= 0.2 ? "尚可" : "需改进";
}

double discrimination(double upper_mean, double lower_mean, double full)
{
    return full > 0 ? (upper_mean - lower_mean) / full : 0;
}

double band_low(double full, int band) { return full * band / 10.0; }
double band_high(double full, int band) { return full * (band + 1) / 10.0; }

int band_of(double total, double full)
{
    // The search runs from the top band down, so a total is in the top band from its low bound on,
    // even above full. A total below 0 matches no band and gets -1. With full 150, a total of 15
    // is band 1.
    for (int b = kBands - 1; b >= 0; --b)
        if (total >= band_low(full, b) - kEps && (total < band_high(full, b) - kEps || b == kBands - 1))
            return b;
    return -1;
}

std::string band_label(double full, int band)
{
    return "[" + mark_text(std::round(band_low(full, band) * 10) / 10) + ", "
        + mark_text(std::round(band_high(full, band) * 10) / 10) + (band == kBands - 1 ? "]" : ")");
}

Groups groups(const std::vector<double>& totals, const std::vector<bool>& counts)
{
    std::vector<std::size_t> v;
    for (std::size_t i : by_descending(totals))
        if (i < counts.size() && counts[i])
            v.push_back(i);
    // k is the ceiling of 27% of the counted students: 10 students give 3 in each group, and a
    // single student sits in both.
    const std::size_t k = std::min(v.size(), std::size_t(std::ceil(double(v.size()) * 0.27)));
    Groups g;
    g.upper.assign(v.begin(), v.begin() + long(k));
    g.lower.assign(v.end() - long(k), v.end());
    return g;
}

ClassFigures class_figures(const std::vector<double>& totals, double full)
{
    ClassFigures c;
    c.s = spread(totals);
    if (totals.empty())
        return c;
    const auto at_least = [&](double share) {
        // Shares are of all totals; with full 150, a total of 90 passes at 60%.
        return double(std::count_if(totals.begin(), totals.end(), [&](double x) { return x >= full * share - kEps; }))
            / double(totals.size());
    };
    c.pass = at_least(0.6);
    c.excellent = at_least(0.85);
    return c;
}

double done_rate(long long marked, long long answers) { return answers > 0 ? double(marked) / double(answers) : 0; }

std::optional<double> marking_speed(long long marked, long long first_at, long long last_at)
{
    const double hours = double(last_at - first_at) / 3600.0;
    // Null when no time lies between the first and last mark, or when the times run backwards.
    if (hours <= 0)
        return std::nullopt;
    return double(marked) / hours;
}

AnswerCounts answer_counts(const std::vector<std::string>& picks, const std::string& key)
{
    AnswerCounts c;
    for (const std::string& pick : picks) {
        ++c.students;
        if (pick.empty())
            ++c.blank;
        // A blank pick still counts as a student; only "A" to "D" are tallied, and right needs a
        // whole match.
        for (char l = 'A'; l <= 'D'; ++l)
            if (pick.find(l) != std::string::npos)
                ++c.letter[l - 'A'];
        if (protocol::item_match(pick, key) == protocol::ItemMatch::Whole)
            ++c.right;
    }
    return c;
}

}  // namespace velmora::report
