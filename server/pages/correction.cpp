// Pages of the subject leader's correction screen: the question list, the
// lookup of one student's answer, and the correction of its score; for the
// objective questions ("00") the scanned sheet, its blocks of option boxes
// and the correction of the student's answers.
#include "store/correction.h"
#include "domain/image_ref.h"
#include "domain/kgt_answers.h"
#include "images/image_store.h"
#include "pages/pages.h"
#include "protocol/objective_item.h"
#include "store/access.h"
#include "store/directory.h"
#include "store/leader.h"
#include "store/marking.h"
#include "store/sheets.h"

#include <QByteArray>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace velmora {

namespace {

// "第13题，得分6；阅卷人：张明；学生：王欣怡；". The score sits between
// "，得分" and the next "；", where the client reads it; an answer without a
// score leaves that place empty, so the score box is emptied and not left
// with the previous student's score.
std::string score_line(Db& db, std::int64_t answer, const std::string& number, const std::string& student)
{
    const auto s = store::score_of_answer(db, answer);
    std::string line = "第" + field(number) + "题" + marker::score_before;
    if (!s)
        return line + marker::score_after + "尚未评分；学生：" + field(student) + "；";
    line += mark_text(s->score) + marker::score_after + "阅卷人：" + field(s->marker) + "；";
    if (s->corrector)
        line += "修改人：" + field(*s->corrector) + "；";
    return line + "学生：" + field(student) + "；";
}

struct ObjectiveQuestion {
    kgt::Question question;
    std::string kind, key;
    double full = 0, partial = 0;
};

std::vector<ObjectiveQuestion> objective_questions(Db& db, std::int64_t subject)
{
    std::vector<ObjectiveQuestion> out;
    for (const store::QuestionRow& q : store::subject_questions(db, subject))
        if (q.objective)
            out.push_back({{q.number, q.options}, q.kind, q.key, q.full, q.partial});
    return out;
}

std::vector<kgt::Question> plain(const std::vector<ObjectiveQuestion>& qs)
{
    std::vector<kgt::Question> out;
    for (const ObjectiveQuestion& q : qs)
        out.push_back(q.question);
    return out;
}

// The objective total by the item rules; a one-answer question has no
// partial score.
double objective_total(const std::vector<ObjectiveQuestion>& qs, const kgt::Answers& answers)
{
    double total = 0;
    for (const ObjectiveQuestion& q : qs) {
        const auto it = answers.find(q.question.number);
        total += protocol::item_score(it == answers.end() ? std::string_view() : std::string_view(it->second), q.key,
            q.full, q.kind == "DAXT" ? 0 : q.partial);
    }
    return total;
}

kgt::Answers key_answers(const std::vector<ObjectiveQuestion>& qs)
{
    kgt::Answers key;
    for (const ObjectiveQuestion& q : qs)
        key[q.question.number] = q.key;
    return key;
}

}  // namespace

Reply page_get_th(Context& ctx, const Query& q)
{
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    const auto teacher = q.integer("js_id");
    if (!exam || !subject || !teacher)
        return Reply::bad("ks_id、km_id 和 js_id 应为编号");
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Read);
    if (!store::subject_in_exam(*db, *exam, *subject))
        return Reply::bad("考试中没有这个科目");
    // Rights first: someone without them learns nothing about the subject.
    if (!store::leads(*db, *exam, *subject, *teacher))
        return Reply::text(marker::no_qx);
    std::string list;
    int count = 0;
    for (const std::string& number : store::subjective_numbers(*db, *subject)) {
        list += "," + field(number);
        ++count;
    }
    if (store::has_objective_questions(*db, *subject)) {
        list += std::string(",") + marker::objective_questions;
        ++count;
    }
    if (count == 0)
        return Reply::text(marker::no_st);
    // The first field is not a question: the number of entries that follow.
    return Reply::text(std::to_string(count) + list);
}

