/*
 * Turns plain marking values into the quality page's figures and draws its two small SVG charts.
 * Score comparisons share one epsilon, so float noise does not carry a score across a bound.
 * seconds_per_mark groups one teacher's save times into saves. add_double_marks adds to the counts
 * it is given, so the caller keeps by_teacher and all across every answer of a question. histogram
 * sizes the bins that histogram_svg then draws.
 */
#include "domain/quality_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace velmora::quality {

namespace {

constexpr double kEps = 1e-9;

std::string fixed(double v, int decimals)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// A score as a marker writes it: 7, 7.5, 0.25.
std::string short_number(double v)
{
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

}  // namespace

bool near_safe_score(double score, double full, double step)
{
    // Without a positive full mark nothing is near; a step of 0 or less counts as 1, giving a
    // window of ±0.5.
    if (full <= 0)
        return false;
    const double half = (step > 0 ? step : 1) / 2;
    // With full 10 and step 0.5 the safe score is 7.1 and the window ±0.25, so 7 counts and 7.5
    // (0.4 away) does not.
    return std::fabs(score - 0.71 * full) <= half + kEps;
}

double safe_share(const std::vector<double>& scores, double full, double step)
{
    if (scores.empty())
        return 0;
    const auto n
        = std::count_if(scores.begin(), scores.end(), [&](double x) { return near_safe_score(x, full, step); });
    return double(n) / double(scores.size());
}

std::vector<std::optional<double>> seconds_per_mark(const std::vector<std::int64_t>& times)
{
    // The sorted copy puts each save's equal times together; times keeps the caller's order for
    // the lookup at the end.
    std::vector<std::int64_t> saves = times;
    std::sort(saves.begin(), saves.end());
    // Each save's time once, with the seconds each of its marks took.
    std::vector<std::int64_t> at;
    std::vector<std::optional<double>> each;
    for (size_t i = 0; i < saves.size();) {
        size_t j = i;
        while (j < saves.size() && saves[j] == saves[i])
            ++j;
        std::optional<double> took;
        // The gap runs to the previous distinct time: saves at 100, 160, 160, 160 give the 160
        // save 60 seconds over 3 marks, 20 each.
        if (i > 0 && saves[i] - saves[i - 1] <= kMaxGapSeconds)
            took = double(saves[i] - saves[i - 1]) / double(j - i);
        at.push_back(saves[i]);
        each.push_back(took);
        i = j;
    }
    std::vector<std::optional<double>> out(times.size());
    for (size_t i = 0; i < times.size(); ++i)
        out[i] = each[size_t(std::lower_bound(at.begin(), at.end(), times[i]) - at.begin())];
    return out;
}

std::optional<double> median(std::vector<double> v)
{
    if (v.empty())
        return std::nullopt;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(mid), v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1)
        return upper;
    // nth_element leaves only values no greater than the upper middle before it, so the lower
    // middle is their maximum: {4, 1, 3, 2} gives 3 and 2, median 2.5.
    const double lower = *std::max_element(v.begin(), v.begin() + std::ptrdiff_t(mid));
    return (lower + upper) / 2;
}

int Histogram::total() const
{
    int n = 0;
    for (int c : counts)
        n += c;
    return n;
}

Histogram histogram(const std::vector<double>& scores, double full, double step)
{
    Histogram h;
    if (step <= 0)
        step = 1;
    // steps counts the values 0, step, …, full. Full 40 with step 1 gives 41 steps, so per_bin is
    // 3, width 3 and there are 14 bins; a full mark of 0 or less gives one bin.
    const int steps = std::max(1, int(std::floor(std::max(full, 0.0) / step + kEps)) + 1);
    const int per_bin = (steps + kMaxBins - 1) / kMaxBins;
    h.width = step * per_bin;
    h.counts.assign(size_t((steps + per_bin - 1) / per_bin), 0);
    for (double x : scores) {
        // Out-of-range scores are clamped: below 0 into the first bin, and 40 with width 3 into
        // bin 13, the last.
        const int bin = std::clamp(int(std::floor(x / h.width + kEps)), 0, int(h.counts.size()) - 1);
        ++h.counts[size_t(bin)];
    }
    return h;
}

