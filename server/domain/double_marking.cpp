#include "domain/double_marking.h"

#include <cmath>

namespace velmora::domain {

namespace {

// Scores are decimals keyed by people: a float's noise must not push a
// difference over the tolerance or a half below it.
constexpr double kSlack = 1e-9;

}  // namespace

double round_to_step(double x, double step)
{
    if (!(step > 0))
        step = 1;
    return std::floor(x / step + 0.5 + kSlack) * step;
}

bool within_tolerance(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance + kSlack; }

MarkDecision decide_marks(const std::vector<double>& marks, double tolerance, double step, bool third)
{
    if (marks.size() < 2)
        return {MarkDecision::NeedMore, 0};
    if (marks.size() == 2) {
        if (within_tolerance(marks[0], marks[1], tolerance))
            return {MarkDecision::Final, round_to_step((marks[0] + marks[1]) / 2, step)};
        return {third ? MarkDecision::NeedMore : MarkDecision::Arbitrate, 0};
    }
    // Three (or, after a re-score, more): the closest pair within the
    // tolerance; on a tie the higher mean, the student's benefit of the doubt.
    std::optional<double> gap, mean;
    for (size_t i = 0; i < marks.size(); ++i)
        for (size_t j = i + 1; j < marks.size(); ++j) {
            if (!within_tolerance(marks[i], marks[j], tolerance))
                continue;
            const double d = std::fabs(marks[i] - marks[j]);
            const double m = (marks[i] + marks[j]) / 2;
            if (!gap || d < *gap - kSlack || (std::fabs(d - *gap) <= kSlack && m > *mean)) {
                gap = d;
                mean = m;
            }
        }
    if (!mean)
        return {MarkDecision::Arbitrate, 0};
    return {MarkDecision::Final, round_to_step(*mean, step)};
}

}  // namespace velmora::domain
