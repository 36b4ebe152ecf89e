// Scanned sheets into a running server's database through velmora-admin
// (layout, import, sheets), on both engines: what goes in, what is kept as a
// problem and why, an import again changing nothing, the admin's decisions,
// bad input storing nothing, and a teacher marking an imported answer that
// the leader then sees in a report.
#include "admin/commands.h"
#include "auth/passwords.h"
#include "demo/scan_pages.h"
#include "intake/scan.h"
#include "recognition/regions.h"
#include "server_fixture.h"
#include "store/db.h"
#include "store/intake_sheets.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <sstream>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

struct Ran {
    int code = 0;
    std::string out, err;
};

// One sheet of the folder: who, how it was scanned, what went wrong.
struct Page {
    const char* file;
    std::string kh;
    scans::ScanLook look;
    std::set<int> smudged;
    bool blank = false;  // paper without the form (no marks)
};

QStringList cells_of(const QString& html, const QString& first)
{
    static const QRegularExpression row(QStringLiteral("<TR>(.*?)</TR>"));
    static const QRegularExpression cell(QStringLiteral("<T[DH][^>]*>(.*?)</T[DH]>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    for (auto r = row.globalMatch(html); r.hasNext();) {
        QStringList cells;
        const QString inner = r.next().captured(1);
        for (auto c = cell.globalMatch(inner); c.hasNext();)
            cells << c.next().captured(1).remove(tag).trimmed();
        if (cells.value(0) == first)
            return cells;
    }
    return {};
}

}  // namespace

class ScanImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestServer> t;
    std::unique_ptr<Store> store;
    scans::ExampleSheet ex = scans::example_sheet(200, 4, 10);
    scans::SeededExam e;
    std::unique_ptr<QTemporaryDir> folder;
    const std::vector<std::string> roster {"20260001", "20260002", "20260003", "20260004"};

    fs::path images() const { return fs::path(t->dir().toStdString()) / "images"; }
    fs::path scans_dir() const { return fs::path(folder->path().toStdString()); }

    Ran admin(int (*command)(AdminContext&, std::vector<std::string>), std::vector<std::string> args)
    {
        std::ostringstream out, err;
        AdminContext ctx {store.get(), images(), out, err};
        Ran r;
        r.code = command(ctx, std::move(args));
        r.out = out.str();
        r.err = err.str();
        return r;
    }
    Ran import() { return admin(run_import, {"--exam", "期中考试", "--subject", "数学", scans_dir().string()}); }

    std::map<std::string, std::string> answers_for(const std::string& kh) const { return answers_of(kh); }
    std::map<std::string, std::string> answers_of(const std::string& kh) const
    {
        std::map<std::string, std::string> a;
        const char* letters[] = {"A", "B", "C", "D", ""};
        int k = int(kh.back() - '0');
        for (const SheetRegion& r : ex.regions)
            for (const std::string& n : r.numbers)
                a[n] = r.kind == "DAXT" ? letters[k++ % 5] : "BD";
        return a;
    }

    void write(const Page& p)
    {
        scans::SheetContent c;
        c.kh = p.kh;
        c.objective = answers_of(p.kh.empty() ? "0" : p.kh);
        c.smudged_digits = p.smudged;
        cv::Mat page = scans::draw_sheet(ex.layout, ex.regions, c).front();
        if (p.blank)
            page.setTo(cv::Scalar(245));
        const std::string name = p.file;
        std::ofstream(scans_dir() / name, std::ios::binary)
            << scans::page_file(scans::scan(page, ex.layout, p.look), name.substr(name.rfind('.')));
    }

    std::int64_t count(const std::string& sql) { return t->server().query_int(sql); }
    std::string text_of(const std::string& sql)
    {
        auto db = store->acquire();
        Tx tx(*db, Tx::Read);
        Stmt s = db->prepare(sql);
        return s.step() ? s.text(0) : std::string();
    }
    std::map<std::string, std::int64_t> problem_ids()
    {
        std::map<std::string, std::int64_t> out;
        auto db = store->acquire();
        Tx tx(*db, Tx::Read);
        Stmt s = db->prepare("SELECT reason, id FROM scan_problems ORDER BY id");
        while (s.step())
            out[s.text(0)] = s.i64(1);
        return out;
    }
    // Every table the import writes, as counts: what "nothing changed" compares.
    std::vector<std::int64_t> state()
    {
        std::vector<std::int64_t> out;
        for (const char* table : {"results", "answers", "scan_problems", "scan_pages", "open_answers", "sheet_regions"})
            out.push_back(count(std::string("SELECT COUNT(*) FROM ") + table));
        out.push_back(count("SELECT COALESCE(MAX(id), 0) FROM results"));
        return out;
    }

