/*
 * Presents the rows of one answer list as a Qt table model whose columns, headers and widths
 * depend on the list kind. kColumns maps each named column to its 1-based place in the buffer list
 * and in the worked list. reset rebuilds the shown column order from that table. Every cell's text
 * comes from cell, so display, tooltips, text lookups and sorting all read the same values. Public
 * methods count rows and columns from 1 and convert to Qt's 0-based indexes only when signalling
 * views.
 */
#include "marking/answer_list_model.h"

#include <QColor>
#include <algorithm>

namespace marking {

namespace {

struct ColumnPlace {
    Col col;
    int buffer;  // 1-based place in each list; 0 where the list lacks it
    int worked;
};

// The one place where both lists' columns are named.
constexpr ColumnPlace kColumns[] = {
    {Col::RowNo, 1, 1},
    {Col::Question, 2, 2},
    {Col::FullMark, 3, 3},
    {Col::Score, 4, 4},
    {Col::Name, 5, 6},
    {Col::Candidate, 6, 5},
    {Col::MarkedAt, 0, 7},
    {Col::WorkId, 7, 10},
    {Col::Flag, 8, 8},
    {Col::CjId, 9, 9},
    {Col::Downed, 10, 0},
    {Col::XxId, 11, 11},
    {Col::BjId, 12, 12},
};

QString header_text(ListKind kind)
{
    // The header order matches kColumns: header i names the column whose place in this list is i,
    // e.g. "考号" is 6 in the buffer list and 5 in the worked list.
    return kind == ListKind::Buffer
        ? QStringLiteral("行号,题号,满分,得分,姓名,考号,work_id,flag,cj_id,downed,xx_id,BJ_ID")
        : QStringLiteral("行号,题号,满分,得分,考号,姓名,阅卷时间,Flag,CJ_ID,Work_id,XX_ID,BJ_ID");
}

QList<int> widths_of(ListKind kind)
{
    // Twelve widths, one per header; the zeros hide the id, flag and time columns. Buffer widths
    // are in a finer unit than the worked list's pixels.
    if (kind == ListKind::Buffer)
        return {700, 700, 700, 700, 1000, 1000, 0, 0, 0, 0, 0, 0};
    return {55, 55, 55, 55, 80, 80, 160, 0, 0, 0, 0, 0};
}

// What a row shows in a named column.
QString cell(const AnswerRow& r, Col c)
{
    switch (c) {
    case Col::RowNo:
        return QString::number(r.rowNo);
    case Col::Question:
        return r.question;
    case Col::FullMark:
        return r.fullMark;
    case Col::Score:
        // A held row shows "问题卷" instead of its score, and sorting by score compares that text
        // too.
        return r.held == Held::No ? r.score : QStringLiteral("问题卷");
    case Col::Name:
        return r.name;
    case Col::Candidate:
        return r.candidate;
    case Col::MarkedAt:
        return r.markedAt;
    case Col::WorkId:
        return r.workId;
    case Col::Flag:
        return r.saved ? QStringLiteral("1") : QStringLiteral("0");
    case Col::CjId:
        return r.cjId;
    case Col::Downed:
        return r.downed ? QStringLiteral("1") : QStringLiteral("0");
    case Col::XxId:
        return r.xxId;
    case Col::BjId:
        return r.bjId;
    }
    return {};
}

}  // namespace

AnswerListModel::AnswerListModel(ListKind kind, QObject* parent) : QAbstractTableModel(parent), kind_(kind) { reset(); }

void AnswerListModel::reset()
{
    beginResetModel();
    headers_ = header_text(kind_).split(u',');
    widths_ = widths_of(kind_);
    columns_.clear();
    // For each place 1 to 12, the column whose place in this list is i is picked. A place of 0
    // never matches, so Buffer skips MarkedAt and Worked skips Downed, and each list gets twelve
    // columns.
    for (int i = 1; i <= headers_.size(); ++i) {
        for (const ColumnPlace& p : kColumns) {
            if ((kind_ == ListKind::Buffer ? p.buffer : p.worked) == i)
                columns_ << p.col;
        }
    }
    rows_.clear();
    endResetModel();
    // Emitted after the reset, so views apply widths once the new columns exist.
    emit widthsChanged();
}

void AnswerListModel::clearRows()
{
    // With nothing to clear, views are not reset.
    if (rows_.isEmpty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

int AnswerListModel::column(Col c) const
{
    for (const ColumnPlace& p : kColumns) {
        if (p.col == c)
            return kind_ == ListKind::Buffer ? p.buffer : p.worked;
    }
    // A place of 0 in kColumns is returned the same way, so callers read 0 as "this list lacks the
    // column".
    return 0;
}

QString AnswerListModel::header(int column) const
{
    return column >= 1 && column <= headers_.size() ? headers_.at(column - 1) : QString();
}

const AnswerRow& AnswerListModel::row(int row) const
{
    // One shared default row, so callers can read fields of a missing row without checking first.
    static const AnswerRow none;
    return has(row) ? rows_.at(row - 1) : none;
}

void AnswerListModel::appendRow(const AnswerRow& row)
{
    const int n = int(rows_.size());
    beginInsertRows({}, n, n);
    rows_ << row;
    endInsertRows();
}

void AnswerListModel::changed(int row, Col c)
{
    // A column this list lacks (0) announces nothing.
    if (const int col = column(c)) {
        const QModelIndex i = index(row - 1, col - 1);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
}

void AnswerListModel::setScore(int row, const QString& score)
{
    // An unchanged value emits nothing, which spares a repaint.
    if (!has(row) || rows_.at(row - 1).score == score)
        return;
    rows_[row - 1].score = score;
    changed(row, Col::Score);
}

void AnswerListModel::setSaved(int row, bool saved)
{
    if (!has(row) || rows_.at(row - 1).saved == saved)
        return;
    rows_[row - 1].saved = saved;
    changed(row, Col::Flag);
}

void AnswerListModel::setDowned(int row, bool downed)
{
    if (!has(row) || rows_.at(row - 1).downed == downed)
        return;
    rows_[row - 1].downed = downed;
    changed(row, Col::Downed);
}

void AnswerListModel::setDowned(const QList<int>& rows, bool downed)
{
    // first starts past the last row and last starts at 0, so last > 0 afterwards means some row
    // changed. The one signal spans the lowest to the highest changed row: rows 3 and 9 repaint 3
    // to 9, including the unchanged rows between them.
    int first = int(rows_.size()) + 1, last = 0;
    for (const int row : rows) {
        if (!has(row) || rows_.at(row - 1).downed == downed)
            continue;
        rows_[row - 1].downed = downed;
        first = std::min(first, row);
        last = std::max(last, row);
    }
    const int col = column(Col::Downed);
    if (last > 0 && col > 0)
        emit dataChanged(index(first - 1, col - 1), index(last - 1, col - 1), {Qt::DisplayRole});
}

void AnswerListModel::setHeld(int row, Held held, const QString& reason)
{
    if (!has(row))
        return;
    AnswerRow& r = rows_[row - 1];
    r.held = held;
    r.heldReason = reason;
    // Being held changes the score text, the tooltip and the colour across the row, so the whole
    // row is announced with no role list.
    emit dataChanged(index(row - 1, 0), index(row - 1, columns() - 1));
}

void AnswerListModel::setRowNo(int row, int rowNo)
{
    if (!has(row) || rows_.at(row - 1).rowNo == rowNo)
        return;
    rows_[row - 1].rowNo = rowNo;
    changed(row, Col::RowNo);
}

QString AnswerListModel::text(int row, int column) const
{
    // Out of range on either axis gives empty text.
    if (!has(row) || column < 1 || column > columns_.size())
        return {};
    return cell(rows_.at(row - 1), columns_.at(column - 1));
}

QStringList AnswerListModel::rowTexts(int row) const
{
    QStringList t;
    if (!has(row))
        return t;
    for (int c = 1; c <= columns(); ++c)
        t << text(row, c);
    return t;
}

int AnswerListModel::width(int column) const
{
    return column >= 1 && column <= widths_.size() ? widths_.at(column - 1) : 0;
}

void AnswerListModel::setWidth(int column, int width)
{
    if (column < 1 || column > widths_.size() || widths_.at(column - 1) == width)
        return;
    widths_[column - 1] = width;
    emit widthsChanged();
}

namespace {

bool all_digits(const QString& t)
{
    if (t.isEmpty())
        return false;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Whole numbers in text, compared without reading them into a number: a
// candidate number may be longer than a double holds exactly.
int compare_digits(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    // Leading zeros are skipped but the last digit is kept, so "000" compares as "0".
    while (i + 1 < a.size() && a.at(i) == u'0')
        ++i;
    while (j + 1 < b.size() && b.at(j) == u'0')
        ++j;
    const qsizetype la = a.size() - i, lb = b.size() - j;
    // Without leading zeros, the longer run of digits is the larger number: "12" against "7" gives
    // 1 by length alone. Equal lengths compare digit by digit, so "0012" equals "12".
    if (la != lb)
        return la < lb ? -1 : 1;
    return QStringView(a).mid(i).compare(QStringView(b).mid(j));
}

}  // namespace

void AnswerListModel::sortByColumn(int column, bool descending, bool digitsAsNumbers)
{
    if (column < 1 || column > headers_.size())
        return;
    const Col c = columns_.at(column - 1);
    // The row count stays the same, only the order changes, so a layout change is signalled
    // instead of a reset.
    emit layoutAboutToBeChanged();
    std::stable_sort(
        rows_.begin(), rows_.end(), [c, descending, digitsAsNumbers](const AnswerRow& a, const AnswerRow& b) {
            const QString x = cell(a, c), y = cell(b, c);
            // Digit order is used only when both texts are all digits. With it, "7" sorts before
            // "12"; as plain text, "12" comes first.
            const int cmp = digitsAsNumbers && all_digits(x) && all_digits(y)
                ? compare_digits(x, y)
                : QString::compare(x, y, Qt::CaseInsensitive);
            // Equal texts return false either way, so stable_sort keeps their earlier order.
            return descending ? cmp > 0 : cmp < 0;
        });
    emit layoutChanged();
}

int AnswerListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int AnswerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant AnswerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Out of range, this is the shared empty row.
    const AnswerRow& r = row(index.row() + 1);
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row() + 1, index.column() + 1);
    case Qt::ToolTipRole:
        // A held row's tooltip gives the reason it was held instead of the cell text.
        return r.held == Held::No ? text(index.row() + 1, index.column() + 1) : r.heldReason;
    case Qt::ForegroundRole:
        return r.held == Held::No ? QVariant() : QVariant(QColor(Qt::gray));
    default:
        return {};
    }
}

QVariant AnswerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return header(section + 1);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags AnswerListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace marking