Reply page_get_st(Context& ctx, const Query& q)
{
    const auto school = q.integer("xx_id");
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    // The written lookup names no teacher: the session's is the one asking.
    // One that is named must be the session's (checked before the page).
    const auto teacher = q.has("js_id") ? q.integer("js_id") : std::optional<std::int64_t>(ctx.session_teacher);
    const std::string kh = q.text("xs_kh");
    const std::string th = q.text("th");
    // Every refusal is a message without "=": the client shows it as it is.
    if (!school || !exam || !subject)
        return Reply::text("查询失败：xx_id、ks_id 和 km_id 应为编号。");
    if (!teacher)
        return Reply::text("查询失败：js_id 应为编号。");
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Read);
    if (!store::subject_in_exam(*db, *exam, *subject))
        return Reply::text("查询失败：考试中没有这个科目。");
    if (!store::leads(*db, *exam, *subject, *teacher))
        return Reply::text("查询失败：你没有查看和修改本科目成绩的权限。");
    if (kh.empty())
        return Reply::text("查询失败：没有给出学生考号。");

    const auto st = store::student_result(*db, kh, *school, *subject);
    if (!st)
        return Reply::text("查询失败：本校本科目没有考号为 " + field(kh) + " 的学生。");
    const std::string& student = st->name;
    const std::int64_t class_id = st->class_id;
    const std::int64_t school_id = st->school;

    if (th == marker::objective_questions) {
        // The result record, the scanned sheet, the score line, then the
        // student's answers and the key as answer lists.
        const std::int64_t result = st->result;
        const std::vector<ObjectiveQuestion> qs = objective_questions(*db, *subject);
        if (qs.empty())
            return Reply::text("查询失败：本科目没有选择题。");
        const kgt::Answers answers = kgt::read_answer_list(st->objective_answers);
        std::string line = std::string("选择题") + marker::score_before + mark_text(objective_total(qs, answers))
            + marker::score_after;
        if (const auto who = store::last_objective_corrector(*db, result))
            line += "修改人：" + field(*who) + "；";
        line += "学生：" + field(student) + "；";
        return Reply::text(std::to_string(result) + "," + std::to_string(school_id) + "="
            + domain::image_ref(class_id, kh, domain::kSheetQuestion) + "=" + line + "="
            + kgt::answer_list(answers, plain(qs)) + "=" + kgt::answer_list(key_answers(qs), plain(qs)));
    }

    const auto a = store::subjective_answer(*db, kh, *subject, th);
    if (!a)
        return Reply::text("查询失败：本科目没有第 " + field(th) + " 题（主观题），或该生没有这道题的答卷。");
    const std::int64_t answer = a->answer;
    const std::string& number = a->number;
    // The image reference is the one the image page reads: class id, "\",
    // candidate number "_" question number ".txt".
    return Reply::text(std::to_string(answer) + "," + std::to_string(school_id) + "="
        + domain::image_ref(class_id, kh, number) + "=" + score_line(*db, answer, number, student));
}

