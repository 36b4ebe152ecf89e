#include "recognition/regions.h"

#include "app/vbtext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace recognition {

namespace {

const QString kSemicolon = QStringLiteral(";");

bool is_region_kind(const QString& entry)
{
    return entry.contains(QLatin1String("DAXT")) || entry.contains(QLatin1String("DXDX"))
        || entry.contains(QLatin1String("DUXT"));
}

// Whole numbers as the item strings write them.
QString whole(double v) { return QString::number(static_cast<qint64>(app::round_half_even(v))); }

// The k-th (0-based) "|"-part of a field; empty when it has fewer.
QString part(const QString& field, qsizetype k) { return app::piece(field.split(u'|'), k); }

qint16 to_qint16(double v)
{
    if (std::isnan(v))
        return 0;  // infinities of both signs added up: no brightness
    return static_cast<qint16>(
        std::clamp(v, double(std::numeric_limits<qint16>::min()), double(std::numeric_limits<qint16>::max())));
}

}  // namespace

qint16 ckk_avg(const QString& entry)
{
    const QStringList f = entry.split(u',');
    const qsizetype count = f.size() - 2;  // fields 1 to the last but one
    if (count <= 0)
        return 0;
    // A whole-number sum, rounded after every value as it is added.
    double sum = 0;
    for (qsizetype i = 1; i <= count; ++i)
        sum = app::round_half_even(sum + app::to_double(f.at(i)));
    return to_qint16(app::round_half_even(sum / double(count)));
}

QStringList split_box(const QString& region, int minX, int minY)
{
    QStringList f = region.split(u',');
    if (f.size() < 10)
        return {};
    bool ok[5] = {};
    const double x1 = app::to_double(f.at(1), &ok[0]) - minX;
    const double y1 = app::to_double(f.at(2), &ok[1]) - minY;
    const double x2 = app::to_double(f.at(3), &ok[2]) - minX;
    const double y2 = app::to_double(f.at(4), &ok[3]) - minY;
    const int n = app::to_int(f.at(5), &ok[4]);
    // Every item takes one of the region's question numbers: a larger count
    // is no region of this sheet (and would make that many items).
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool b) { return b; }) || n < 1 || n > f.at(8).count(u'|') + 1)
        return {};
    // A corner far beyond any sheet ("1e308", or infinity) is no region
    // either: its item coordinates would not be whole numbers.
    constexpr double far = 1e15;
    if (!(std::abs(x1) <= far && std::abs(y1) <= far && std::abs(x2) <= far && std::abs(y2) <= far))
        return {};
    if (n == 1) {
        f[1] = whole(x1);
        f[2] = whole(y1);
        f[3] = whole(x2);
        f[4] = whole(y2);
        return {f.join(u',')};
    }

    const QString& kind = f.at(0);
    const bool stacked = app::to_double(f.at(7)) != 0.0;
    const bool withPartial = kind != QLatin1String("DAXT");
    const double w = std::abs(x1 - x2), h = std::abs(y1 - y2);
    const double step = app::round_half_even((stacked ? w : h) / n);
    QStringList items;
    items.reserve(n);
    for (int k = 1; k <= n; ++k) {
        const double a = (k - 1) * step, b = k * step;
        QStringList item {kind};
        if (stacked)
            item << whole(x1 + a) << whole(y1) << whole(x1 + b) << whole(y1 + h);
        else
            item << whole(x1) << whole(y1 + a) << whole(x1 + w) << whole(y1 + b);
        item << QStringLiteral("1") << f.at(6) << (stacked ? QStringLiteral("1") : QStringLiteral("0"))
             << part(f.at(8), k - 1) << f.at(9) << part(app::piece(f, 10), k - 1);
        if (withPartial)
            item << part(app::piece(f, 11), k - 1);
        items.append(item.join(u','));
    }
    return items;
}

BoxReply read_box(const QString& reply)
{
    BoxReply box;
    box.hasRegions = reply.contains(u';');
    if (!box.hasRegions)
        return box;
    QStringList regions;
    int minX = 3000, minY = 3000;
    for (const QString& entry : app::records(reply)) {
        if (entry.contains(QLatin1String("CKK"))) {
            box.CKK = ckk_avg(entry);
            box.hasCKK = true;
        } else if (is_region_kind(entry)) {
            const QStringList f = entry.split(u',');
            bool okX = false, okY = false;
            const int x = app::to_int(app::piece(f, 1), &okX);
            const int y = app::to_int(app::piece(f, 2), &okY);
            if (!okX || !okY)
                continue;  // no corner: nothing to place or split
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            regions.append(entry);
        }
    }
    box.minX = int(std::max<qint64>(qint64(minX) - 50, 1));
    box.minY = int(std::max<qint64>(qint64(minY) - 40, 1));
    for (const QString& region : regions) {
        for (const QString& item : split_box(region, box.minX, box.minY))
            box.item_str += item + kSemicolon;
    }
    return box;
}

QStringList items_of(const QString& item_str)
{
    QStringList items = app::records(item_str);
    items.removeAll(QString());
    return items;
}

QString recognise_list(const ShiBie& sheet, const QString& item_str, qint16 CKK)
{
    QString list;
    for (const QString& text : items_of(item_str)) {
        // An item that does not read still takes its row, with no letters.
        const std::optional<Item> item = parse_item(text);
        list += QStringLiteral("T") + text.section(u',', 8, 8) + u'-'
            + (item ? sheet.read_answer(*item, CKK) : QString()) + u';';
    }
    return list;
}

QList<QRect> close_items(const ShiBie& sheet, const QString& item_str, qint16 CKK)
{
    QList<QRect> boxes;
    for (const QString& text : items_of(item_str)) {
        const std::optional<Item> item = parse_item(text);
        if (item && sheet.read_item(*item, CKK).close)
            boxes.append(item->box());
    }
    return boxes;
}

}  // namespace recognition
