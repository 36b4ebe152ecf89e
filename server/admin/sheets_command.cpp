// velmora-admin layout / import / sheets: the answer sheet's layout, the
// scanned sheets in, and the sheets that could not be placed.
#include "admin/commands.h"

#include "images/image_store.h"
#include "intake/import.h"
#include "intake/layout.h"
#include "store/db.h"
#include "store/directory.h"
#include "store/intake_sheets.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <ostream>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Holds what parse finds. options keeps name and value pairs in the order given, with an empty
// value for a flag, and bad keeps the last unknown "--" word.
struct Args {
    std::string exam, subject;
    std::vector<std::string> rest;  // what is not an option
    std::vector<std::pair<std::string, std::string>> options;
    bool problems = false;
    std::string bad;
};

// "--exam E --subject S", flags, and the rest in order.
Args parse(const std::vector<std::string>& args, const std::vector<std::string>& with_value,
    const std::vector<std::string>& flags = {})
{
    // Each option needs a value after it. An "--exam", "--subject" or value option at the very end
    // falls to the "--" branch and sets bad. A value that starts with "--" is taken as the value
    // all the same.
    Args a;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        if (s == "--exam" && i + 1 < args.size())
            a.exam = args[++i];
        else if (s == "--subject" && i + 1 < args.size())
            a.subject = args[++i];
        else if (std::find(with_value.begin(), with_value.end(), s) != with_value.end() && i + 1 < args.size())
            a.options.emplace_back(s, args[++i]);
        else if (std::find(flags.begin(), flags.end(), s) != flags.end())
            a.options.emplace_back(s, "");
        else if (s.starts_with("--"))
            a.bad = s;
        else
            a.rest.push_back(s);
    }
    return a;
}

// Returns the first occurrence, so a repeated option keeps its first value. A flag returns an
// empty string, which still counts as present.
std::optional<std::string> option(const Args& a, const std::string& name)
{
    for (const auto& [n, v] : a.options)
        if (n == name)
            return v;
    return std::nullopt;
}

// Resolves exam and subject in a short read transaction of its own and prints the reason on
// failure. Callers open a fresh transaction afterwards for their own work.
std::optional<store::SheetSubject> subject_of(AdminContext& ctx, const Args& a)
{
    auto db = ctx.store->acquire();
    Tx tx(*db, Tx::Read);
    std::string why;
    auto s = store::sheet_subject(*db, a.exam, a.subject, why);
    if (!s)
        ctx.err << "velmora-admin: " << why << '\n';
    return s;
}

// Rounds to the nearest second and prints m:ss; for example 125.6 seconds gives 126, shown as
// "2:06".
std::string minutes_text(double seconds)
{
    const int s = int(seconds + 0.5);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
    return buf;
}

}  // namespace

int run_layout(AdminContext& ctx, std::vector<std::string> args)
{
    // run_layout reads the file before touching the database, checks it against the subject's
    // questions, then stores it. It stores nothing when the layout is unchanged or when sheets
    // were already cut with the stored one.
    const Args a = parse(args, {});
    if (!a.bad.empty() || a.exam.empty() || a.subject.empty() || a.rest.size() != 1) {
        ctx.err << "velmora-admin: layout --exam NAME|ID --subject NAME|ID FILE.json\n";
        return 2;
    }
    const fs::path file(a.rest.front());
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        ctx.err << "velmora-admin: " << file.string() << "：无法打开\n";
        return 1;
    }
    // The whole file is kept as bytes and compared byte for byte with the stored layout, so a
    // change in spacing alone counts as a change.
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto subject = subject_of(ctx, a);
    if (!subject)
        return 1;

    auto db = ctx.store->acquire();
    Tx tx(*db, Tx::Write);
    std::vector<intake::LayoutQuestion> known;
    for (const store::QuestionRow& q : store::subject_questions(*db, subject->subject))
        known.push_back({q.number, q.objective});
    if (known.empty()) {
        ctx.err << "velmora-admin: 本科目还没有题目：先用 velmora-admin load 载入题目文件\n";
        return 1;
    }
    const intake::LayoutRead read = intake::read_layout(json, known);
    if (!read.layout) {
        ctx.err << file.string() << "：" << read.error << "\n" << file.string() << "：布局有错误，没有保存\n";
        return 1;
    }
    const std::optional<std::string> before = store::stored_layout(*db, subject->subject);
    // An identical layout returns 0 without committing, and nothing is written.
    if (before && *before == json) {
        ctx.out << file.string() << "：布局没有改变\n";
        return 0;
    }
    // Sheets already cut by the old layout keep its blocks on the
    // correction screen; a new one would not fit them.
    if (store::has_scanned_sheets(*db, subject->subject)) {
        ctx.err << file.string() << "：本科目已导入了按原布局裁剪的答题卡，不能再换布局\n";
        return 1;
    }
    std::vector<store::LayoutBlock> blocks;
    for (const SheetRegion& r : read.layout->blocks)
        blocks.push_back({r.x1, r.y1, r.x2, r.y2, r.layout, r.numbers});
    store::store_layout(*db, subject->subject, json, blocks, std::int64_t(std::time(nullptr)));
    tx.commit();
    ctx.out << file.string() << "：布局已保存：" << read.layout->pages << " 页，" << read.layout->blocks.size()
            << " 个选择题区块，" << read.layout->written_questions().size() << " 道主观题\n";
    return 0;
}

