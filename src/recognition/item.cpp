/*
 * Reads one comma-separated item record into an Item and derives its bounding box and the
 * rectangles of its option cells. parse_item accepts a record only when fields 0 to 9 exist, every
 * numeric field reads and the rounded far corner fits an int. option_cells divides the box by n or
 * q, depending on the layout, and lays the cells out by shifting whole sizes from x1, y1.
 * fits_cell and fits_pixel keep every value handed to QRect inside int.
 */
#include "recognition/item.h"

#include "app/vbtext.h"

#include <QVector>
#include <algorithm>
#include <cmath>
#include <limits>

namespace recognition {

namespace {

// Room for QRect's right/bottom edge (x + w - 1) as well.
bool fits_cell(double v)
{
    // Integer division, so the limit is 536870911; it applies to the cell size and to the far edge
    // of the last cell.
    constexpr double lim = std::numeric_limits<int>::max() / 4;
    return std::isfinite(v) && v > -lim && v < lim;
}

// The range a whole corner (x1, y1) reads in, so both corners take the same.
bool fits_pixel(double v)
{
    return v >= double(std::numeric_limits<int>::min()) && v <= double(std::numeric_limits<int>::max());
}

}  // namespace

QRect Item::box() const
{
    const auto whole = [](double v) {
        return int(std::clamp(
            app::round_half_even(v), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
    };
    // The clamp keeps the int conversion defined for any Item. For example, a far corner of 10.5
    // rounds to 10 and one of 11.5 rounds to 12.
    return QRect(QPoint(x1, y1), QPoint(whole(x2), whole(y2)));
}

std::optional<Item> parse_item(const QString& record)
{
    const QStringList f = record.split(u',');
    if (f.size() < 10)
        return std::nullopt;
    Item it;
    bool ok[7] = {};
    it.x1 = app::to_int(f.at(1), &ok[0]);
    it.y1 = app::to_int(f.at(2), &ok[1]);
    it.x2 = app::to_double(f.at(3), &ok[2]);
    it.y2 = app::to_double(f.at(4), &ok[3]);
    it.questions = app::to_double(f.at(5), &ok[4]);
    it.options = app::round_half_even(app::to_double(f.at(6), &ok[5]));
    it.stacked = app::to_double(f.at(7), &ok[6]) != 0.0;
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }))
        return std::nullopt;
    // The check uses the same rounding as box(), so a parsed item's box never needs its clamp.
    if (!fits_pixel(app::round_half_even(it.x2)) || !fits_pixel(app::round_half_even(it.y2)))
        return std::nullopt;
    it.kind = f.at(0);
    it.number = f.at(8);
    it.letters = f.at(9).split(u'|');
    it.full = app::to_single(app::piece(f, 10));
    // A one-answer item keeps 0 even when field 11 holds a value.
    it.partial = it.oneAnswer() ? 0.0 : app::to_single(app::piece(f, 11));
    return it;
}

QVector<QRect> option_cells(const Item& item)
{
    if (item.questions <= 0 || item.options < 1)
        return {};
    const double q = item.questions, n = item.options;
    // The stacked layout divides the width by q, and the side-by-side layout divides it by n. For
    // x1 100, x2 340 and n 4 side by side, cw is round(240 / 4), which is 60.
    const double cw = app::round_half_even((item.x2 - item.x1) / (item.stacked ? q : n));
    const double ch = app::round_half_even((item.y2 - item.y1) / (item.stacked ? n : q));
    // This is the smaller of n and the letter count. With n 4 and letters "A|B|C", three cells are
    // made.
    const qsizetype count = n < double(item.letters.size()) ? qsizetype(n) : item.letters.size();
    // The edge of the last cell is checked as a double before any int arithmetic, so i * w and i *
    // h in the loop cannot overflow.
    const double lastX = item.x1 + (item.stacked ? 0 : cw * double(count));
    const double lastY = item.y1 + (item.stacked ? ch * double(count) : 0);
    if (!fits_cell(cw) || !fits_cell(ch) || !fits_cell(lastX) || !fits_cell(lastY))
        return {};
    QVector<QRect> cells;
    cells.reserve(count);
    const int w = int(cw), h = int(ch);
    for (int i = 0; i < count; ++i) {
        if (item.stacked)
            cells.append(QRect(item.x1, item.y1 + i * h, w, h));
        else
            cells.append(QRect(item.x1 + i * w, item.y1, w, h));
    }
    return cells;
}

}  // namespace recognition
