/*
 * Reads the leader's queue replies into QueueReply and QueueCounts values and builds the texts and
 * checks around a queue item. parse_queue walks the records in order: the counts record must come
 * first, only the first arbitration or problem record becomes the item, and teacher_mark records
 * after it add marker scores to an arbitration item. parse_resolved reads only the first record. A
 * score final_score_refusal accepts is sent in the form final_score_text gives.
 */
#include "correction/queue_rules.h"

#include "app/score_text.h"
#include "app/vbtext.h"
#include "correction/replies.h"
#include "protocol/markers.h"

#include <QStringList>
#include <cmath>

namespace correction {

namespace marker = protocol::marker;

namespace {

// A whole number in 32 bits; 0 for anything else.
qint32 to_id(const QString& text)
{
    // toInt fails on decimals and on values past 32 bits, so "3.5" and "99999999999" both give 0,
    // which item_of treats as no answer.
    bool ok = false;
    const qint32 v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// "zg_queue,A,P" or "resolve_ok,A,P": the counts; a count that is no
// number reads as 0.
QueueCounts counts_of(const QStringList& f) { return {to_id(app::piece(f, 1)), to_id(app::piece(f, 2))}; }

std::optional<QueueItem> item_of(const QStringList& f)
{
    QueueItem item;
    // parse_queue passes only the two item heads here, so anything other than the arbitration
    // marker is a problem paper.
    item.kind = f.first() == QLatin1String(marker::arbitration) ? QueueKind::Arbitration : QueueKind::Problem;
    item.work_id = to_id(app::piece(f, 1));
    // Without the answer there is nothing to resolve, nor an image to show.
    if (item.work_id <= 0 || app::piece(f, 9).isEmpty())
        return std::nullopt;
    item.cj_id = to_id(app::piece(f, 2));
    item.schoolId = to_id(app::piece(f, 3));
    item.th = app::piece(f, 4);
    item.fullMark = app::piece(f, 5);
    item.step = app::piece(f, 6);
    item.xs_kh = app::piece(f, 7);
    item.name = app::piece(f, 8);
    item.ref = app::piece(f, 9);
    item.img_file = image_file_of(item.ref);
    // Field 10 means different things by kind: the tolerance for arbitration, the reason for a
    // problem paper, whose teacher and time follow in fields 11 and 12.
    if (item.kind == QueueKind::Arbitration) {
        item.tolerance = app::piece(f, 10);
    } else {
        item.reason = app::piece(f, 10);
        item.teacher = app::piece(f, 11);
        item.time = app::piece(f, 12);
    }
    return item;
}

}  // namespace

QueueReply parse_queue(const QString& reply)
{
    QueueReply r;
    for (const QString& record : app::records(reply)) {
        const QStringList f = app::split(record, QStringLiteral(","));
        const QString head = app::piece(f, 0);
        if (head == QLatin1String(marker::leader_queue)) {
            r.ok = true;
            r.counts = counts_of(f);
        } else if (!r.ok) {
            // Leaves ok false and the counts at zero when the first record is anything but the
            // counts.
            break;  // the counts come first, or this is no queue reply
        } else if (head == QLatin1String(marker::arbitration) || head == QLatin1String(marker::problem_paper)) {
            // Only the first item record is read; later ones are skipped.
            if (!r.item)
                r.item = item_of(f);
        } else if (head == QLatin1String(marker::teacher_mark) && r.item && r.item->kind == QueueKind::Arbitration) {
            r.item->scores << MarkerScore {app::piece(f, 1), app::piece(f, 2)};
        }
    }
    return r;
}

std::optional<QueueCounts> parse_resolved(const QString& reply)
{
    // Only the first ";"-record counts: "resolve_ok,2,5;..." gives 2 for arbitration and 5 for
    // problem papers.
    const QStringList f = app::split(app::piece(app::split(reply, QStringLiteral(";")), 0), QStringLiteral(","));
    if (app::piece(f, 0) != QLatin1String(marker::resolved))
        return std::nullopt;
    return counts_of(f);
}

QString queue_caption(QueueKind kind, int count)
{
    const QString name = kind == QueueKind::Arbitration ? QStringLiteral("待仲裁") : QStringLiteral("问题卷");
    return name + QStringLiteral(" (") + QString::number(count) + u')';
}

QString item_summary(const QueueItem& item)
{
    QString text = QStringLiteral("第") + item.th + QStringLiteral("题 ") + item.xs_kh;
    if (!item.name.isEmpty())
        text += u' ' + item.name;
    text += QStringLiteral("：");
    if (item.kind == QueueKind::Arbitration) {
        QStringList scores;
        for (const MarkerScore& s : item.scores)
            scores << s.teacher + u' ' + s.score + QStringLiteral("分");
        text += scores.join(QStringLiteral("，")) + QStringLiteral("；误差 ") + item.tolerance + QStringLiteral("分");
    } else {
        text += item.teacher + QStringLiteral(" 提交：") + item.reason;
        if (!item.time.isEmpty())
            text += QStringLiteral("（") + item.time + QStringLiteral("）");
    }
    return text + QStringLiteral("；满分 ") + item.fullMark;
}

std::optional<QString> final_score_refusal(const QString& text, const QString& fullMark, const QString& step)
{
    // The marking screen's rule first: digits with one point at most, not
    // above the full mark; then what only the leader's box adds.
    if (text.isEmpty())
        return app::msg_enter_score();
    if (auto why = app::enter_refusal(text, fullMark))
        return why;
    bool stepOk = false;
    // A step that is no number or not above 0 skips the multiple check, so any score up to the
    // full mark passes.
    const double s = app::to_double(step, &stepOk);
    if (stepOk && s > 0) {
        const double units = app::to_double(text) / s;
        // 7.5 over 0.5 is 15 exactly; a keyed 7.3 is 14.6 units, off by far
        // more than a rounding error of the division.
        if (std::abs(units - std::round(units)) > 1e-6)
            return QStringLiteral("输入分数应为 ") + step + QStringLiteral(" 的整数倍！");
    }
    return std::nullopt;
}

// Up to 15 significant digits, no trailing zeros: "7." gives "7", ".5" gives "0.5", "07.50" gives
// "7.5".
QString final_score_text(const QString& text) { return QString::number(app::to_double(text), 'g', 15); }

std::optional<QString> blank_reason_refusal(const QString& reason)
{
    // A reason of spaces only counts as empty.
    if (reason.trimmed().isEmpty())
        return QStringLiteral("按空白卷处理须填写理由！");
    return std::nullopt;
}

QString queue_empty_text(QueueKind kind)
{
    return kind == QueueKind::Arbitration ? QStringLiteral("没有待仲裁的答卷。")
                                          : QStringLiteral("没有待处理的问题卷。");
}

}  // namespace correction
