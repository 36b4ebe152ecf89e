#pragma once
#include <QString>

namespace marking {

// An answer taken out of marking and handed to the subject leader: its
// image was reported faulty, or the teacher passed it on ("提交组长"). It
// takes no score from this teacher.
enum class Held { No, FaultyImage, Passed };

// One answer of the marking screen's lists, as the rules read and change
// it. The lists present it in their columns (AnswerListModel::text); no rule
// reads a shown text back as a number.
struct AnswerRow {
    int rowNo = 0;        // 行号: its place when the list was filled or sorted
    QString question;     // 题号
    QString fullMark;     // 满分, as the server wrote it
    QString score;        // 得分 as keyed; empty: not scored yet
    QString name;         // 姓名
    QString candidate;    // 考号
    QString markedAt;     // 阅卷时间 (the worked list only)
    QString workId;       // the server's id of this piece of work
    bool saved = false;   // flag 1: the server holds this score
    QString cjId;         // the student's result record
    bool downed = false;  // its image is in the cache (the buffer list only)
    QString xxId;         // school
    QString bjId;         // class
    Held held = Held::No;
    QString heldReason;  // why, as the teacher gave it
};

}  // namespace marking
