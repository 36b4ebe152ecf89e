#pragma once
#include "recognition/item.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class QImage;

// Mark recognition: which option boxes of one objective question a student
// filled in on the scanned sheet. No widgets: the sheet comes in as an image.
namespace recognition {

// The letters marked, given the cells' brightness in option order. One answer
// (DAXT): the first darkest cell, when the rounded average of the others is
// more than 10 above it; a single option has nothing to compare with and
// reads unmarked. Several answers: every cell more than 10 below CKK.
QString marked_letters(bool oneAnswer, const QVector<qint16>& values, const QStringList& letters, qint16 CKK);

// Whether the eye should check the reading: the rule above stays the
// reading, but it cannot tell a faint mark from a rubbed-out one or choose
// between two marks. Close when a cell's contrast (CKK − value for several
// answers; the rounded average of the others − the darkest for one answer)
// lies from 7 to 35, near the threshold of 10 where firm pencil reads 40
// and more and paper within a few; and, with one answer, when the second
// darkest cell stands more than 10 below the rounded average of the cells
// after it and nearer the darkest than that average (two marks).
bool reading_is_close(bool oneAnswer, const QVector<qint16>& values, qint16 CKK);

// One item read: its letters and whether the reading is close.
struct Reading {
    QString letters;
    bool close = false;
};

// The sheet's pixels, copied once per picture. Lines are kept bottom-up (line
// 0 is the picture's bottom line) and a row r of the picture is read from
// line (height - r), so every cell reads exactly the pixels it always read,
// one line below the row it names.
class ShiBie {
public:
    // Copies the picture; returns the number of lines copied (0 for a null
    // picture, which leaves nothing to read).
    int load_bits(const QImage& picture);
    int width() const { return width_; }
    int height() const { return height_; }

    // Brightness of one cell: the grey of every pixel from (x+m, y+m) to
    // (x+w-m, y+h-m) inclusive, plus one each, over (w-2m)*(h-2m). Grey is
    // the whole part of 0.11 B + 0.59 G + 0.30 R, taken exactly. Blank paper
    // reads somewhat above 255. A pixel outside the picture repeats the last
    // pixel read (black before the first); a divisor of 0 or less gives 0
    // (a cell too small to have an inside).
    qint16 cell_grey(int x, int y, int w, int h, int m) const;

    // The letters marked in one item, in option order; empty when none. `CKK`
    // is the subject's blank-paper brightness (multi-answer items compare
    // against it; 0 marks nothing). An item without cells, or whose cells are
    // too small to have an inside (under five pixels with the margin of 2),
    // reads empty.
    QString read_answer(const Item& item, qint16 CKK) const;
    Reading read_item(const Item& item, qint16 CKK) const;

private:
    QByteArray bits_;  // BGRA per pixel, bottom-up lines
    int width_ = 0;
    int height_ = 0;
};

}  // namespace recognition
