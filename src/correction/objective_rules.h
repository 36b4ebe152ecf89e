#pragma once
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

#include "recognition/item.h"
#include "recognition/regions.h"

// The rules of the objective sheet, pure: the region reply split into one
// item per question, the answer tables, the total of the item scores, the
// answer string of the save, and the item file of adjusted regions.
namespace correction {

// (key, letters) rows, in the order of the answer list they came from:
// "T1-A;T2-BD;" gives (T1, A), (T2, BD).
using AnswerTable = QList<QPair<QString, QString>>;

// An answer list read into a table. A list without ";" leaves `previous`.
// An entry without "-" is a key with no answer; empty entries are dropped.
AnswerTable answer_table(const QString& list, const AnswerTable& previous = {});
// The answer of key "T" + number; empty when the table has no such row.
QString answer_of(const AnswerTable& table, const QString& key);
// The row of `key` gets `letter` removed (every occurrence) when it holds it,
// else appended. A key without a row gets one. Rows are addressed by key,
// never by position.
void toggle_letter(AnswerTable& table, const QString& key, QChar letter);
// "T1-A;T2-BD;"
QString answer_list(const AnswerTable& table);
// The save's answer string: "T1='A',T2='BD';5312". Empty table: ";" + fs_id.
QString answer_string(const AnswerTable& table, qint32 fs_id);

// The region reply and the reading of items are recognition's, shared
// with the server's scan intake.
using recognition::BoxReply;
using recognition::ckk_avg;
using recognition::items_of;
using recognition::read_box;
using recognition::split_box;

// Items are read by the one reader recognition reads its cells from.
using recognition::Item;
using recognition::parse_item;

// The objective total over every item (single precision, as shown in Text2),
// each item scored by protocol::item_score, the rule the server scores by.
// Answers are found by the item's key; an item that does not read adds 0.
float sum_kgt_fs(const QString& item_str, const AnswerTable& answers, const AnswerTable& standard);
// The total as the score box shows it ("12", "7.5").
QString total_text(float total);

// Every item moved by (dx, dy); nothing when any item would leave a picture
// of width x height (x1 < 1, y1 < 1, x2 > width, y2 > height). A far corner
// written with a fraction keeps it, so the moved cells are the same size. An
// item that does not read (parse_item) stays as it is.
std::optional<QString> shift_items(const QString& item_str, int dx, int dy, int width, int height);

// The option letter of the cell that strictly contains `point` (not on its
// border), with its question key; the first item's cell when cells overlap;
// nothing when the point is in no cell.
struct CellHit {
    QString key;
    QChar letter;
};
std::optional<CellHit> cell_at(const QString& item_str, QPoint point);

// The item file of a student under the subject's cache folder; empty when
// the exam number is no plain file name ("..", separators, absolute paths,
// control characters), so nothing is written outside the folder.
// The exam number is trimmed of blanks first, as the box is; the file is the
// number + ".txt".
QString item_file_path(const QString& subjectDir, const QString& examNumber);

using recognition::close_items;
using recognition::recognise_list;
// The sheet's status line for that many close items.
QString close_status_text(qsizetype count);

}  // namespace correction
