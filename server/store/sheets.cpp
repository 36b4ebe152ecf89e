/*
 * Builds a subject's sheet blocks from sheet_regions in (sort, id) order and splits each block's
 * question numbers on "|". Each number is then looked up as an objective question to collect its
 * marks, and kind and options come from the first question found. Blocks left incomplete are
 * dropped.
 */
#include "store/sheets.h"

#include "store/db.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace velmora {

std::vector<SheetRegion> load_sheet_regions(Db& db, std::int64_t subject)
{
    std::vector<SheetRegion> out;
    Stmt s = db.prepare(
        "SELECT x1, y1, x2, y2, layout, numbers, blank FROM sheet_regions WHERE subject_id = ? ORDER BY sort, id");
    s.args(subject);
    while (s.step()) {
        SheetRegion r;
        r.x1 = int(s.i64(0));
        r.y1 = int(s.i64(1));
        r.x2 = int(s.i64(2));
        r.y2 = int(s.i64(3));
        r.layout = int(s.i64(4));
        r.blank = int(s.i64(6));
        // SkipEmptyParts turns "1||2|" into two numbers and an empty text into none; the filter
        // below drops a block with none.
        const QStringList numbers = QString::fromStdString(s.text(5)).split(u'|', Qt::SkipEmptyParts);
        for (const QString& n : numbers)
            r.numbers.push_back(n.toStdString());
        out.push_back(std::move(r));
    }
    for (SheetRegion& r : out) {
        for (const std::string& number : r.numbers) {
            Stmt q = db.prepare("SELECT kind, options, full_mark, partial_mark FROM questions "
                                "WHERE subject_id = ? AND number = ? AND objective = 1");
            q.args(subject, number);
            // A number with no objective question adds no mark, so `full` ends up shorter than
            // `numbers` and the filter drops the block.
            if (!q.step())
                continue;
            if (r.kind.empty()) {
                r.kind = q.text(0);
                r.options = q.text(1);
            }
            r.full.push_back(q.real(2));
            r.partial.push_back(q.real(3));
        }
    }
    // A block naming a question the subject lacks is left out whole: its
    // marks would not line up with its numbers.
    std::erase_if(out, [](const SheetRegion& r) {
        // Also dropped: a block whose questions gave no options, and a rectangle with no width or
        // height.
        return r.numbers.empty() || r.full.size() != r.numbers.size() || r.options.empty() || r.x2 <= r.x1
            || r.y2 <= r.y1;
    });
    return out;
}

}  // namespace velmora
