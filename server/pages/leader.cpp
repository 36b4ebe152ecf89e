// Marking quality: a teacher passes an answer to the subject leader; the
// leader's queues (arbitration, problem papers), their resolution, and the
// settings of the subject's written questions (double marking, control
// answers).
#include "store/leader.h"
#include "pages/pages.h"
#include "store/access.h"
#include "store/correction.h"
#include "store/directory.h"
#include "store/marking.h"

namespace velmora {

namespace {

// The three ids every leader page needs; each is zero until ids_of fills it.
struct Ids {
    std::int64_t exam = 0, subject = 0, teacher = 0;
};

// Reads ks_id, km_id and js_id as integers. A missing or non-numeric one yields nullopt, and the
// caller answers with a bad-request reply.
std::optional<Ids> ids_of(const Query& q)
{
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    const auto teacher = q.integer("js_id");
    if (!exam || !subject || !teacher)
        return std::nullopt;
    return Ids {*exam, *subject, *teacher};
}

// Builds the refusal text the client shows: the action, then the runtime-error marker in
// full-width brackets, then the reason, e.g. 提交失败（marker）：reason.
std::string failure(const char* what, const std::string& why)
{
    return std::string(what) + "（" + marker::runtime_error + "）：" + why;
}

// A score between 0 and the full mark that the question's step does not give.
std::string off_step(const std::string& number, double step, const std::string& text)
{
    return "第" + field(number) + "题的得分应为 " + mark_text(step) + " 的整数倍，“" + field(text) + "”不行。";
}

// Characters, not bytes: a reason is Chinese text.
size_t chars(const std::string& utf8)
{
    // Counts only bytes that are not UTF-8 continuation bytes (10xxxxxx), so each character counts
    // once: 组长 is six bytes and gives 2.
    size_t n = 0;
    for (unsigned char c : utf8)
        n += (c & 0xC0) != 0x80;
    return n;
}

// The limit shared by a teacher's pass reason and a leader's blank-paper reason, in characters as
// chars counts them.
constexpr size_t kReasonChars = 100;

std::string counts_text(const char* head, const store::QueueCounts& c)
{
    // One record of the queue sizes: head with 3 answers awaiting arbitration and 1 problem paper
    // gives head,3,1;.
    return std::string(head) + "," + std::to_string(c.arbitration) + "," + std::to_string(c.problems) + ";";
}

// The fields an item of either queue starts with, after its kind.
std::string item_head(const store::QueueItem& i)
{
    // The last field joins the class id, a backslash and a name made of candidate number and
    // question plus .txt. For example, class 7, kh 1001 and question 12 give 7\1001_12.txt.
    return std::to_string(i.answer) + "," + std::to_string(i.result) + "," + std::to_string(i.school) + ","
        + field(i.number) + "," + mark_text(i.full) + "," + mark_text(i.step) + "," + field(i.kh) + ","
        + field(i.student) + "," + std::to_string(i.class_id) + "\\" + field(i.kh) + "_" + field(i.number) + ".txt";
}

// Opens a leader's page: the ids, the subject of the exam, the leader.
struct LeaderPage {
    // Checks run in order, and the first failure sets refusal and leaves opened false. Bad ids get
    // a 400 reply before any transaction is opened. The subject check and the leader check run
    // inside the transaction of the given kind, and a non-leader gets the failure text with status
    // 403. Callers must test opened before using ids or tx.
    LeaderPage(Context& ctx, const Query& q, Tx::Kind kind, const char* what) : db(ctx.store.acquire())
    {
        const auto named = ids_of(q);
        if (!named) {
            refusal = Reply::bad("ks_id、km_id 和 js_id 应为编号");
            return;
        }
        ids = *named;
        tx.emplace(*db, kind);
        if (!store::subject_in_exam(*db, ids.exam, ids.subject)) {
            refusal = Reply::bad("考试中没有这个科目");
            return;
        }
        if (!store::leads(*db, ids.exam, ids.subject, ids.teacher)) {
            refusal = Reply::text(failure(what, "你不是本学科的学科组长。"), 403);
            return;
        }
        opened = true;
    }
    // The connection is held for the page's lifetime so the transaction opened on it stays valid;
    // tx is declared after db, so it is destroyed first.
    Store::Handle db;
    std::optional<Tx> tx;
    Ids ids;
    Reply refusal;
    bool opened = false;
};

}  // namespace

// A teacher hands an answer to the subject leader as a problem paper, under a write transaction.
// The reply is the passed marker followed by the answer id.
Reply page_pass(Context& ctx, const Query& q)
{
    const auto ids = ids_of(q);
    const auto answer = q.integer("work_id");
    if (!ids || !answer)
        return Reply::bad("ks_id、km_id、js_id 和 work_id 应为编号");
    // The reason is trimmed and limited to 100 characters; an empty one becomes 提交组长.
    std::string reason = trim(q.text("reason"));
    if (chars(reason) > kReasonChars)
        return Reply::text(failure("提交失败", "原因太长（最多 100 个字）。"));
    if (reason.empty())
        reason = "提交组长";
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Write);
    const auto subject = store::subject_in_exam(*db, ids->exam, ids->subject);
    if (!subject)
        return Reply::bad("考试中没有这个科目");
    // State 2 is the finished marking the message names; in that state nothing is opened.
    if (subject->state == 2)
        return Reply::text(failure("提交失败", "本考试阅卷已经结束。"));
    // Only an answer in the teacher's hands, that nobody has settled, and
    // that they have not marked (a mark is changed, not passed on).
    const auto t = store::score_target(*db, *answer, ids->teacher);
    if (!t || t->subject != ids->subject || t->objective || t->holder != ids->teacher || t->scored || t->hold != 0
        || t->own || t->control)
        return Reply::text(failure("提交失败", "这份答卷没有分给你，或已经评完。"));
    // Records the pass as a problem of kind pass, with the teacher, the reason and the current
    // time. The commit follows it, so a refusal above stores nothing.
    store::open_problem(*db, *answer, "pass", ids->teacher, reason, ctx.now());
    tx.commit();
    return Reply::text(std::string(marker::passed) + ";" + std::to_string(*answer));
}

