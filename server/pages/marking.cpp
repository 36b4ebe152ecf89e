// Pages of the marking screen: assignment, batches with leases, images,
// worked list, status text and saving.
#include "store/marking.h"
#include "domain/double_marking.h"
#include "domain/fs_str.h"
#include "domain/image_ref.h"
#include "images/image_store.h"
#include "pages/pages.h"
#include "store/access.h"
#include "store/answers.h"
#include "store/directory.h"
#include "store/leader.h"

#include <QByteArray>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace {

using store::Work;
using store::WorkItem;

// The selection th_bj: question numbers joined by "," or one class id, each
// of them part of the teacher's work. Empty when it is not.
std::vector<const WorkItem*> selection_of(const Work& w, const std::string& th_bj, std::string& why)
{
    std::vector<const WorkItem*> sel;
    if (trim(th_bj).empty()) {
        why = "没有选定试题或班级（th_bj）";
        return sel;
    }
    const std::vector<std::string> parts = split(th_bj, ',');
    if (w.kind == Work::ByClass && parts.size() != 1) {
        why = "按班级阅卷时一次只能选一个班级";
        return sel;
    }
    for (const std::string& raw : parts) {
        const std::string tag = trim(raw);
        const auto it = std::find_if(w.items.begin(), w.items.end(), [&](const WorkItem& i) { return i.tag == tag; });
        if (it == w.items.end()) {
            why = (w.kind == Work::ByClass ? "班级 " : "第 ") + field(tag)
                + (w.kind == Work::ByClass ? " 不是你的阅卷任务" : " 题不是你的阅卷任务");
            return {};
        }
        if (std::find(sel.begin(), sel.end(), &*it) == sel.end())
            sel.push_back(&*it);
    }
    return sel;
}

// The ten fields of the progress record (the first from the caller), from
// the tallies the store keeps.
std::string progress_fields(Db& db, std::int64_t subject, std::int64_t teacher, const Work& w, int hide_name)
{
    const store::Progress p = store::progress_of(db, subject, teacher, w);
    std::int64_t workload = 0, mine_uploaded = 0;
    for (const store::ItemProgress& t : p.items) {
        // A double-marked answer is two marks to share.
        const std::int64_t marks = w.kind == Work::ByQuestion
            ? t.answers * std::max(1, t.mode)
            : t.answers + t.answers * p.doubles / std::max<std::int64_t>(p.subjective, 1);
        const std::int64_t sharers = std::max<std::int64_t>(t.markers, 1);
        workload += (marks + sharers - 1) / sharers;  // an equal share, rounded up
        mine_uploaded += t.uploaded;
    }
    const std::int64_t may_mark = w.kind == Work::ByQuestion ? std::int64_t(w.items.size()) : p.subjective;
    return std::to_string(workload) + "," + std::to_string(p.students) + "," + std::to_string(p.subjective) + ","
        + std::to_string(p.students * p.subjective) + "," + std::to_string(p.uploaded) + "," + std::to_string(may_mark)
        + "," + std::to_string(mine_uploaded) + "," + std::to_string(p.done) + "," + std::to_string(hide_name);
}

struct Ids {
    std::int64_t exam, subject, teacher;
};

std::optional<Ids> ids_of(const Query& q, std::string& why)
{
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    const auto teacher = q.integer("js_id");
    if (!exam || !subject || !teacher) {
        why = "ks_id、km_id 和 js_id 应为编号";
        return std::nullopt;
    }
    return Ids {*exam, *subject, *teacher};
}

// Every marking page opens alike: the query names the exam, the subject and
// the teacher, and inside the page's transaction the subject must belong to
// the exam. A page that does not open answers with `refusal`.
struct MarkingPage {
    MarkingPage(Context& ctx, const Query& q, Tx::Kind kind) : db(ctx.store.acquire())
    {
        std::string why;
        const auto named = ids_of(q, why);
        if (!named) {
            refusal = Reply::bad(why);
            return;
        }
        ids = *named;
        tx.emplace(*db, kind);
        const auto subject = store::subject_in_exam(*db, ids.exam, ids.subject, ids.teacher);
        if (!subject) {
            refusal = Reply::bad("考试中没有这个科目");
            return;
        }
        info = *subject;
        opened = true;
    }

