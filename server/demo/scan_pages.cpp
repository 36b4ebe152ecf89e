/*
 * Builds synthetic answer sheets and their scans. example_sheet and subject_sheet write a layout
 * JSON (registration marks, candidate bubbles or QR code, objective blocks, written rectangles)
 * and parse it back through intake::read_layout; seed_exam stores such a sheet's exam and layout
 * in the database. draw_sheet paints a student's clean pages from the parsed layout and a
 * SheetContent, scan degrades one page as a scanner might, and page_file encodes the result to
 * file bytes. The usual order is sheet, draw_sheet, scan, page_file.
 */
#include "demo/scan_pages.h"

#include "recognition/regions.h"
#include "store/intake_sheets.h"
#include "store/seed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

namespace velmora::scans {

namespace {

constexpr int kPaper = 245;  // a scanner's white
constexpr int kPrint = 170;  // the form's thin grey lines
constexpr int kPencil = 45;

cv::Rect rect_of(const intake::PageBox& b) { return cv::Rect(b.x1, b.y1, b.width(), b.height()); }

void draw_code(cv::Mat& page, const intake::PageBox& box, const std::string& text)
{
    // The code is square, sized to the box's shorter side, and painted pixel for pixel from the
    // box's top-left corner; only dark modules are written, light ones stay paper.
    const int side = std::min(box.width(), box.height());
    const ZXing::BitMatrix bits
        = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(2).encode(text, side, side);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y))
                page.at<uchar>(box.y1 + y, box.x1 + x) = 20;
}

// A few strokes of "handwriting": enough ink that a cut in the wrong place
// would show, never a disc.
void scribble(cv::Mat& page, const cv::Rect& r, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(0, 1);
    // One wavy line per 60 pixels of height, at least one; each runs from 20 px in to 55% of the
    // width, so it ends before the marker disc, whose radius of at most a tenth of the width puts
    // it no nearer than 65% across.
    const int lines = std::max(1, r.height / 60);
    for (int l = 0; l < lines; ++l) {
        // Lines spread evenly: with height 180 there are three, at offsets 30, 82 and 133.
        const int y = r.y + int((l + 0.6) * r.height / (lines + 0.5));
        cv::Point prev(r.x + 20, y);
        for (int x = r.x + 20; x < r.x + int(r.width * 0.55); x += 12) {
            // A sine of amplitude 8 plus up to 4 px of jitter from the seeded generator, so one
            // seed always redraws the same strokes.
            const cv::Point next(x, y + int(8 * std::sin(x * 0.15) + 4 * u(rng)));
            cv::line(page, prev, next, cv::Scalar(60), 2, cv::LINE_AA);
            prev = next;
        }
    }
}

}  // namespace

