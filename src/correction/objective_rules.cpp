/*
 * Pure helpers for the objective sheet. Answer lists such as "T1-A;T2-BD;" are read into ordered
 * key/letter tables, edited by key and written back. The total is summed over the items that
 * parse, item regions are moved or hit-tested, and the student's item file path and the status
 * line are built. Nothing here keeps state between calls.
 */
#include "correction/objective_rules.h"

#include "app/app_paths.h"
#include "app/vbtext.h"
#include "protocol/objective_item.h"
#include "recognition/shibie.h"

#include <QDir>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace correction {

namespace {

const QString kSemicolon = QStringLiteral(";");

// A coordinate as an item file keeps it: whole numbers without a point,
// fractions as short as they read back exactly.
QString decimal(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); }

}  // namespace

AnswerTable answer_table(const QString& list, const AnswerTable& previous)
{
    // So a reply with no ';', an empty one included, leaves the earlier table as it was.
    if (!list.contains(u';'))
        return previous;
    AnswerTable table;
    for (const QString& entry : app::records(list)) {
        if (entry.isEmpty())
            continue;
        // Only the first dash splits: "T3-A-B" gives key T3 with letters "A-B", and "T4" gives T4
        // with none.
        const qsizetype dash = entry.indexOf(u'-');
        if (dash < 0)
            table.append({entry, QString()});
        else
            table.append({entry.left(dash), entry.mid(dash + 1)});
    }
    return table;
}

QString answer_of(const AnswerTable& table, const QString& key)
{
    // With duplicate keys the first row wins.
    for (const auto& row : table) {
        if (row.first == key)
            return row.second;
    }
    return {};
}

void toggle_letter(AnswerTable& table, const QString& key, QChar letter)
{
    for (auto& row : table) {
        if (row.first != key)
            continue;
        // QString::remove takes out every copy of the letter, so "ABA" toggled by A becomes "B".
        if (row.second.contains(letter))
            row.second.remove(letter);
        else
            row.second.append(letter);
        return;
    }
    table.append({key, QString(letter)});
}

QString answer_list(const AnswerTable& table)
{
    QString list;
    // Every row ends in ';', so an empty table gives an empty string, which answer_table would
    // read back as no list at all.
    for (const auto& row : table)
        list += row.first + u'-' + row.second + u';';
    return list;
}

QString answer_string(const AnswerTable& table, qint32 fs_id)
{
    QStringList parts;
    parts.reserve(table.size());
    for (const auto& row : table)
        parts.append(row.first + QStringLiteral("='") + row.second + u'\'');
    return parts.join(u',') + u';' + QString::number(fs_id);
}

float sum_kgt_fs(const QString& item_str, const AnswerTable& answers, const AnswerTable& standard)
{
    float total = 0;
    for (const QString& text : items_of(item_str)) {
        const auto item = parse_item(text);
        if (!item)
            continue;
        const QString key = item->key();
        // Each item scores its own key's answer against the standard answer, with the item's full
        // and partial marks.
        total += static_cast<float>(
            protocol::item_score(answer_of(answers, key), answer_of(standard, key), item->full, item->partial));
    }
    return total;
}

QString total_text(float total)
{
    // Seven significant digits, no trailing zeros: what a single shows as text.
    return QString::number(double(total), 'g', 7);
}

std::optional<QString> shift_items(const QString& item_str, int dx, int dy, int width, int height)
{
    QString out;
    for (const QString& text : items_of(item_str)) {
        QStringList f = text.split(u',');
        if (const std::optional<Item> item = parse_item(text)) {
            // The start corner is summed in 64 bits so that a large shift cannot overflow int, and
            // the far corner stays a double so a fraction survives. Example: x1 = 5 with dx = -5
            // gives 0, which is below 1, so the whole shift is refused.
            const qint64 x1 = qint64(item->x1) + dx, y1 = qint64(item->y1) + dy;
            const double x2 = item->x2 + dx, y2 = item->y2 + dy;
            if (x1 < 1 || y1 < 1 || x2 > width || y2 > height)
                return std::nullopt;
            f[1] = QString::number(x1);
            f[2] = QString::number(y1);
            f[3] = decimal(x2);
            f[4] = decimal(y2);
        }
        // Fields past the fourth, and items that do not parse, are copied unchanged.
        out += f.join(u',') + kSemicolon;
    }
    return out;
}

std::optional<CellHit> cell_at(const QString& item_str, QPoint point)
{
    for (const QString& text : items_of(item_str)) {
        const std::optional<Item> item = parse_item(text);
        if (!item)
            continue;
        const QVector<QRect> cells = recognition::option_cells(*item);
        for (qsizetype k = 0; k < cells.size(); ++k) {
            const QRect& c = cells.at(k);
            // Edges are widened to 64 bits before width and height are added, and the comparisons
            // are strict, so a point on a border hits nothing.
            const qint64 left = c.x(), top = c.y();
            const qint64 right = left + c.width(), bottom = top + c.height();
            if (left < point.x() && point.x() < right && top < point.y() && point.y() < bottom) {
                const QString& letter = item->letters.at(k);
                // A cell without a letter is skipped, and the search goes on to later cells and
                // items.
                if (letter.isEmpty())
                    continue;
                return CellHit {item->key(), letter.at(0)};
            }
        }
    }
    return std::nullopt;
}

QString item_file_path(const QString& subjectDir, const QString& examNumber)
{
    const QString name = app::trim(examNumber);
    if (!app::is_safe_file_name(name))
        return {};
    // After the name has passed is_safe_file_name, control characters are refused as well.
    for (QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return QDir(subjectDir).filePath(name + QStringLiteral(".txt"));
}

QString close_status_text(qsizetype count)
{
    // Zero gets its own sentence instead of a count.
    if (count == 0)
        return QStringLiteral("涂卡都清楚，没有要核对的题。");
    return QStringLiteral("有 %1 道题请核对（涂得浅、擦过或涂了两个），已在答题卡上标出。").arg(count);
}

}  // namespace correction