    Store::Handle db;
    std::optional<Tx> tx;
    Ids ids {};
    store::SubjectOfExam info;
    Reply refusal;
    bool opened = false;
};

// Markers mark blind unless the exam shows names; the subject's leaders
// always see them (they settle disputes and correct by student).
bool names_hidden(const store::SubjectOfExam& info) { return info.hide_name != 0 && !info.leader; }

// The fields an answer record starts with: answer id, result id, name
// (blank when hidden), question, full mark and candidate number.
std::string record_head(const store::AnswerRecord& a, bool hide_name)
{
    return std::to_string(a.answer) + "," + std::to_string(a.result) + ","
        + (hide_name ? std::string() : field(a.student)) + "," + field(a.number) + "," + mark_text(a.full) + ","
        + field(a.kh);
}

std::string class_name_field(const std::string& s)
{
    std::string f = field(s);
    for (char& c : f)
        if (c == '|')
            c = '/';
    return f;
}

// A batch of one question may carry one control answer (see the protocol's
// marking quality notes): the one still unsaved, else one due by the
// question's rate. Its place depends on the batch's answers, so it is
// neither always first nor always last.
void slip_in_control(Db& db, const Work& w, const std::vector<const WorkItem*>& sel, std::int64_t teacher,
    std::int64_t now, std::int64_t until, std::vector<std::int64_t>& handed)
{
    if (w.kind != Work::ByQuestion || sel.size() != 1)
        return;
    const std::int64_t question = sel.front()->id;
    const int rate = sel.front()->control_rate;  // read with the work
    if (rate <= 0)
        return;
    auto control = store::pending_control(db, question, teacher, now);
    if (!control) {
        control = store::due_control(db, question, teacher, rate);
        if (!control)
            return;
        store::hand_out_control(db, *control, teacher, now, until);
    }
    std::uint64_t mix = std::uint64_t(teacher) * 0x9E3779B97F4A7C15ULL;
    for (std::int64_t a : handed)
        mix = (mix ^ std::uint64_t(a)) * 0x100000001B3ULL;
    handed.insert(handed.begin() + std::ptrdiff_t(mix % (handed.size() + 1)), *control);
}

}  // namespace

Reply page_get_work(Context& ctx, const Query& q)
{
    MarkingPage p(ctx, q, Tx::Read);
    if (!p.opened)
        return p.refusal;
    if (!store::subject_has_assignments(*p.db, p.ids.subject))
        return Reply::text(marker::no_set);
    const Work w = store::work_of(*p.db, p.ids.subject, p.ids.teacher);
    if (w.kind == Work::None)
        return Reply::text(marker::no_work);
    std::string out = std::string(w.kind == Work::ByQuestion ? marker::by_question : marker::by_class) + ",";
    for (const WorkItem& i : w.items)
        out += w.kind == Work::ByQuestion ? field(i.tag) + "," : i.tag + "|" + class_name_field(i.name) + ",";
    return Reply::text(out);
}

