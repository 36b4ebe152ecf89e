// Scanned sheets read against their layout, without a store: generated
// scans with known content, shifted, turned, upside down, at other DPIs,
// with noise, a lost mark, a smudged digit; and the layout's checks.
#include "demo/scan_pages.h"
#include "intake/import.h"
#include "intake/layout.h"
#include "intake/scan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <fstream>
#include <functional>
#include <random>

using namespace velmora;
using velmora::intake::Problem;

namespace {

// Where the marker of the part lies in the cut: the centre of the largest
// dark blob, or (-1, -1).
cv::Point2d marker_in(const cv::Mat& cut)
{
    // THRESH_BINARY_INV turns pixels at or below 100 into 255 and brighter ones into 0, so dark
    // ink becomes the foreground that the components are counted over.
    cv::Mat bin, labels, stats, centroids;
    cv::threshold(cut, bin, 100, 255, cv::THRESH_BINARY_INV);
    // Label 0 is always the background. Eight-connectivity joins diagonal pixels, so a slanted
    // stroke of the marker stays one blob.
    const int n = cv::connectedComponentsWithStats(bin, labels, stats, centroids, 8, CV_32S);
    // best stays 0 when no foreground component exists, and that case returns (-1, -1) below.
    int best = 0, area = 0;
    for (int c = 1; c < n; ++c) {
        // Strictly greater, so when two blobs have the same area the one with the lower label
        // wins.
        if (stats.at<int>(c, cv::CC_STAT_AREA) > area) {
            area = stats.at<int>(c, cv::CC_STAT_AREA);
            best = c;
        }
    }
    // Reached on an all-light cut, such as a part whose marker the reader did not include.
    if (best == 0)
        return {-1, -1};
    return {centroids.at<double>(best, 0), centroids.at<double>(best, 1)};
}

// Answers a student might give: one letter, two for the several-answer
// block, now and then none.
std::map<std::string, std::string> answers_for(const std::vector<SheetRegion>& regions, unsigned seed)
{
    // A fixed seed gives the same answers on every run, so the expected list built from the same
    // map can be compared exactly.
    std::mt19937 rng(seed);
    std::map<std::string, std::string> out;
    for (const SheetRegion& r : regions) {
        for (const std::string& n : r.numbers) {
            // a lies in 0..4: values 0 to 3 pick a letter A to D, and 4 leaves the question blank.
            const int a = int(rng() % 5);  // 4: blank
            std::string letters = a < 4 ? std::string(1, char('A' + a)) : std::string();
            // Blocks of any kind but "DAXT" get the following letter too when a < 3. For example a
            // = 1 gives "BC", a = 3 gives "D" alone and a = 4 gives "". The second letter
            // therefore never goes past D.
            if (r.kind != "DAXT" && a < 3)
                letters += char('A' + a + 1);
            // A question number that appears in two regions keeps the answer from the later
            // region.
            out[n] = letters;
        }
    }
    return out;
}

// Builds "T<number>-<letters>;" in region order and then number order. A blank answer gives "T5-;"
// for question 5, for example. at() throws if a number has no answer in the map.
std::string answer_list(const std::vector<SheetRegion>& regions, const std::map<std::string, std::string>& a)
{
    std::string out;
    for (const SheetRegion& r : regions)
        for (const std::string& n : r.numbers)
            out += "T" + n + "-" + a.at(n) + ";";
    return out;
}

}  // namespace

