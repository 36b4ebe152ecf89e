// Marks a share of the demo's written answers, so that the report pages
// have scores, markers and speeds to show before anyone has marked.
#include "demo/answer_content.h"
#include "demo/demo_data.h"
#include "domain/double_marking.h"
#include "store/db.h"
#include "store/directory.h"
#include "store/feedback.h"
#include "store/leader.h"
#include "store/marking.h"
#include "store/seed.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// A double-marked answer as its teachers mark it: the first as the answer
// deserves, the second mostly alike and now and then four points apart
// (then a third, who agrees with the first or, at times, with nobody and
// the leader is left to decide). `setting` gives the tolerance and step.
void mark_twice(
    Db& db, const store::seed::AnswerRow& a, const store::QuestionSetting& setting, double first, std::int64_t at)
{
    const std::vector<std::int64_t> teachers = store::answer_teachers(db, a.answer);
    const auto me = std::find(teachers.begin(), teachers.end(), *a.marker);
    if (teachers.size() < 2 || me == teachers.end())
        return;
    auto next = [&](size_t k) { return teachers[(size_t(me - teachers.begin()) + k) % teachers.size()]; };
    auto within = [&](double x) { return std::clamp(x, 0.0, a.full); };
    // Answer ids of one question step by five: mixed before they choose.
    const std::uint64_t mix = std::uint64_t(a.answer) * 2654435761u >> 16;
    const int pick = int(mix % 10);
    const double second = within(first + (pick < 6 ? 0 : pick < 8 ? setting.step : pick == 8 ? 4 : -4));
    std::vector<std::pair<std::int64_t, double>> marks {{*a.marker, first}, {next(1), second}};
    // The demo's own markers of the old teachers' work give what the answer
    // deserves; only the two who came for double marking stray.
    const bool strays = next(2) == demo::kZhouTing || next(2) == demo::kWuLei;
    if (!domain::within_tolerance(first, second, setting.tolerance) && teachers.size() >= 3)
        marks.push_back({next(2), strays && (mix / 10) % 3 == 0 ? within(first + 2 * (second - first)) : first});
    std::vector<double> given;
    for (size_t k = 0; k < marks.size(); ++k) {
        store::store_mark(db, a.answer, marks[k].first, marks[k].second, at - 80 + std::int64_t(k) * 40);
        given.push_back(marks[k].second);
    }
    const auto d = domain::decide_marks(given, setting.tolerance, setting.step, teachers.size() >= 3);
    if (d.kind == domain::MarkDecision::Final)
        store::set_final(
            db, a.answer, marks.back().first, d.score, at - 80 + std::int64_t(marks.size() - 1) * 40, "pair");
    else
        store::set_hold(db, a.answer, 2);
}

}  // namespace

void seed_demo_marking(Store& store, int percent, std::int64_t now)
{
    if (percent <= 0)
        return;
    auto db = store.acquire();
    Tx tx(*db, Tx::Write);
    std::map<std::pair<std::int64_t, std::string>, store::QuestionSetting> doubles;
    for (int subject : {demo::kChinese, demo::kMath})
        for (const store::QuestionSetting& s : store::question_settings(*db, subject))
            if (s.mode == 2)
                doubles[{subject, s.number}] = s;
    const auto marked_at = [now](std::int64_t id) { return now - 60 - (id * 97) % 7200; };
    store::seed::bulk(*db, [&] {
        // The answers marked once go in together at the end, a few hundred a
        // statement: a large demo is not a round trip per answer.
        std::vector<store::seed::ScoreSeed> once;
        std::vector<const store::seed::AnswerRow*> deserve_full;
        const std::vector<store::seed::AnswerRow> answers = store::seed::answers(*db);
        for (const store::seed::AnswerRow& a : answers) {
            const std::int64_t id = a.answer;
            if (!a.marker || (id * 37) % 100 >= percent)
                continue;
            const std::int64_t at = marked_at(id);
            // What the answer on the picture deserves, as a marker scores it.
            // The named scores seeded before stay as they are.
            const DemoAnswer answer = demo_answer(a.subject, a.kh, a.number, a.full);
            const auto twice = doubles.find({a.subject, a.number});
            if (twice != doubles.end()) {
                if (!store::score_of(*db, id))
                    mark_twice(*db, a, twice->second, answer.marked, at);
            } else {
                once.push_back({id, *a.marker, answer.marked, at});
            }
            if (answer.deserved >= a.full)
                deserve_full.push_back(&a);
        }
        store::seed::add_scores_unless_scored(*db, once);
        // A few answers that deserve and got full marks are recommended, as
        // the marker's client does: naming the answer's picture.
        int excellent = 0;
        for (const store::seed::AnswerRow* a : deserve_full) {
            if (excellent >= 3)
                break;
            if (store::score_of(*db, a->answer).value_or(0) < a->full)
                continue;
            if (const auto name = store::teacher_name(*db, *a->marker)) {
                store::add_feedback(*db,
                    {"excellent", demo::kExam, a->subject, a->class_id, a->result, *a->marker, *name,
                        a->kh + "_" + a->number + ".gif", marked_at(a->answer)});
                ++excellent;
            }
        }
    });
    tx.commit();
}

}  // namespace velmora