Reply page_user_work(Context& ctx, const Query& q)
{
    // A batch that hands nothing out and ends no reservation changes
    // nothing: it is answered from a read, without the writers' lock. Any
    // other goes on in a write transaction, where handing out and leasing
    // are one step; what the read found of the teacher's work holds there.
    MarkingPage p(ctx, q, Tx::Read);
    if (!p.opened)
        return p.refusal;
    std::string why;
    const std::string th_bj = q.raw_text("th_bj");
    // Whether anyone has work in the subject matters only to a teacher
    // without any: asked then, not on every batch.
    const Work w = store::work_of(*p.db, p.ids.subject, p.ids.teacher);
    if (w.kind == Work::None && !store::subject_has_assignments(*p.db, p.ids.subject))
        return Reply::text(marker::no_set);
    // A batch reply knows no "no_work": the client would fill it into the
    // buffer list. No work at all is a selection outside one's work.
    if (w.kind == Work::None)
        return Reply::bad("本科目没有分配给你的阅卷任务");
    const auto sel = selection_of(w, th_bj, why);
    if (sel.empty())
        return Reply::bad(why);

    const std::int64_t now = ctx.now();
    const size_t per_unit = w.kind == Work::ByQuestion ? sel.size() : 1;
    const size_t want = std::max<size_t>(1, size_t(std::max(1, ctx.settings.batch_size)) / per_unit);
    // One unit more than a batch tells whether work is left after it.
    auto units = store::open_units(*p.db, p.ids.subject, p.ids.teacher, w, sel, now, want + 1);
    size_t take = std::min(want, units.size());
    const bool writes = take > 0 || store::leases_would_change(*p.db, p.ids.subject, p.ids.teacher, now, 0);
    std::vector<std::int64_t> handed;
    if (writes) {
        p.tx.reset();
        p.tx.emplace(*p.db, Tx::Write);
        // Under the writers' lock the answers the read chose are only
        // checked again; only when someone took one meanwhile is the search
        // repeated.
        if (!store::still_free(*p.db, units, p.ids.teacher, now)) {
            units = store::open_units(*p.db, p.ids.subject, p.ids.teacher, w, sel, now, want + 1);
            take = std::min(want, units.size());
        }
        // This teacher's other reservations in the subject end now: whatever
        // is not in this batch is free for the others again.
        store::end_leases(*p.db, p.ids.subject, p.ids.teacher, now);
        for (size_t u = 0; u < take; ++u)
            handed.insert(handed.end(), units[u].begin(), units[u].end());
        store::hand_out(*p.db, handed, p.ids.teacher, now, now + ctx.settings.lease_seconds);
        if (take > 0)
            slip_in_control(*p.db, w, sel, p.ids.teacher, now, now + ctx.settings.lease_seconds, handed);
        // Leases only: answered without waiting for the sync. Lost with the
        // machine, the answers are handed out again; a save of one handed to
        // someone else meanwhile is refused, never stored twice. The records
        // and the counts are read after the commit, outside the writers' lock.
        p.tx->commit_unsynced();
    }
    p.tx.reset();

    const bool hidden = names_hidden(p.info);
    std::string records;
    size_t count = 0;
    for (const store::AnswerRecord& a : store::answer_records(*p.db, handed)) {
        records
            += record_head(a, hidden) + ",0.001,0," + std::to_string(a.school) + "," + std::to_string(a.class_id) + ";";
        ++count;
    }
    std::string out = std::to_string(count) + ","
        + progress_fields(*p.db, p.ids.subject, p.ids.teacher, w, hidden ? 1 : 0) + ";" + records;
    if (take == units.size()) {
        out += std::string(marker::work_end) + ";" + th_bj;
        // What others hold comes back when a lease runs out: the selection
        // is not done while any is held.
        if (const std::int64_t held = store::held_by_others(*p.db, p.ids.subject, p.ids.teacher, w, sel, now))
            out += ";" + std::string(marker::held_by_others) + std::to_string(held);
    }
    return Reply::text(out);
}

Reply page_user_worked(Context& ctx, const Query& q)
{
    MarkingPage p(ctx, q, Tx::Read);
    if (!p.opened)
        return p.refusal;
    const bool hidden = names_hidden(p.info);
    std::string out;
    for (const store::WorkedRecord& w : store::worked_list(*p.db, p.ids.teacher, p.ids.subject))
        out += record_head(w.answer, hidden) + "," + mark_text(w.score) + ",1," + time_text(w.marked_at) + ","
            + std::to_string(w.answer.school) + "," + std::to_string(w.answer.class_id) + ";";
    return Reply::text(out);
}