std::vector<cv::Mat> draw_sheet(
    const intake::SheetLayout& L, const std::vector<SheetRegion>& regions, const SheetContent& content)
{
    std::vector<cv::Mat> pages;
    // Layout pages are 1-based, stored at index p-1; every page carries all registration marks.
    for (int p = 1; p <= L.pages; ++p) {
        cv::Mat page(L.height, L.width, CV_8U, cv::Scalar(kPaper));
        for (const intake::Mark& m : L.marks) {
            // Each mark is a filled square centred on (x, y); the -1 makes it exactly `size` wide,
            // so size 66 at x 80 covers 47 to 112 inclusive.
            const double h = m.size / 2;
            cv::rectangle(
                page, cv::Point2d(m.x - h, m.y - h), cv::Point2d(m.x + h - 1, m.y + h - 1), cv::Scalar(15), cv::FILLED);
        }
        pages.push_back(page);
    }
    // One generator, used only by scribble in layout order, so the same seed and layout give
    // identical pages.
    std::mt19937 rng(content.seed);

    // The candidate number.
    cv::Mat& cpage = pages[size_t(L.candidate.page - 1)];
    if (L.candidate.code) {
        draw_code(cpage, L.candidate.box, content.kh);
    } else {
        const intake::DigitGrid& g = L.candidate.grid;
        // Bubble radius two pixels under half the grid size; fills one pixel smaller stay inside
        // the outline.
        const int r = int(g.size / 2) - 2;
        for (int d = 0; d < g.digits; ++d) {
            // Digit d of kh chooses the bubble in column d; columns past kh's length get -1, so
            // none of their bubbles is filled.
            const int digit = d < int(content.kh.size()) ? content.kh[size_t(d)] - '0' : -1;
            for (int k = 0; k < 10; ++k) {
                const cv::Point c(int(std::lround(g.x + d * g.pitch_x)), int(std::lround(g.y + k * g.pitch_y)));
                cv::circle(cpage, c, r, cv::Scalar(kPrint), 1, cv::LINE_AA);
                // A smudged column gets two faint fills instead of pencil: 200 on the digit, 210
                // on the next (9 wraps to 0).
                if (content.smudged_digits.count(d) && (k == digit || k == (digit + 1) % 10))
                    cv::circle(cpage, c, r - 1, cv::Scalar(k == digit ? 200 : 210), cv::FILLED, cv::LINE_AA);
                else if (k == digit)
                    cv::circle(cpage, c, r - 1, cv::Scalar(kPencil), cv::FILLED, cv::LINE_AA);
            }
        }
    }

    // Option boxes where the recognition reads its cells, some filled.
    if (!regions.empty()) {
        // The cells come from recognition's own parsing of region_reply's text, so the boxes are
        // drawn where recognition computes them, offset by the box's minX and minY.
        cv::Mat& opage = pages[size_t(L.objective_page - 1)];
        const recognition::BoxReply box
            = recognition::read_box(QString::fromStdString(region_reply(regions, plain_paper_brightness(regions))));
        for (const QString& text : recognition::items_of(box.item_str)) {
            const std::optional<recognition::Item> item = recognition::parse_item(text);
            if (!item)
                continue;
            const QVector<QRect> cells = recognition::option_cells(*item);
            // An option is filled when its letter appears anywhere in the question's string, so
            // "AC" fills A and C.
            const auto marked = content.objective.find(item->number.toStdString());
            for (qsizetype i = 0; i < cells.size(); ++i) {
                const QRect c = cells[i].translated(box.minX, box.minY);
                const cv::Rect cell(c.x(), c.y(), c.width(), c.height());
                // Outline inset 4 px (5 at the far corner) in content.print grey and content.line
                // width; the pencil fill, inset 6 and 7, stays inside it.
                cv::rectangle(opage, cell.tl() + cv::Point(4, 4), cell.br() - cv::Point(5, 5),
                    cv::Scalar(content.print), content.line);
                if (marked != content.objective.end()
                    && marked->second.find(item->letters[i].toStdString()) != std::string::npos)
                    cv::rectangle(opage, cell.tl() + cv::Point(6, 6), cell.br() - cv::Point(7, 7), cv::Scalar(kPencil),
                        cv::FILLED);
            }
        }
    }

    // Written answers: the printed frame, some writing, and the marker.
    std::set<std::string> drawn;
    // A question with two rectangles gets a frame in each; only its first gets the picture.
    for (const intake::WrittenPart& w : L.written) {
        cv::Mat& page = pages[size_t(w.box.page - 1)];
        const cv::Rect r = rect_of(w.box);
        cv::rectangle(page, r.tl() + cv::Point(2, 2), r.br() - cv::Point(3, 3), cv::Scalar(kPrint), 1);
        const auto written = content.writing.find(w.question);
        if (written != content.writing.end()) {
            // For a second rectangle of the same question, or an empty picture, continue skips the
            // scribble and the marker, leaving only the frame.
            if (!drawn.insert(w.question).second || written->second.empty())
                continue;
            // The Mat header shares the caller's pixels; cvtColor changes the type, so it writes a
            // new buffer and the caller's colour image stays untouched.
            cv::Mat grey = written->second;
            if (grey.channels() != 1)
                cv::cvtColor(grey, grey, cv::COLOR_BGR2GRAY);
            // Fitted into the rectangle, its shape kept.
            const double f = std::min(double(r.width - 8) / grey.cols, double(r.height - 8) / grey.rows);
            cv::Mat fitted;
            cv::resize(grey, fitted, cv::Size(std::max(1, int(grey.cols * f)), std::max(1, int(grey.rows * f))), 0, 0,
                cv::INTER_AREA);
            // f keeps the pasted picture inside the rectangle, and max(1, …) keeps a sliver-thin
            // picture from giving resize a zero size.
            fitted.copyTo(page(cv::Rect(r.x + 4, r.y + 4, fitted.cols, fitted.rows)));
            continue;
        }
        scribble(page, r, rng);
        // Disc radius is a tenth of the shorter side, at least 4 px, centred at kMarkerX, kMarkerY
        // of the rectangle.
        const int radius = std::max(4, std::min(r.width, r.height) / 10);
        cv::circle(page, cv::Point(int(r.x + kMarkerX * r.width), int(r.y + kMarkerY * r.height)), radius,
            cv::Scalar(10), cv::FILLED, cv::LINE_AA);
    }
    return pages;
}

