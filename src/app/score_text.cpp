#include "app/score_text.h"

#include "app/vbtext.h"

#include <QRegularExpression>

namespace app {

QString msg_enter_score() { return QStringLiteral("请输入试题得分！"); }
QString msg_digits_only() { return QStringLiteral("只能输入数字！"); }
QString msg_over_full() { return QStringLiteral("输入分数大于满分！"); }

bool is_score_text(const QString& text)
{
    // Only what the server stores: a sign or an exponent reads as a number
    // too, but "-3" would pass the full-mark check and "1e1" would be
    // refused by the server long after the teacher has moved on.
    static const QRegularExpression re(QStringLiteral(R"(^([0-9]+\.?[0-9]*|\.[0-9]+)$)"));
    return re.match(text).hasMatch();
}

std::optional<QString> enter_refusal(const QString& text, const QString& fullMark)
{
    if (text.isEmpty())
        return std::nullopt;
    if (!is_score_text(text))
        return msg_digits_only();
    bool fullOk = false;
    const float full = to_single(fullMark, &fullOk);
    if (fullOk && static_cast<float>(to_double(text)) - full > 0.0f)
        return msg_over_full();
    return std::nullopt;
}

}  // namespace app
