#include "intake/scan.h"

#include "recognition/regions.h"
#include "recognition/shibie.h"

#include <QImage>
#include <QString>
#include <QStringList>

#define ZX_USE_UTF8 1  // a code's text as UTF-8
#include <ZXing/ReadBarcode.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>

namespace velmora::intake {

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Ink is darker than this on a grey page; paper and printed box lines of a
// scanner's grey stay well above it.
constexpr int kInk = 128;

// A view of a grey picture for the recognition, without a copy.
QImage qimage_of(const cv::Mat& grey)
{
    return QImage(grey.data, grey.cols, grey.rows, int(grey.step), QImage::Format_Grayscale8);
}

// The text of a barcode or QR code in the area, trailing blanks dropped;
// empty when none reads.
std::string read_code(const cv::Mat& area)
{
    const cv::Mat dense = area.isContinuous() ? area : area.clone();
    const ZXing::ImageView view(dense.data, dense.cols, dense.rows, ZXing::ImageFormat::Lum, int(dense.step));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    std::string text = r.isValid() ? r.text() : std::string();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    return text;
}

struct DigitRead {
    QString digit;  // empty: no bubble clearly darkest
    bool close = false;
};

// Each column of the grid read as a one-answer item of ten options, from the
// candidate field's area (its box, in layout pixels).
std::vector<DigitRead> read_digits(const cv::Mat& area, const CandidateField& c)
{
    recognition::ShiBie bits;
    bits.load_bits(qimage_of(area));
    const DigitGrid& g = c.grid;
    static const QStringList digits = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    std::vector<DigitRead> out;
    for (int d = 0; d < g.digits; ++d) {
        QVector<qint16> values;
        for (int k = 0; k < 10; ++k) {
            const double cx = g.x + d * g.pitch_x - c.box.x1, cy = g.y + k * g.pitch_y - c.box.y1;
            const int side = int(std::lround(g.size));
            // Row r is read from the line above it: one down to read the box.
            values.append(bits.cell_grey(
                int(std::lround(cx - g.size / 2)), int(std::lround(cy - g.size / 2)) + 1, side, side, 2));
        }
        out.push_back(
            {recognition::marked_letters(true, values, digits, 0), recognition::reading_is_close(true, values, 0)});
    }
    return out;
}

struct Found {
    int count = 0;
    std::vector<cv::Point2f> image, layout;
    cv::Mat affine;         // image to layout, fitted to the marks found
    double residual = 1e9;  // RMS distance of that fit, layout pixels
};

}  // namespace

std::string problem_text(Problem p)
{
    switch (p) {
    case Problem::None:
        return "已导入";
    case Problem::UnreadableImage:
        return "页面图片无法读取";
    case Problem::MissingPage:
        return "缺页";
    case Problem::MarksNotFound:
        return "找不到定位标记";
    case Problem::UnreadableNumber:
        return "考号无法识别";
    case Problem::NotOnRoster:
        return "考号不在考生名单中";
    case Problem::AlreadyImported:
        return "该考生的答题卡已导入（重复扫描）";
    }
    return "?";
}

std::string problem_code(Problem p)
{
    switch (p) {
    case Problem::None:
        return "none";
    case Problem::UnreadableImage:
        return "unreadable_image";
    case Problem::MissingPage:
        return "missing_page";
    case Problem::MarksNotFound:
        return "marks_not_found";
    case Problem::UnreadableNumber:
        return "unreadable_number";
    case Problem::NotOnRoster:
        return "not_on_roster";
    case Problem::AlreadyImported:
        return "already_imported";
    }
    return "none";
}

Problem problem_of_code(const std::string& code)
{
    for (Problem p : {Problem::UnreadableImage, Problem::MissingPage, Problem::MarksNotFound, Problem::UnreadableNumber,
             Problem::NotOnRoster, Problem::AlreadyImported}) {
        if (problem_code(p) == code)
            return p;
    }
    return Problem::None;
}

StageTimes& StageTimes::operator+=(const StageTimes& o)
{
    decode += o.decode;
    align += o.align;
    read += o.read;
    cut += o.cut;
    encode += o.encode;
    store += o.store;
    return *this;
}

cv::Mat decode_page(const std::string& bytes)
{
    if (bytes.empty())
        return {};
    const cv::Mat raw(1, int(bytes.size()), CV_8U, const_cast<char*>(bytes.data()));
    try {
        return cv::imdecode(raw, cv::IMREAD_GRAYSCALE);
    } catch (const cv::Exception&) {
        return {};  // a damaged file: the decoder's complaint is not the admin's message
    }
}