cv::Mat scan(const cv::Mat& page, const intake::SheetLayout& L, const ScanLook& look)
{
    cv::Mat src = page;
    // A lost_mark out of range, the default -1 included, leaves the page as drawn; otherwise a
    // clone is painted, so the caller's page never changes.
    if (look.lost_mark >= 0 && look.lost_mark < int(L.marks.size())) {
        src = page.clone();
        const intake::Mark& m = L.marks[size_t(look.lost_mark)];
        // Covered 3 px beyond the mark on every side so none of its edge survives.
        const double h = m.size / 2 + 3;
        cv::rectangle(
            src, cv::Point2d(m.x - h, m.y - h), cv::Point2d(m.x + h, m.y + h), cv::Scalar(kPaper), cv::FILLED);
    }
    // Turned about the page's centre, shifted, at the scan's DPI.
    const cv::Point2f centre(float(page.cols) / 2, float(page.rows) / 2);
    cv::Mat a = cv::getRotationMatrix2D(centre, look.degrees, look.scale);
    // getRotationMatrix2D keeps the centre fixed; these terms apply the shift in scanned pixels
    // and carry the centre to the larger output's centre. At scale 1.5 with dx 10 on a 1654-wide
    // page, x gains 15 + 0.5·827 = 428.5.
    a.at<double>(0, 2) += look.dx * look.scale + (look.scale - 1) * centre.x;
    a.at<double>(1, 2) += look.dy * look.scale + (look.scale - 1) * centre.y;
    const cv::Size size(int(std::lround(page.cols * look.scale)), int(std::lround(page.rows * look.scale)));
    cv::Mat out;
    // Output not covered by the page becomes 250, a little brighter than the paper's 245.
    cv::warpAffine(src, out, a, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(250));
    // Rotating after the warp turns the whole scan, its margins included.
    if (look.upside_down)
        cv::rotate(out, out, cv::ROTATE_180);
    if (look.noise > 0) {
        // Summed in signed 16 bits so negative noise survives; the convert back saturates to
        // 0..255. Seeding from look.seed makes the noise repeatable.
        cv::Mat noise(out.size(), CV_16S);
        cv::RNG rng(look.seed);
        rng.fill(noise, cv::RNG::NORMAL, 0, look.noise);
        cv::Mat wide;
        out.convertTo(wide, CV_16S);
        wide += noise;
        wide.convertTo(out, CV_8U);
    }
    if (look.colour) {
        // A colour scan of cream paper: the channels differ a little.
        std::vector<cv::Mat> ch {out - 12, out - 4, out.clone()};
        cv::merge(ch, out);
    }
    return out;
}

std::string page_file(const cv::Mat& scanned, const std::string& ext)
{
    std::vector<uchar> buf;
    std::vector<int> params;
    // Only JPEG gets a parameter, quality 88; imencode picks the codec from ext, and the other
    // formats use OpenCV's defaults.
    if (ext == ".jpg")
        params = {cv::IMWRITE_JPEG_QUALITY, 88};
    cv::imencode(ext, scanned, buf, params);
    // std::string holds the binary bytes, zeros included.
    return std::string(buf.begin(), buf.end());
}

