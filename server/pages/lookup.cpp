// Pages of the login screen and the exam selection.
#include "auth/passwords.h"
#include "auth/sessions.h"
#include "pages/pages.h"
#include "store/directory.h"

namespace velmora {

namespace {

constexpr int kMaxSchools = 50;  // the client's school table holds 51 rows

}  // namespace

Reply page_get_school(Context& ctx, const Query& q)
{
    const std::string term = q.text("q");
    auto db = ctx.store.acquire();
    std::string out = std::string(marker::school_list) + ";";
    for (const store::Named& s : store::schools_matching(*db, term, kMaxSchools))
        out += std::to_string(s.id) + "," + field(s.name) + ";";
    out += std::string(marker::version_tag) + "velmora;" + ctx.settings.client_version + ";";
    return Reply::text(out);
}

Reply page_get_js(Context& ctx, const Query& q)
{
    const std::string term = q.text("q");
    const auto school = q.integer("xx_id");
    if (!school)
        return Reply::bad("xx_id 应为学校编号");
    auto db = ctx.store.acquire();
    std::string out = marker::teacher_list;
    for (const store::Named& t : store::teachers_matching(*db, *school, term))
        out += std::to_string(t.id) + "," + field(t.name) + ";";
    return Reply::text(out);
}

Reply page_login(Context& ctx, const Query& q, const std::string& address)
{
    const auto school = q.integer("xx_id");
    const std::string name = q.text("js_name");
    const std::string password = q.text("password");
    if (!school || name.empty() || password.empty())
        return Reply::text("login_failed：学校、教师姓名和密码都不能为空。");
    std::int64_t id = 0;
    std::string stored, spelled;
    {
        // The lookup writes "," ";" "<" ">" "&" of a name in full-width form,
        // and the client logs in with the name as it was offered there: the
        // name as stored first, then the name as the lookup spelled it.
        auto db = ctx.store.acquire();
        for (const store::TeacherLogin& t : store::login_candidates(*db, *school, name)) {
            if (t.name != name && field(t.name) != name)
                continue;
            id = t.id;
            stored = t.password;
            spelled = t.name;
            break;
        }
    }
    // A name that is no teacher is paced like a teacher's: the refusals
    // must not tell the two apart.
    const std::string key = id ? "t" + std::to_string(id) : "n" + std::to_string(*school) + ":" + name.substr(0, 100);
    const std::int64_t now = ctx.now();
    if (const std::int64_t wait = ctx.logins.admit(key, address, now); wait > 0)
        return Reply::text("login_failed：" + login_wait_text(wait));
    // The digest is computed outside the connection: it takes a while.
    bool right = false;
    if (id == 0)
        burn_password_check(password);
    else
        right = verify_password(password, stored);
    ctx.logins.done(key, address, right, ctx.now());
    if (!right)
        return Reply::text("login_failed：用户名称或登录密码错误。");
    Reply r = Reply::text(std::string(marker::login_ok) + "," + std::to_string(id) + "," + field(spelled) + ",");
    r.headers.emplace_back("Set-Cookie", session_cookie(ctx.sessions.open(id, now)));
    return r;
}

Reply page_logout(Context& ctx, const std::string& cookie_header)
{
    ctx.sessions.close(session_token(cookie_header));
    Reply r = Reply::text(marker::logged_out);
    r.headers.emplace_back(
        "Set-Cookie", std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict");
    return r;
}

Reply page_ks_list(Context& ctx, const Query& q)
{
    const auto user = q.integer("user_id");
    if (!user)
        return Reply::bad("user_id 应为教师编号");
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Read);
    if (!store::teacher_exists(*db, *user))
        return Reply::text("没有这个用户：user_id=" + std::to_string(*user));
    // The exams of the teacher's school; the third field is the number of
    // subjects (the client does not use it).
    std::string out;
    for (const store::ExamRow& e : store::exams_of_teacher(*db, *user))
        out += std::to_string(e.id) + "," + field(e.name) + "," + std::to_string(e.subjects) + ","
            + std::to_string(e.state) + ";";
    out += std::string(marker::exam_list) + ";";
    return Reply::text(out);
}

Reply page_ks_km1(Context& ctx, const Query& q)
{
    const auto exam = q.integer("ks_id");
    const auto school = q.integer("xx_id");
    const auto teacher = q.integer("js_id");
    if (!exam || !teacher)
        return Reply::bad("ks_id 和 js_id 应为编号");
    auto db = ctx.store.acquire();
    Tx tx(*db, Tx::Read);
    // Only an exam the teacher's school sits, and only that school's figures.
    const auto own = store::teacher_school(*db, *teacher);
    if (!own || (school && *school != *own) || !store::school_sits(*db, *exam, *own))
        return Reply::bad("本校没有这个考试，或 xx_id 不是教师所在的学校");
    // The subject this teacher marks (or leads) comes first: the client only
    // offers the first record.
    std::string out;
    for (const store::Named& s : store::subjects_for_teacher(*db, *exam, *teacher))
        out += std::to_string(s.id) + "," + field(s.name) + ";";
    const std::int64_t students = store::students_sitting(*db, *exam, own);
    out += std::string(marker::subject_list) + "=" + std::to_string(students) + ";";
    return Reply::text(out);
}

}  // namespace velmora
