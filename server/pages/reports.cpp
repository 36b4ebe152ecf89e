// The report pages: marking progress, objective answers, scores, question
// statistics, rankings, score bands, paper analysis, discrimination, class
// analysis, excellent answers and one student's answer sheet with its
// pieces. Every figure is computed from the store for the exam and subject
// asked; a subject leader sees every school, any other teacher the school
// given (xx_id; the progress page, which has none, the teacher's own).
// docs/protocol.md writes down every formula.
#include "domain/image_ref.h"
#include "domain/quality_stats.h"
#include "domain/report_stats.h"
#include "pages/pages.h"
#include "protocol/objective_item.h"

#include "images/image_store.h"
#include "store/access.h"
#include "store/answers.h"
#include "store/correction.h"
#include "store/directory.h"
#include "store/quality.h"
#include "store/reports.h"

#include <QByteArray>
#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// One question of the subject, in the order the store lists them. For objective questions `key` is
// the right answer and `partial` the credit passed to protocol::item_score, except for kind
// "DAXT", where roster_of passes 0 instead.
struct Question {
    std::int64_t id = 0;
    std::string number;
    double full = 0;
    bool objective = false;
    std::string kind, key;
    double partial = 0;
};

// One student of the report. `result` is the id that marks, written totals and sheet scores are
// keyed by. `id` is the student id that the sheet links (xs_id) carry. `class_id` is copied along
// but not read by these pages.
struct Student {
    std::int64_t id = 0, result = 0, class_id = 0;
    std::string kh, name, cls;
    // By question position: the score (objective: computed; written: the
    // mark, when the page loaded the marks) and the objective letters.
    // The letters are shared with the report's kept list of students.
    std::vector<std::optional<double>> score;
    // Shared, not copied: every Data built from the same Roster points at the same vector, so a
    // request costs no copy of the letters.
    std::shared_ptr<const std::vector<std::string>> picks;
    double total = 0, objective = 0, subjective = 0;
    std::int64_t unmarked = 0;  // written answers not yet marked
};

// What a page needs from the store: the questions only, the students with
// their totals (and objective letters, but no per-question score), or also
// every score of every question.
enum class Need { Questions, Totals, Marks };

// What a report is computed from.
struct Data {
    // `school` is the xx_id of the query, or else the teacher's own school (0 when the store has
    // none). `leader` widens the scope to every school.
    std::int64_t exam = 0, subject = 0, user = 0, school = 0;
    bool leader = false;
    std::string exam_name, subject_name, query;  // query: the four values for links
    // Every store query of a report takes this triple, so a leader's figures and a school's
    // figures come from the same code path.
    store::ReportScope scope() const { return {subject, leader, school}; }
    std::vector<Question> questions;
    std::vector<Student> students;
    // The paper's full mark, e.g. questions of 10, 10 and 5 give 25. Bands, difficulty rates and
    // pass rates are all relative to it.
    double full_total() const
    {
        double t = 0;
        for (const Question& q : questions)
            t += q.full;
        return t;
    }
    // Answers still unmarked over every student in scope. It is 0 whenever the students were not
    // loaded (Need::Questions).
    std::int64_t unmarked() const
    {
        std::int64_t n = 0;
        for (const Student& st : students)
            n += st.unmarked;
        return n;
    }
    // Index i is student i. report::ranks, report::groups and by_descending return positions into
    // d.students through this alignment.
    std::vector<double> totals() const
    {
        std::vector<double> v;
        v.reserve(students.size());
        for (const Student& st : students)
            v.push_back(st.total);
        return v;
    }
    // The students whose written answers are all marked: the only ones whose
    // totals can place them in an upper or lower group.
    std::vector<bool> complete() const
    {
        std::vector<bool> v;
        v.reserve(students.size());
        // Lines up with totals() index by index, so groups() can skip incomplete students while
        // ranking by the same vector.
        for (const Student& st : students)
            v.push_back(st.unmarked == 0);
        return v;
    }
};

// Replaces & < > and " by their entities, e.g. `a<b` gives `a&lt;b`. UTF-8 multibyte characters
// pass unchanged, because none of their bytes equals these ASCII values.
std::string esc(const std::string& s)
{
    std::string o;
    for (char c : s) {
        switch (c) {
        case '&':
            o += "&amp;";
            break;
        case '<':
            o += "&lt;";
            break;
        case '>':
            o += "&gt;";
            break;
        case '"':
            o += "&quot;";
            break;
        default:
            o += c;
        }
    }
    return o;
}

// Fixed decimals, unlike mark_text: num(2) gives "2.00" and num(7.456, 1) gives "7.5". It is used
// for means, deviations and rates, where a constant width reads better.
std::string num(double v, int decimals = 2)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, v);
    return b;
}

// A ratio as a percentage with two decimals: 0.125 gives "12.50%".
std::string pct(double ratio) { return num(ratio * 100, 2) + "%"; }

// Does not escape: callers pass text already escaped or built as markup (links, SVG). td("x", 7)
// gives `<TD colspan=7>x</TD>`, and colspan 0 gives a plain `<TD>`.
std::string td(const std::string& text, int colspan = 0)
{
    return (colspan > 0 ? "<TD colspan=" + std::to_string(colspan) + ">" : std::string("<TD>")) + text + "</TD>";
}

// A header over two rows: the browser draws it so, the export merges it by
// its own rule for the page.
std::string td2(const std::string& text) { return "<TD rowspan=2>" + text + "</TD>"; }

// Appends `text` with the HTML specials escaped.
void esc_into(std::string& out, std::string_view text)
{
    // Appends unchanged runs in one piece instead of character by character. For "a&b": on '&' it
    // appends "a" and "&amp;" and sets plain to 2; the final append adds "b".
    size_t plain = 0;  // start of the run not yet appended
    for (size_t i = 0; i < text.size(); ++i) {
        const char* with = nullptr;
        switch (text[i]) {
        case '&':
            with = "&amp;";
            break;
        case '<':
            with = "&lt;";
            break;
        case '>':
            with = "&gt;";
            break;
        case '"':
            with = "&quot;";
            break;
        default:
            continue;
        }
        // Reached only for one of the four special characters; every other character took the
        // `continue` above and stays in the pending run.
        out.append(text.substr(plain, i - plain));
        out += with;
        plain = i + 1;
    }
    out.append(text.substr(plain));
}

