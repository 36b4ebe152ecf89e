/*
 * Reads the leader's marking-settings reply into question and control-answer records, and checks
 * and captions what the settings screen shows and sends. parse_settings walks the records after
 * the page marker and tells control answers from question lines by their first field. The refusal,
 * caption and check functions stand alone and keep no state.
 */
#include "correction/settings_rules.h"

#include "app/score_text.h"
#include "app/vbtext.h"
#include "protocol/markers.h"

#include <QRegularExpression>
#include <QStringList>

namespace correction {

namespace marker = protocol::marker;

namespace {

// A whole number; `fallback` for anything else.
int to_whole(const QString& text, int fallback = 0)
{
    // Surrounding spaces are ignored, but anything else that is not a whole int, such as "7.5" or
    // "", gives the fallback.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

}  // namespace

SettingsReply parse_settings(const QString& reply)
{
    SettingsReply r;
    const QStringList records = app::records(reply);
    // Unless the first record is the page's marker, nothing is read: ok stays false and both lists
    // stay empty.
    if (records.isEmpty() || records.first().trimmed() != QLatin1String(marker::question_settings))
        return r;
    r.ok = true;
    for (qsizetype i = 1; i < records.size(); ++i) {
        const QStringList f = app::split(records.at(i), QStringLiteral(","));
        const QString head = app::piece(f, 0).trimmed();
        if (head.isEmpty())
            continue;
        if (head == QLatin1String(marker::control_answer)) {
            ControlAnswer c;
            c.work_id = to_whole(app::piece(f, 1));
            // Without its answer a control answer cannot be ended.
            if (c.work_id <= 0)
                continue;
            c.xs_kh = app::piece(f, 2);
            c.score = app::piece(f, 3);
            c.marked = to_whole(app::piece(f, 4));
            c.agreed = to_whole(app::piece(f, 5));
            r.controls << c;
        } else {
            QuestionSetting q;
            q.th = head;
            q.fullMark = app::piece(f, 1);
            q.step = app::piece(f, 2);
            // Only a 2 means marking twice; a missing, unreadable or other value, such as 3, reads
            // as once.
            q.mode = to_whole(app::piece(f, 3), 1) == 2 ? 2 : 1;
            q.tolerance = app::piece(f, 4);
            q.controlRate = to_whole(app::piece(f, 5));
            q.controls = to_whole(app::piece(f, 6));
            r.questions << q;
        }
    }
    return r;
}

QString settings_refusal_text(const QString& reply)
{
    static const QString failed = QStringLiteral("设置失败");
    const qsizetype at = reply.indexOf(failed);
    if (at < 0)
        return {};
    QString text = reply.mid(at);
    // One line of words: a page's markup or a second line is not the reason.
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[<\\r\\n]")));
    if (end >= 0)
        text.truncate(end);
    text = text.trimmed();
    // The administrator's error phrase, in full-width brackets, is cut out of the reason wherever
    // it stands.
    text.remove(QStringLiteral("（") + QString::fromUtf8(marker::runtime_error) + QStringLiteral("）"));
    return text;
}

QString mode_caption(int mode) { return mode == 2 ? QStringLiteral("双评") : QStringLiteral("单评"); }

// Any rate of 0 or below is shown as 不抽查.
QString rate_caption(int rate) { return rate > 0 ? QString::number(rate) + u'%' : QStringLiteral("不抽查"); }

std::optional<QString> tolerance_refusal(const QString& text, const QString& fullMark)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !app::is_score_text(t) || app::enter_refusal(t, fullMark))
        return QStringLiteral("误差应为 0 到 ") + fullMark + QStringLiteral(" 之间的数！");
    return std::nullopt;
}

std::optional<QString> rate_refusal(const QString& text)
{
    const QString t = text.trimmed();
    // The trimmed text must be digits alone, so a sign, a point or an inner space is refused. A
    // digit run too long for an int fails toInt. So "007" passes as 7, but "-5" and "5.0" do not.
    bool digits = !t.isEmpty();
    for (const QChar c : t)
        digits = digits && c >= u'0' && c <= u'9';
    bool whole = false;
    const int rate = t.toInt(&whole);
    if (!digits || !whole || rate > 50)
        return QStringLiteral("质检卷比例应为 0 到 50 之间的整数（百分比）！");
    return std::nullopt;
}

QString control_caption(const ControlAnswer& c)
{
    return c.xs_kh + QStringLiteral(" 定分 ") + c.score + QStringLiteral("，评过 ") + QString::number(c.marked)
        + QStringLiteral(" 人，一致 ") + QString::number(c.agreed) + QStringLiteral(" 人");
}

}  // namespace correction