ExampleSheet example_sheet(int dpi, int written, int objective, bool code, int pages)
{
    // Every coordinate is given at 200 dpi and scaled: at 300 dpi k = 1.5, so the page is
    // 2481×3509 and the first mark 99 wide.
    const double k = dpi / 200.0;
    auto px = [k](double v) { return int(std::lround(v * k)); };
    const int W = px(1654), H = px(2339);
    QJsonObject root;
    root["dpi"] = dpi;
    root["page"] = QJsonObject {{"width", W}, {"height", H}};
    root["pages"] = pages;
    QJsonArray marks;
    // The top-left mark is 66 wide, the other three 44.
    marks.append(QJsonObject {{"x", px(80)}, {"y", px(80)}, {"size", px(66)}});
    marks.append(QJsonObject {{"x", px(1574)}, {"y", px(80)}, {"size", px(44)}});
    marks.append(QJsonObject {{"x", px(80)}, {"y", px(2259)}, {"size", px(44)}});
    marks.append(QJsonObject {{"x", px(1574)}, {"y", px(2259)}, {"size", px(44)}});
    root["marks"] = marks;
    if (code)
        root["candidate"] = QJsonObject {
            {"page", 1}, {"code", QJsonObject {{"x1", px(1060)}, {"y1", px(180)}, {"x2", px(1360)}, {"y2", px(480)}}}};
    else
        root["candidate"] = QJsonObject {{"page", 1},
            {"bubbles",
                QJsonObject {{"x", px(1000)}, {"y", px(200)}, {"digits", 8}, {"pitch_x", px(44)}, {"pitch_y", px(36)},
                    {"size", px(26)}}}};

    ExampleSheet out;
    QJsonArray blocks;
    // One block per five items, ceil(objective/5) in all and none for zero; four blocks a row, 200
    // apart across and 180 down.
    for (int b = 0; b * 5 < objective; ++b) {
        SheetRegion r;
        r.x1 = px(180 + (b % 4) * 200);
        r.y1 = px(200 + (b / 4) * 180);
        r.x2 = r.x1 + px(160);
        r.y2 = r.y1 + px(150);
        // Only the second block is several-answer; its questions get partial credit 1,
        // single-answer ones 0.
        r.kind = b == 1 ? "DXDX" : "DAXT";
        r.options = "ABCD";
        QJsonArray numbers;
        for (int q = b * 5 + 1; q <= std::min(objective, b * 5 + 5); ++q) {
            r.numbers.push_back(std::to_string(q));
            r.full.push_back(2);
            r.partial.push_back(r.kind == "DAXT" ? 0 : 1);
            numbers.append(QString::number(q));
            out.questions.push_back({std::to_string(q), true});
        }
        // A short last block keeps the rows' height.
        r.y2 = r.y1 + px(30) * int(r.numbers.size());
        blocks.append(QJsonObject {
            {"x1", r.x1}, {"y1", r.y1}, {"x2", r.x2}, {"y2", r.y2}, {"layout", 0}, {"questions", numbers}});
        out.regions.push_back(r);
    }
    if (objective > 0)
        root["objective"] = QJsonObject {{"page", 1}, {"blocks", blocks}};

    // Written rectangles in two columns; the second question takes the
    // first slot and the last (or a place on the last page).
    const bool spread = written >= 2;
    // The second question's extra rectangle needs a slot of its own on a one-page sheet: with 3
    // written questions there are 4 slots in 2 rows, and question 2 takes slots 1 and 3.
    const int slot_count = written + (spread && pages == 1 ? 1 : 0);
    const int rows = (slot_count + 1) / 2;
    const int top = px(objective > 0 ? 600 : 580), bottom = px(2180);
    // Rows share top to bottom evenly with a 16 px gap; rows is 0 only when written is 0, and then
    // slot_box is never called.
    const int rowH = rows ? (bottom - top) / rows : 0;
    auto slot_box = [&](int s) {
        const int col = s % 2, row = s / 2;
        const int x1 = px(180) + col * px(707);
        return QJsonObject {{"page", 1}, {"x1", x1}, {"y1", top + row * rowH}, {"x2", x1 + px(680)},
            {"y2", top + (row + 1) * rowH - px(16)}};
    };
    QJsonArray parts;
    for (int q = 0; q < written; ++q) {
        const QString number = QString::number(objective + q + 1);
        QJsonObject part = slot_box(q);
        part["question"] = number;
        parts.append(part);
        out.questions.push_back({number.toStdString(), false});
        if (q == 1 && spread) {
            // On a sheet of several pages the extra rectangle spans the top of the last page
            // instead.
            QJsonObject more = pages > 1
                ? QJsonObject {{"page", pages}, {"x1", px(180)}, {"y1", px(200)}, {"x2", px(1474)}, {"y2", px(600)}}
                : slot_box(slot_count - 1);
            more["question"] = number;
            parts.append(more);
        }
    }
    root["written"] = parts;
    out.json = QJsonDocument(root).toJson().toStdString();
    // When read_layout rejects the JSON, out.layout stays default-constructed.
    const intake::LayoutRead read = intake::read_layout(out.json, out.questions);
    if (read.layout)
        out.layout = *read.layout;
    return out;
}