// A cell of a row written by row_into: text to escape, or a number's
// text, which needs none.
struct Cell {
    // A view, not a copy: the text must live until row_into returns. Temporaries such as
    // number_cell(std::to_string(n)) do, because they last to the end of the full expression
    // holding the call.
    std::string_view text;
    bool plain = false;
};
Cell number_cell(std::string_view text) { return {text, true}; }

// Appends a row of cells: for the pages of a row per student, where
// building every cell as a string of its own costs more than the rest.
void row_into(std::string& out, std::initializer_list<Cell> cells)
{
    // Same output as tr() for escaped cells, but writes straight into `out`. With `plain`, the
    // text is taken as is, which only suits digits and marks.
    out += "<TR>";
    for (const Cell& c : cells) {
        out += "<TD>";
        if (c.plain)
            out.append(c.text);
        else
            esc_into(out, c.text);
        out += "</TD>";
    }
    out += "</TR>";
}

// Escapes every cell, so callers pass raw text. This is the opposite of td(), which callers must
// escape themselves.
std::string tr(const std::vector<std::string>& cells)
{
    std::string r = "<TR>";
    for (const std::string& c : cells)
        r += td(esc(c));
    return r + "</TR>";
}

std::string page(const Data& d, const std::string& title, const std::string& body)
{
    // The CSS shades the first two rows of each table, which is the title row plus the header row,
    // or the first of two header rows. The subtitle tells whether the figures cover every school
    // or one.
    return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\"><title>" + esc(title)
        + "</title><style>body{font-family:\"Noto Sans CJK SC\",sans-serif;margin:12px}"
          "table{border-collapse:collapse;margin-top:8px}td{border:1px solid #8aa;padding:3px 8px;text-align:center}"
          "tr:nth-child(-n+2) td{background:#e6f2f2}h3{margin:4px 0}p{color:#555;margin:2px 0}</style></head><body>"
          "<H3>"
        + esc(title) + "</H3><P>" + esc(d.exam_name) + " · " + esc(d.subject_name) + " · "
        + (d.leader ? "全部学校" : "本校") + "</P>" + body + "</body></html>";
}

// Above a page that totals or ranks students while marking goes on: how
// many answers its totals do not hold yet. Outside the tables, so the
// export takes no row of it.
std::string unmarked_note(const Data& d)
{
    // Written totals count only marked answers, so each unmarked one is counted as 0 until it is
    // marked, as the note says.
    const std::int64_t n = d.unmarked();
    if (n == 0)
        return {};
    return "<P>尚有 " + std::to_string(n) + " 份答卷未阅：未阅的答卷暂按 0 分计入总分。</P>";
}

// "T1-A;T2-BD;" into the letters of each objective question, by position.
std::vector<std::string> picks_of(const std::string& list, const std::map<std::string, size_t>& objective)
{
    // Trace "T1-A;T2-BD;" with objective {"1"→0, "2"→2}. Entry "T1" sets out[0]="A" (size 1), and
    // entry "T2" grows it to size 3 and sets out[2]="BD". Entries not starting with 'T', without a
    // '-' before their ';', or naming no objective question are skipped. An empty list gives an
    // empty vector.
    std::vector<std::string> out;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos)
            end = list.size();
        const size_t dash = list.find('-', start);
        // The dash must fall inside this entry; a '-' found in a later entry would misread the
        // number.
        if (list[start] == 'T' && dash != std::string::npos && dash < end) {
            const auto it = objective.find(list.substr(start + 1, dash - start - 1));
            if (it != objective.end()) {
                // Grows only as far as the highest position seen. roster_of resizes to the full
                // question count afterwards, so a student who skipped the last questions still has
                // an entry per position.
                if (out.empty())
                    out.resize(it->second + 1);
                if (out.size() <= it->second)
                    out.resize(it->second + 1);
                out[it->second] = list.substr(dash + 1, end - dash - 1);
            }
        }
        // Moves past the ';'. Without a final ';', end is the size and this ends the loop.
        start = end + 1;
    }
    return out;
}

// The questions and students of a report with what changes only when the
// exam's lists do: names, classes, objective answers and their scores.
// Kept between requests while the store's roster version stays; the
// written sums and marks, which move with every save, are read each time.
struct Roster {
    // Built once per roster version and shared read-only between requests, so load() must copy
    // what it changes (totals, marks) into its own Data.
    std::vector<Question> questions;
    std::vector<Student> students;  // by class and candidate number; written parts 0
    // Result id to index in `students`. load() copies students in the same order, so these indexes
    // also hold for Data::students.
    std::unordered_map<std::int64_t, size_t> by_result;
    // Bounds of the result ids in scope, so written_totals reads one range. Results in the range
    // but outside the scope are dropped through by_result.
    std::int64_t first_result = 0, last_result = 0;
};

// The cache key tells scopes apart, e.g. "roster:7:all" for a subject leader of subject 7 and
// "roster:7:12" for school 12. The lookup also takes the version, so a change to the exam's lists
// yields a fresh roster.
std::shared_ptr<const Roster> roster_of(Context& ctx, Db& db, const Data& d)
{
    // The version first: a list read after it is at least as new.
    const std::int64_t version = store::roster_version(db);
    const std::string key
        = "roster:" + std::to_string(d.subject) + ":" + (d.leader ? std::string("all") : std::to_string(d.school));
    if (auto kept = ctx.memo->find(key, version))
        return std::static_pointer_cast<const Roster>(kept);
    auto r = std::make_shared<Roster>();
    std::map<std::string, size_t> objective;  // number -> position
    for (const store::QuestionRow& qu : store::subject_questions(db, d.subject)) {
        if (qu.objective)
            objective.emplace(qu.number, r->questions.size());
        // Questions keep the store's order; every per-question vector (score, picks, columns) is
        // indexed by this position.
        r->questions.push_back({qu.id, qu.number, qu.full, qu.objective, qu.kind, qu.key, qu.partial});
    }
    const size_t nq = r->questions.size();
    const std::vector<store::ReportStudent> rows = store::report_students(db, d.scope());
    r->students.reserve(rows.size());
    for (const store::ReportStudent& row : rows) {
        Student st;
        st.result = row.result;
        st.id = row.student;
        st.kh = row.kh;
        st.name = row.name;
        st.cls = row.class_name;
        st.class_id = row.class_id;
        auto picks = std::make_shared<std::vector<std::string>>(picks_of(row.objective_answers, objective));
        // One entry per question. Positions of written questions stay empty strings, and answers()
        // reads only objective positions.
        picks->resize(nq);
        st.picks = std::move(picks);
        // Written positions stay empty here; load() fills them only for Need::Marks.
        st.score.resize(nq);
        for (const auto& [number, at] : objective) {
            const Question& qu = r->questions[at];
            // Kind "DAXT" gets 0 as its partial credit whatever the question's own `partial`
            // holds.
            const double x = protocol::item_score((*st.picks)[at], qu.key, qu.full, qu.kind == "DAXT" ? 0 : qu.partial);
            st.score[at] = x;
            st.objective += x;
        }
        st.total = st.objective;
        r->by_result.emplace(st.result, r->students.size());
        // The first student sets the lower bound, because first_result starts at 0 and min would
        // otherwise keep it.
        r->first_result = r->students.empty() ? st.result : std::min(r->first_result, st.result);
        r->last_result = std::max(r->last_result, st.result);
        r->students.push_back(std::move(st));
    }
    ctx.memo->keep(key, version, r);
    return r;
}