Reply page_zg_queue(Context& ctx, const Query& q)
{
    // A read transaction suffices because the page only lists.
    LeaderPage p(ctx, q, Tx::Read, "读取失败");
    if (!p.opened)
        return p.refusal;
    // kind is optional: empty gives only the counts record, arbit adds the next arbitration item,
    // and problem adds the next problem paper.
    const std::string kind = q.text("kind");
    if (!kind.empty() && kind != marker::arbitration && kind != marker::problem_paper)
        return Reply::bad("kind 应为 arbit 或 problem");
    std::string out = counts_text(marker::leader_queue, store::queue_counts(*p.db, p.ids.subject));
    if (kind == marker::arbitration) {
        if (const auto i = store::next_arbitration(*p.db, p.ids.subject)) {
            // An arbitration item ends with the tolerance and is followed by one record per
            // teacher's mark, with the teacher's name and score.
            out += std::string(marker::arbitration) + "," + item_head(*i) + "," + mark_text(i->tolerance) + ";";
            for (const store::NamedMark& m : store::named_marks(*p.db, i->answer))
                out += std::string(marker::teacher_mark) + "," + field(m.teacher) + "," + mark_text(m.score) + ";";
        }
    } else if (kind == marker::problem_paper) {
        // A problem item adds the reason, the teacher who raised it and the time. When the chosen
        // queue is empty, only the counts go out.
        if (const auto i = store::next_problem(*p.db, p.ids.subject))
            out += std::string(marker::problem_paper) + "," + item_head(*i) + "," + field(i->reason) + ","
                + field(i->teacher) + "," + time_text(i->at) + ";";
    }
    return Reply::text(out);
}

