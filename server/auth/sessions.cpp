#include "auth/sessions.h"

#include "domain/image_ref.h"
#include "http/query.h"
#include "http/reply.h"
#include "protocol/pages.h"
#include "store/access.h"
#include "store/db.h"
#include "store/login_pace.h"
#include "store/sessions.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <map>

namespace velmora {

namespace {

std::string digest(const std::string& token)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(token), QCryptographicHash::Sha256).toHex().toStdString();
}

// A session is written back at most once a minute: every request reads it,
// and a write per request would queue them all on the store's write lock.
constexpr std::int64_t kTouchSeconds = 60;

}  // namespace

// ---- sessions ------------------------------------------------------------

std::string Sessions::open(std::int64_t teacher, std::int64_t now)
{
    quint32 words[8];  // 256 bits from the system's generator
    QRandomGenerator::system()->fillRange(words);
    const std::string token = QByteArray(reinterpret_cast<const char*>(words), sizeof words)
                                  .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
                                  .toStdString();
    auto db = store_.acquire();
    Tx tx(*db, Tx::Write);
    store::end_stale_sessions(*db, now - kSessionIdleSeconds, now - kSessionLifetimeSeconds);
    store::keep_newest_sessions(*db, teacher, kSessionsPerTeacher - 1);
    store::add_session(*db, digest(token), teacher, now);
    tx.commit();
    return token;
}

std::optional<SessionUser> Sessions::find(const std::string& token, std::int64_t now)
{
    if (token.empty() || token.size() > 100)
        return std::nullopt;
    const std::string key = digest(token);
    auto db = store_.acquire();
    const auto row = store::find_session(*db, key);
    if (!row)
        return std::nullopt;
    if (now - row->last_used > kSessionIdleSeconds || now - row->created_at > kSessionLifetimeSeconds) {
        Tx tx(*db, Tx::Write);
        store::end_session(*db, key);
        tx.commit();
        return std::nullopt;
    }
    if (now - row->last_used >= kTouchSeconds) {
        Tx tx(*db, Tx::Write);
        store::touch_session(*db, key, now);
        tx.commit();
    }
    return SessionUser {row->teacher, row->school};
}

void Sessions::close(const std::string& token)
{
    if (token.empty() || token.size() > 100)
        return;
    auto db = store_.acquire();
    Tx tx(*db, Tx::Write);
    store::end_session(*db, digest(token));
    tx.commit();
}

int Sessions::close_all(std::int64_t teacher)
{
    auto db = store_.acquire();
    Tx tx(*db, Tx::Write);
    const int n = store::end_sessions_of(*db, teacher);
    tx.commit();
    return n;
}

std::string session_token(const std::string& cookie_header)
{
    const std::string name = std::string(kSessionCookie) + "=";
    size_t pos = 0;
    while (pos < cookie_header.size()) {
        size_t end = cookie_header.find(';', pos);
        if (end == std::string::npos)
            end = cookie_header.size();
        const std::string part = trim(std::string_view(cookie_header).substr(pos, end - pos));
        if (part.compare(0, name.size(), name) == 0)
            return part.substr(name.size());
        pos = end + 1;
    }
    return {};
}