// The data a report needs. Every page requires ks_id, km_id and u_id as integers and the subject
// to belong to the exam; otherwise `error` explains and nullopt is returned. How much is read
// depends on `need`.
std::optional<Data> load(Context& ctx, const Query& q, std::string& error, Need need)
{
    Data d;
    const auto exam = q.integer("ks_id"), subject = q.integer("km_id"), user = q.integer("u_id");
    if (!exam || !subject || !user) {
        error = "ks_id、km_id 和 u_id 必须是数字";
        return std::nullopt;
    }
    d.exam = *exam;
    d.subject = *subject;
    d.user = *user;
    auto db = ctx.store.acquire();
    const auto names = store::subject_in_exam(*db, d.exam, d.subject);
    if (!names) {
        error = "没有这个考试科目";
        return std::nullopt;
    }
    d.exam_name = names->exam_name;
    d.subject_name = names->subject_name;
    d.leader = store::leads(*db, d.exam, d.subject, d.user);
    if (const auto xx = q.integer("xx_id"))
        d.school = *xx;
    else
        d.school = store::teacher_school(*db, d.user).value_or(0);
    // "&amp;" because the text is put into href attributes as is (see sheet_link and the sort
    // links of scores()).
    d.query = "ks_id=" + std::to_string(d.exam) + "&amp;km_id=" + std::to_string(d.subject)
        + "&amp;xx_id=" + std::to_string(d.school) + "&amp;u_id=" + std::to_string(d.user);
    // Pages that read the store themselves (progress, excellent answers, marking quality) need no
    // students; d.students stays empty.
    if (need == Need::Questions) {
        for (const store::QuestionRow& qu : store::subject_questions(*db, d.subject))
            d.questions.push_back({qu.id, qu.number, qu.full, qu.objective, qu.kind, qu.key, qu.partial});
        return d;
    }
    const std::shared_ptr<const Roster> roster = roster_of(ctx, *db, d);
    d.questions = roster->questions;
    // Pages of totals read no per-question score: only theirs is copied.
    d.students.reserve(roster->students.size());
    for (const Student& kept : roster->students) {
        Student st;
        st.id = kept.id;
        st.result = kept.result;
        st.class_id = kept.class_id;
        st.kh = kept.kh;
        st.name = kept.name;
        st.cls = kept.cls;
        // Copies the pointer only, so the kept letters are shared and never changed here.
        st.picks = kept.picks;
        st.objective = st.total = kept.objective;
        // Under Need::Totals `score` stays empty, so a page loaded that way must not call
        // scores_of, which indexes score[at].
        if (need == Need::Marks)
            st.score = kept.score;
        d.students.push_back(std::move(st));
    }
    // Written sums change with every save, so they are read per request on top of the cached
    // objective part. For example, objective 18 plus written 42 gives a total of 60.
    for (const store::WrittenTotal& w : store::written_totals(*db, roster->first_result, roster->last_result)) {
        const auto it = roster->by_result.find(w.result);
        if (it == roster->by_result.end())
            continue;
        // A valid index into d.students because they were copied in roster order.
        Student& st = d.students[it->second];
        st.subjective = w.written;
        // Answers given minus those marked, i.e. what Data::unmarked and complete() count.
        st.unmarked = w.answers - w.marked;
        st.total = st.objective + st.subjective;
    }
    if (need == Need::Marks) {
        std::unordered_map<std::int64_t, size_t> position;  // question id -> position
        for (size_t at = 0; at < d.questions.size(); ++at)
            position.emplace(d.questions[at].id, at);
        // Scores for results or questions outside this report are dropped; any other cell
        // overwrites what the roster held at that position.
        for (const store::ScoreCell& cell : store::subject_scores(*db, d.subject)) {
            const auto s = roster->by_result.find(cell.result);
            const auto p = position.find(cell.question);
            if (s != roster->by_result.end() && p != position.end())
                d.students[s->second].score[p->second] = cell.score;
        }
    }
    return d;
}

// Scores of the question at `at` over the given students (all when none
// are given) that have one.
std::vector<double> scores_of(const Data& d, size_t at, const std::vector<size_t>* among = nullptr)
{
    // Only students holding a score for the question: an unmarked written answer adds nothing. The
    // returned count can therefore be below the number of students, and means average only marked
    // answers.
    std::vector<double> v;
    auto take = [&](const Student& st) {
        if (st.score[at])
            v.push_back(*st.score[at]);
    };
    if (among)
        for (size_t i : *among)
            take(d.students[i]);
    else
        for (const Student& st : d.students)
            take(st);
    return v;
}

using Builder = std::string (*)(Context&, const Data&, const Query&);

// Every report page goes through here: a failed load becomes a 400 reply carrying the load error;
// otherwise the builder's HTML is the body.
Reply respond(Context& ctx, const Query& q, Builder build, Need need)
{
    std::string error;
    const std::optional<Data> d = load(ctx, q, error, need);
    if (!d)
        return Reply::bad(error);
    return Reply::text(build(ctx, *d, q));
}

// Answers marked in each of the last hours up to now, as bars; outside
// the tables, so the export takes no row of it.
std::string hourly_chart(Context& ctx, Db& db, const Data& d)
{
    // The window ends with the current hour: with now in hour H, the bars cover hours H-11 to H.
    // Hours with no marks are still given a bar by last_hours.
    constexpr int kHours = 12;
    const std::int64_t now = ctx.now();
    const auto per_hour = store::marks_per_hour(
        db, d.subject, d.leader ? std::nullopt : std::optional(d.school), now / 3600 - kHours + 1);
    const std::vector<std::int64_t> counts = quality::last_hours(per_hour, now, kHours);
    std::vector<std::string> labels;
    for (int i = 0; i < kHours; ++i)
        labels.push_back(time_text((now / 3600 - kHours + 1 + i) * 3600).substr(11, 2));
    return "<P>每小时阅卷量（近 " + std::to_string(kHours) + " 小时）</P><DIV>" + quality::hourly_svg(counts, labels)
        + "</DIV>";
}

