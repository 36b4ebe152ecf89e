#pragma once
#include <QList>
#include <QString>
#include <optional>

// How the subject's written questions are marked, as the leader reads and
// sets them on the correction screen: once or twice (单评/双评), the
// tolerance between two marks, the share of control answers slipped into
// batches, and the control answers themselves. The reply is read by a pure
// function into plain values; what the leader keys is checked here before
// it is sent.
namespace correction {

// One written question's settings, as the list shows them.
struct QuestionSetting {
    QString th;
    QString fullMark;
    QString step;  // the finest score: "1" or "0.5"
    int mode = 1;  // 1 once, 2 twice
    QString tolerance;
    int controlRate = 0;  // percent; 0: no control answers handed out
    int controls = 0;     // control answers of the question
    friend bool operator==(const QuestionSetting&, const QuestionSetting&) = default;
};

// One control answer of the question asked about.
struct ControlAnswer {
    qint32 work_id = 0;
    QString xs_kh;
    QString score;   // the definitive score
    int marked = 0;  // teachers who marked it
    int agreed = 0;  // of them, within the tolerance of the definitive score
    friend bool operator==(const ControlAnswer&, const ControlAnswer&) = default;
};

// zg_settings.asp: "zg_settings;" then a record per written question, then
// (when a question was named) a record per control answer of it. A reply
// that does not start so is not this page's (ok false); a question record
// without a number and a control record without its answer are left out.
struct SettingsReply {
    bool ok = false;
    QList<QuestionSetting> questions;
    QList<ControlAnswer> controls;
};
SettingsReply parse_settings(const QString& reply);

// A refusal of the page as the leader reads it beside the controls: the
// server's reason without the error phrase meant for the administrator
// ("设置失败：第17题已有评分，不能再改评卷方式。"). Empty when the text is no
// refusal of this page (a connection failure, an expired login).
QString settings_refusal_text(const QString& reply);

QString mode_caption(int mode);  // "单评", "双评"

// The list's text of a control rate: "10%", or "不抽查" for 0.
QString rate_caption(int rate);

// What the leader keyed before an apply: nullopt when it may be sent.
// The tolerance is a plain decimal from 0 to the full mark; the rate a
// whole percent from 0 to 50.
std::optional<QString> tolerance_refusal(const QString& text, const QString& fullMark);
std::optional<QString> rate_refusal(const QString& text);

// A control answer's line: "26010101 定分 9，评过 3 人，一致 2 人".
QString control_caption(const ControlAnswer& c);

}  // namespace correction
