#pragma once
#include "recognition/shibie.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The region reply of a subject's sheet (its blocks of option boxes and the
// blank-paper brightness) read into one item per question, and the items
// read off a sheet. The correction screen and the server's scan intake both
// read a sheet through these, so a leader's second reading and the first
// one agree.
namespace recognition {

// Average of a CKK entry's values (fields 1 to the last but one), summed as
// whole numbers and rounded halves to even. 0 for an entry without values.
qint16 ckk_avg(const QString& entry);

// One region split into items of one question each, its corner moved by
// (-minX, -minY). A region of one question is itself, moved. Nothing for a
// region that does not read (fewer than 10 fields, a coordinate that is no
// number, no questions).
QStringList split_box(const QString& region, int minX, int minY);

// The region reply read: the items of every region (each ended by ";" in
// item_str), the CKK, and whether any region came at all.
struct BoxReply {
    bool hasRegions = false;  // the reply held ";"
    qint16 CKK = 0;           // meaningful when hasCKK
    int minX = 1, minY = 1;   // the sheet's crop corner (at least 1)
    QString item_str;         // "item;item;..."
    bool hasCKK = false;      // a CKK entry came; otherwise the screen keeps its CKK
};
BoxReply read_box(const QString& reply);
QStringList items_of(const QString& item_str);

// Every item recognised on the sheet, in order: "T" + number + "-" + letters +
// ";" each. Empty for no items, so an answer table then keeps what it had.
QString recognise_list(const ShiBie& sheet, const QString& item_str, qint16 CKK);

// The boxes (x1, y1 to x2, y2) of the items whose reading is close, in order:
// the places the leader should look at ("请核对").
QList<QRect> close_items(const ShiBie& sheet, const QString& item_str, qint16 CKK);

}  // namespace recognition