std::optional<ExampleSheet> subject_sheet(
    const std::vector<SheetRegion>& objective_questions, const std::vector<std::string>& written_questions, bool code)
{
    // Checked first, so nothing is built for lists that cannot fit.
    if (objective_questions.size() > 60 || written_questions.size() > 16)
        return std::nullopt;
    QJsonObject root;
    root["dpi"] = 200;
    root["page"] = QJsonObject {{"width", 1654}, {"height", 2339}};
    QJsonArray marks;
    marks.append(QJsonObject {{"x", 80}, {"y", 80}, {"size", 66}});
    marks.append(QJsonObject {{"x", 1574}, {"y", 80}, {"size", 44}});
    marks.append(QJsonObject {{"x", 80}, {"y", 2259}, {"size", 44}});
    marks.append(QJsonObject {{"x", 1574}, {"y", 2259}, {"size", 44}});
    root["marks"] = marks;
    if (code)
        root["candidate"]
            = QJsonObject {{"page", 1}, {"code", QJsonObject {{"x1", 1060}, {"y1", 180}, {"x2", 1360}, {"y2", 480}}}};
    else
        root["candidate"] = QJsonObject {{"page", 1},
            {"bubbles",
                QJsonObject {{"x", 1000}, {"y", 200}, {"digits", 8}, {"pitch_x", 44}, {"pitch_y", 36}, {"size", 26}}}};

    ExampleSheet out;
    // Blocks of up to five questions of one kind and options, left of the
    // candidate number, in rows.
    QJsonArray blocks;
    int x = 180, y = 200;
    // i advances only in the inner loop, which takes consecutive questions of one kind and
    // options, up to five, using each one's first number, full and partial; it always takes the
    // question that set r.kind, so the outer loop always moves on.
    for (size_t i = 0; i < objective_questions.size();) {
        SheetRegion r;
        r.kind = objective_questions[i].kind;
        r.options = objective_questions[i].options;
        while (i < objective_questions.size() && r.numbers.size() < 5 && objective_questions[i].kind == r.kind
            && objective_questions[i].options == r.options) {
            r.numbers.push_back(objective_questions[i].numbers.front());
            r.full.push_back(objective_questions[i].full.front());
            r.partial.push_back(objective_questions[i].partial.front());
            out.questions.push_back({r.numbers.back(), true});
            ++i;
        }
        // 40 px per option, at least 40; a block that would pass 940 wraps to x 180 in the next
        // row, keeping clear of the candidate number at 1000.
        const int width = 40 * int(std::max<size_t>(r.options.size(), 1));
        if (x + width > 940) {
            x = 180;
            y += 180;
        }
        // Rows are 180 apart with 150 reserved each; a row that would end past 560 fails the
        // sheet, since written rectangles start at 600, which allows only the rows at 200 and 380.
        if (y + 150 > 560)
            return std::nullopt;
        r.x1 = x;
        r.y1 = y;
        r.x2 = x + width;
        r.y2 = y + 30 * int(r.numbers.size());
        x += width + 40;
        QJsonArray numbers;
        for (const std::string& n : r.numbers)
            numbers.append(QString::fromStdString(n));
        blocks.append(QJsonObject {
            {"x1", r.x1}, {"y1", r.y1}, {"x2", r.x2}, {"y2", r.y2}, {"layout", 0}, {"questions", numbers}});
        out.regions.push_back(std::move(r));
    }
    if (!blocks.isEmpty())
        root["objective"] = QJsonObject {{"page", 1}, {"blocks", blocks}};

    QJsonArray parts;
    // Two columns sharing 600 to 2180; 16 questions make 8 rows of 197 px, each rectangle 181 tall
    // after the 16 px gap.
    const int rows = int(written_questions.size() + 1) / 2;
    const int top = 600, rowH = rows ? (2180 - top) / rows : 0;
    for (size_t q = 0; q < written_questions.size(); ++q) {
        const int col = int(q % 2), row = int(q / 2);
        parts.append(QJsonObject {{"question", QString::fromStdString(written_questions[q])}, {"page", 1},
            {"x1", 180 + col * 707}, {"y1", top + row * rowH}, {"x2", 180 + col * 707 + 680},
            {"y2", top + (row + 1) * rowH - 16}});
        out.questions.push_back({written_questions[q], false});
    }
    root["written"] = parts;
    out.json = QJsonDocument(root).toJson().toStdString();
    const intake::LayoutRead read = intake::read_layout(out.json, out.questions);
    // Unlike example_sheet, a rejected layout yields no sheet.
    if (!read.layout)
        return std::nullopt;
    out.layout = *read.layout;
    return out;
}

