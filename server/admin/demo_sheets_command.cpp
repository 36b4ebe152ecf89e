// velmora-admin demo-sheets: a folder of scanned sheets drawn for a
// subject's students, to try the road from scans to marking without a
// scanner (and the demo's way in).
#include "admin/commands.h"

#include "demo/answer_images.h"
#include "demo/demo_data.h"
#include "demo/scan_pages.h"
#include "intake/layout.h"
#include "store/db.h"
#include "store/directory.h"
#include "store/intake_sheets.h"
#include "store/sheets.h"

#include <opencv2/imgcodecs.hpp>

#include <ctime>
#include <fstream>
#include <ostream>
#include <random>

namespace velmora {

namespace fs = std::filesystem;

// Runs in a fixed order. It checks the arguments and that the folder is new or empty, then reads
// the subject's questions and candidates inside one write transaction. It takes the stored layout,
// or makes one and stores it, and commits. Only after that does it draw one sheet per candidate,
// plus a second copy of the first, into FOLDER/scans. It returns 2 on bad usage, 1 when the
// subject cannot be found or has nothing to draw, and 0 after writing.
int run_demo_sheets(AdminContext& ctx, std::vector<std::string> args)
{
    std::string exam, subject, folder;
    bool bad = false;
    // A second bare argument or any other "--" word makes the call bad. So does an "--exam" or
    // "--subject" with no value after it, because it falls through to the "--" branch.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--exam" && i + 1 < args.size())
            exam = args[++i];
        else if (args[i] == "--subject" && i + 1 < args.size())
            subject = args[++i];
        else if (args[i].starts_with("--") || !folder.empty())
            bad = true;
        else
            folder = args[i];
    }
    if (bad || exam.empty() || subject.empty() || folder.empty()) {
        ctx.err << "velmora-admin: demo-sheets --exam NAME|ID --subject NAME|ID FOLDER\n";
        return 2;
    }
    std::error_code ec;
    // A folder that exists and holds anything is refused, so earlier scans or a layout.json there
    // are never mixed with or written over. With the error_code overloads, a folder whose state
    // cannot be read counts as absent.
    if (fs::exists(folder, ec) && !fs::is_empty(folder, ec)) {
        ctx.err << "velmora-admin: " << folder << " 不是空文件夹：画出的答题卡只放进新的或空的文件夹\n";
        return 1;
    }

    auto db = ctx.store->acquire();
    // One write transaction covers the lookup and, when no layout is stored, the layout made here.
    // Every early return before the commit drops it, so nothing from a failed run stays stored.
    Tx tx(*db, Tx::Write);
    std::string why;
    const auto where = store::sheet_subject(*db, exam, subject, why);
    if (!where) {
        ctx.err << "velmora-admin: " << why << '\n';
        return 1;
    }
    const std::vector<store::QuestionRow> questions = store::subject_questions(*db, where->subject);
    const std::vector<std::string> khs = store::exam_candidates(*db, where->exam);
    if (questions.empty() || khs.empty()) {
        ctx.err << "velmora-admin: 本科目还没有题目或考生：先用 velmora-admin load 载入\n";
        return 1;
    }
    // The flag becomes true as soon as any candidate number is not exactly eight ASCII digits. For
    // example "2601A101" or "2601010" sets it, while "26010101" does not. It is passed to
    // subject_sheet when a layout has to be made.
    bool code = false;
    for (const std::string& kh : khs)
        code = code || kh.size() != 8 || kh.find_first_not_of("0123456789") != std::string::npos;

    // The subject's layout, or one made for its questions and stored.
    intake::SheetLayout layout;
    std::vector<SheetRegion> regions;
    bool made = false;
    // A stored layout is checked again against the subject's current questions. If the questions
    // changed after it was stored, the run stops rather than drawing sheets that import could not
    // place.
    if (const auto json = store::stored_layout(*db, where->subject)) {
        std::vector<intake::LayoutQuestion> known;
        for (const store::QuestionRow& q : questions)
            known.push_back({q.number, q.objective});
        const intake::LayoutRead read = intake::read_layout(*json, known);
        if (!read.layout) {
            ctx.err << "velmora-admin: 本科目的答题卡布局与题目不再相符：" << read.error << '\n';
            return 1;
        }
        layout = *read.layout;
        regions = load_sheet_regions(*db, where->subject);
    } else {
        std::vector<SheetRegion> objective;
        std::vector<std::string> written;
        for (const store::QuestionRow& q : questions) {
            if (!q.objective) {
                written.push_back(q.number);
                continue;
            }
            SheetRegion r;
            r.kind = q.kind;
            // An objective question with no options listed is drawn with A to D. The same default
            // is used when its marks are chosen below, so the two agree.
            r.options = q.options.empty() ? "ABCD" : q.options;
            r.numbers = {q.number};
            r.full = {q.full};
            r.partial = {q.partial};
            objective.push_back(r);
        }
        // subject_sheet gives nothing when the questions do not fit one demo page, and the message
        // states the limits.
        const auto sheet = scans::subject_sheet(objective, written, code);
        if (!sheet) {
            ctx.err << "velmora-admin: 本科目的题目太多，画不进一页演示答题卡（至多 60 道选择题、16 道主观题）\n";
            return 1;
        }
        layout = sheet->layout;
        regions = sheet->regions;
        std::vector<store::LayoutBlock> blocks;
        for (const SheetRegion& r : layout.blocks)
            blocks.push_back({r.x1, r.y1, r.x2, r.y2, r.layout, r.numbers});
        // The made layout is stored with its blocks in the same form run_layout stores, stamped
        // with the current time.
        store::store_layout(*db, where->subject, sheet->json, blocks, std::int64_t(std::time(nullptr)));
        fs::create_directories(folder, ec);
        // A copy of the made layout's JSON goes beside the scans, where the admin can read it or
        // change it and store it again with the layout command.
        std::ofstream(fs::path(folder) / "layout.json") << sheet->json;
        made = true;
    }
    // The commit comes before any drawing, so a made layout stays stored even if drawing or
    // writing the images throws afterwards.
    tx.commit();