std::string working(Context& ctx, const Data& d, const Query&)
{
    auto db = ctx.store.acquire();
    std::string body = hourly_chart(ctx, *db, d) + "<TABLE><TR>" + td("按题目统计", 7) + "</TR>";
    body += tr({"题号", "满分", "答卷数", "已阅", "未阅", "完成率", "速度(份/小时)"});
    for (const store::QuestionProgress& p : store::progress_by_question(*db, d.scope())) {
        const std::int64_t all = p.answers, marked = p.marked;
        // Only questions with a first mark time get a speed; the rest show "—".
        const auto speed
            = p.first_marked ? report::marking_speed(marked, *p.first_marked, *p.last_marked) : std::nullopt;
        body += tr({p.number, mark_text(p.full), std::to_string(all), std::to_string(marked),
            std::to_string(all - marked), pct(report::done_rate(marked, all)), speed ? num(*speed, 1) : "—"});
    }
    body += "</TABLE><TABLE><TR>" + td("按教师统计", 4) + "</TR>";
    body += tr({"教师", "已阅", "近一小时", "平均给分"});
    // "Recent" counts marks given since one hour before now.
    for (const store::MarkerProgress& m : store::progress_by_marker(*db, d.scope(), ctx.now() - 3600))
        body += tr({m.name, std::to_string(m.marked), std::to_string(m.recent), num(m.average)});
    return page(d, "阅卷进度", body + "</TABLE>");
}

std::string answers(Context&, const Data& d, const Query&)
{
    // Reads the shared letters of every student, blanks included, so answer_counts can count
    // unanswered items.
    std::string body = "<TABLE><TR>" + td("客观题答题情况", 9) + "</TR>";
    body += tr({"题号", "正确答案", "选A", "选B", "选C", "选D", "未答", "人数", "答对率"});
    for (size_t at = 0; at < d.questions.size(); ++at) {
        const Question& qu = d.questions[at];
        if (!qu.objective)
            continue;
        std::vector<std::string> picks;
        picks.reserve(d.students.size());
        for (const Student& st : d.students)
            picks.push_back((*st.picks)[at]);
        const report::AnswerCounts c = report::answer_counts(picks, qu.key);
        // Only the letters A to D get a column; the right rate is over every student counted, and
        // 0 when there is none.
        body += tr({qu.number, qu.key, std::to_string(c.letter[0]), std::to_string(c.letter[1]),
            std::to_string(c.letter[2]), std::to_string(c.letter[3]), std::to_string(c.blank),
            std::to_string(c.students), pct(c.students ? double(c.right) / c.students : 0)});
    }
    return page(d, "答题情况", body + "</TABLE>");
}

std::string sheet_link(const Data& d, std::int64_t student, const std::string& text)
{
    return "<A href=\"cj_xsdtk.asp?" + d.query + "&amp;xs_id=" + std::to_string(student) + "\">" + esc(text) + "</A>";
}