SeededExam seed_exam(
    Db& db, const ExampleSheet& sheet, const std::vector<std::string>& khs, const std::string& password_digest)
{
    namespace seed = store::seed;
    SeededExam e;
    e.school = seed::add_school(db, "扫描一中", "smyz");
    e.teacher = seed::add_teacher(db, e.school, "王老师", "wls", password_digest);
    e.leader = seed::add_teacher(db, e.school, "李组长", "lzz", password_digest);
    e.exam = seed::add_exam(db, "期中考试", 1, false, 0);
    seed::add_exam_school(db, e.exam, e.school);
    e.subject = seed::add_subject(db, e.exam, "数学", 1);
    seed::add_leader(db, e.subject, e.leader);
    int sort = 0;
    // Objective questions are added in block order with a running sort; the key is "A" for DAXT
    // and "AB" for every other kind.
    for (const SheetRegion& r : sheet.regions) {
        for (size_t i = 0; i < r.numbers.size(); ++i)
            seed::add_question(db,
                {e.subject, r.numbers[i], r.full[i], true, r.kind, r.options, r.kind == "DAXT" ? "A" : "AB",
                    r.partial[i], ++sort});
    }
    // Written questions are taken from the parsed layout, each worth 10 and assigned to the one
    // teacher.
    for (const std::string& n : sheet.layout.written_questions()) {
        const std::int64_t q = seed::add_question(db, {e.subject, n, 10, false, "", "", "", 0, ++sort});
        seed::assign_question(db, e.subject, e.teacher, q);
    }
    e.class_id = seed::add_class(db, e.school, "一班");
    for (const std::string& kh : khs)
        seed::add_student(db, e.class_id, kh, "学生" + kh);
    // Blocks come from sheet.layout, as read_layout parsed them, not from sheet.regions.
    std::vector<store::LayoutBlock> blocks;
    for (const SheetRegion& r : sheet.layout.blocks)
        blocks.push_back({r.x1, r.y1, r.x2, r.y2, r.layout, r.numbers});
    store::store_layout(db, e.subject, sheet.json, blocks, 0);
    return e;
}

}  // namespace velmora::scans