Reply page_get_ztmsg(Context& ctx, const Query& q)
{
    MarkingPage p(ctx, q, Tx::Read);
    if (!p.opened)
        return p.refusal;
    std::string why;
    const std::int64_t now = ctx.now(), until = now + ctx.settings.lease_seconds;
    // Most polls find the leases renewed already (a save within the same
    // second): only a renewal that changes something takes the writers' lock.
    if (store::leases_would_change(*p.db, p.ids.subject, p.ids.teacher, now, until)) {
        p.tx.reset();
        Tx write(*p.db, Tx::Write);
        store::renew_leases(*p.db, p.ids.subject, p.ids.teacher, now, until);
        write.commit_unsynced();
    }
    const Work w = store::work_of(*p.db, p.ids.subject, p.ids.teacher);
    const auto sel = selection_of(w, q.raw_text("th_bj"), why);
    const std::int64_t done = store::scored_by(*p.db, p.ids.teacher, p.ids.subject);
    std::string mine = "您已批阅" + std::to_string(done) + "份";
    if (const auto n = q.integer("n"); n && *n >= 0)
        mine += "，用时" + std::to_string(*n) + "分钟";
    // The client keeps its clock only for a text with "满分": say it always.
    if (sel.empty())
        return Reply::text("满分：尚未选定阅卷任务；" + mine);

    std::string head;
    std::int64_t scored = 0, open = 0;
    if (w.kind == Work::ByQuestion) {
        for (const WorkItem* item : sel) {
            const double full = store::question_full_mark(*p.db, item->id);
            head += (head.empty() ? "" : "，") + std::string("第") + field(item->tag) + "题满分" + mark_text(full)
                + "分";
            const store::AnswerTally t = store::question_tally(*p.db, item->id);
            scored += t.scored, open += t.uploaded - t.scored;
        }
    } else {
        const double full = store::subjective_full_total(*p.db, p.ids.subject);
        head = class_name_field(sel.front()->name) + "班主观题满分合计" + mark_text(full) + "分";
        const store::AnswerTally t = store::class_tally(*p.db, p.ids.subject, sel.front()->id);
        scored = t.scored, open = t.uploaded - t.scored;
    }
    return Reply::text(
        head + "；已批阅" + std::to_string(scored) + "份，待批阅" + std::to_string(open) + "份；" + mine);
}

// ---- saving -------------------------------------------------------------

namespace {

// Whether the teacher may give `score` to the answer: nullopt when not,
// else whether it changes anything (false: the same save again). A teacher
// gives an answer handed to them (reserved by them, even when the lease ran
// out and nobody took it since) that nobody has settled and the leader does
// not hold, or changes their own mark (the worked list).
std::optional<bool> save_changes(const store::ScoreTarget& t, std::int64_t teacher, double score)
{
    if (t.control)
        return !t.control_own || *t.control_own != score;
    if (t.own)
        return *t.own != score;
    if (t.holder == teacher && !t.scored && t.hold == 0)
        return true;
    return std::nullopt;
}

// Whether the teacher's mark is the answer's final score as it stands:
// marked once, and the final is none yet or the teacher's own mark. Not
// when the leader has set the final (a correction): then only the
// marker's own mark changes.
bool final_by_mark(const store::ScoreTarget& t, std::int64_t teacher)
{
    return !t.control && t.mode != 2 && (!t.scored || (t.source == "mark" && t.scorer == teacher));
}

// Stores the teacher's mark and what it makes of the answer's final score.
void save_mark(
    Db& db, const store::ScoreTarget& t, std::int64_t answer, std::int64_t teacher, double score, std::int64_t now)
{
    if (t.control) {
        store::store_control_mark(db, answer, teacher, score, t.tolerance, now);
        return;
    }
    if (t.mode != 2) {
        if (final_by_mark(t, teacher))
            store::store_marked_scores(db, {{answer, score}}, teacher, now);
        else
            store::store_mark(db, answer, teacher, score, now);
        return;
    }
    store::store_mark(db, answer, teacher, score, now);
    // A problem paper is the leader's to settle, and so is a final the
    // leader gave; a final of two marks is decided again.
    if (t.hold == 1 || (t.scored && t.source != "pair"))
        return;
    std::vector<double> given;
    for (const store::MarkRow& m : store::marks_of(db, answer))
        given.push_back(m.score);
    const bool third = store::answer_markers(db, answer) >= 3;
    const domain::MarkDecision d = domain::decide_marks(given, t.tolerance, t.step, third);
    if (d.kind == domain::MarkDecision::Final) {
        if (!(t.scored && t.score == d.score))
            store::set_final(db, answer, teacher, d.score, now, "pair");
        store::set_hold(db, answer, 0);
    } else if (d.kind == domain::MarkDecision::NeedMore) {
        if (t.scored)
            store::drop_final(db, answer);
        store::set_hold(db, answer, 0);
    } else {
        // Held first: the final's going must not reopen it for marking.
        store::set_hold(db, answer, 2);
        if (t.scored)
            store::drop_final(db, answer);
    }
}

}  // namespace

