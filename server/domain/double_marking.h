#pragma once
// Double marking: what the marks given so far make of an answer. Pure, so
// the rule is tested by a table.

#include <optional>
#include <vector>

namespace velmora::domain {

struct MarkDecision {
    enum Kind {
        NeedMore,   // another teacher marks it (the second, or a third)
        Final,      // `score` is the answer's final score
        Arbitrate,  // no pair agrees: the subject leader decides
    } kind
        = NeedMore;
    double score = 0;
};

// `marks` in the order given. Two marks within `tolerance` give their mean;
// two beyond it call for a third mark, or for arbitration when `third`
// (a third teacher may mark it) is false. With three marks the closest
// pair within the tolerance counts, the higher mean on a tie; none within:
// arbitration. A mean is rounded to `step`, halves up.
MarkDecision decide_marks(const std::vector<double>& marks, double tolerance, double step, bool third = true);

// `x` rounded to a multiple of `step` (a step of 0 or less: 1), halves up.
double round_to_step(double x, double step);

// Whether two scores lie within `tolerance` of each other.
bool within_tolerance(double a, double b, double tolerance);

}  // namespace velmora::domain