// Settles an answer the leader holds. score sets the final for either queue, while back and blank
// apply only to problem papers. Every accepted path ends by clearing the hold, and the reply
// carries the new counts.
Reply page_zg_resolve(Context& ctx, const Query& q)
{
    LeaderPage p(ctx, q, Tx::Write, "处理失败");
    if (!p.opened)
        return p.refusal;
    const auto answer = q.integer("work_id");
    if (!answer)
        return Reply::bad("work_id 应为编号");
    const std::string action = q.text("action");
    if (action != "score" && action != "back" && action != "blank")
        return Reply::bad("action 应为 score、back 或 blank");
    const auto t = store::leader_target(*p.db, p.ids.subject, *answer);
    // hold 0 means the answer is in neither queue; 1 is a problem paper and 2 an arbitration, as
    // the final's source tag below shows.
    if (!t || t->hold == 0)
        return Reply::text(failure("处理失败", "这份答卷不在待仲裁或问题卷中。"));
    const std::int64_t now = ctx.now();
    const std::int64_t leader = p.ids.teacher;
    if (action == "score") {
        // The score is kept as typed, since the range and step checks take the text, not only the
        // parsed number.
        const std::string text = trim(q.raw_text("score"));
        double score = 0;
        if (!parse_score(text, score) || !score_within(text, t->full))
            return Reply::text(failure("处理失败",
                "第" + field(t->number) + "题的得分应为 0 到 " + mark_text(t->full) + " 之间的数，“" + field(text)
                    + "”不行。"));
        if (!score_on_step(text, t->step))
            return Reply::text(failure("处理失败", off_step(t->number, t->step, text)));
        // Only a problem paper has an open problem record to close first. An arbitration just
        // receives the final, tagged arbit, while a problem paper's final is tagged problem.
        if (t->hold == 1)
            store::resolve_problem(*p.db, *answer, "score", leader, "", now);
        store::set_final(*p.db, *answer, leader, score, now, t->hold == 2 ? "arbit" : "problem");
    } else {
        if (t->hold != 1)
            return Reply::text(failure("处理失败", "只有问题卷可以退回或按空白卷处理。"));
        if (action == "back") {
            store::resolve_problem(*p.db, *answer, "back", leader, "", now);
        } else {
            // A blank paper needs a non-empty reason of at most 100 characters. It closes the
            // problem and sets the final to 0 with source blank.
            const std::string reason = trim(q.text("reason"));
            if (reason.empty())
                return Reply::text(failure("处理失败", "空白卷要写明原因。"));
            if (chars(reason) > kReasonChars)
                return Reply::text(failure("处理失败", "原因太长（最多 100 个字）。"));
            store::resolve_problem(*p.db, *answer, "blank", leader, reason, now);
            store::set_final(*p.db, *answer, leader, 0, now, "blank");
        }
    }
    // Out of the leader's hands: back in marking, or settled by the final.
    store::set_hold(*p.db, *answer, 0);
    // The counts are read before the commit, inside the same transaction, so the reply already
    // reflects this resolution.
    const store::QueueCounts counts = store::queue_counts(*p.db, p.ids.subject);
    p.tx->commit();
    return Reply::text(counts_text(marker::resolved, counts));
}