int run_import(AdminContext& ctx, std::vector<std::string> args)
{
    const Args a = parse(args, {"--workers"});
    if (!a.bad.empty() || a.exam.empty() || a.subject.empty() || a.rest.size() != 1) {
        ctx.err << "velmora-admin: import --exam NAME|ID --subject NAME|ID [--workers N] FOLDER\n";
        return 2;
    }
    const auto subject = subject_of(ctx, a);
    if (!subject)
        return 1;
    intake::ImportOptions o;
    o.exam = subject->exam;
    o.subject = subject->subject;
    o.folder = a.rest.front();
    o.images = ctx.images;
    if (const auto w = option(a, "--workers"))
        o.workers = std::atoi(w->c_str());

    // A bar redrawn in place on a terminal; a line now and then elsewhere.
    const bool tty = &ctx.out == &std::cout && isatty(STDOUT_FILENO);
    int shown = -1;
    o.progress = [&](const intake::ImportProgress& p) {
        // rate is sheets per minute, and left is the seconds remaining at the average pace so far.
        // For example, 50 done in 100 s out of 200 gives 30 per minute and 300 s, shown as "5:00".
        const double rate = p.seconds > 0 ? p.done / p.seconds * 60 : 0;
        const double left = p.done > 0 ? p.seconds / p.done * (p.total - p.done) : 0;
        if (tty) {
            // Integer division sets the filled width, and a total of 0 shows a full bar. For
            // example, 50 of 200 gives 7 '#' and 23 '.'.
            const int width = 30, filled = p.total ? width * p.done / p.total : width;
            ctx.out << "\r[" << std::string(size_t(filled), '#') << std::string(size_t(width - filled), '.') << "] "
                    << p.done << "/" << p.total << " 张  " << int(rate) << " 张/分钟  还需 " << minutes_text(left)
                    << "   " << std::flush;
            if (p.done == p.total)
                ctx.out << '\n';
        } else {
            // A line is printed whenever the tenth changes and once more at the end. shown starts
            // at -1, so the first report always prints; with 200 sheets the next lines come at 20,
            // 40 and so on.
            const int tenth = p.total ? 10 * p.done / p.total : 10;
            if (tenth != shown || p.done == p.total) {
                shown = tenth;
                ctx.out << p.done << "/" << p.total << " 张，" << int(rate) << " 张/分钟，还需 " << minutes_text(left)
                        << '\n';
            }
        }
    };
    // import_folder is given the store itself rather than a transaction, so it runs its own
    // transactions.
    const intake::ImportResult r = intake::import_folder(*ctx.store, o);
    if (!r.summary) {
        ctx.err << "velmora-admin: " << r.error << '\n';
        return 1;
    }
    const intake::ImportSummary& s = *r.summary;
    ctx.out << "答题卡 " << s.sheets << " 张：导入 " << s.in << "，已在库中跳过 " << s.skipped << "，问题 "
            << s.problem_count() << "\n";
    for (const auto& [problem, n] : s.problems)
        ctx.out << "  " << intake::problem_text(problem) << "：" << n << '\n';
    // A few lines say what went wrong; a whole box of misfed sheets would
    // bury the summary, and the problem list keeps them all.
    constexpr size_t kLinesShown = 30;
    for (size_t i = 0; i < s.problem_lines.size() && i < kLinesShown; ++i)
        ctx.out << "  " << s.problem_lines[i] << '\n';
    if (s.problem_lines.size() > kLinesShown)
        ctx.out << "  另有 " << s.problem_lines.size() - kLinesShown << " 张问题答题卡未列出\n";
    if (s.seconds > 0)
        ctx.out << "用时 " << minutes_text(s.seconds) << "，" << int(s.sheets / s.seconds * 60) << " 张/分钟\n";
    if (s.problem_count() > 0)
        ctx.out << "问题答题卡用 velmora-admin sheets --problems 查看，用 --assign 或 --remove 处理\n";
    return 0;
}