Reply page_save_fs(Context& ctx, const Query& q)
{
    // The leader's correction is the same page with rules of its own.
    if (q.text("modi_fs") == "1")
        return page_modi_fs(ctx, q);
    const bool automatic = q.text("auto_save") == "1";
    const std::string fs_str = q.raw_text("fs_str");
    // A save that stores nothing new (sent again, or only refused elements)
    // and renews no lease is answered from a read, without the writers'
    // lock. Any other is evaluated again in a write transaction, where every
    // element commits together.
    for (const Tx::Kind kind : {Tx::Read, Tx::Write}) {
        MarkingPage p(ctx, q, kind);
        if (!p.opened)
            return p.refusal;
        if (!p.info.teacher_known)
            return Reply::bad("没有这个教师：js_id=" + std::to_string(p.ids.teacher));
        if (p.info.state == 2) {
            if (automatic)
                return Reply::text(marker::saved_ids);
            // An error page to the client: it must not take the refusal for a
            // save and move on to the next batch.
            return Reply::text("save_refused（运行时错误）：本考试阅卷已经结束，得分不能保存。");
        }

        const std::int64_t now = ctx.now();
        const std::vector<FsElement> elements = parse_fs_str(fs_str);
        // Every answer of the save is read at once, and the marks of answers
        // marked once are written together after the loop: each statement is
        // one more wait for the other writers on a server engine.
        std::vector<std::int64_t> asked;
        for (const FsElement& element : elements)
            if (element.id && *element.id >= 0 && element.score)
                asked.push_back(*element.id);
        const auto targets = store::score_targets(*p.db, asked, p.ids.teacher);
        std::vector<store::GivenScore> marked_once;
        std::set<std::int64_t> written;
        std::vector<std::int64_t> saved;
        std::vector<std::string> refused;
        std::set<std::int64_t> seen;
        bool changes = false;
        for (const FsElement& element : elements) {
            const std::optional<std::int64_t>& id = element.id;
            if (!id || *id < 0 || !element.score) {
                // A negative id, or one too long for a number, is told back as
                // sent: the teacher learns it was not stored.
                const std::string& sent = element.id_text;
                const size_t sign = !sent.empty() && (sent[0] == '-' || sent[0] == '+');
                if (id)
                    refused.push_back(std::to_string(*id));
                else if (sent.size() > sign && sent.size() <= 40
                    && sent.find_first_not_of("0123456789", sign) == std::string::npos)
                    refused.push_back(sent);
                continue;
            }
            const double score = *element.score;
            std::optional<store::ScoreTarget> target;
            if (written.count(*id)) {
                // Sent twice with a score each: the second finds the first
                // one stored, as it would in a save of its own.
                store::store_marked_scores(*p.db, marked_once, p.ids.teacher, now);
                marked_once.clear();
                target = store::score_target(*p.db, *id, p.ids.teacher);
            } else if (const auto it = targets.find(*id); it != targets.end())
                target = it->second;
            const auto change = target && target->subject == p.ids.subject && !target->objective
                    && score_within(element.score_text, target->full) && score_on_step(element.score_text, target->step)
                ? save_changes(*target, p.ids.teacher, score)
                : std::nullopt;
            if (!change) {
                refused.push_back(std::to_string(*id));
                continue;
            }
            if (seen.insert(*id).second)
                saved.push_back(*id);
            if (!*change)
                continue;  // the same save again
            changes = true;
            if (kind == Tx::Read)
                break;
            written.insert(*id);
            if (final_by_mark(*target, p.ids.teacher))
                marked_once.push_back({*id, score});
            else
                save_mark(*p.db, *target, *id, p.ids.teacher, score, now);
        }
        store::store_marked_scores(*p.db, marked_once, p.ids.teacher, now);
        const std::int64_t until = now + ctx.settings.lease_seconds;
        if (kind == Tx::Read) {
            if (changes || store::leases_would_change(*p.db, p.ids.subject, p.ids.teacher, now, until))
                continue;
            // The scores it confirms may come from a commit whose sync is still
            // under way: not answered before they are on disk either.
            p.tx.reset();
            ctx.store.wait_durable_reads();
        } else {
            store::renew_leases(*p.db, p.ids.subject, p.ids.teacher, now, until);
            p.tx->commit();
        }

        auto join = [](const auto& v) {
            std::string s;
            for (size_t i = 0; i < v.size(); ++i) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v[i])>, std::string>)
                    s += (i ? "," : "") + v[i];
                else
                    s += (i ? "," : "") + std::to_string(v[i]);
            }
            return s;
        };
        if (automatic)
            return Reply::text(marker::saved_ids + join(saved));
        return Reply::text(std::string(marker::save_ok) + ";" + marker::saved_ids + join(saved) + ";"
            + marker::refused_ids + join(refused) + ";");
    }
    throw std::logic_error("unreachable");
}

