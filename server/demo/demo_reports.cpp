// Marks a share of the demo's written answers, so that the report pages
// have scores, markers and speeds to show before anyone has marked.
#include "demo/answer_content.h"
#include "demo/demo_data.h"
#include "store/db.h"
#include "store/directory.h"
#include "store/feedback.h"
#include "store/marking.h"
#include "store/seed.h"

#include <string>

namespace velmora {

void seed_demo_marking(Store& store, int percent, std::int64_t now)
{
    if (percent <= 0)
        return;
    auto db = store.acquire();
    Tx tx(*db, Tx::Write);
    int excellent = 0;
    store::seed::bulk(*db, [&] {
        for (const store::seed::AnswerRow& a : store::seed::answers(*db)) {
            const std::int64_t id = a.answer;
            if (!a.marker || (id * 37) % 100 >= percent)
                continue;
            const std::int64_t at = now - 60 - (id * 97) % 7200;
            // What the answer on the picture deserves, as a marker scores it.
            // The named scores seeded before stay as they are.
            const DemoAnswer answer = demo_answer(a.subject, a.kh, a.number, a.full);
            store::seed::add_score_unless_scored(*db, id, *a.marker, answer.marked, at);
            // A few answers that deserve and got full marks are recommended, as
            // the marker's client does: naming the answer's picture.
            if (excellent >= 3 || answer.deserved < a.full || store::score_of(*db, id).value_or(0) < a.full)
                continue;
            if (const auto name = store::teacher_name(*db, *a.marker)) {
                store::add_feedback(*db,
                    {"excellent", demo::kExam, a.subject, a.class_id, a.result, *a.marker, *name,
                        a.kh + "_" + a.number + ".gif", at});
                ++excellent;
            }
        }
    });
    tx.commit();
}

}  // namespace velmora