int run_sheets(AdminContext& ctx, std::vector<std::string> args)
{
    const Args a = parse(args, {"--assign", "--remove"}, {"--problems"});
    const auto assign = option(a, "--assign");
    const auto remove = option(a, "--remove");
    const bool list = option(a, "--problems").has_value();
    // Exactly one of the three modes must be chosen. --assign also needs exactly one bare
    // argument, the candidate number, and the other modes take none.
    const int chosen = int(assign.has_value()) + int(remove.has_value()) + int(list);
    if (!a.bad.empty() || chosen != 1 || (assign && a.rest.size() != 1) || (!assign && !a.rest.empty())) {
        ctx.err << "velmora-admin: sheets --problems [--exam NAME|ID --subject NAME|ID]\n"
                   "               sheets --assign ID CANDIDATE_NUMBER\n"
                   "               sheets --remove ID\n";
        return 2;
    }
    if (list) {
        std::int64_t subject = 0;
        // Without --exam or --subject, subject stays 0 for scan_problems. With either one given,
        // both are resolved and a failure stops here.
        if (!a.exam.empty() || !a.subject.empty()) {
            const auto s = subject_of(ctx, a);
            if (!s)
                return 1;
            subject = s->subject;
        }
        auto db = ctx.store->acquire();
        Tx tx(*db, Tx::Read);
        const std::vector<store::ScanProblem> problems = store::scan_problems(*db, subject);
        if (problems.empty()) {
            ctx.out << "没有问题答题卡\n";
            return 0;
        }
        for (const store::ScanProblem& p : problems) {
            ctx.out << p.id << "\t" << intake::problem_text(intake::problem_of_code(p.reason));
            if (!p.kh.empty())
                ctx.out << "\t考号 " << p.kh;
            if (!p.detail.empty())
                ctx.out << "\t" << p.detail;
            ctx.out << "\t";
            for (size_t i = 0; i < p.files.size(); ++i)
                ctx.out << (i ? ", " : "") << p.files[i];
            // The last column shows only the path of the first page.
            ctx.out << "\t" << (p.pages.empty() ? "" : p.pages.front()) << '\n';
        }
        return 0;
    }

    const std::string& id_text = assign ? *assign : *remove;
    char* end = nullptr;
    // The whole text must be a positive decimal number. "12x" leaves end at 'x', and "", "0" and
    // "-3" are refused as well.
    const long long id = std::strtoll(id_text.c_str(), &end, 10);
    if (id_text.empty() || *end != '\0' || id <= 0) {
        ctx.err << "velmora-admin: “" << id_text << "”不是问题答题卡的编号\n";
        return 2;
    }
    auto db = ctx.store->acquire();
    Tx tx(*db, Tx::Write);
    const std::optional<store::ScanProblem> p = store::scan_problem(*db, id);
    if (!p) {
        ctx.err << "velmora-admin: 没有编号为 " << id << " 的问题答题卡\n";
        return 1;
    }
    if (remove) {
        // The problem is closed with no result, and the commit comes before any file is removed. A
        // failed commit therefore leaves every picture in place.
        store::close_scan_problem(*db, id, std::nullopt);
        tx.commit();
        // Its pictures go once the row is gone; its pages stay known, so
        // the folder imported again does not bring it back.
        std::error_code ec;
        const fs::path images(ctx.images);
        for (const std::string& rel : p->pages)
            fs::remove(images / rel, ec);
        for (const auto& [q, rel] : p->answers)
            fs::remove(images / rel, ec);
        if (!p->sheet_image.empty())
            fs::remove(images / p->sheet_image, ec);
        // The first page's folder is removed last. fs::remove deletes only an empty directory, so
        // the folder goes only when these removals emptied it.
        if (!p->pages.empty())
            fs::remove(images / fs::path(p->pages.front()).parent_path(), ec);
        ctx.out << "问题答题卡 " << id << " 已删除\n";
        return 0;
    }

    const intake::Problem reason = intake::problem_of_code(p->reason);
    // These reasons mean the sheet was never cut into answers, so there is nothing to attach to a
    // student.
    if (reason == intake::Problem::MarksNotFound || reason == intake::Problem::MissingPage
        || reason == intake::Problem::UnreadableImage) {
        ctx.err << "velmora-admin: 问题答题卡 " << id << "（" << intake::problem_text(reason)
                << "）没有裁剪，不能指定考号：请重新扫描后导入，再用 --remove 删去它\n";
        return 1;
    }
    const std::string kh = a.rest.front();
    const auto student = store::roster_student(*db, kh);
    if (!student) {
        ctx.err << "velmora-admin: 考号 " << kh << " 不在考生名单中\n";
        return 1;
    }
    // A student has at most one sheet per subject here; a second one for the same number has to be
    // removed instead.
    if (store::has_result(*db, p->subject, student->student)) {
        ctx.err << "velmora-admin: 考号 " << kh << " 的答题卡已导入；重复的一张用 --remove 删去\n";
        return 1;
    }
    store::SheetIn sheet;
    sheet.subject = p->subject;
    sheet.student = student->student;
    sheet.objective_answers = p->objective_answers;
    sheet.sheet_image = p->sheet_image;
    // Each cut answer is matched to a question id by its number. An answer whose number no longer
    // names a question of the subject is left out.
    for (const store::QuestionRow& q : store::subject_questions(*db, p->subject)) {
        for (const auto& [number, rel] : p->answers)
            if (number == q.number)
                sheet.answers.emplace_back(q.id, rel);
    }
    const std::int64_t result = store::add_scanned_sheet(*db, sheet);
    // The new result and the closing of the problem share one transaction, so either both are
    // stored or neither is.
    store::close_scan_problem(*db, id, result);
    tx.commit();
    ctx.out << "问题答题卡 " << id << " 已按考号 " << kh << " 导入\n";
    return 0;
}

}  // namespace velmora