    // Most answers right, some not; each sheet lies a little differently on
    // the glass, some upside down. The first student's sheet is scanned
    // twice and one number is smudged, so the problem list has work too.
    const fs::path pages = fs::path(folder) / "scans";
    fs::create_directories(pages, ec);
    // The fixed seed means the same questions and candidates give the same marks and page looks on
    // every run.
    std::mt19937 rng(2026);
    // What the students write comes from the demo's answers of the subject
    // of that name (数学 else).
    const int demo_subject = subject.find("语文") != std::string::npos ? demo::kChinese : demo::kMath;
    std::uniform_real_distribution<double> u(-1, 1);
    int n = 0;
    // Draws one student's sheet. Each written question gets a handwriting image and each objective
    // question a chosen mark. Each drawn page is then put through scan with a random look and
    // saved as the next numbered JPEG. The seed goes into both the content and the look.
    auto draw = [&](const std::string& kh, unsigned seed, bool smudge) {
        scans::SheetContent c;
        c.kh = kh;
        c.seed = seed;
        if (smudge)
            c.smudged_digits = {int(kh.size()) / 2};
        for (const store::QuestionRow& q : questions) {
            if (!q.objective) {
                // The demo school's handwriting, as its students answer.
                const std::string jpeg = render_answer_jpeg(demo_subject, kh, q.number, q.full);
                // The JPEG bytes are wrapped in a one-row Mat without a copy. The const_cast is
                // only there because that Mat constructor takes a non-const pointer; imdecode only
                // reads the bytes and decodes them to grayscale.
                c.writing[q.number] = cv::imdecode(
                    cv::Mat(1, int(jpeg.size()), CV_8U, const_cast<char*>(jpeg.data())), cv::IMREAD_GRAYSCALE);
                continue;
            }
            const std::string options = q.options.empty() ? "ABCD" : q.options;
            // About seven marks in ten take the key. The rest take one random option letter, which
            // may itself be the key. For example, with options "ABCD" and key "B", a random draw
            // still lands on B one time in four. A multi-letter key such as "AC" is only ever met
            // by the first branch.
            c.objective[q.number] = rng() % 10 < 7 ? q.key : std::string(1, options[rng() % options.size()]);
        }
        const std::vector<cv::Mat> drawn = scans::draw_sheet(layout, regions, c);
        for (const cv::Mat& page : drawn) {
            const scans::ScanLook look {
                25 * u(rng), 25 * u(rng), 2 * u(rng), rng() % 9 == 0, 1.0, 3.0, false, -1, seed};
            char name[32];
            // The counter runs across all students in drawing order (0001.jpg, 0002.jpg, …). This
            // keeps each student's pages together and in order.
            std::snprintf(name, sizeof name, "%04d.jpg", ++n);
            std::ofstream(pages / name, std::ios::binary) << scans::page_file(scans::scan(page, layout, look), ".jpg");
        }
    };
    for (size_t i = 0; i < khs.size(); ++i)
        draw(khs[i], unsigned(i + 1), khs.size() > 2 && i == 2 && !layout.candidate.code);
    // The duplicate scan is the first candidate drawn again. Seed 9999 is distinct from the
    // 1-based seeds above, so its page look differs from the first copy.
    draw(khs.front(), 9999, false);

    if (made)
        ctx.out << (fs::path(folder) / "layout.json").string() << "：为本科目做的答题卡布局，已保存\n";
    // The count is the candidates plus the duplicate. The smudge note uses the same condition as
    // the draw loop, so it appears only when a smudged sheet was drawn.
    ctx.out << "已画出 " << khs.size() + 1 << " 张答题卡（其中一张重复扫描"
            << (khs.size() > 2 && !layout.candidate.code ? "、一张考号涂污" : "") << "）到 " << pages.string()
            << "\n导入：velmora-admin import --exam " << exam << " --subject " << subject << " " << pages.string()
            << '\n';
    return 0;
}

}  // namespace velmora