Reply page_modi_fs(Context& ctx, const Query& q)
{
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    const auto teacher = q.integer("js_id");
    if (!exam || !subject || !teacher)
        return Reply::text("修改失败：ks_id、km_id 和 js_id 应为编号。");
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Write);
    if (!store::subject_in_exam(*db, *exam, *subject))
        return Reply::text("修改失败：考试中没有这个科目。");
    if (!store::teacher_exists(*db, *teacher))
        return Reply::text("修改失败：没有这个教师。");
    if (!store::leads(*db, *exam, *subject, *teacher))
        return Reply::text("修改失败：你不是本学科的学科组长，不能修改得分。");

    const std::int64_t now = ctx.now();
    std::string out;
    int elements = 0;
    for (const std::string& element : split(q.raw_text("fs_str"), ';')) {
        if (trim(element).empty())
            continue;
        const std::vector<std::string> parts = split(element, ',');
        const auto id = parts.empty() ? std::nullopt : parse_integer(parts[0]);
        if (id && *id == 0)
            continue;  // the leading "0,0;" element
        ++elements;
        if (!id || *id < 0 || parts.size() != 2) {
            out += "修改失败：得分记录“" + field(element) + "”无效。";
            continue;
        }
        const auto target = store::score_target(*db, *id);
        if (!target || target->subject != *subject || target->objective) {
            out += "修改失败：本科目没有编号为 " + std::to_string(*id) + " 的主观题得分记录。";
            continue;
        }
        const std::string number = field(target->number);
        const double full = target->full;
        const bool scored = target->scored;
        const double before = scored ? target->score : 0;
        double score = 0;
        if (!parse_score(trim(parts[1]), score) || !score_within(trim(parts[1]), full)) {
            out += "修改失败：第" + number + "题的得分应为 0 到 " + mark_text(full) + " 之间的数，“"
                + field(trim(parts[1])) + "”不行。";
            continue;
        }
        if (!score_on_step(trim(parts[1]), target->step)) {
            out += "修改失败：第" + number + "题的得分应为 " + mark_text(target->step) + " 的整数倍，“"
                + field(trim(parts[1])) + "”不行。";
            continue;
        }
        if (scored && mark_text(before) == mark_text(score)) {
            out += "第" + number + "题得分仍为 " + mark_text(score) + "，没有改变。";
            continue;
        }
        // The marker stays recorded; an answer nobody scored is the leader's.
        store::store_score(*db, *id, *teacher, score, now, store::ScoreSource::Modi, scored);
        store::add_correction(*db, *id, *teacher, scored ? std::optional<double>(before) : std::nullopt, score, now);
        // An answer in the leader's queues is settled by it.
        if (target->hold != 0) {
            store::resolve_problem(*db, *id, "score", *teacher, "", now);
            store::set_hold(*db, *id, 0);
        }
        out += "第" + number + "题得分已由 " + (scored ? mark_text(before) : std::string("未评分")) + " 改为 "
            + mark_text(score) + "。";
    }
    tx.commit();
    if (elements == 0)
        return Reply::text("修改失败：没有要修改的得分。");
    return Reply::text(out);
}

Reply page_ks_box(Context& ctx, const Query& q)
{
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    const auto school = q.integer("xx_id");
    const auto teacher = q.integer("user_id");
    if (!exam || !subject || !school || !teacher)
        return Reply::bad("ks_id、km_id、xx_id 和 user_id 应为编号");
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Read);
    if (!store::subject_in_exam(*db, *exam, *subject))
        return Reply::bad("考试中没有这个科目");
    // Refusals hold no ";" (the client would read them as blocks) and do
    // hold the error phrase, so the client shows them instead of telling
    // of blocks that are not set up.
    if (!store::leads(*db, *exam, *subject, *teacher))
        return Reply::text(std::string("读取失败（") + marker::runtime_error
            + "）：你不是本学科的学科组长，不能读取答题卡的选择题区块。");
    const std::vector<SheetRegion> regions = load_sheet_regions(*db, *subject);
    if (regions.empty())
        return Reply::text("本科目的答题卡没有设置选择题区块。");

    // The brightness of an unmarked box, one value per block.
    const std::vector<int> blank = ctx.drawer ? ctx.drawer->blank_brightness(regions) : plain_paper_brightness(regions);
    return Reply::text(region_reply(regions, blank));
}

