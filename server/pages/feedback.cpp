// Feedback on answers (faulty image, wrong full mark, excellent answer) and
// the downloads of the upgrade panel.
#include "store/feedback.h"
#include "auth/sessions.h"
#include "pages/pages.h"
#include "store/directory.h"
#include "store/leader.h"
#include "store/marking.h"

#include "protocol/pages.h"

#include <algorithm>
#include <filesystem>

namespace velmora {

namespace {

// A cached image name the client will delete on our word: one plain file.
bool plain_file_name(const std::string& s)
{
    const bool control = std::any_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7f; });
    return !s.empty() && s.size() < 200 && !control && s.find_first_of("/\\:,;<>&") == std::string::npos && s != "."
        && s.find("..") == std::string::npos;
}

// The names of the answer images on the screen, "a.gif,b.gif" for a group
// of questions: as many as a group can hold, each a plain file name.
bool file_name_list(const std::string& s)
{
    const std::vector<std::string> names = split(s, ',');
    return !names.empty() && names.size() <= 20 && std::all_of(names.begin(), names.end(), plain_file_name);
}

struct Report {
    std::int64_t exam, subject, result, teacher;
    std::optional<std::int64_t> class_id;
    std::string teacher_name;
};

// Failure texts here must not contain the success markers the client looks
// for ("report", "MF_Error", "Post OK").
std::optional<Report> report_of(Context& ctx, const Query& q, Reply& refusal)
{
    const auto exam = q.integer("ks_id");
    const auto subject = q.integer("km_id");
    const auto result = q.integer("cj_id");
    const auto teacher = q.integer("js_id");
    if (!exam || !subject || !result || !teacher) {
        refusal = Reply::text("操作失败：ks_id、km_id、cj_id 和 js_id 应为编号。");
        return std::nullopt;
    }
    // Checked before anything is read: a flood costs nothing more.
    if (!ctx.feedback_pace.admit(*teacher, ctx.now())) {
        refusal = Reply::text(
            std::string("反馈过于频繁（") + marker::runtime_error + "）：每位教师每分钟最多反馈 60 次，请稍候再试。",
            429);
        return std::nullopt;
    }
    auto db = ctx.store.acquire();
    if (!store::result_in_subject(*db, *exam, *subject, *result)) {
        refusal = Reply::text("操作失败：本考试科目中没有这份答卷。");
        return std::nullopt;
    }
    const auto name = store::teacher_name(*db, *teacher);
    if (!name) {
        refusal = Reply::text("操作失败：没有这个教师。");
        return std::nullopt;
    }
    // The name as stored, not as sent: what the administrator reads is ours.
    return Report {*exam, *subject, *result, *teacher, q.integer("bj_id"), *name};
}

// The question number of an answer's picture, "26010101_13.gif" -> "13".
std::string question_of_image(const std::string& img)
{
    const size_t dot = img.rfind('.');
    const std::string stem = img.substr(0, dot);
    const size_t cut = stem.rfind('_');
    return cut == std::string::npos ? std::string() : stem.substr(cut + 1);
}

void record(Context& ctx, const char* kind, const Report& r, const Query& q)
{
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Write);
    const std::int64_t now = ctx.now();
    store::add_feedback(
        *db, {kind, r.exam, r.subject, r.class_id, r.result, r.teacher, r.teacher_name, q.text("img_str"), now});
    // A faulty image goes to the leader's problem papers and out of every
    // batch, unless it has its final score already (then the report is the
    // administrator's alone).
    if (std::string(kind) == "image")
        if (const auto answer = store::answer_of_result(*db, r.result, question_of_image(q.text("img_str"))))
            if (const auto t = store::score_target(*db, *answer, r.teacher);
                t && !t->scored && t->hold == 0 && !t->control)
                store::open_problem(*db, *answer, "image", r.teacher, "试题图像错误", now);
    tx.commit();
}

}  // namespace