// Students with every question's score; the picture column links to each
// answer sheet.
std::string scores(Context&, const Data& d, const Query& q)
{
    // By default the roster order (class, then candidate number). With order=zf, positions sorted
    // by descending total.
    std::vector<size_t> order(d.students.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (q.text("order") == "zf")
        order = report::by_descending(d.totals());
    std::string body = unmarked_note(d) + "<P><A href=\"cj_score.asp?" + d.query
        + "\">按考号排序</A> <A href=\"cj_score.asp?" + d.query + "&amp;order=zf\">按总分排序</A></P><TABLE>";
    std::string head = "<TR>" + td("考号") + td("姓名") + td("班级");
    for (const Question& qu : d.questions)
        head += td(esc(qu.number));
    head += td("客观题") + td("主观题") + td("总分") + td("试卷图片") + "</TR>";
    body += head;
    for (size_t i : order) {
        const Student& st = d.students[i];
        std::string r = "<TR>" + td(esc(st.kh)) + td(esc(st.name)) + td(esc(st.cls));
        // One column per question in question order; a question with no score shows a blank cell.
        for (const std::optional<double>& x : st.score)
            r += td(x ? mark_text(*x) : "&nbsp;");
        r += td(mark_text(st.objective)) + td(mark_text(st.subjective)) + td(mark_text(st.total))
            + td(sheet_link(d, st.id, "查看")) + "</TR>";
        body += r;
    }
    return page(d, "学生成绩（试卷图片）", body + "</TABLE>");
}

std::string question_stats(Context&, const Data& d, const Query&)
{
    std::string body = "<TABLE><TR>" + td("各题得分情况", 9) + "</TR>";
    body += tr({"题号", "满分", "人数", "平均分", "标准差", "最高分", "满分人数", "零分人数", "得分率"});
    for (size_t at = 0; at < d.questions.size(); ++at) {
        const Question& qu = d.questions[at];
        // Over the marked scores only; f.s.n is how many there were.
        const report::QuestionFigures f = report::question_figures(scores_of(d, at), qu.full);
        body += tr({qu.number, mark_text(qu.full), std::to_string(f.s.n), num(f.s.mean), num(f.s.sd),
            mark_text(f.s.top), std::to_string(f.full), std::to_string(f.zero), pct(f.rate)});
    }
    return page(d, "得分情况", body + "</TABLE>");
}

std::string difficulty(Context&, const Data& d, const Query&)
{
    std::string body = "<TABLE><TR>" + td("试题难度", 6) + "</TR>";
    body += tr({"题号", "题型", "满分", "平均分", "难度", "评价"});
    for (size_t at = 0; at < d.questions.size(); ++at) {
        const Question& qu = d.questions[at];
        const report::Spread s = report::spread(scores_of(d, at));
        const double p = report::rate(s.mean, qu.full);
        // With no score at all the mean is meaningless, so the row reads "未阅" instead of a
        // difficulty word.
        body += tr({qu.number, qu.objective ? "客观题" : "主观题", mark_text(qu.full), num(s.mean), num(p),
            s.n == 0 ? "未阅" : report::difficulty_word(p)});
    }
    return page(d, "试题难度", body + "</TABLE>");
}

// Two header rows: the first four columns span both; each score has its
// value and its rank below.
std::string ranking(Context&, const Data& d, const Query&)
{
    std::vector<double> tot, obj, sub;
    tot.reserve(d.students.size());
    obj.reserve(d.students.size());
    sub.reserve(d.students.size());
    for (const Student& st : d.students) {
        tot.push_back(st.total);
        obj.push_back(st.objective);
        sub.push_back(st.subjective);
    }
    // A rank per score kind, each over the same positions, so rt[i], ro[i] and rs[i] all belong to
    // student i.
    const std::vector<int> rt = report::ranks(tot), ro = report::ranks(obj), rs = report::ranks(sub);
    std::string body = unmarked_note(d) + "<TABLE><TR>" + td("成绩名次表", 10) + "</TR>";
    // About 220 bytes per row, so the string is not regrown for every row of a large exam.
    body.reserve(body.size() + d.students.size() * 220);
    body += "<TR>" + td2("序号") + td2("考号") + td2("姓名") + td2("班级") + td("总分", 2) + td("客观题", 2)
        + td("主观题", 2) + "</TR>";
    body += "<TR>" + td("得分") + td("名次") + td("得分") + td("名次") + td("得分") + td("名次") + "</TR>";
    std::vector<size_t> order(d.students.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so students sharing a total rank keep the roster order. The running number n counts
    // rows, while the rank column shows the shared rank.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rt[a] < rt[b]; });
    int n = 0;
    for (size_t i : order) {
        const Student& st = d.students[i];
        row_into(body,
            {number_cell(std::to_string(++n)), {st.kh}, {st.name}, {st.cls}, number_cell(mark_text(st.total)),
                number_cell(std::to_string(rt[i])), number_cell(mark_text(st.objective)),
                number_cell(std::to_string(ro[i])), number_cell(mark_text(st.subjective)),
                number_cell(std::to_string(rs[i]))});
    }
    body += "</TABLE>";
    return page(d, "成绩名次表", body);
}

// The classes in the order their students come.
std::vector<std::string> classes_of(const Data& d)
{
    // In order of first appearance, so columns follow the roster's class order. It scans the list
    // per student, which stays small while classes are few.
    std::vector<std::string> classes;
    for (const Student& st : d.students)
        if (std::find(classes.begin(), classes.end(), st.cls) == classes.end())
            classes.push_back(st.cls);
    return classes;
}

// Ten bands of a tenth of the full total each, highest first, per class.
std::string bands(Context&, const Data& d, const Query&)
{
    const std::vector<std::string> classes = classes_of(d);
    const double full = d.full_total();
    // count[band][class]
    std::vector<std::vector<int>> count(report::kBands, std::vector<int>(classes.size()));
    for (const Student& st : d.students) {
        // A negative band is counted in no column or total.
        const int b = report::band_of(st.total, full);
        if (b < 0)
            continue;
        // The column of the student's class, found in the list classes_of built from these same
        // students.
        count[size_t(b)][size_t(std::find(classes.begin(), classes.end(), st.cls) - classes.begin())]++;
    }
    std::string body = unmarked_note(d) + "<TABLE><TR>"
        + td("成绩分数段（满分 " + mark_text(full) + "）", int(classes.size()) + 3) + "</TR>";
    std::vector<std::string> head = {"分数段"};
    for (const std::string& c : classes)
        head.push_back(c);
    head.push_back("合计");
    head.push_back("累计");
    body += tr(head);
    int running = 0;
    // From the top band down, so the running count at a band is the number of students at or above
    // it.
    for (int b = report::kBands - 1; b >= 0; --b) {
        std::vector<std::string> r = {report::band_label(full, b)};
        int all = 0;
        for (int k : count[size_t(b)]) {
            all += k;
            r.push_back(std::to_string(k));
        }
        running += all;
        r.push_back(std::to_string(all));
        r.push_back(std::to_string(running));
        body += tr(r);
    }
    return page(d, "成绩分数段", body + "</TABLE>");
}

// Above a page of upper and lower groups: who they are drawn from, when
// some students still have answers to mark.
std::string groups_note(const Data& d, size_t complete)
{
    // Nothing to add when every student is complete; otherwise it gives how many of all the
    // students the groups are drawn from.
    if (complete == d.students.size())
        return {};
    return "<P>高分组、低分组只取答卷已全部阅完的学生：" + std::to_string(d.students.size()) + " 人中的 "
        + std::to_string(complete) + " 人。</P>";
}

std::string discrimination(Context&, const Data& d, const Query&)
{
    const std::vector<bool> complete = d.complete();
    // Groups are drawn only from students whose complete flag is set, using the same positions as
    // totals().
    const report::Groups g = report::groups(d.totals(), complete);
    const size_t counted = size_t(std::count(complete.begin(), complete.end(), true));
    std::string body = unmarked_note(d) + groups_note(d, counted) + "<TABLE><TR>"
        + td("试题区分度（高分组、低分组各 " + std::to_string(g.upper.size()) + " 人）", 6) + "</TR>";
    body += tr({"题号", "满分", "高分组均分", "低分组均分", "区分度", "评价"});
    for (size_t at = 0; at < d.questions.size(); ++at) {
        const Question& qu = d.questions[at];
        // With no complete student there are no groups; each question still gets a row, with
        // dashes and "未阅".
        if (g.upper.empty()) {
            body += tr({qu.number, mark_text(qu.full), "—", "—", "—", "未阅"});
            continue;
        }
        const double hi = report::spread(scores_of(d, at, &g.upper)).mean;
        const double lo = report::spread(scores_of(d, at, &g.lower)).mean;
        const double dd = report::discrimination(hi, lo, qu.full);
        body += tr({qu.number, mark_text(qu.full), num(hi), num(lo), num(dd), report::discrimination_word(dd)});
    }
    return page(d, "试题区分度", body + "</TABLE>");
}

// Summary (label over two rows), then the question table with two header rows.
std::string paper_analysis(Context&, const Data& d, const Query&)
{
    const std::vector<double> tot = d.totals();
    const std::vector<bool> complete = d.complete();
    const double full = d.full_total();
    const report::Groups g = report::groups(tot, complete);
    // Over every student in scope, complete or not; only the group columns below are limited to
    // complete students.
    const report::Spread all = report::spread(tot);
    const size_t counted = size_t(std::count(complete.begin(), complete.end(), true));
    std::string body = unmarked_note(d) + groups_note(d, counted) + "<TABLE><TR>" + td("试卷分析", 8) + "</TR>";
    body += "<TR>" + td2("全卷") + td("人数") + td("满分") + td("平均分") + td("最高分") + td("最低分") + td("标准差")
        + td("难度") + "</TR>";
    body += "<TR>" + td(std::to_string(all.n)) + td(mark_text(full)) + td(num(all.mean)) + td(mark_text(all.top))
        + td(mark_text(all.bottom)) + td(num(all.sd)) + td(num(report::rate(all.mean, full))) + "</TR>";
    body += "<TR>" + td2("题号") + td2("题型") + td2("满分") + td2("平均分") + td2("标准差") + td2("难度")
        + td("得分率", 2) + "</TR>";
    body += "<TR>" + td("高分组") + td("低分组") + "</TR>";
    for (size_t at = 0; at < d.questions.size(); ++at) {
        const Question& qu = d.questions[at];
        const report::Spread s = report::spread(scores_of(d, at));
        // A group's rate on this question is the mean of the group members holding a score, over
        // the full mark, e.g. mean 6 of 8 gives "75.00%".
        const auto group_rate = [&](const std::vector<size_t>& group) {
            return pct(report::rate(report::spread(scores_of(d, at, &group)).mean, qu.full));
        };
        body += tr({qu.number, qu.objective ? "客观题" : "主观题", mark_text(qu.full), num(s.mean), num(s.sd),
            num(report::rate(s.mean, qu.full)), group_rate(g.upper), group_rate(g.lower)});
    }
    return page(d, "试卷分析", body + "</TABLE>");
}

// Per class and in all: mean, highest, lowest, pass (60% of the full
// total) and excellent (85%) rates.
std::string class_analysis(Context&, const Data& d, const Query&)
{
    const double full = d.full_total();
    std::string body = unmarked_note(d) + "<TABLE><TR>" + td("成绩分析表", 7) + "</TR>";
    body += tr({"班级", "人数", "平均分", "最高分", "最低分", "及格率", "优秀率"});
    // Appends one row; the same figures serve each class and the total.
    auto line = [&](const std::string& name, const std::vector<double>& v) {
        const report::ClassFigures c = report::class_figures(v, full);
        body += tr({name, std::to_string(c.s.n), num(c.s.mean), mark_text(c.s.top), mark_text(c.s.bottom), pct(c.pass),
            pct(c.excellent)});
    };
    std::vector<double> all;
    for (const std::string& c : classes_of(d)) {
        std::vector<double> v;
        for (const Student& st : d.students)
            if (st.cls == c)
                v.push_back(st.total);
        // The total row pools every class's totals, so its figures cover every student, not an
        // average of class averages.
        all.insert(all.end(), v.begin(), v.end());
        line(c, v);
    }
    line("合计", all);
    return page(d, "成绩分析表", body + "</TABLE>");
}

std::string excellent(Context& ctx, const Data& d, const Query&)
{
    auto db = ctx.store.acquire();
    std::string body = "<TABLE><TR>" + td("优秀答题卡", 6) + "</TR>";
    body += tr({"考号", "姓名", "班级", "推荐教师", "时间", "答题卡"});
    int n = 0;
    for (const store::ExcellentAnswer& e : store::excellent_answers(*db, d.scope())) {
        body += "<TR>" + td(esc(e.kh)) + td(esc(e.name)) + td(esc(e.class_name)) + td(esc(e.teacher_name))
            + td(esc(time_text(e.at))) + td(sheet_link(d, e.student, "查看")) + "</TR>";
        ++n;
    }
    // A placeholder row, so the table is never only its header.
    if (n == 0)
        body += "<TR>" + td("还没有老师推荐优秀答题卡", 6) + "</TR>";
    return page(d, "优秀答题卡", body + "</TABLE>");
}

// A piece's server path: "\"-separated, element 4 "<exam>_<subject>",
// element 5 "<candidate>_<question>.txt" (the client's cache name).
std::string piece_path(const Data& d, const std::string& kh, const std::string& th)
{
    // Built by domain::piece_ref; page_cj_dtk parses the same text back with parse_piece_ref, so
    // the two must agree.
    return domain::piece_ref(d.exam, d.subject, kh, th);
}

// The stored image of a candidate's answer, drawn first for the demo.
bool answer_image(
    Context& ctx, std::int64_t exam, std::int64_t subject, const std::string& kh, const std::string& th, fs::path& file)
{
    // The store handle is released before the file system is touched.
    std::optional<store::AnswerImage> image;
    {
        auto db = ctx.store.acquire();
        image = store::answer_image(*db, exam, subject, std::nullopt, kh, th);
    }
    if (!image)
        return false;
    // The stored path resolved under images_dir; when stored_file yields nothing the answer has no
    // image.
    const auto stored = stored_file(fs::path(ctx.images_dir), image->path);
    if (!stored)
        return false;
    file = *stored;
    if (fs::exists(file))
        return true;
    // A missing file is drawn when a drawer exists; the result tells whether it now does.
    return ctx.drawer && ctx.drawer->draw_answer(file, subject, kh, th, image->full);
}

// Without xs_id: the students, each linking to their sheet. With it: the
// sheet reply (top HTML, "Student_DTK", one record per marked answer).
std::string student_sheet(Context& ctx, const Data& d, const Query& q)
{
    // The student is looked up among the loaded students, so only students in the caller's scope
    // can be shown; an unknown id or one outside the scope gets the message page.
    const auto xs = q.integer("xs_id");
    if (!xs) {
        std::string body = "<TABLE><TR>" + td("考生答题卡：请选择学生", 4) + "</TR>";
        body += tr({"考号", "姓名", "班级", "答题卡"});
        for (const Student& st : d.students)
            body += "<TR>" + td(esc(st.kh)) + td(esc(st.name)) + td(esc(st.cls)) + td(sheet_link(d, st.id, "查看"))
                + "</TR>";
        return page(d, "考生答题卡", body + "</TABLE>");
    }
    const Student* who = nullptr;
    for (const Student& st : d.students)
        if (st.id == *xs)
            who = &st;
    if (!who)
        return page(d, "考生答题卡", "<P>没有这个学生，或不在您可查看的范围内。</P>");
    std::string top = "<table><tbody><tr><td><font size=4>" + esc(who->kh) + " " + esc(who->name) + " " + esc(who->cls)
        + " 总分：" + mark_text(who->total) + "（客观题 " + mark_text(who->objective) + "）</font><br>";
    std::string records;
    std::vector<store::SheetScore> marked;
    std::map<std::string, std::string> markers;  // who marked, who corrected
    {
        auto db = ctx.store.acquire();
        marked = store::sheet_scores(*db, who->result);
        markers = store::marker_lines(*db, who->result);
    }
    for (const store::SheetScore& m : marked) {
        const std::string& th = m.number;
        fs::path file;
        // Used when the image is missing or its size cannot be read.
        int height = 300;
        if (answer_image(ctx, d.exam, d.subject, who->kh, th, file)) {
            const QSize size = QImageReader(QString::fromStdString(file.string())).size();
            if (size.isValid())
                height = size.height();
        }
        const auto by = markers.find(th);
        // One record per marked answer: path, question number, image height, marker, score, then
        // ",;". The number and marker go through field() so a separator inside them cannot split
        // the record.
        records += piece_path(d, who->kh, th) + "," + field(th) + "," + std::to_string(height) + ","
            + field(by != markers.end() ? by->second : m.marker) + "," + mark_text(m.score) + ",;";
    }
    // The client reads this text in place of an empty list.
    if (records.empty())
        records = "No Record;";
    return top + "Student_DTK" + records;
}

// Per question and teacher, how the teacher marks beside the question as
// a whole: from every mark teachers gave (not the final scores), within
// the page's scope; a teacher who does not lead the subject sees their own
// rows only. The definitions are written above the table.
std::string marking_quality(Context& ctx, const Data& d, const Query&)
{
    // Everything is read in one read transaction, so counts, saves, marks and control figures
    // describe the same moment.
    std::vector<store::QualityQuestion> questions;
    std::vector<store::MarkCount> scores, saves;
    std::vector<store::MarkRow> marks;  // of the double-marked questions
    std::vector<store::ControlFigure> controls;
    std::map<std::int64_t, std::string> names;
    {
        auto db = ctx.store.acquire();
        // One moment for every figure of the page.
        Tx read(*db, Tx::Read);
        questions = store::quality_questions(*db, d.subject);
        scores = store::score_counts(*db, d.subject);
        saves = store::save_counts(*db, d.subject);
        for (const store::QualityQuestion& qu : questions)
            if (qu.double_marked) {
                const auto more = store::question_marks(*db, qu.id);
                marks.insert(marks.end(), more.begin(), more.end());
            }
        controls = store::control_figures(*db, d.subject);
        names = store::teacher_names(*db);
    }
    std::map<std::int64_t, size_t> at;  // question id -> position
    for (size_t i = 0; i < questions.size(); ++i)
        at.emplace(questions[i].id, i);

    struct Cell {
        std::vector<double> scores, seconds;
        std::int64_t controls = 0, agreed = 0;
    };
    using Key = std::pair<size_t, std::int64_t>;  // question position, teacher
    std::map<Key, Cell> cells;
    std::vector<std::vector<double>> all(questions.size());
    for (const store::MarkCount& c : scores)
        if (const auto q = at.find(c.question); q != at.end()) {
            // Each MarkCount is a value with its count, so n copies are added, to the teacher's
            // cell and to the question's pool.
            std::vector<double>& mine = cells[{q->second, c.teacher}].scores;
            mine.insert(mine.end(), size_t(c.n), c.value);
            all[q->second].insert(all[q->second].end(), size_t(c.n), c.value);
        }

    // A teacher's time per mark comes from all their saves in the subject:
    // each save's time once per mark it holds, of whichever question.
    std::map<std::int64_t, std::vector<size_t>> by_teacher;  // -> rows of saves
    // Saves of questions outside this subject's list are left out before times are computed.
    for (size_t i = 0; i < saves.size(); ++i)
        if (at.count(saves[i].question))
            by_teacher[saves[i].teacher].push_back(i);
    for (const auto& [teacher, rows] : by_teacher) {
        std::vector<std::int64_t> times;
        for (size_t i : rows)
            times.insert(times.end(), size_t(saves[i].n), std::int64_t(saves[i].value));
        const auto each = quality::seconds_per_mark(times);
        size_t k = 0;
        for (size_t i : rows) {
            Cell& c = cells[{at.at(saves[i].question), teacher}];
            for (std::int64_t m = 0; m < saves[i].n; ++m, ++k)
                if (each[k])
                    c.seconds.push_back(*each[k]);
        }
    }

    // Each double-marked answer's marks together, in the order given: by
    // time, and two given within the same second by teacher id.
    std::vector<std::map<std::int64_t, quality::Agreement>> agreement(questions.size());
    std::vector<quality::Agreement> question_agreement(questions.size());
    // Sorting by answer groups the marks of each answer together, so the loop below can close a
    // group whenever the next row is another answer.
    std::sort(marks.begin(), marks.end(), [](const store::MarkRow& a, const store::MarkRow& b) {
        return std::tuple(a.answer, a.at, a.teacher) < std::tuple(b.answer, b.at, b.teacher);
    });
    std::vector<quality::TeacherMark> answer_marks;
    for (size_t k = 0; k < marks.size(); ++k) {
        const store::MarkRow& m = marks[k];
        answer_marks.push_back({m.teacher, m.score});
        if (k + 1 < marks.size() && marks[k + 1].answer == m.answer)
            continue;
        // Marks were read only for questions of this list, so at() finds the question.
        const size_t q = at.at(m.question);
        quality::add_double_marks(answer_marks, questions[q].tolerance, agreement[q], question_agreement[q]);
        answer_marks.clear();
    }
    for (const store::ControlFigure& f : controls)
        if (const auto q = at.find(f.question); q != at.end()) {
            Cell& c = cells[{q->second, f.teacher}];
            c.controls = f.marked;
            c.agreed = f.agreed;
        }

    // A rate over zero events would be a division by zero; "—" is shown instead.
    auto share
        = [](std::int64_t part, std::int64_t whole) { return whole > 0 ? pct(double(part) / double(whole)) : "—"; };
    std::string body
        = "<P>保险分：与满分的 71% 相差不超过半个给分步长的分数。每份用时：教师相邻两次保存之间的时间平均分给"
          "后一次保存的答卷，间隔超过 10 分钟算作休息不计；取中位数。双评一致率：该教师与其他教师对同一"
          "份答卷的给分之差不超过误差的比例；三评率：该教师作为前两位评卷人的答卷中，两次给分之差超过误差、"
          "送第三位教师（或仲裁）的比例。质检卷一致率：质检卷给分与标准分之差不超过误差的比例。</P>";
    body += "<TABLE><TR>" + td("评卷质量", 13) + "</TR>";
    body += tr({"题号", "教师", "已阅", "平均分", "全题平均分", "标准差", "全题标准差", "每份用时中位数(秒)",
        "保险分比例", "给分分布图", "双评一致率", "三评率", "质检卷一致率"});
    size_t rows = 0;
    for (size_t q = 0; q < questions.size(); ++q) {
        const store::QualityQuestion& qu = questions[q];
        std::vector<std::pair<std::int64_t, const Cell*>> teachers;
        Cell whole;  // every teacher's, for the question's own row
        whole.scores = all[q];
        size_t markers = 0;
        // Cells are ordered by question, then teacher, so starting at the lowest teacher id walks
        // exactly this question's cells.
        for (auto it = cells.lower_bound({q, INT64_MIN}); it != cells.end() && it->first.first == q; ++it) {
            const Cell& c = it->second;
            // Counts every teacher of the question, including those not shown, so the question row
            // appears whenever more than one teacher marked, even for a non-leader.
            ++markers;
            whole.seconds.insert(whole.seconds.end(), c.seconds.begin(), c.seconds.end());
            whole.controls += c.controls;
            whole.agreed += c.agreed;
            if (d.leader || it->first.second == d.user)
                teachers.emplace_back(it->first.second, &c);
        }
        // A non-leader who did not mark this question gets no rows for it.
        if (teachers.empty())
            continue;
        // The busiest first.
        std::stable_sort(teachers.begin(), teachers.end(),
            [](const auto& a, const auto& b) { return a.second->scores.size() > b.second->scores.size(); });
        const report::Spread spread_all = report::spread(all[q]);
        // The question's overall distribution, drawn with each teacher's histogram so the two can
        // be compared.
        const quality::Histogram bins_all = quality::histogram(all[q], qu.full, qu.step);
        auto line = [&](const std::string& who, const Cell& c, const quality::Agreement& a) {
            const report::Spread mine = report::spread(c.scores);
            const auto middle = quality::median(c.seconds);
            body += "<TR>" + td(esc(qu.number)) + td(esc(who)) + td(std::to_string(mine.n))
                + td(mine.n ? num(mine.mean) : "—") + td(spread_all.n ? num(spread_all.mean) : "—")
                + td(mine.n ? num(mine.sd) : "—") + td(spread_all.n ? num(spread_all.sd) : "—")
                + td(middle ? num(*middle, 1) : "—")
                + td(mine.n ? pct(quality::safe_share(c.scores, qu.full, qu.step)) : "—")
                + td(quality::histogram_svg(quality::histogram(c.scores, qu.full, qu.step), bins_all))
                + td(qu.double_marked ? share(a.agree, a.pairs) : "—")
                + td(qu.double_marked ? share(a.beyond, a.first_pairs) : "—")
                + td(c.controls ? share(c.agreed, c.controls) + " (" + std::to_string(c.agreed) + "/"
                            + std::to_string(c.controls) + ")"
                                : "—")
                + "</TR>";
            ++rows;
        };
        for (const auto& [teacher, c] : teachers) {
            const auto name = names.find(teacher);
            const auto a = agreement[q].find(teacher);
            // A teacher without a name is shown by id; one without double-marking pairs gets an
            // empty Agreement.
            line(name == names.end() ? std::to_string(teacher) : name->second, *c,
                a == agreement[q].end() ? quality::Agreement {} : a->second);
        }
        // With one teacher the question's row would repeat theirs.
        if (markers > 1)
            line("全题", whole, question_agreement[q]);
    }
    // A placeholder row, so the table is never only its header.
    if (rows == 0)
        body += "<TR>" + td("还没有评分记录", 13) + "</TR>";
    return page(d, "评卷质量", body + "</TABLE>");
}

}  // namespace

// The Need given to respond must match what the builder reads: only builders given Need::Marks
// call scores_of, and those given Need::Questions read the store themselves.
Reply page_cj_working(Context& c, const Query& q) { return respond(c, q, working, Need::Questions); }
Reply page_cj_answer(Context& c, const Query& q) { return respond(c, q, answers, Need::Totals); }
Reply page_cj_score(Context& c, const Query& q) { return respond(c, q, scores, Need::Marks); }
Reply page_cj_shitifs(Context& c, const Query& q) { return respond(c, q, question_stats, Need::Marks); }
Reply page_cj_yxdtk(Context& c, const Query& q) { return respond(c, q, excellent, Need::Questions); }
// Totals are enough: the sheet shows totals, and each record's score comes from sheet_scores.
Reply page_cj_xsdtk(Context& c, const Query& q) { return respond(c, q, student_sheet, Need::Totals); }
Reply page_cj_stnd(Context& c, const Query& q) { return respond(c, q, difficulty, Need::Marks); }
Reply page_cj_mc(Context& c, const Query& q) { return respond(c, q, ranking, Need::Totals); }
Reply page_cj_fsd(Context& c, const Query& q) { return respond(c, q, bands, Need::Totals); }
Reply page_cj_sjfx(Context& c, const Query& q) { return respond(c, q, paper_analysis, Need::Marks); }
Reply page_cj_stqfd(Context& c, const Query& q) { return respond(c, q, discrimination, Need::Marks); }
Reply page_cj_fx(Context& c, const Query& q) { return respond(c, q, class_analysis, Need::Totals); }
Reply page_cj_pjzl(Context& c, const Query& q) { return respond(c, q, marking_quality, Need::Questions); }

// One piece's image as base64 JPEG text; the record names it by its path.
Reply page_cj_dtk(Context& ctx, const Query& q)
{
    // Every failure (bad reference, no image, empty file) gets the same text reply.
    const auto ref = domain::parse_piece_ref(q.raw_text("dtk"));
    if (!ref)
        return Reply::text("img_txt_file not find!");
    fs::path image;
    std::string bytes;
    if (!answer_image(ctx, ref->exam, ref->subject, ref->file.kh, ref->file.th, image))
        return Reply::text("img_txt_file not find!");
    std::ifstream in(image, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    if (bytes.empty())
        return Reply::text("img_txt_file not find!");
    // fromRawData wraps `bytes` without a copy, which holds here because `bytes` outlives this
    // statement; toBase64 builds a new array that is then copied into the reply.
    const QByteArray b64 = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size())).toBase64();
    return Reply::text(std::string(b64.constData(), size_t(b64.size())));
}

}  // namespace velmora