Reply page_save_kgt_fs(Context& ctx, const Query& q)
{
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    const auto teacher = q.integer("js_id");
    if (!exam || !subject || !teacher)
        return Reply::bad("ks_id、km_id 和 js_id 应为编号");
    // Every refusal holds the error phrase: the client shows nothing for
    // a reply without "modify_kgt_ok" unless its error check catches it.
    const std::string refused = std::string("保存失败（") + marker::runtime_error + "）：";
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Write);
    if (!store::subject_in_exam(*db, *exam, *subject))
        return Reply::text(refused + "考试中没有这个科目。");
    if (!store::teacher_exists(*db, *teacher))
        return Reply::text(refused + "没有这个教师。");
    if (!store::leads(*db, *exam, *subject, *teacher))
        return Reply::text(refused + "你不是本学科的学科组长，不能修改选择题答案。");

    const std::vector<ObjectiveQuestion> qs = objective_questions(*db, *subject);
    const kgt::ParseResult parsed = kgt::parse_kgt_str(q.raw_text("kgt_str"), plain(qs));
    if (!parsed.parsed)
        return Reply::text(refused + field(parsed.error));
    const std::int64_t result = parsed.parsed->record;
    const auto recorded = store::objective_answers(*db, result, *subject);
    if (!recorded)
        return Reply::text(refused + "本科目没有编号为 " + std::to_string(result) + " 的成绩记录。");
    const std::string& before_list = *recorded;

    // The questions the string names change; the others keep their answers.
    const kgt::Answers before = kgt::read_answer_list(before_list);
    kgt::Answers after = before;
    for (const auto& [number, letters] : parsed.parsed->answers)
        after[number] = letters;
    const std::string after_list = kgt::answer_list(after, plain(qs));
    const double old_score = objective_total(qs, before);
    const double new_score = objective_total(qs, after);
    if (after_list == kgt::answer_list(before, plain(qs)))
        return Reply::text(
            std::string(marker::objective_saved) + "；答案没有改变，选择题得分仍为 " + mark_text(new_score) + "。");

    store::set_objective_answers(*db, result, after_list);
    store::add_objective_correction(*db, {result, *teacher, before_list, after_list, old_score, new_score, ctx.now()});
    tx.commit();
    return Reply::text(std::string(marker::objective_saved) + "；选择题得分已由 " + mark_text(old_score) + " 改为 "
        + mark_text(new_score) + "。");
}

Reply page_down_st_or_sheet(Context& ctx, const Query& q)
{
    const std::string img_txt = q.raw_text("img_txt");
    const auto ref = domain::parse_image_ref(img_txt);
    if (!ref || !ref->file.sheet())
        return page_down_st(ctx, q);
    const std::int64_t class_id = ref->class_id;
    const std::string& kh = ref->file.kh;
    const std::string missing
        = std::string(marker::image_missing) + ":" + field(img_txt) + " " + marker::image_not_found + marker::image_end;
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    if (!exam || !subject)
        return Reply::text(missing);

    std::string rel, answers;
    std::vector<SheetRegion> regions;
    {
        auto db = ctx.store.acquire();
        Tx tx(*db, Tx::Read);
        const auto sheet = store::sheet_of_record(*db, *exam, *subject, class_id, kh);
        if (!sheet)
            return Reply::text(missing);
        rel = sheet->image;
        answers = store::scanned_answers(*db, sheet->result, sheet->objective_answers);
        regions = load_sheet_regions(*db, *subject);
    }
    // A demo student added without a sheet of record gets one beside the
    // others, drawn like theirs.
    if (rel.empty() && ctx.drawer)
        rel = std::to_string(*exam) + "/" + std::to_string(*subject) + "/" + std::to_string(class_id) + "/" + kh
            + "_00.jpg";
    // Only a plain relative path inside the image store.
    const std::filesystem::path file = std::filesystem::path(ctx.images_dir) / rel;
    if (rel.empty() || std::filesystem::path(rel).is_absolute() || rel.find("..") != std::string::npos
        || rel.find(':') != std::string::npos)
        return Reply::text(missing);
    std::string bytes;
    if (!read_image_file(file, bytes)) {
        // Demo sheets are drawn on first use, then kept in the store.
        if (!ctx.drawer || !ctx.drawer->draw_sheet(file, *subject, kh, regions, kgt::read_answer_list(answers))
            || !read_image_file(file, bytes))
            return Reply::text(missing);
    }
    const QByteArray b64 = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toBase64();
    return Reply::text(std::string(b64.constData(), size_t(b64.size())) + marker::image_end);
}

}  // namespace velmora