Reply page_post_err(Context& ctx, const Query& q)
{
    const auto school = q.integer("xx_id");
    if (!school)
        return Reply::bad("xx_id 应为学校编号或 -1");
    Reply refusal;
    const auto r = report_of(ctx, q, refusal);
    if (!r)
        return refusal;
    if (*school == -1) {
        if (!file_name_list(q.text("img_str")))
            return Reply::text("操作失败：图片名称无效。");
        record(ctx, "full_mark", *r, q);
        return Reply::text(marker::full_mark_reported);
    }
    const std::string img = q.text("img_str");
    if (!plain_file_name(img))
        return Reply::text("操作失败：图片名称无效（一次只能反馈一道试题）。");
    record(ctx, "image", *r, q);
    return Reply::text(marker::fault_reported + img);
}

Reply page_post_ok(Context& ctx, const Query& q)
{
    if (q.integer("xx_id") != -2)
        return Reply::bad("xx_id 应为 -2");
    Reply refusal;
    const auto r = report_of(ctx, q, refusal);
    if (!r)
        return refusal;
    if (!file_name_list(q.text("img_str")))
        return Reply::text("操作失败：图片名称无效。");
    record(ctx, "excellent", *r, q);
    return Reply::text(marker::excellent_reported);
}

Reply download(Context& ctx, const std::string& file)
{
    if (file != "kssetup.exe" && file != "tavix.exe")
        return Reply::not_found();
    if (ctx.settings.downloads_dir.empty())
        return Reply::not_found();
    const std::filesystem::path p = std::filesystem::path(ctx.settings.downloads_dir) / file;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec))
        return Reply::not_found();
    // Streamed from the file by the front in small chunks: a download costs
    // no more memory for an 8 MB installer than for a page.
    Reply r;
    r.file = p.string();
    r.raw = true;
    r.content_type = "application/octet-stream";
    return r;
}

const std::map<std::string, Page>& pages()
{
    // Routed by the names the client's requests are built from.
    using P = protocol::Page;
    static const std::map<std::string, Page> table = [] {
        const std::pair<P, Page> handlers[] = {
            {P::GetSchool, page_get_school},
            {P::GetJs, page_get_js},
            {P::KsList, page_ks_list},
            {P::KsKm1, page_ks_km1},
            {P::GetWork, page_get_work},
            {P::UserWork, page_user_work},
            {P::UserWorked, page_user_worked},
            {P::DownSt, page_down_st_or_sheet},  // the objective sheet too
            {P::DownSted, page_down_st},         // the worked list's images: the same store
            {P::GetZtmsg, page_get_ztmsg},
            {P::SaveFs, page_save_fs},
            {P::PostErr, page_post_err},
            {P::PostOk, page_post_ok},
            {P::Help, page_help},
            {P::GetTh, page_get_th},
            {P::GetSt, page_get_st},
            {P::KsBox, page_ks_box},
            {P::SaveKgtFs, page_save_kgt_fs},
            {P::CjWorking, page_cj_working},
            {P::CjAnswer, page_cj_answer},
            {P::CjScore, page_cj_score},
            {P::CjShitifs, page_cj_shitifs},
            {P::CjYxdtk, page_cj_yxdtk},
            {P::CjXsdtk, page_cj_xsdtk},
            {P::CjStnd, page_cj_stnd},
            {P::CjMc, page_cj_mc},
            {P::CjFsd, page_cj_fsd},
            {P::CjSjfx, page_cj_sjfx},
            {P::CjStqfd, page_cj_stqfd},
            {P::CjFx, page_cj_fx},
            {P::CjDtk, page_cj_dtk},
            {P::CjPjzl, page_cj_pjzl},
            {P::Pass, page_pass},
            {P::ZgQueue, page_zg_queue},
            {P::ZgResolve, page_zg_resolve},
            {P::ZgSettings, page_zg_settings},
        };
        std::map<std::string, Page> t;
        for (const auto& [page, handler] : handlers)
            t.emplace(protocol::page_name(page).toStdString(), handler);
        return t;
    }();
    return table;
}

}  // namespace velmora