// ---- images ---------------------------------------------------------------

namespace {

std::string not_found(const std::string& name)
{
    return std::string(marker::image_missing) + ":" + field(name) + " " + marker::image_not_found + marker::image_end;
}

}  // namespace

Reply page_down_st(Context& ctx, const Query& q)
{
    const std::string img_txt = q.raw_text("img_txt");
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    const auto ref = domain::parse_image_ref(img_txt);
    if (!exam || !subject || !ref)
        return Reply::text(not_found(img_txt));
    const std::string& kh = ref->file.kh;
    const std::string& th = ref->file.th;

    std::optional<store::AnswerImage> image;
    {
        auto db = ctx.store.acquire();
        image = store::answer_image(*db, *exam, *subject, ref->class_id, kh, th);
    }
    if (!image)
        return Reply::text(not_found(img_txt));
    const double full = image->full;
    const auto stored = stored_file(fs::path(ctx.images_dir), image->path);
    if (!stored)
        return Reply::text(not_found(img_txt));
    const fs::path& file = *stored;

    if (auto text = cached_image_reply(file))
        return Reply::text(std::move(*text));
    std::string bytes;
    if (!read_image_file(file, bytes)) {
        // Demo answers are drawn on first use, then kept in the store.
        if (!ctx.drawer || !ctx.drawer->draw_answer(file, *subject, kh, th, full) || !read_image_file(file, bytes))
            return Reply::text(not_found(img_txt));
    }
    if (file.extension() == ".txt") {  // already base64, as a scanner station may leave it
        // The client decodes one unbroken run only: drop the line breaks of
        // a text written in lines.
        std::erase_if(bytes, [](char c) { return c == '\n' || c == '\r' || c == ' ' || c == '\t'; });
        bytes += marker::image_end;
        keep_image_reply(file, bytes);
        return Reply::text(std::move(bytes));
    }
    const QByteArray b64 = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toBase64();
    std::string text = std::string(b64.constData(), size_t(b64.size())) + marker::image_end;
    keep_image_reply(file, text);
    return Reply::text(std::move(text));
}

}  // namespace velmora
