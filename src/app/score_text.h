#pragma once
#include <QString>
#include <optional>

// What a typed score may be, and why Enter refuses it: one rule for the
// marking screen's score box and the leader's final score on the
// correction screen, so both refuse the same texts with the same words.
namespace app {

// The messages shown beside the score box.
QString msg_enter_score();  // "请输入试题得分！"
QString msg_digits_only();  // "只能输入数字！"
QString msg_over_full();    // "输入分数大于满分！"

// A text the box may hold as a score: digits with at most one point (7,
// 7.5, 7., .5); no blanks, sign or exponent.
bool is_score_text(const QString& text);

// Enter on this text: nullopt when it may be confirmed (or the text is
// empty), else the message. A text that is no score, or one above the
// full mark, is not stored.
std::optional<QString> enter_refusal(const QString& text, const QString& fullMark);

}  // namespace app
