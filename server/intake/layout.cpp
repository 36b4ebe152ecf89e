/*
 * Parses and validates a sheet-layout JSON against a subject's question list, and returns either a
 * SheetLayout or one error message for the admin. read_layout parses the text and fills a Reader's
 * map of known question numbers. Reader::read then checks the document in a fixed order: dpi, page
 * size and page count, marks, candidate area, objective blocks, written parts, then overlaps and
 * coverage. Any check that fails throws LayoutError through fail with a dotted path such as
 * "objective.blocks[2].x1". read_layout catches it, so only the first problem found is reported.
 */
#include "intake/layout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

namespace velmora::intake {

namespace {

// Thrown with the message the admin reads; caught in read_layout only.
struct LayoutError {
    // The whole message, with the path already put in front of the reason by fail.
    std::string text;
};

// Prefixes the reason with the path and a full-width colon; an empty path gives the bare reason.
// Used by the whole-layout checks such as the coverage check.
[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    throw LayoutError {where.empty() ? what : where + "：" + what};
}

// Builds dotted paths: "" with "dpi" gives "dpi", and "page" with "width" gives "page.width".
std::string join(const std::string& where, const std::string& key) { return where.empty() ? key : where + "." + key; }

QJsonValue need(const QJsonObject& o, const std::string& where, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    // A key that is present but set to null counts as missing, the same as a key that is absent.
    if (v.isUndefined() || v.isNull())
        fail(where, std::string("缺少字段“") + key + "”");
    return v;
}

double number(const QJsonObject& o, const std::string& where, const char* key)
{
    const QJsonValue v = need(o, where, key);
    // Rejects strings, booleans and non-finite values. The path names the key itself, not the
    // object it is in.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        fail(join(where, key), "应为数字");
    return v.toDouble();
}

int whole(const QJsonObject& o, const std::string& where, const char* key)
{
    const double v = number(o, where, key);
    // 3.0 passes and 3.5 fails. The 1e6 bound keeps the int conversion below in range, which also
    // rejects absurd pixel values.
    if (v != std::floor(v) || std::abs(v) > 1e6)
        fail(join(where, key), "应为整数（像素）");
    return int(v);
}

int whole_or(const QJsonObject& o, const std::string& where, const char* key, int fallback)
{
    // A key that is present with a null value still goes through whole, and so fails as missing
    // rather than taking the fallback.
    return o.contains(QLatin1String(key)) ? whole(o, where, key) : fallback;
}

QJsonObject object(const QJsonValue& v, const std::string& where)
{
    if (!v.isObject())
        fail(where, "应为对象 {...}");
    return v.toObject();
}

QJsonArray array(const QJsonValue& v, const std::string& where)
{
    if (!v.isArray())
        fail(where, "应为列表 [...]");
    return v.toArray();
}

std::string text(const QJsonValue& v, const std::string& where)
{
    // Question numbers are text; a plain number is taken as the same text.
    if (v.isString() && !v.toString().trimmed().isEmpty())
        return v.toString().trimmed().toStdString();
    // A JSON number 12 becomes "12". Negative or fractional numbers fall through to the failure,
    // and so do empty or blank strings.
    if (v.isDouble() && v.toDouble() == std::floor(v.toDouble()) && v.toDouble() >= 0)
        return std::to_string(qint64(v.toDouble()));
    fail(where, "应为题号");
}

std::string box_text(const PageBox& b)
{
    return std::to_string(b.x1) + "," + std::to_string(b.y1) + " 到 " + std::to_string(b.x2) + ","
        + std::to_string(b.y2);
}

bool overlap(const PageBox& a, const PageBox& b)
{
    // Strict comparisons mean boxes that only share an edge, such as x2 == 100 on one and x1 ==
    // 100 on the other, do not overlap. Boxes on different pages never overlap.
    return a.page == b.page && a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// Holds the layout being built. known must be filled before read is called, or every question
// number is rejected as unknown.
struct Reader {
    SheetLayout L;
    // Keyed by the trimmed question number. A repeated number in the question list keeps the last
    // objective flag given.
    std::map<std::string, bool> known;  // number -> objective

    void page_of(const QJsonObject& o, const std::string& where, int& page)
    {
        // page defaults to 1. L.pages must already be set, which is why read reads pages before
        // any part that names a page.
        page = whole_or(o, where, "page", 1);
        if (page < 1 || page > L.pages)
            fail(join(where, "page"), "应为 1 到 " + std::to_string(L.pages) + "（答题卡的页数）");
    }

    PageBox box(const QJsonObject& o, const std::string& where, int page)
    {
        PageBox b;
        b.page = page;
        b.x1 = whole(o, where, "x1");
        b.y1 = whole(o, where, "y1");
        b.x2 = whole(o, where, "x2");
        b.y2 = whole(o, where, "y2");
        // Zero-width or zero-height boxes are refused, as well as inverted ones.
        if (b.x2 <= b.x1 || b.y2 <= b.y1)
            fail(where, "矩形 " + box_text(b) + " 是空的：x2、y2 应在 x1、y1 的右下方");
        on_page(b, where);
        return b;
    }

    void on_page(const PageBox& b, const std::string& where)
    {
        if (b.x1 < 0 || b.y1 < 0 || b.x2 > L.width || b.y2 > L.height)
            fail(where,
                "矩形 " + box_text(b) + " 超出了页面（" + std::to_string(L.width) + "×" + std::to_string(L.height)
                    + " 像素）");
    }

    // Order matters: page size and count come first because every later box and mark is checked
    // against them. The overlap and coverage checks come last because they need all parts read.
    void read(const QJsonObject& root)
    {
        L.dpi = whole(root, "", "dpi");
        if (L.dpi < 72 || L.dpi > 1200)
            fail("dpi", "应为 72 到 1200");
        const QJsonObject page = object(need(root, "", "page"), "page");
        L.width = whole(page, "page", "width");
        L.height = whole(page, "page", "height");
        if (L.width < 100 || L.height < 100)
            fail("page", "页面每边至少应有 100 像素");
        // The page count is optional and defaults to one page.
        L.pages = whole_or(root, "", "pages", 1);
        if (L.pages < 1 || L.pages > 16)
            fail("pages", "应为 1 到 16");

        read_marks(array(need(root, "", "marks"), "marks"));
        read_candidate(object(need(root, "", "candidate"), "candidate"));
        read_objective(root);
        read_written(root);
        check_overlaps();
        check_every_question();
    }

    void read_marks(const QJsonArray& marks)
    {
        for (qsizetype i = 0; i < marks.size(); ++i) {
            const std::string where = "marks[" + std::to_string(i) + "]";
            const QJsonObject o = object(marks.at(i), where);
            Mark m {number(o, where, "x"), number(o, where, "y"), number(o, where, "size")};
            if (m.size < 8)
                fail(join(where, "size"), "定位标记至少 8 像素宽才能找到");
            const double h = m.size / 2;
            // The whole square around the mark's centre must lie on the page. For example, size 20
            // at x = 5 fails because 5 − 10 < 0.
            if (m.x - h < 0 || m.y - h < 0 || m.x + h > L.width || m.y + h > L.height)
                fail(where, "定位标记超出了页面");
            L.marks.push_back(m);
        }
        // Three marks place a page; a fourth lets one be lost to a fold or a
        // staple and still place it.
        if (L.marks.size() < 3)
            fail("marks", "至少需要三个定位标记（四角各一个最好）");
        // Turned upside down, the marks should not fall on themselves, or an
        // upside-down scan would read as upright.
        bool symmetric = true;
        // For each mark, looks for another mark, or the same one, near its position after a half
        // turn and of similar size. The layout counts as symmetric only when every mark finds such
        // a partner.
        for (const Mark& m : L.marks) {
            // On a 1000×1400 page, a mark at (50, 50) lands at (950, 1350) when the page is
            // turned.
            const double rx = L.width - m.x, ry = L.height - m.y;
            bool matched = false;
            for (const Mark& o : L.marks) {
                // Near means within the larger size. Similar means the sizes differ by less than a
                // quarter of the larger one, so 20 and 26 differ by 6 < 6.5 and match, while 20
                // and 27 do not.
                if (std::hypot(o.x - rx, o.y - ry) < std::max(m.size, o.size)
                    && std::abs(o.size - m.size) < 0.25 * std::max(m.size, o.size))
                    matched = true;
            }
            symmetric = symmetric && matched;
        }
        if (symmetric)
            fail("marks", "定位标记上下颠倒后看起来一样：把其中一个放大三分之一以上或挪开，才能分辨倒放的扫描页");
    }

    void read_candidate(const QJsonObject& o)
    {
        page_of(o, "candidate", L.candidate.page);
        const bool grid = o.contains(QLatin1String("bubbles"));
        const bool code = o.contains(QLatin1String("code"));
        // Exactly one of the two keys must be present; both or neither is an error.
        if (grid == code)
            fail("candidate", "应给出“bubbles”（考号涂点）或“code”（条码或二维码）二者之一");
        if (code) {
            L.candidate.code = true;
            L.candidate.box
                = box(object(o.value(QLatin1String("code")), "candidate.code"), "candidate.code", L.candidate.page);
            return;
        }
        const std::string where = "candidate.bubbles";
        const QJsonObject b = object(o.value(QLatin1String("bubbles")), where);
        DigitGrid& g = L.candidate.grid;
        g.x = number(b, where, "x");
        g.y = number(b, where, "y");
        g.digits = whole(b, where, "digits");
        g.pitch_x = number(b, where, "pitch_x");
        g.pitch_y = number(b, where, "pitch_y");
        g.size = number(b, where, "size");
        if (g.digits < 1 || g.digits > 20)
            fail(join(where, "digits"), "应为 1 到 20");
        if (g.size < 8)
            fail(join(where, "size"), "涂点至少 8 像素宽才能识别");
        if (g.pitch_x < g.size || g.pitch_y < g.size)
            fail(where, "涂点相互重叠：pitch_x 和 pitch_y 应不小于 size");
        // The candidate area is derived from the bubble grid. With x = 100, size 20, digits = 3
        // and pitch_x = 30, it spans x1 = 90 to x2 = ceil(100 + 60 + 10) = 170.
        const double h = g.size / 2;
        PageBox& around = L.candidate.box;
        around.page = L.candidate.page;
        around.x1 = int(std::floor(g.x - h));
        around.y1 = int(std::floor(g.y - h));
        around.x2 = int(std::ceil(g.x + (g.digits - 1) * g.pitch_x + h));
        // Ten rows are assumed: the last row's centre lies 9 pitches below the first.
        around.y2 = int(std::ceil(g.y + 9 * g.pitch_y + h));
        on_page(around, where);
    }

    void read_objective(const QJsonObject& root)
    {
        if (!root.contains(QLatin1String("objective")))
            return;  // a sheet of written questions only
        const QJsonObject o = object(root.value(QLatin1String("objective")), "objective");
        page_of(o, "objective", L.objective_page);
        const QJsonArray blocks = array(need(o, "objective", "blocks"), "objective.blocks");
        // Question numbers already placed in an earlier objective block; it is used to refuse a
        // number listed twice.
        std::set<std::string> seen;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const std::string where = "objective.blocks[" + std::to_string(i) + "]";
            const QJsonObject b = object(blocks.at(i), where);
            // Every block is on the single objective page, and the PageBox is checked against that
            // page before its coordinates are copied into the region.
            const PageBox pb = box(b, where, L.objective_page);
            SheetRegion r;
            r.x1 = pb.x1;
            r.y1 = pb.y1;
            r.x2 = pb.x2;
            r.y2 = pb.y2;
            r.layout = whole_or(b, where, "layout", 0);
            if (r.layout != 0 && r.layout != 1)
                fail(join(where, "layout"), "应为 0（每行一题）或 1（每列一题）");
            const QJsonArray qs = array(need(b, where, "questions"), join(where, "questions"));
            if (qs.isEmpty())
                fail(join(where, "questions"), "区块应列出它的题号");
            for (qsizetype k = 0; k < qs.size(); ++k) {
                const std::string n = text(qs.at(k), join(where, "questions[" + std::to_string(k) + "]"));
                // Only numbers in the subject's list are accepted, and here they must be objective
                // questions.
                const auto q = known.find(n);
                if (q == known.end())
                    fail(where, "本科目没有第 " + n + " 题");
                if (!q->second)
                    fail(where, "第 " + n + " 题是主观题：应在“written”中给它矩形");
                if (!seen.insert(n).second)
                    fail(where, "第 " + n + " 题出现在两个区块中");
                r.numbers.push_back(n);
            }
            L.blocks.push_back(std::move(r));
        }
    }

    void read_written(const QJsonObject& root)
    {
        if (!root.contains(QLatin1String("written")))
            return;
        const QJsonArray parts = array(root.value(QLatin1String("written")), "written");
        for (qsizetype i = 0; i < parts.size(); ++i) {
            const std::string where = "written[" + std::to_string(i) + "]";
            const QJsonObject o = object(parts.at(i), where);
            WrittenPart w;
            // Unlike objective blocks, written parts do not refuse repeats, so one question may
            // have several boxes.
            w.question = text(need(o, where, "question"), join(where, "question"));
            const std::string at = where + "（第 " + w.question + " 题）";
            const auto q = known.find(w.question);
            if (q == known.end())
                fail(at, "本科目没有第 " + w.question + " 题");
            if (q->second)
                fail(at, "第 " + w.question + " 题是选择题：应放在选择题区块中");
            // Filled by page_of, which defaults to 1 when the key is missing.
            int page = 1;
            page_of(o, at, page);
            w.box = box(o, at, page);
            L.written.push_back(std::move(w));
        }
    }

    void check_overlaps()
    {
        struct Named {
            std::string name;
            PageBox box;
        };
        // Gathers every box with a readable name so that any two can be compared.
        std::vector<Named> all;
        all.push_back({"考号区域", L.candidate.box});
        for (size_t i = 0; i < L.blocks.size(); ++i) {
            const SheetRegion& r = L.blocks[i];
            all.push_back({"objective.blocks[" + std::to_string(i) + "]", {L.objective_page, r.x1, r.y1, r.x2, r.y2}});
        }
        for (size_t i = 0; i < L.written.size(); ++i)
            all.push_back(
                {"written[" + std::to_string(i) + "]（第 " + L.written[i].question + " 题）", L.written[i].box});
        // Marks are copied onto every page, so a box on any page that covers a mark position is
        // refused.
        for (int p = 1; p <= L.pages; ++p) {
            for (size_t i = 0; i < L.marks.size(); ++i) {
                const Mark& m = L.marks[i];
                // The mark's square is rounded outward by its half-size and truncated at the
                // centre. A 9-pixel mark at 50 gives 45 to 55.
                const int h = int(std::ceil(m.size / 2));
                all.push_back(
                    {"marks[" + std::to_string(i) + "]", {p, int(m.x) - h, int(m.y) - h, int(m.x) + h, int(m.y) + h}});
            }
        }
        for (size_t i = 0; i < all.size(); ++i) {
            for (size_t j = i + 1; j < all.size(); ++j) {
                // The first clashing pair found is reported under the later item's name. Because
                // the candidate area is first in the list, it is always named as the other party.
                if (overlap(all[i].box, all[j].box))
                    fail(all[j].name, "与 " + all[i].name + " 在第 " + std::to_string(all[i].box.page) + " 页重叠");
            }
        }
    }

    void check_every_question()
    {
        std::set<std::string> placed;
        for (const SheetRegion& r : L.blocks)
            placed.insert(r.numbers.begin(), r.numbers.end());
        for (const WrittenPart& w : L.written)
            placed.insert(w.question);
        // Every question of the subject must appear in some block or written part. The message
        // says whether the missing question is objective or written.
        for (const auto& [n, objective] : known) {
            if (!placed.count(n))
                fail("",
                    std::string(objective ? "选择题" : "主观题") + "第 " + n
                        + " 题在答题卡上没有位置；本科目的每道题都要有");
        }
    }
};

}  // namespace

// Keeps the order of first appearance and drops repeats, which the written part list may contain.
std::vector<std::string> SheetLayout::written_questions() const
{
    std::vector<std::string> out;
    for (const WrittenPart& w : written) {
        if (std::find(out.begin(), out.end(), w.question) == out.end())
            out.push_back(w.question);
    }
    return out;
}

LayoutRead read_layout(const std::string& json, const std::vector<LayoutQuestion>& questions)
{
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(json), &perr);
    if (perr.error != QJsonParseError::NoError) {
        // The line of the mistake, which is what an editor shows.
        const qsizetype upto = std::min<qsizetype>(perr.offset, qsizetype(json.size()));
        const auto line = 1 + std::count(json.begin(), json.begin() + upto, '\n');
        return {std::nullopt, "不是 JSON：第 " + std::to_string(line) + " 行，" + perr.errorString().toStdString()};
    }
    // Arrays and other non-object roots are refused before any field is read.
    if (!doc.isObject())
        return {std::nullopt, "不是答题卡布局：文件应为一个对象 {...}"};
    Reader r;
    for (const LayoutQuestion& q : questions)
        r.known[q.number] = q.objective;
    try {
        r.read(doc.object());
    } catch (const LayoutError& e) {
        return {std::nullopt, e.text};
    }
    // On success the error text is empty; on failure the layout is empty.
    return {std::move(r.L), {}};
}

}  // namespace velmora::intake
