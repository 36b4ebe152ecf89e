#pragma once
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// One objective item (or a whole region of several questions), read once
// from its record "DAXT,x1,y1,x2,y2,q,n,layout,number,A|B|C|D,full,partial":
// recognition reads its cells from it, the correction screen draws, scores
// and moves it.
namespace recognition {

struct Item {
    QString kind;           // DAXT: one answer; DXDX, DUXT: several
    int x1 = 0, y1 = 0;     // the corner, whole pixels (rounded halves to even)
    double x2 = 0, y2 = 0;  // the far corner as written: a fraction stays
    double questions = 0;   // q: 1 for an item, the count for a region
    double options = 0;     // n, rounded halves to even
    bool stacked = false;   // layout non-zero: options stacked down
    QString number;         // question number(s)
    QStringList letters;    // option letters in option order; "" where none
    double full = 0;        // single precision, 0 when absent
    double partial = 0;     // 0 for DAXT and when absent

    bool oneAnswer() const { return kind == QLatin1String("DAXT"); }
    QString key() const { return QStringLiteral("T") + number; }
    // x1, y1 to the far corner rounded to the pixel it falls in (halves to
    // even): right() is x2 and bottom() y2 on whole corners.
    QRect box() const;
};

// The record read; nothing when fields 0 to 9 are not all there, or when a
// coordinate, q, n or the layout is no number, or a coordinate lies beyond
// the whole numbers a pixel can take (±2^31; so "1e308" and "inf" do not
// read). The far corner is read as written, fractions and all: the cell
// sizes are divided from it before they are rounded, and a corner the
// server sends is a whole pixel anyway. Fields after the partial score are
// ignored.
std::optional<Item> parse_item(const QString& record);

// The option cells of an item in option order, each cell's size rounded
// halves to even: stacked down for a non-zero layout, side by side for
// layout 0. The sizes divide the box by the item's n; an option without a
// letter gets no cell. Empty for no options, no questions, or cells that
// would reach beyond the whole numbers of a picture.
QVector<QRect> option_cells(const Item& item);

}  // namespace recognition