std::string session_cookie(const std::string& token)
{
    // No Max-Age: the server ends an unused session, the client forgets the
    // cookie when it closes.
    return std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

// ---- password guessing -----------------------------------------------------

void LoginGuard::forgive(Entry& e, const Pace& pace, std::int64_t now)
{
    if (now > e.last)
        e.wrong = std::max(0.0, e.wrong - double(now - e.last) / double(pace.forgive));
    e.last = std::max(e.last, now);
}

std::int64_t LoginGuard::wait_of(Entry& e, const Pace& pace, std::int64_t now)
{
    forgive(e, pace, now);
    if (e.until > now)
        return e.until - now;
    // Tries still running count: parallel requests buy no more free
    // guesses than tries in a row.
    if (e.running > 0 && e.wrong + e.running >= pace.free)
        return 1;
    return 0;
}

void LoginGuard::wrong(Entry& e, const Pace& pace, std::int64_t now)
{
    forgive(e, pace, now);
    e.wrong += 1;
    const double beyond = e.wrong - pace.free;
    if (beyond <= 0)
        return;
    // The first try beyond the free ones waits `first`, each further one twice as long.
    const int shift = std::min(int(std::ceil(beyond)) - 1, 20);
    e.until = std::max(e.until, now + std::min(pace.longest, pace.first << shift));
}

void LoginGuard::prune(Map& m, std::int64_t now)
{
    // Random names must not grow the table without end.
    if (m.size() < 20000)
        return;
    std::erase_if(m, [now](const auto& kv) {
        const Entry& e = kv.second;
        return e.running == 0 && e.until <= now && now - e.last > 600;
    });
}

void LoginGuard::take(Entry& e, const std::optional<store::PaceRow>& row)
{
    e.wrong = row ? row->wrong : 0;
    e.until = row ? row->until : 0;
    e.last = row ? row->last : 0;
}

std::int64_t LoginGuard::admit(const std::string& teacher_key, const std::string& address, std::int64_t now)
{
    const std::string pair = teacher_key + "|" + address;
    // Read before the lock: the store may keep a try waiting, the lock must not.
    std::optional<store::PaceRow> stored_pair, stored_address;
    if (store_) {
        auto db = store_->acquire();
        stored_pair = store::pace_row(*db, pair);
        stored_address = store::pace_row(*db, "@" + address);
    }
    std::lock_guard lock(mu_);
    prune(pairs_, now);
    prune(addresses_, now);
    Entry& p = pairs_[pair];
    Entry& a = addresses_[address];
    if (store_) {
        take(p, stored_pair);
        take(a, stored_address);
    }
    const std::int64_t wait = std::max(wait_of(p, kPair, now), wait_of(a, kAddress, now));
    if (wait > 0)
        return wait;
    ++p.running;
    ++a.running;
    return 0;
}

void LoginGuard::save_wrong(const std::string& pair, const std::string& address, std::int64_t now)
{
    if (!store_)
        return;
    // Read and written under the writers' lock: two processes' wrong tries
    // both count.
    auto db = store_->acquire();
    Tx tx(*db, Tx::Write);
    for (const auto& [key, pace] : {std::pair {pair, kPair}, std::pair {"@" + address, kAddress}}) {
        Entry e;
        take(e, store::pace_row(*db, key));
        wrong(e, pace, now);
        store::keep_pace_row(*db, key, store::PaceRow {e.wrong, e.until, e.last});
    }
    if (now % 97 == 0)
        store::prune_pace_rows(*db, now);  // now and then, not on every try
    tx.commit_unsynced();                  // a pace lost with the machine only forgives a few guesses
}

void LoginGuard::done(const std::string& teacher_key, const std::string& address, bool right, std::int64_t now)
{
    const std::string pair = teacher_key + "|" + address;
    {
        std::lock_guard lock(mu_);
        Entry& p = pairs_[pair];
        Entry& a = addresses_[address];
        p.running = std::max(0, p.running - 1);
        a.running = std::max(0, a.running - 1);
        if (right) {
            // The teacher's count here starts again; the address keeps its own,
            // or one valid account would clear the way for guessing at others.
            if (p.running == 0)
                pairs_.erase(pair);
        } else if (!store_) {
            wrong(p, kPair, now);
            wrong(a, kAddress, now);
        }
    }
    if (!store_)
        return;
    if (right) {
        auto db = store_->acquire();
        if (!store::pace_row(*db, pair))
            return;  // nothing to forget: no write
        Tx tx(*db, Tx::Write);
        store::forget_pace_row(*db, pair);
        tx.commit_unsynced();
    } else {
        save_wrong(pair, address, now);
    }
}

bool PerMinute::admit(std::int64_t key, std::int64_t now)
{
    std::lock_guard lock(mu_);
    if (seen_.size() > 10000)
        std::erase_if(seen_, [now](const auto& kv) { return kv.second.back() <= now - 60; });
    std::deque<std::int64_t>& times = seen_[key];
    while (!times.empty() && times.front() <= now - 60)
        times.pop_front();
    if (int(times.size()) >= limit_)
        return false;
    times.push_back(now);
    return true;
}

std::string login_wait_text(std::int64_t seconds)
{
    const std::string wait
        = seconds < 60 ? std::to_string(seconds) + "秒" : std::to_string((seconds + 59) / 60) + "分钟";
    return "登录失败的次数太多，请" + wait + "后再试。";
}

// ---- which pages need a session ---------------------------------------------

namespace {

enum class Extra {
    None,
    Answer,      // net_down_st / net_down_sted: an answer the teacher may see
    SheetPiece,  // cj_dtk: a piece of a sheet within the teacher's scope
    Sits,        // a report: of an exam the teacher's school sits
    Feedback,    // a report on an answer the teacher holds, scored or leads
    Leads,       // the leader's pages: the teacher leads the subject
};

struct Guard {
    const char* teacher;  // the query field naming the teacher, or nullptr
    bool school;          // xx_id, when positive, must be the teacher's school
    Extra extra = Extra::None;
};

const std::map<std::string, Guard>& guards()
{
    using P = protocol::Page;
    static const std::map<std::string, Guard> table = [] {
        const std::pair<P, Guard> rows[] = {
            {P::KsList, {"user_id", false}},
            {P::KsKm1, {"js_id", true}},
            {P::GetWork, {"js_id", false}},
            {P::UserWork, {"js_id", false}},
            {P::UserWorked, {"js_id", false}},
            {P::GetZtmsg, {"js_id", false}},
            {P::SaveFs, {"js_id", false}},
            {P::GetTh, {"js_id", false}},
            {P::GetSt, {"js_id", true}},
            {P::PostErr, {"js_id", true, Extra::Feedback}},
            {P::PostOk, {"js_id", true, Extra::Feedback}},
            {P::KsBox, {"user_id", false}},
            {P::SaveKgtFs, {"js_id", false}},
            // xx_id of an image is the answer's school, not the teacher's.
            {P::DownSt, {nullptr, false, Extra::Answer}},
            {P::DownSted, {nullptr, false, Extra::Answer}},
            {P::CjWorking, {"u_id", true, Extra::Sits}},
            {P::CjAnswer, {"u_id", true, Extra::Sits}},
            {P::CjScore, {"u_id", true, Extra::Sits}},
            {P::CjShitifs, {"u_id", true, Extra::Sits}},
            {P::CjYxdtk, {"u_id", true, Extra::Sits}},
            {P::CjXsdtk, {"u_id", true, Extra::Sits}},
            {P::CjStnd, {"u_id", true, Extra::Sits}},
            {P::CjMc, {"u_id", true, Extra::Sits}},
            {P::CjFsd, {"u_id", true, Extra::Sits}},
            {P::CjSjfx, {"u_id", true, Extra::Sits}},
            {P::CjStqfd, {"u_id", true, Extra::Sits}},
            {P::CjFx, {"u_id", true, Extra::Sits}},
            {P::CjDtk, {nullptr, false, Extra::SheetPiece}},
            {P::CjPjzl, {"u_id", true, Extra::Sits}},
            {P::Pass, {"js_id", false}},
            // The leader's pages: a leader of the subject only.
            {P::ZgQueue, {"js_id", false, Extra::Leads}},
            {P::ZgResolve, {"js_id", false, Extra::Leads}},
            {P::ZgSettings, {"js_id", false, Extra::Leads}},
        };
        std::map<std::string, Guard> t;
        for (const auto& [page, guard] : rows)
            t.emplace(protocol::page_name(page).toStdString(), guard);
        return t;
    }();
    return table;
}

bool open_page(const std::string& page)
{
    using P = protocol::Page;
    for (P p : {P::GetSchool, P::GetJs, P::Login, P::Logout, P::Help})
        if (page == protocol::page_name(p).toStdString())
            return true;
    return false;
}

Reply expired()
{
    return Reply {401, std::string("登录已过期（") + marker::runtime_error + "）：" + marker::log_in_again + "。"};
}

Reply not_yours()
{
    return Reply {403,
        std::string("登录已失效（") + marker::runtime_error + "）：这一页属于另一位教师或另一所学校，"
            + marker::log_in_again + "。"};
}

Reply not_sat()
{
    return Reply {403, std::string("无权查看（") + marker::runtime_error + "）：你的学校没有参加这次考试。"};
}

Reply not_your_answer()
{
    return Reply {403,
        std::string("反馈失败（") + marker::runtime_error + "）：只能反馈你批阅过、正在批阅或你任学科组长的答卷。"};
}

Reply not_a_leader()
{
    return Reply {403, std::string("无权操作（") + marker::runtime_error + "）：你不是本学科的学科组长。"};
}

std::optional<Reply> check_extra(Db& db, Extra extra, const Query& q, const SessionUser& user)
{
    if (extra == Extra::Leads) {
        const auto exam = q.integer("ks_id");
        const auto subject = q.integer("km_id");
        if (!exam || !subject)
            return std::nullopt;  // the page's own 400
        if (!store::leads(db, *exam, *subject, user.teacher))
            return not_a_leader();
        return std::nullopt;
    }
    if (extra == Extra::Sits) {
        // A missing exam is the page's own 400.
        const auto exam = q.integer("ks_id");
        // An exam there is not is the page's own 400 too.
        if (exam && store::exam_not_sat_by(db, *exam, user.school))
            return not_sat();
        return std::nullopt;
    }
    if (extra == Extra::Feedback) {
        const auto result = q.integer("cj_id");
        if (!result)
            return std::nullopt;  // the page's own refusal
        if (!store::reaches_result(db, *result, user.teacher))
            return not_your_answer();
        return std::nullopt;
    }
    if (extra == Extra::Answer) {
        const auto exam = q.integer("ks_id");
        const auto subject = q.integer("km_id");
        const auto ref = domain::parse_image_ref(q.raw_text("img_txt"));
        if (!exam || !subject || !ref)
            return not_yours();
        // A student's scanned objective sheet is the subject leaders' only:
        // it carries every answer of the student.
        if (ref->file.sheet()) {
            if (store::leads(db, *exam, *subject, user.teacher))
                return std::nullopt;
            return not_yours();
        }
        if (store::may_see_answer(db, *exam, *subject, ref->file.kh, ref->file.th, user.teacher))
            return std::nullopt;
        return not_yours();
    }
    // A sheet piece: the report pages' scope, a leader sees every school,
    // others their own.
    const auto ref = domain::parse_piece_ref(q.raw_text("dtk"));
    if (!ref)
        return not_yours();
    if (store::leads(db, ref->exam, ref->subject, user.teacher))
        return std::nullopt;
    const auto school = store::candidate_school(db, ref->file.kh, ref->subject);
    if (school && *school == user.school)
        return std::nullopt;
    return not_yours();
}

}  // namespace

bool page_needs_session(const std::string& page) { return !open_page(page); }

std::optional<Reply> check_session(Store& store, Sessions& sessions, const std::string& page, const Query& q,
    const std::string& cookie_header, std::int64_t now, SessionUser* who)
{
    if (open_page(page))
        return std::nullopt;
    const auto user = sessions.find(session_token(cookie_header), now);
    if (!user)
        return expired();
    if (who)
        *who = *user;
    const auto it = guards().find(page);
    if (it == guards().end())
        return std::nullopt;
    const Guard& g = it->second;
    // A missing or malformed field is the page's own 400; a teacher or
    // school other than the session's is refused before the page runs.
    if (g.teacher) {
        const auto named = q.integer(g.teacher);
        if (named && *named != user->teacher)
            return not_yours();
    }
    if (g.school) {
        const auto named = q.integer("xx_id");
        if (named && *named > 0 && *named != user->school)
            return not_yours();
    }
    if (g.extra != Extra::None) {
        auto db = store.acquire();
        return check_extra(*db, g.extra, q, *user);
    }
    return std::nullopt;
}

}  // namespace velmora