std::string encode_jpeg(const cv::Mat& grey)
{
    std::vector<uchar> buf;
    cv::imencode(".jpg", grey, buf, {cv::IMWRITE_JPEG_QUALITY, 85});
    return std::string(buf.begin(), buf.end());
}

SheetReader::SheetReader(SheetLayout layout, std::vector<SheetRegion> regions, std::vector<int> blank)
    : layout_(std::move(layout)), regions_(std::move(regions)), region_reply_(region_reply(regions_, blank))
{
}

Placement SheetReader::place(const cv::Mat& grey, std::string* why) const
{
    const double sx = double(grey.cols) / layout_.width, sy = double(grey.rows) / layout_.height;
    const double scale = (sx + sy) / 2;
    // How far a mark may lie from its place: a page shifted on the glass and
    // turned up to a few degrees moves a corner by some 5% of the page.
    const double reach = 0.07 * std::max(grey.cols, grey.rows);
    double smallest = 1e9;
    for (const Mark& m : layout_.marks)
        smallest = std::min(smallest, m.size);

    // Each orientation looks for every mark near where it would be; the one
    // that finds more (then fits better) is the page's. A mark of another
    // size is not taken, which is what tells the two apart.
    auto look = [&](bool upsideDown) {
        Found f;
        for (const Mark& m : layout_.marks) {
            double ex = m.x * sx, ey = m.y * sy;
            if (upsideDown) {
                ex = grey.cols - ex;
                ey = grey.rows - ey;
            }
            const double side = m.size * scale;
            const cv::Rect window = cv::Rect(int(ex - reach - side), int(ey - reach - side), int(2 * (reach + side)),
                                        int(2 * (reach + side)))
                & cv::Rect(0, 0, grey.cols, grey.rows);
            if (window.empty())
                continue;
            cv::Mat bin;
            cv::threshold(grey(window), bin, kInk, 255, cv::THRESH_BINARY_INV);
            cv::Mat labels, stats, centroids;
            const int n = cv::connectedComponentsWithStats(bin, labels, stats, centroids, 8, CV_32S);
            double best = 1e18;
            cv::Point2f at;
            for (int c = 1; c < n; ++c) {
                const double area = stats.at<int>(c, cv::CC_STAT_AREA);
                const double w = stats.at<int>(c, cv::CC_STAT_WIDTH), h = stats.at<int>(c, cv::CC_STAT_HEIGHT);
                if (area < 0.55 * side * side || area > 1.6 * side * side)
                    continue;
                if (w < 0.7 * side || w > 1.45 * side || h < 0.7 * side || h > 1.45 * side)
                    continue;
                if (area < 0.75 * w * h)
                    continue;  // not a filled square: a box, a bubble, a stroke
                const double cx = window.x + centroids.at<double>(c, 0), cy = window.y + centroids.at<double>(c, 1);
                const double d = std::hypot(cx - ex, cy - ey);
                if (d < best) {
                    best = d;
                    at = cv::Point2f(float(cx), float(cy));
                }
            }
            if (best < 1e17) {
                ++f.count;
                f.image.push_back(at);
                f.layout.push_back(cv::Point2f(float(m.x), float(m.y)));
            }
        }
        if (f.count >= 3) {
            f.affine = cv::estimateAffine2D(f.image, f.layout, cv::noArray(), cv::LMEDS);
            if (!f.affine.empty()) {
                double sum = 0;
                const cv::Mat& a = f.affine;
                for (size_t i = 0; i < f.image.size(); ++i) {
                    const cv::Point2f& p = f.image[i];
                    const double x = a.at<double>(0, 0) * p.x + a.at<double>(0, 1) * p.y + a.at<double>(0, 2);
                    const double y = a.at<double>(1, 0) * p.x + a.at<double>(1, 1) * p.y + a.at<double>(1, 2);
                    sum += std::pow(x - f.layout[i].x, 2) + std::pow(y - f.layout[i].y, 2);
                }
                f.residual = std::sqrt(sum / double(f.image.size()));
            }
        }
        return f;
    };
    // An upright page that shows every mark where it belongs needs no
    // second look.
    Found up = look(false);
    Found down;
    if (up.count < int(layout_.marks.size()) || up.residual > smallest / 8)
        down = look(true);
    const bool takeDown = down.count > up.count || (down.count == up.count && down.residual < up.residual);
    Found& f = takeDown ? down : up;

    Placement out;
    if (f.count < 3 || f.affine.empty() || f.residual > smallest / 2) {
        if (why) {
            *why = f.count < 3 ? "只找到 " + std::to_string(std::max(up.count, down.count)) + " 个定位标记（共 "
                    + std::to_string(layout_.marks.size()) + " 个），至少需要 3 个"
                               : "找到的定位标记与布局中的位置不符";
        }
        return out;
    }
    out.source = grey;
    // A scanner turns and shifts a page, which an affine map takes back; a
    // page that lay bent on the glass needs the perspective of four marks.
    if (f.count >= 4 && f.residual > 1.0) {
        out.map = cv::findHomography(f.image, f.layout, 0);
        out.perspective = !out.map.empty();
    }
    if (!out.perspective)
        out.map = f.affine;
    return out;
}