std::string histogram_svg(const Histogram& mine, const Histogram& all)
{
    const size_t bins = std::max(mine.counts.size(), all.counts.size());
    constexpr int bar = 8, height = 30;
    auto share = [](const Histogram& h, size_t i) {
        return i < h.counts.size() && h.total() > 0 ? double(h.counts[i]) / h.total() : 0.0;
    };
    // One top for both histograms keeps the scale shared: the largest share of either is drawn 30
    // high.
    double top = 0;
    for (size_t i = 0; i < bins; ++i)
        top = std::max({top, share(mine, i), share(all, i)});
    std::string title = "本人/全体：";
    std::string bars, outline;
    for (size_t i = 0; i < bins; ++i) {
        const double lo = double(i) * mine.width;
        title += (i ? " " : "") + short_number(lo) + "分 " + std::to_string(i < mine.counts.size() ? mine.counts[i] : 0)
            + "/" + std::to_string(i < all.counts.size() ? all.counts[i] : 0);
        const std::string x = std::to_string(int(i) * bar);
        if (top <= 0)
            continue;
        const double hm = share(mine, i) / top * height, ha = share(all, i) / top * height;
        if (hm > 0)
            bars += "<rect x=\"" + x + "\" y=\"" + fixed(height - hm, 1) + "\" width=\"" + std::to_string(bar - 1)
                + "\" height=\"" + fixed(hm, 1) + "\" fill=\"#4a8\"/>";
        if (ha > 0)
            outline += "<rect x=\"" + x + "\" y=\"" + fixed(height - ha, 1) + "\" width=\"" + std::to_string(bar - 1)
                + "\" height=\"" + fixed(ha, 1) + "\" fill=\"none\" stroke=\"#c54\"/>";
    }
    const std::string w = std::to_string(int(bins) * bar);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + std::to_string(height)
        + "\" viewBox=\"0 0 " + w + " " + std::to_string(height) + "\"><title>" + title + "</title>" + bars + outline
        + "</svg>";
}

void add_double_marks(const std::vector<TeacherMark>& marks, double tolerance,
    std::map<std::int64_t, Agreement>& by_teacher, Agreement& all)
{
    for (size_t i = 0; i < marks.size(); ++i)
        for (size_t j = i + 1; j < marks.size(); ++j) {
            // Every pair counts: marks 5, 6, 9 with tolerance 1 give the first teacher two pairs
            // with one agreeing, and the third teacher two pairs with none agreeing.
            const bool within = std::fabs(marks[i].score - marks[j].score) <= tolerance + kEps;
            for (const TeacherMark& m : {marks[i], marks[j]}) {
                Agreement& a = by_teacher[m.teacher];
                ++a.pairs;
                a.agree += within;
            }
            ++all.pairs;
            all.agree += within;
        }
    if (marks.size() < 2)
        return;
    // Only the first two marks form the first pair; for 5, 6, 9 they agree, so beyond stays 0.
    const bool beyond = std::fabs(marks[0].score - marks[1].score) > tolerance + kEps;
    for (const TeacherMark& m : {marks[0], marks[1]}) {
        Agreement& a = by_teacher[m.teacher];
        ++a.first_pairs;
        a.beyond += beyond;
    }
    ++all.first_pairs;
    all.beyond += beyond;
}

std::vector<std::int64_t> last_hours(const std::map<std::int64_t, std::int64_t>& per_hour, std::int64_t now, int hours)
{
    std::vector<std::int64_t> out;
    // Integer division gives the current hour number: now 7300 with hours 3 gives hours 0, 1, 2;
    // hours of 0 or less give an empty list.
    const std::int64_t last = now / 3600;
    for (std::int64_t h = last - hours + 1; h <= last; ++h) {
        const auto it = per_hour.find(h);
        out.push_back(it == per_hour.end() ? 0 : it->second);
    }
    return out;
}

std::string hourly_svg(const std::vector<std::int64_t>& counts, const std::vector<std::string>& labels)
{
    constexpr int bar = 36, height = 80, text = 14;  // a bar holds a five-digit count
    std::int64_t top = 0;
    for (std::int64_t c : counts)
        top = std::max(top, c);
    const std::string w = std::to_string(int(counts.size()) * bar);
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\""
        + std::to_string(height + 2 * text) + "\" font-size=\"10\" text-anchor=\"middle\">";
    for (size_t i = 0; i < counts.size(); ++i) {
        const int x = int(i) * bar;
        // Heights scale to the largest count over 80 units; a zero count gets no bar or number but
        // keeps its label.
        const double h = top > 0 ? double(counts[i]) / double(top) * height : 0;
        const std::string mid = std::to_string(x + bar / 2);
        if (counts[i] > 0)
            out += "<rect x=\"" + std::to_string(x + 2) + "\" y=\"" + fixed(text + height - h, 1) + "\" width=\""
                + std::to_string(bar - 4) + "\" height=\"" + fixed(h, 1) + "\" fill=\"#4a8\"><title>"
                + (i < labels.size() ? labels[i] : std::string()) + "时 " + std::to_string(counts[i])
                + " 份</title></rect><text x=\"" + mid + "\" y=\"" + fixed(text + height - h - 2, 1) + "\">"
                + std::to_string(counts[i]) + "</text>";
        out += "<text x=\"" + mid + "\" y=\"" + std::to_string(height + 2 * text - 2) + "\">"
            + (i < labels.size() ? labels[i] : std::string()) + "</text>";
    }
    return out + "</svg>";
}

}  // namespace velmora::quality