private slots:
    void init()
    {
        t = std::make_unique<TestServer>(false);
        store = open_store(t->options().db_path, 2);
        store->create_schema();
        auto db = store->acquire();
        Tx tx(*db, Tx::Write);
        e = scans::seed_exam(*db, ex, roster, hash_password("demo123", 1000));
        tx.commit();
        folder = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        store.reset();
        t.reset();
    }

    // Each sheet in, or kept with its reason; nothing twice.
    void importsAndKeepsProblems()
    {
        const std::vector<std::pair<Page, std::string>> pages = {
            {{"p1.jpg", "20260001", {.dx = 30, .dy = -20, .degrees = 1.5, .noise = 4}}, "in"},
            {{"p2.jpg", "20260002", {.degrees = -2, .upside_down = true}}, "in"},
            {{"p3.jpg", "20260003", {}, {2}}, "unreadable_number"},
            {{"p4.jpg", "20269999", {.dx = 10}}, "not_on_roster"},
            {{"p5.jpg", "20260001", {.dx = -15, .degrees = 0.5}}, "already_imported"},  // scanned twice
            {{"p6.png", "20260004", {.degrees = 3, .lost_mark = 2}}, "in"},
            {{"p7.jpg", "20260002", {}, {}, true}, "marks_not_found"},
        };
        for (const auto& [p, reason] : pages)
            write(p);
        // A JPEG cut short by a failing disk: its start reads, the rest not.
        std::ofstream(scans_dir() / "p8.jpg", std::ios::binary) << std::string("\xFF\xD8\xFF\xE0", 4) << "broken";
        // The same file twice (copied back by hand): the copy is skipped.
        fs::copy_file(scans_dir() / "p1.jpg", scans_dir() / "p9.jpg");

        Ran r = import();
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.find("答题卡 9 张：导入 3，已在库中跳过 1，问题 5") != std::string::npos, r.out.c_str());
        QVERIFY(r.out.find("p3.jpg：考号无法识别") != std::string::npos);
        QCOMPARE(count("SELECT COUNT(*) FROM results"), 3);
        QCOMPARE(count("SELECT COUNT(*) FROM answers"), 3 * 4);
        QCOMPARE(count("SELECT COUNT(*) FROM open_answers"), 3 * 4);  // ready for the markers
        // What an unmarked box reads was measured on the first sheets, and
        // the correction screen is sent it.
        QCOMPARE(count("SELECT COUNT(*) FROM sheet_regions WHERE blank BETWEEN 230 AND 270"), 2);

        // The pictures are in the image store, the objective answers read.
        for (const std::string kh : {"20260001", "20260002", "20260004"}) {
            const std::string where
                = " FROM results r JOIN students s ON s.id = r.student_id WHERE s.kh = '" + kh + "'";
            std::string expect;
            for (const SheetRegion& reg : ex.regions)
                for (const std::string& n : reg.numbers)
                    expect += "T" + n + "-" + answers_of(kh).at(n) + ";";
            QCOMPARE(text_of("SELECT r.objective_answers" + where), expect);
            QVERIFY(fs::is_regular_file(images() / text_of("SELECT r.sheet_image" + where)));
        }
        auto db = store->acquire();
        {
            Tx tx(*db, Tx::Read);
            Stmt s = db->prepare("SELECT image FROM answers");
            while (s.step()) {
                std::ifstream in(images() / s.text(0), std::ios::binary);
                const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                QVERIFY2(!intake::decode_page(bytes).empty(), s.text(0).c_str());
            }
        }

        // The problem list, with the reasons.
        const std::map<std::string, std::int64_t> problems = problem_ids();
        QCOMPARE(count("SELECT COUNT(*) FROM scan_problems"), 5);
        for (const char* reason :
            {"unreadable_number", "not_on_roster", "already_imported", "marks_not_found", "unreadable_image"})
            QVERIFY2(problems.count(reason), reason);
        r = admin(run_sheets, {"--problems"});
        QCOMPARE(r.code, 0);
        for (const char* said : {"考号无法识别", "考号不在考生名单中\t考号 20269999", "重复扫描", "找不到定位标记",
                 "页面图片无法读取", "p8.jpg"})
            QVERIFY2(r.out.find(said) != std::string::npos, said);

        // The same folder again: everything skipped, nothing changed.
        const auto before = state();
        r = import();
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.find("答题卡 9 张：导入 0，已在库中跳过 9，问题 0") != std::string::npos, r.out.c_str());
        QCOMPARE(state(), before);

        // The admin reads the smudged number and gives it; the sheet goes in.
        r = admin(run_sheets, {"--assign", std::to_string(problems.at("unreadable_number")), "20260003"});
        QVERIFY2(r.code == 0, r.err.c_str());
        QCOMPARE(count("SELECT COUNT(*) FROM results"), 4);
        QCOMPARE(count("SELECT COUNT(*) FROM answers"), 4 * 4);
        QCOMPARE(count("SELECT COUNT(*) FROM scan_problems"), 4);
        QCOMPARE(count("SELECT COUNT(*) FROM scan_pages WHERE result_id IS NOT NULL"), 4);

        // A number that is in already, or not on the roster, is refused; so
        // is a sheet that was never cut.
        r = admin(run_sheets, {"--assign", std::to_string(problems.at("not_on_roster")), "20260001"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.find("已导入") != std::string::npos);
        r = admin(run_sheets, {"--assign", std::to_string(problems.at("not_on_roster")), "20261234"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.find("不在考生名单中") != std::string::npos);
        r = admin(run_sheets, {"--assign", std::to_string(problems.at("marks_not_found")), "20260002"});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.find("重新扫描") != std::string::npos);
        QCOMPARE(count("SELECT COUNT(*) FROM results"), 4);

        // The second scan removed: its pictures go, its pages stay known.
        const std::string kept
            = text_of("SELECT pages FROM scan_problems WHERE id = " + std::to_string(problems.at("already_imported")));
        QVERIFY(fs::exists(images() / kept));
        r = admin(run_sheets, {"--remove", std::to_string(problems.at("already_imported"))});
        QCOMPARE(r.code, 0);
        QVERIFY(!fs::exists(images() / kept));
        QCOMPARE(count("SELECT COUNT(*) FROM scan_problems"), 3);
        r = admin(run_sheets, {"--remove", std::to_string(problems.at("already_imported"))});
        QCOMPARE(r.code, 1);
        r = import();
        QVERIFY2(r.out.find("导入 0，已在库中跳过 9") != std::string::npos, r.out.c_str());
    }

    // Two pages a student, one lost: the student after keeps their own
    // pages, and the one with a page missing waits in the problem list.
    void lostPageMovesNoStudentsPages()
    {
        const scans::ExampleSheet two = scans::example_sheet(200, 4, 10, false, 2);
        {
            auto db = store->acquire();
            Tx tx(*db, Tx::Write);
            std::vector<store::LayoutBlock> blocks;
            for (const SheetRegion& r : two.layout.blocks)
                blocks.push_back({r.x1, r.y1, r.x2, r.y2, r.layout, r.numbers});
            store::store_layout(*db, e.subject, two.json, blocks, 0);
            tx.commit();
        }
        for (const std::string kh : {"20260001", "20260002", "20260003"}) {
            scans::SheetContent c;
            c.kh = kh;
            c.objective = answers_for(kh);
            c.seed = unsigned(kh.back());
            const std::vector<cv::Mat> pages = scans::draw_sheet(two.layout, two.regions, c);
            for (size_t p = 0; p < pages.size(); ++p) {
                if (kh == "20260002" && p == 1)
                    continue;  // lost between the scanner and the folder
                std::ofstream(scans_dir() / (kh + "_" + std::to_string(p + 1) + ".jpg"), std::ios::binary)
                    << scans::page_file(scans::scan(pages[p], two.layout, {.dx = 10, .degrees = 1}), ".jpg");
            }
        }
        const Ran r = import();
        QVERIFY2(r.out.find("答题卡 3 张：导入 2，已在库中跳过 0，问题 1") != std::string::npos, r.out.c_str());
        QVERIFY2(r.out.find("20260002_1.jpg：缺页") != std::string::npos, r.out.c_str());
        QCOMPARE(count("SELECT COUNT(*) FROM results r JOIN students s ON s.id = r.student_id "
                       "WHERE s.kh IN ('20260001', '20260003')"),
            2);
        QCOMPARE(count("SELECT COUNT(*) FROM scan_pages WHERE file = '20260003_2.jpg' AND result_id IS NOT NULL"), 1);
    }

    // Bad input: a clear message and nothing stored.
    void badInputStoresNothing()
    {
        write({"p1.jpg", "20260001", {}});
        const auto before = state();

        Ran r = admin(run_import, {"--exam", "期中考试", "--subject", "数学", (scans_dir() / "nowhere").string()});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.find("不存在") != std::string::npos);
        r = admin(run_import, {"--exam", "期中考试", "--subject", "物理", scans_dir().string()});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.find("没有科目“物理”") != std::string::npos || r.err.find("物理") != std::string::npos);

        // A file that is no picture among the pages: the whole folder waits.
        std::ofstream(scans_dir() / "p2.jpg") << "scanner log, not a picture";
        r = import();
        QCOMPARE(r.code, 1);
        QVERIFY2(
            r.err.find("p2.jpg 不是可读的 JPEG、PNG 或 TIFF 图片：什么都没有导入") != std::string::npos, r.err.c_str());
        QCOMPARE(state(), before);

        // A layout with a mistake is not stored; neither is a new one once
        // sheets were cut by the old.
        const fs::path bad = scans_dir() / "bad.json";
        std::ofstream(bad) << std::string(ex.json).replace(ex.json.find("\"dpi\""), 5, "\"dpj\"");
        r = admin(run_layout, {"--exam", "期中考试", "--subject", "数学", bad.string()});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.find("缺少字段“dpi”") != std::string::npos, r.err.c_str());
        QCOMPARE(state(), before);

        fs::remove(scans_dir() / "p2.jpg");
        QCOMPARE(import().code, 0);
        const fs::path moved = scans_dir() / "moved.json";
        const scans::ExampleSheet other = scans::example_sheet(300, 4, 10);
        std::ofstream(moved) << other.json;
        r = admin(run_layout, {"--exam", "期中考试", "--subject", "数学", moved.string()});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.find("不能再换布局") != std::string::npos);
        QCOMPARE(text_of("SELECT layout FROM sheet_layouts"), ex.json);
    }

    // The layout command stores the blocks the correction screen then gets.
    void layoutGivesTheCorrectionScreenItsBlocks()
    {
        const scans::ExampleSheet other = scans::example_sheet(200, 4, 10, true);
        const fs::path file = scans_dir() / "layout.json";
        std::ofstream(file) << other.json;
        const Ran r = admin(run_layout, {"--exam", "期中考试", "--subject", "数学", file.string()});
        QVERIFY2(r.code == 0, r.err.c_str());
        QCOMPARE(count("SELECT COUNT(*) FROM sheet_regions"), 2);
        const QString reply
            = t->text("cj/net_ks_box.asp?ks_id=" + std::to_string(e.exam) + "&km_id=" + std::to_string(e.subject)
                + "&xx_id=" + std::to_string(e.school) + "&user_id=" + std::to_string(e.leader));
        QCOMPARE(reply.toStdString(), region_reply(other.regions, plain_paper_brightness(other.regions)));
    }

    // The demo's drawn sheets go in by the same road, problems and all.
    void demoSheetsTakeTheSameRoad()
    {
        const fs::path drawn = scans_dir() / "demo";
        Ran r = admin(run_demo_sheets, {"--exam", "期中考试", "--subject", "数学", drawn.string()});
        QVERIFY2(r.code == 0, r.err.c_str());
        r = admin(run_import, {"--exam", "期中考试", "--subject", "数学", (drawn / "scans").string()});
        QVERIFY2(r.out.find("答题卡 5 张：导入 3，已在库中跳过 0，问题 2") != std::string::npos, r.out.c_str());
        QCOMPARE(count("SELECT COUNT(*) FROM answers"), 3 * 4);
        const std::map<std::string, std::int64_t> problems = problem_ids();
        QVERIFY(problems.count("unreadable_number") && problems.count("already_imported"));
        r = admin(run_demo_sheets, {"--exam", "期中考试", "--subject", "数学", drawn.string()});
        QCOMPARE(r.code, 1);  // never into a folder that holds anything
    }

    // From a folder of scans to a teacher's score the leader sees.
    void teacherMarksAnImportedAnswer()
    {
        write({"p1.jpg", "20260001", {.dx = 12, .degrees = 1}});
        QCOMPARE(import().code, 0);
        const std::string ks = std::to_string(e.exam), km = std::to_string(e.subject);
        const std::string th = ex.layout.written_questions().front();

        const QString batch = t->text("cj/net_user_work.asp?ks_id=" + ks + "&km_id=" + km
            + "&js_id=" + std::to_string(e.teacher) + "&th_bj=" + th);
        const QStringList record = batch.split(';').value(1).split(',');
        QCOMPARE(record.value(5), QString("20260001"));
        const std::string work_id = record.value(0).toStdString();

        // The image the teacher gets is the cut stored for the answer.
        const std::string teacher = t->login(e.teacher), leader = t->login(e.leader);
        const Fetched image = t->get_as("cj/net_down_st.asp?xx_id=" + std::to_string(e.school) + "&ks_id=" + ks
                + "&km_id=" + km + "&img_txt=" + std::to_string(e.class_id) + "%5C20260001_" + th + ".txt",
            teacher);
        QVERIFY(image.body.ends_with(",,,,,"));
        const QByteArray jpeg = QByteArray::fromBase64(QByteArray::fromStdString(image.body).chopped(5));
        std::ifstream in(images() / text_of("SELECT image FROM answers WHERE id = " + work_id), std::ios::binary);
        QCOMPARE(
            jpeg.toStdString(), std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));

        const QString saved = t->text("cj/net_save_fs.asp?ks_id=" + ks + "&km_id=" + km
            + "&js_id=" + std::to_string(e.teacher) + "&js_name=" + enc("王老师") + "&fs_str=0,;" + work_id + ",7;");
        QVERIFY2(saved.contains(QString::fromStdString(work_id)), qPrintable(saved));

        const QString report = t->text("cj/cj_score.asp?ks_id=" + ks + "&km_id=" + km
            + "&xx_id=" + std::to_string(e.school) + "&u_id=" + std::to_string(e.leader));
        const QStringList row = cells_of(report, "20260001");
        QVERIFY2(!row.isEmpty(), qPrintable(report.left(2000)));
        QVERIFY2(row.contains("7"), qPrintable(row.join('|')));

        // The leader's objective sheet is the one cut at import, and reads
        // as it was read then.
        const Fetched sheet = t->get_as("cj/net_down_st.asp?xx_id=" + std::to_string(e.school) + "&ks_id=" + ks
                + "&km_id=" + km + "&img_txt=" + std::to_string(e.class_id) + "%5C20260001_00.txt",
            leader);
        const std::string bytes
            = QByteArray::fromBase64(QByteArray::fromStdString(sheet.body).chopped(5)).toStdString();
        const cv::Mat shown = intake::decode_page(bytes);
        QVERIFY(!shown.empty());
        recognition::ShiBie bits;
        bits.load_bits(QImage(shown.data, shown.cols, shown.rows, int(shown.step), QImage::Format_Grayscale8));
        const recognition::BoxReply box = recognition::read_box(
            QString::fromStdString(region_reply(ex.regions, plain_paper_brightness(ex.regions))));
        QCOMPARE(recognition::recognise_list(bits, box.item_str, box.CKK).toStdString(),
            text_of("SELECT objective_answers FROM results"));
    }
};

QTEST_GUILESS_MAIN(ScanImportTest)
#include "test_scan_import.moc"
