// Marks a share of the demo's written answers, so that the report pages
// have scores, markers and speeds to show before anyone has marked.
#include "demo/demo_data.h"
#include "store/db.h"
#include "store/directory.h"
#include "store/feedback.h"
#include "store/seed.h"

#include <cmath>
#include <string>

namespace velmora {

void seed_demo_marking(Store& store, int percent, std::int64_t now)
{
    if (percent <= 0) return;
    auto db = store.acquire();
    Tx tx(*db, Tx::Write);
    int excellent = 0;
    for (const store::seed::AnswerRow& a : store::seed::answers(*db)) {
        const std::int64_t id = a.answer;
        if (!a.marker || (id * 37) % 100 >= percent) continue;
        const double full = a.full;
        // A spread of scores in halves, most in the upper half.
        const double share = 0.35 + 0.65 * double((id * 53) % 101) / 100.0;
        const double score = std::round(full * share * 2.0) / 2.0;
        const std::int64_t at = now - 60 - (id * 97) % 7200;
        // The named scores seeded before stay as they are.
        store::seed::add_score_unless_scored(*db, id, *a.marker, score, at);
        if (score >= full && excellent < 3) {
            if (const auto name = store::teacher_name(*db, *a.marker))
                store::add_feedback(*db, {"excellent", demo::kExam, a.subject, a.class_id, a.result, *a.marker, *name,
                                          "", at});
            ++excellent;
        }
    }
    tx.commit();
}

}  // namespace velmora