cv::Mat Placement::cut(const cv::Rect& r) const
{
    // The map moved so that the rectangle's corner is the output's origin.
    cv::Mat m = map.clone();
    cv::Mat out;
    if (perspective) {
        m.row(0) -= r.x * m.row(2);
        m.row(1) -= r.y * m.row(2);
        cv::warpPerspective(source, out, m, r.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    } else {
        m.at<double>(0, 2) -= r.x;
        m.at<double>(1, 2) -= r.y;
        cv::warpAffine(source, out, m, r.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    }
    return out;
}

cv::Rect SheetReader::objective_part(const recognition::BoxReply& box) const
{
    int right = 0, bottom = 0;
    for (const SheetRegion& r : regions_) {
        right = std::max(right, r.x2);
        bottom = std::max(bottom, r.y2);
    }
    return cv::Rect(box.minX, box.minY, right + 50 - box.minX, bottom + 40 - box.minY)
        & cv::Rect(0, 0, layout_.width, layout_.height);
}

bool SheetReader::first_page(const cv::Mat& grey) const
{
    if (grey.empty())
        return false;
    const Placement placed = place(grey, nullptr);
    if (!placed.placed())
        return false;
    const CandidateField& c = layout_.candidate;
    const cv::Mat area = placed.cut(cv::Rect(c.box.x1, c.box.y1, c.box.width(), c.box.height()));
    if (c.code)
        return !read_code(area).empty();
    int clear = 0;
    for (const DigitRead& d : read_digits(area, c))
        clear += d.digit.isEmpty() || d.close ? 0 : 1;
    return 2 * clear >= c.grid.digits;
}

std::vector<int> SheetReader::measure_blank(const std::vector<cv::Mat>& pages) const
{
    const size_t page = size_t(layout_.objective_page - 1);
    if (regions_.empty() || pages.size() <= page || pages[page].empty())
        return {};
    const Placement placed = place(pages[page], nullptr);
    if (!placed.placed())
        return {};
    const recognition::BoxReply box = recognition::read_box(QString::fromStdString(region_reply_));
    // Read as the correction screen will read it: from the JPEG kept.
    const cv::Mat shown = decode_page(encode_jpeg(placed.cut(objective_part(box))));
    recognition::ShiBie bits;
    bits.load_bits(qimage_of(shown));
    const QStringList items = recognition::items_of(box.item_str);
    std::vector<int> out;
    qsizetype next = 0;
    for (const SheetRegion& r : regions_) {
        std::vector<int> values;
        for (size_t q = 0; q < r.numbers.size() && next < items.size(); ++q, ++next) {
            const std::optional<recognition::Item> item = recognition::parse_item(items.at(next));
            if (!item)
                continue;
            for (const QRect& c : recognition::option_cells(*item))
                values.push_back(bits.cell_grey(c.x(), c.y(), c.width(), c.height(), 2));
        }
        if (values.empty())
            return {};
        // Fewer than a quarter of a block's boxes are filled on any sheet
        // answered as asked, so the upper quartile is an unmarked box.
        std::sort(values.begin(), values.end());
        out.push_back(values[values.size() * 3 / 4]);
    }
    return out;
}

SheetScan SheetReader::read(const std::vector<cv::Mat>& pages, StageTimes* times) const
{
    SheetScan out;
    StageTimes t;
    auto finish = [&]() -> SheetScan {
        if (times)
            *times += t;
        return std::move(out);
    };
    if (int(pages.size()) < layout_.pages) {
        out.problem = Problem::MissingPage;
        out.detail = "只有 " + std::to_string(pages.size()) + " 页，应有 " + std::to_string(layout_.pages) + " 页";
        return finish();
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].empty()) {
            out.problem = Problem::UnreadableImage;
            out.detail = "第 " + std::to_string(i + 1) + " 页";
            return finish();
        }
    }

    Clock::time_point t0 = Clock::now();
    std::vector<Placement> placed(size_t(layout_.pages));
    for (int p = 0; p < layout_.pages; ++p) {
        std::string why;
        placed[size_t(p)] = place(pages[size_t(p)], &why);
        if (!placed[size_t(p)].placed()) {
            out.problem = Problem::MarksNotFound;
            out.detail = "第 " + std::to_string(p + 1) + " 页：" + why;
            t.align += since(t0);
            return finish();
        }
    }
    t.align += since(t0);

    // The candidate number.
    t0 = Clock::now();
    const CandidateField& c = layout_.candidate;
    const cv::Rect cbox(c.box.x1, c.box.y1, c.box.width(), c.box.height());
    const cv::Mat carea = placed[size_t(c.page - 1)].cut(cbox);
    if (c.code) {
        const std::string text = read_code(carea);
        // A candidate number is letters and digits; anything else in a code
        // (a path, a control character) is not one and names no file.
        const bool plain = text.size() <= 32 && std::all_of(text.begin(), text.end(), [](char ch) {
            return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '-';
        });
        if (text.empty()) {
            out.problem = Problem::UnreadableNumber;
            out.detail = "考号区域中读不出条码";
        } else if (!plain) {
            out.problem = Problem::UnreadableNumber;
            out.detail = "条码的内容不是考号";
        } else {
            out.kh = text;
        }
    } else {
        // A digit read as the recognition reads a one-answer item: not
        // guessed at when the rule calls it close (faint, smudged, two
        // marks), since a wrong number puts the sheet on another student.
        const std::vector<DigitRead> read = read_digits(carea, c);
        for (size_t d = 0; d < read.size() && out.problem == Problem::None; ++d) {
            if (read[d].digit.isEmpty() || read[d].close) {
                out.problem = Problem::UnreadableNumber;
                out.detail
                    = "第 " + std::to_string(d + 1) + " 位" + (read[d].digit.isEmpty() ? "没有涂" : "涂得不清楚");
            } else {
                out.kh += read[d].digit.toStdString();
            }
        }
    }
    t.read += since(t0);
    // A number that cannot be read is the admin's to give: everything else
    // is cut and read as usual, so the sheet goes in once it has one.

    // Written answers: each question's rectangles one under the other.
    for (const std::string& q : layout_.written_questions()) {
        t0 = Clock::now();
        std::vector<cv::Mat> parts;
        int width = 0;
        for (const WrittenPart& w : layout_.written) {
            if (w.question != q)
                continue;
            parts.push_back(
                placed[size_t(w.box.page - 1)].cut(cv::Rect(w.box.x1, w.box.y1, w.box.width(), w.box.height())));
            width = std::max(width, w.box.width());
        }
        cv::Mat joined;
        if (parts.size() == 1) {
            joined = parts.front();
        } else {
            for (cv::Mat& p : parts) {
                if (p.cols < width)
                    cv::copyMakeBorder(p, p, 0, 0, 0, width - p.cols, cv::BORDER_CONSTANT, cv::Scalar(255));
            }
            cv::vconcat(parts, joined);
        }
        t.cut += since(t0);
        t0 = Clock::now();
        out.answers.push_back({q, encode_jpeg(joined)});
        t.encode += since(t0);
    }

    // The objective part, cut from the corner the correction screen places
    // its items from, and read from the very picture it will be shown.
    if (!regions_.empty()) {
        t0 = Clock::now();
        const recognition::BoxReply box = recognition::read_box(QString::fromStdString(region_reply_));
        const cv::Mat sheet = placed[size_t(layout_.objective_page - 1)].cut(objective_part(box));
        t.cut += since(t0);
        t0 = Clock::now();
        out.sheet_jpeg = encode_jpeg(sheet);
        t.encode += since(t0);
        t0 = Clock::now();
        const cv::Mat shown = decode_page(out.sheet_jpeg);
        recognition::ShiBie bits;
        bits.load_bits(qimage_of(shown));
        out.objective_answers = recognition::recognise_list(bits, box.item_str, box.CKK).toStdString();
        t.read += since(t0);
    }
    return finish();
}

}  // namespace velmora::intake