Reply page_zg_settings(Context& ctx, const Query& q)
{
    // Opened as a write but committed only when the query asks for a change. A query with only th,
    // or with nothing, calls no setter and just lists the settings.
    LeaderPage p(ctx, q, Tx::Write, "设置失败");
    if (!p.opened)
        return p.refusal;
    const std::string th = trim(q.raw_text("th"));
    // Any of these parameters means a change, and a change needs th: without it the page refuses.
    const bool changes
        = q.has("mode") || q.has("tolerance") || q.has("control_rate") || q.has("control") || q.has("control_off");
    std::optional<store::QuestionSetting> question;
    if (!th.empty()) {
        // th must name a written question of the subject, looked up by its number text.
        question = store::question_setting(*p.db, p.ids.subject, th);
        if (!question)
            return Reply::text(failure("设置失败", "本科目没有第 " + field(th) + " 题（主观题）。"));
    } else if (changes) {
        return Reply::bad("要设置的试题（th）没有给出");
    }
    if (question) {
        // Every setting is checked before any is stored: a refusal changes nothing.
        const std::string number = field(question->number);
        std::optional<int> mode, rate;
        std::optional<double> tolerance, score;
        std::optional<std::int64_t> control, control_off;
        if (q.has("mode")) {
            const std::string m = trim(q.raw_text("mode"));
            if (m != "1" && m != "2")
                return Reply::text(failure("设置失败", "评卷方式应为 1（单评）或 2（双评）。"));
            mode = m == "1" ? 1 : 2;
            // A mode is refused only when it differs from the current one and the question already
            // has marks. Sending the same mode again passes.
            if (*mode != question->mode && store::question_marked(*p.db, question->id))
                return Reply::text(failure("设置失败", "第" + number + "题已有评分，不能再改评卷方式。"));
        }
        if (q.has("tolerance")) {
            const std::string text = trim(q.raw_text("tolerance"));
            double v = 0;
            // The tolerance must lie between 0 and the full mark; unlike a score, it is not
            // checked against the step.
            if (!parse_score(text, v) || !score_within(text, question->full))
                return Reply::text(failure("设置失败",
                    "误差应为 0 到 " + mark_text(question->full) + " 之间的数，“" + field(text) + "”不行。"));
            tolerance = v;
        }
        if (q.has("control_rate")) {
            const auto r = parse_integer(trim(q.raw_text("control_rate")));
            // The rate must be a whole number from 0 to 50; non-numbers, -1 and 51 are all
            // refused.
            if (!r || *r < 0 || *r > 50)
                return Reply::text(failure("设置失败", "质检卷比例应为 0 到 50 之间的整数（百分比）。"));
            rate = int(*r);
        }
        if (q.has("control")) {
            // Making an answer a control takes its id, plus its definitive score from the score
            // parameter. The answer must belong to this question and be out of the leader's
            // queues, and the score must lie in range and on the step.
            control = q.integer("control");
            const std::string text = trim(q.raw_text("score"));
            double v = 0;
            const auto t = control ? store::leader_target(*p.db, p.ids.subject, *control) : std::nullopt;
            if (!t || t->question != question->id)
                return Reply::text(failure("设置失败", "第" + number + "题没有这份答卷。"));
            if (t->hold != 0)
                return Reply::text(failure("设置失败", "这份答卷在待仲裁或问题卷中，先处理它。"));
            if (!parse_score(text, v) || !score_within(text, question->full))
                return Reply::text(failure("设置失败",
                    "第" + number + "题的得分应为 0 到 " + mark_text(question->full) + " 之间的数，“" + field(text)
                        + "”不行。"));
            if (!score_on_step(text, question->step))
                return Reply::text(failure("设置失败", off_step(question->number, question->step, text)));
            score = v;
        }
        if (q.has("control_off")) {
            // Ending a control needs only a numeric id here; whether the answer is this question's
            // control is known only when end_control runs.
            control_off = q.integer("control_off");
            if (!control_off)
                return Reply::bad("control_off 应为编号");
        }
        const std::int64_t now = ctx.now();
        if (mode)
            store::set_marking_mode(*p.db, question->id, *mode);
        if (tolerance)
            store::set_tolerance(*p.db, question->id, *tolerance);
        if (rate)
            store::set_control_rate(*p.db, question->id, *rate);
        // end_control reports whether the answer was this question's control. False is refused,
        // and that return comes before the commit below.
        if (control_off && !store::end_control(*p.db, *control_off, question->id))
            return Reply::text(failure("设置失败", "这份答卷不是第" + number + "题的质检卷。"));
        if (control) {
            // Records the control with its score, the leader and the time.
            store::set_control(*p.db, *control, question->id, *score, p.ids.teacher, now);
            // The definitive score is the student's too, kept as the leader's
            // correction: the marker's own mark stays theirs.
            const auto before = store::score_of(*p.db, *control);
            // The student's score is rewritten only when it differs or is missing. store_score is
            // told whether a score existed, and the correction keeps the old value, possibly none.
            if (!before || *before != *score) {
                store::store_score(
                    *p.db, *control, p.ids.teacher, *score, now, store::ScoreSource::Modi, before.has_value());
                store::add_correction(*p.db, *control, p.ids.teacher, before, *score, now);
            }
        }
    }
    // The reply lists every written question of the subject: number, full mark, step, mode,
    // tolerance, control rate and control count.
    std::string out = std::string(marker::question_settings) + ";";
    for (const store::QuestionSetting& s : store::question_settings(*p.db, p.ids.subject))
        out += field(s.number) + "," + mark_text(s.full) + "," + mark_text(s.step) + "," + std::to_string(s.mode) + ","
            + mark_text(s.tolerance) + "," + std::to_string(s.control_rate) + "," + std::to_string(s.controls) + ";";
    // Control answers are listed only for the question named by th: the id, candidate number and
    // score, then the marked and agreed figures.
    if (question)
        for (const store::ControlAnswer& c : store::control_answers(*p.db, question->id))
            out += std::string(marker::control_answer) + "," + std::to_string(c.answer) + "," + field(c.kh) + ","
                + mark_text(c.score) + "," + std::to_string(c.marked) + "," + std::to_string(c.agreed) + ";";
    // Commits only for a change; when only listing, the write transaction is never committed.
    if (changes)
        p.tx->commit();
    return Reply::text(out);
}

}  // namespace velmora