// QTest runs each private slot as a test, and a slot named X_data supplies the table of rows for
// the slot X; the macro at the end builds the runner.
class ScanTest : public QObject {
    Q_OBJECT

private slots:
    void readsSheets_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<bool>("code");
        QTest::addColumn<int>("pages");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<bool>("upsideDown");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("noise");
        QTest::addColumn<bool>("colour");
        QTest::addColumn<int>("lostMark");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<int>("problem");
        // The stream order must follow the addColumn order (dpi, code, pages, dx, ...), not the
        // parameter order. The trailing defaults give a single-page sheet with bubbles, no code
        // and no expected problem.
        auto row
            = [](const char* name, int dpi, double dx, double dy, double deg, bool down, double scale, double noise,
                  bool colour, int lost, const char* ext, Problem p = Problem::None, bool code = false, int pages = 1) {
                  QTest::newRow(name) << dpi << code << pages << dx << dy << deg << down << scale << noise << colour
                                      << lost << QString(ext) << int(p);
              };
        // Baseline row: no offset, turn, scaling or noise. lostMark -1 means no mark is removed.
        row("as printed", 200, 0, 0, 0, false, 1, 0, false, -1, ".jpg");
        row("shifted", 200, 45, -35, 0, false, 1, 4, false, -1, ".jpg");
        row("turned 3 degrees", 200, 10, 10, 3, false, 1, 4, false, -1, ".jpg");
        row("turned -3 degrees", 200, -20, 5, -3, false, 1, 4, false, -1, ".png");
        row("upside down", 200, 15, -10, 1.5, true, 1, 4, false, -1, ".jpg");
        // scale 0.75 of the 200-dpi layout matches a 150-dpi scan, combined with colour and a
        // slight negative turn.
        row("scanned at 150 dpi in colour", 200, 0, 0, -1, false, 0.75, 4, true, -1, ".jpg");
        // scale 1.5 of the 200-dpi layout gives a 300-dpi image, saved as TIFF so that format's
        // decoding is also covered.
        row("scanned at 300 dpi, TIFF", 200, 0, 20, 2, false, 1.5, 0, false, -1, ".tif");
        row("noisy", 200, 5, 5, 0.5, false, 1, 14, false, -1, ".jpg");
        // Index 3 of the layout's marks is removed, so the reader must place the page from the
        // remaining marks.
        row("a corner mark lost", 200, 20, 0, 2, false, 1, 4, false, 3, ".jpg");
        // Removing mark 0 together with the 180-degree turn checks that orientation is still found
        // without that mark.
        row("the big mark lost, upside down", 200, 0, 0, -2, true, 1, 4, false, 0, ".jpg");
        row("a QR code", 200, 10, 0, 2, false, 1, 4, false, -1, ".jpg", Problem::None, true);
        row("two pages", 200, 10, 0, 1, false, 1, 4, false, -1, ".jpg", Problem::None, false, 2);
        // The layout itself is at 300 dpi. The marker tolerance below grows with it: 4 * 300 / 200
        // = 6 pixels.
        row("laid out at 300 dpi", 300, 10, 0, -2, false, 1, 4, false, -1, ".jpg");
    }

    // Every sheet's number read, each written question cut where its
    // rectangles are (the marker drawn inside found at its place), and the
    // objective answers as the recognition reads the sheet.
    void readsSheets()
    {
        QFETCH(int, dpi);
        QFETCH(bool, code);
        QFETCH(int, pages);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, degrees);
        QFETCH(bool, upsideDown);
        QFETCH(double, scale);
        QFETCH(double, noise);
        QFETCH(bool, colour);
        QFETCH(int, lostMark);
        QFETCH(QString, ext);

        // The returned layout, regions, JSON and question list all come from one call, so they
        // agree with each other.
        const scans::ExampleSheet ex = scans::example_sheet(dpi, 10, 40, code, pages);
        QVERIFY(!ex.layout.written.empty());
        // The reader judges boxes against plain-paper brightness here. measuresTheBlankBox shows
        // where that is not enough.
        const intake::SheetReader reader(ex.layout, ex.regions, plain_paper_brightness(ex.regions));
        scans::SheetContent content;
        content.kh = "20260417";
        content.objective = answers_for(ex.regions, 7);
        std::vector<cv::Mat> decoded;
        for (const cv::Mat& page : scans::draw_sheet(ex.layout, ex.regions, content)) {
            // The last field is the page count so far plus one, so each page gets a distinct
            // value: 1 for the first page, 2 for the second.
            const cv::Mat scanned = scans::scan(page, ex.layout,
                {dx, dy, degrees, upsideDown, scale, noise, colour, lostMark, unsigned(decoded.size() + 1)});
            // Each page is written to a file in the row's format and decoded back, so the reader
            // sees what that encoding does to the image.
            decoded.push_back(intake::decode_page(scans::page_file(scanned, ext.toStdString())));
            QVERIFY(!decoded.back().empty());
        }
        // All pages go to one read call, so a two-page sheet is checked as a whole.
        const intake::SheetScan s = reader.read(decoded);
        // On failure the message shows the problem's text followed by its detail.
        QVERIFY2(s.problem == Problem::None, (intake::problem_text(s.problem) + ": " + s.detail).c_str());
        QCOMPARE(s.kh, content.kh);
        QCOMPARE(s.objective_answers, answer_list(ex.regions, content.objective));
        QVERIFY(!s.sheet_jpeg.empty());

        // Questions come back in the layout's order, and each answer must carry the question at
        // the same position.
        const std::vector<std::string> questions = ex.layout.written_questions();
        QCOMPARE(s.answers.size(), questions.size());
        for (size_t i = 0; i < questions.size(); ++i) {
            QCOMPARE(s.answers[i].question, questions[i]);
            const cv::Mat cut = intake::decode_page(s.answers[i].jpeg);
            // top walks down the cut. The parts of one question are stacked in layout order, each
            // at its layout box size, whatever the scan's scale was.
            int top = 0, parts = 0;
            for (const intake::WrittenPart& w : ex.layout.written) {
                if (w.question != questions[i])
                    continue;
                ++parts;
                const cv::Mat part = cut(cv::Rect(0, top, w.box.width(), w.box.height()));
                const cv::Point2d at = marker_in(part);
                // Where the drawing put the marker: fixed fractions of the part's box, measured
                // from its top-left corner.
                const cv::Point2d want(scans::kMarkerX * w.box.width(), scans::kMarkerY * w.box.height());
                // The allowed distance is 4 pixels at 200 dpi and scales with the layout's dpi.
                QVERIFY2(std::hypot(at.x - want.x, at.y - want.y) < 4 * dpi / 200.0,
                    qPrintable(QString("question %1 part %2: marker at %3,%4, drawn at %5,%6")
                                   .arg(QString::fromStdString(questions[i]))
                                   .arg(parts)
                                   .arg(at.x)
                                   .arg(at.y)
                                   .arg(want.x)
                                   .arg(want.y)));
                top += w.box.height();
            }
            // The cut holds nothing besides its parts: its height is the sum of the box heights.
            QCOMPARE(cut.rows, top);  // a question of two rectangles: one under the other
        }
    }

    // A sheet that cannot go in by itself says why.
    void problems()
    {
        const scans::ExampleSheet ex = scans::example_sheet(200, 4, 10);
        const intake::SheetReader reader(ex.layout, ex.regions, plain_paper_brightness(ex.regions));
        // resize trims the decoded pages to the given count, or pads with empty images. With 1 on
        // a single-page sheet nothing changes.
        auto read = [&](const scans::SheetContent& c, const scans::ScanLook& look, int pages) {
            std::vector<cv::Mat> decoded;
            for (const cv::Mat& page : scans::draw_sheet(ex.layout, ex.regions, c))
                decoded.push_back(intake::decode_page(scans::page_file(scans::scan(page, ex.layout, look), ".jpg")));
            decoded.resize(size_t(pages));
            return reader.read(decoded);
        };
        scans::SheetContent c;
        c.kh = "20260417";

        scans::SheetContent smudged = c;
        smudged.smudged_digits = {3};
        // An empty ScanLook scans with every field at its default.
        intake::SheetScan s = read(smudged, {}, 1);
        QCOMPARE(int(s.problem), int(Problem::UnreadableNumber));
        // Digit index 3 is reported as "第 4 位", so the detail counts digit positions from 1.
        QVERIFY(s.detail.find("第 4 位") != std::string::npos);

        scans::SheetContent blank = c;
        blank.kh = "2026";  // the last four columns left empty
        QCOMPARE(int(read(blank, {}, 1).problem), int(Problem::UnreadableNumber));

        // Two marks gone: a page cannot be placed by two.
        std::vector<cv::Mat> pages = scans::draw_sheet(ex.layout, ex.regions, c);
        // Mark 1 is painted over in paper grey and lost_mark = 2 removes a second mark, so two are
        // gone.
        const intake::Mark m = ex.layout.marks[1];
        cv::rectangle(pages[0], cv::Point2d(m.x - m.size, m.y - m.size), cv::Point2d(m.x + m.size, m.y + m.size),
            cv::Scalar(245), cv::FILLED);
        s = reader.read(
            {intake::decode_page(scans::page_file(scans::scan(pages[0], ex.layout, {.lost_mark = 2}), ".jpg"))});
        QCOMPARE(int(s.problem), int(Problem::MarksNotFound));

        // Blank paper and a page that did not decode.
        QCOMPARE(int(reader.read({cv::Mat(2339, 1654, CV_8U, cv::Scalar(245))}).problem), int(Problem::MarksNotFound));
        QCOMPARE(int(reader.read({cv::Mat()}).problem), int(Problem::UnreadableImage));
        // Bytes that begin like a picture header but hold no picture still decode to an empty
        // image.
        QVERIFY(intake::decode_page("\xFF\xD8\xFF not a picture").empty());

        // A code that holds no candidate number (here a path) is not taken
        // as one.
        const scans::ExampleSheet coded = scans::example_sheet(200, 4, 10, true);
        // This layout reads the candidate number from a code instead of bubbles.
        const intake::SheetReader reader3(coded.layout, coded.regions, plain_paper_brightness(coded.regions));
        scans::SheetContent path = c;
        path.kh = "../../etc/x";
        const cv::Mat drawn = scans::draw_sheet(coded.layout, coded.regions, path).front();
        // The drawn page goes in unscanned, so a failure comes from the code's content, not its
        // placement.
        s = reader3.read({intake::decode_page(scans::page_file(drawn, ".png"))});
        QCOMPARE(int(s.problem), int(Problem::UnreadableNumber));
        // Besides the problem, no number is filled in from the code's text.
        QVERIFY(s.kh.empty());

        // A second page expected.
        const scans::ExampleSheet two = scans::example_sheet(200, 4, 10, false, 2);
        // A two-page layout read with only its first page must report the missing one.
        const intake::SheetReader reader2(two.layout, two.regions, plain_paper_brightness(two.regions));
        const cv::Mat first = scans::draw_sheet(two.layout, two.regions, c).front();
        QCOMPARE(int(reader2.read({first}).problem), int(Problem::MissingPage));
    }

    // Boxes printed dark and heavy read well below plain paper: read against
    // plain paper every box of a several-answer block looks filled; read
    // against what the sheet's own unmarked boxes measure, as marked.
    void measuresTheBlankBox()
    {
        const scans::ExampleSheet ex = scans::example_sheet(200, 2, 10);
        scans::SheetContent c;
        c.kh = "20260417";
        c.objective = answers_for(ex.regions, 3);
        // These content settings print boxes darker and heavier than the default drawing does.
        c.print = 40;
        c.line = 2;
        const cv::Mat page = scans::draw_sheet(ex.layout, ex.regions, c).front();
        // Designated initialisers: a 1-degree turn and noise 4, with every other field at its
        // default.
        const std::vector<cv::Mat> pages {
            intake::decode_page(scans::page_file(scans::scan(page, ex.layout, {.degrees = 1, .noise = 4}), ".jpg"))};

        const intake::SheetReader plain(ex.layout, ex.regions, plain_paper_brightness(ex.regions));
        // Only inequality is checked. Read against plain paper, the answers come out differently
        // from those drawn.
        QVERIFY(plain.read(pages).objective_answers != answer_list(ex.regions, c.objective));

        // One measured blank level per region, in region order, taken from the sheet's own
        // unmarked boxes.
        const std::vector<int> blank = plain.measure_blank(pages);
        QCOMPARE(blank.size(), ex.regions.size());
        std::vector<SheetRegion> measured = ex.regions;
        for (size_t b = 0; b < blank.size(); ++b) {
            // Each level must lie strictly between 150 and 225. On failure the value is printed.
            QVERIFY2(blank[b] > 150 && blank[b] < 225, std::to_string(blank[b]).c_str());
            measured[b].blank = blank[b];
        }
        // The reader and its paper brightness are both rebuilt from the regions with measured
        // blanks, so the boxes are judged against what empty boxes read.
        const intake::SheetReader reader(ex.layout, measured, plain_paper_brightness(measured));
        QCOMPARE(reader.read(pages).objective_answers, answer_list(ex.regions, c.objective));
    }

    // Pages are taken in the scanner's order: numbers within names count as
    // numbers, any case of ending is a picture, other files are not pages.
    void pageOrder()
    {
        QTemporaryDir dir;
        const std::filesystem::path d = dir.path().toStdString();
        // Every file holds just "x", so page_files picks files by name alone, without decoding
        // them.
        for (const char* name : {"scan10.jpg", "scan9.JPG", "scan2.png", "scan1.tiff", "scan011.tif", "notes.txt",
                 "scan3.jpeg", "Thumbs.db"})
            std::ofstream(d / name) << "x";
        std::vector<std::string> names;
        for (const std::filesystem::path& p : intake::page_files(d))
            names.push_back(p.filename().string());
        // Numbers compare by value: scan011 counts as 11, so it comes after scan10. Upper-case and
        // four-letter picture endings are accepted, while notes.txt and Thumbs.db are left out.
        const std::vector<std::string> expected {
            "scan1.tiff", "scan2.png", "scan3.jpeg", "scan9.JPG", "scan10.jpg", "scan011.tif"};
        QCOMPARE(names, expected);
    }

    // The layout's mistakes, each named where it is.
    void layoutErrors()
    {
        const scans::ExampleSheet ex = scans::example_sheet(200, 4, 10);
        // good is parsed once. Each case below edits its own copy (root), so edits never add up
        // across cases.
        const QJsonObject good = QJsonDocument::fromJson(QByteArray::fromStdString(ex.json)).object();
        // The unedited layout must be accepted, so each failure below comes from its own edit.
        QVERIFY(intake::read_layout(ex.json, ex.questions).layout);

        using Edit = std::function<void(QJsonObject&)>;
        // toArray and toObject hand back copies, so the changed object is written back into the
        // array, and the array back into the root.
        auto at = [](QJsonObject& root, const char* list, int i, auto change) {
            QJsonArray a = root[list].toArray();
            QJsonObject o = a[i].toObject();
            change(o);
            a[i] = o;
            root[list] = a;
        };
        // Same write-back through objective.blocks. The array is also passed in so a change can
        // read a neighbouring block.
        auto block = [](QJsonObject& root, int i, auto change) {
            QJsonObject obj = root["objective"].toObject();
            QJsonArray a = obj["blocks"].toArray();
            QJsonObject o = a[i].toObject();
            change(o, a);
            a[i] = o;
            obj["blocks"] = a;
            root["objective"] = obj;
        };
        const struct {
            const char* name;
            Edit edit;
            const char* message;
        } cases[] = {
            {"a field missing", [](QJsonObject& r) { r.remove("dpi"); }, "缺少字段“dpi”"},
            {"a field of the wrong type", [](QJsonObject& r) { r["pages"] = "one"; }, "pages：应为数字"},
            {"a rectangle off the page",
                [&](QJsonObject& r) { at(r, "written", 0, [](QJsonObject& o) { o["x2"] = 1700; }); },
                "written[0]（第 11 题）：矩形 180,600 到 1700,1110 超出了页面"},
            {"an empty rectangle",
                [&](QJsonObject& r) { at(r, "written", 0, [](QJsonObject& o) { o["y2"] = o["y1"]; }); }, "是空的"},
            {"overlapping blocks",
                [&](QJsonObject& r) {
                    // Block 1 takes block 0's horizontal span shifted by 20, so the two blocks
                    // overlap on page 1.
                    block(r, 1, [](QJsonObject& o, QJsonArray& a) {
                        o["x1"] = a[0].toObject()["x1"].toInt() + 20;
                        o["x2"] = a[0].toObject()["x2"].toInt() + 20;
                    });
                },
                "objective.blocks[1]：与 objective.blocks[0] 在第 1 页重叠"},
            {"a rectangle over a block",
                [&](QJsonObject& r) { at(r, "written", 0, [](QJsonObject& o) { o["y1"] = 300; }); },
                "written[0]（第 11 题）：与 objective.blocks[0] 在第 1 页重叠"},
            {"an unknown question",
                [&](QJsonObject& r) { at(r, "written", 0, [](QJsonObject& o) { o["question"] = "99"; }); },
                "本科目没有第 99 题"},
            {"an objective question given a rectangle",
                [&](QJsonObject& r) { at(r, "written", 0, [](QJsonObject& o) { o["question"] = "3"; }); },
                "第 3 题是选择题"},
            {"a written question in a block",
                [&](QJsonObject& r) {
                    // Question 11 belongs in a written rectangle, so listing it in an objective
                    // block must be refused as written.
                    block(r, 0, [](QJsonObject& o, QJsonArray&) {
                        o["questions"] = QJsonArray {"1", "2", "3", "4", "11"};
                    });
                },
                "第 11 题是主观题"},
            {"a question placed nowhere",
                [](QJsonObject& r) {
                    // Dropping the last written rectangle leaves one written question (14, per the
                    // message) with no place on the sheet.
                    QJsonArray a = r["written"].toArray();
                    a.removeLast();
                    r["written"] = a;
                },
                "主观题第 14 题在答题卡上没有位置"},
            {"a page the sheet does not have",
                [&](QJsonObject& r) { at(r, "written", 0, [](QJsonObject& o) { o["page"] = 2; }); },
                "应为 1 到 1（答题卡的页数）"},
            {"marks alike upside down",
                [](QJsonObject& r) {
                    // Only mark 0's size changes. The expected error reports the marks looking
                    // alike when the page is upside down.
                    QJsonArray a = r["marks"].toArray();
                    QJsonObject m = a[0].toObject();
                    m["size"] = 44;
                    a[0] = m;
                    r["marks"] = a;
                },
                "上下颠倒"},
            {"two marks only",
                [](QJsonObject& r) {
                    // Two removals leave two marks, below the three the error asks for.
                    QJsonArray a = r["marks"].toArray();
                    a.removeLast();
                    a.removeLast();
                    r["marks"] = a;
                },
                "至少需要三个定位标记"},
            {"both bubbles and a code",
                [](QJsonObject& r) {
                    // The candidate section already has bubbles. Adding a code rectangle as well
                    // must be refused as a choice of only one of the two.
                    QJsonObject c = r["candidate"].toObject();
                    c["code"] = QJsonObject {{"x1", 1}, {"y1", 1}, {"x2", 9}, {"y2", 9}};
                    r["candidate"] = c;
                },
                "二者之一"},
        };
        for (const auto& c : cases) {
            QJsonObject root = good;
            c.edit(root);
            const intake::LayoutRead read
                = intake::read_layout(QJsonDocument(root).toJson().toStdString(), ex.questions);
            // A refused layout has no layout, and the case name is printed if one was produced
            // anyway.
            QVERIFY2(!read.layout, c.name);
            // Each expected message is matched as a substring, so the surrounding text may vary.
            QVERIFY2(
                read.error.find(c.message) != std::string::npos, (std::string(c.name) + ": " + read.error).c_str());
        }
        const intake::LayoutRead broken = intake::read_layout("{\n \"dpi\": 200,\n", ex.questions);
        QVERIFY(!broken.layout);
        QVERIFY2(broken.error.find("不是 JSON：第 3 行") != std::string::npos, broken.error.c_str());
    }
};

// A GUI-less main: the tests build images and JSON without any windowing.
QTEST_GUILESS_MAIN(ScanTest)
#include "test_scans.moc"
