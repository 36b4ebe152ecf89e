/*
 * Works out which buffer-list rows an opening covers and builds their image references and names,
 * tells whether a row's answer is the one on screen, and rewrites the completed count in the done
 * label. A selection with commas names several questions: group_for_click searches upward from the
 * clicked row for the first question, group_at needs the row itself to hold it, and both pass the
 * start row to collect, which refuses a group that would run past the list's end.
 */
#include "marking/buffer_rules.h"

#include "app/vbtext.h"
#include "marking/answer_list_model.h"
#include "marking/image_cache.h"

namespace marking {

// Commas plus one: "3,5" gives 2, "3" gives 1, and a string with no comma at all, empty included,
// gives 1.
int question_count(const QString& th_bj) { return int(th_bj.count(u',')) + 1; }

namespace {

AnswerGroup collect(const AnswerListModel& list, int first, int count)
{
    AnswerGroup g;
    // A group running past the last row comes back with complete false and no refs, e.g. first 9
    // with count 3 in a 10-row list: 9+3-1 = 11 > 10.
    if (first < 1 || first + count - 1 > list.rows())
        return g;
    g.complete = true;
    g.first = first;
    for (int r = first; r < first + count; ++r) {
        const QString kh = list.row(r).candidate;
        const QString th = list.row(r).question;
        g.refs << server_ref(list.row(r).bjId, kh, th);
        g.names << image_name(kh, th);
    }
    return g;
}

QString first_question(const QString& th_bj) { return th_bj.section(u',', 0, 0); }

}  // namespace

AnswerGroup group_for_click(const AnswerListModel& list, int row, const QString& th_bj)
{
    if (row < 1 || row > list.rows())
        return {};
    if (!th_bj.contains(u','))
        return collect(list, row, 1);
    const QString q = first_question(th_bj);
    // With "3,5", a click on a question-5 row starts the group at the nearest question-3 row at or
    // above it; if none is found, nothing opens.
    for (int r = row; r >= 1; --r) {
        if (list.row(r).question == q)
            return collect(list, r, question_count(th_bj));
    }
    return {};
}

AnswerGroup group_at(const AnswerListModel& list, int row, const QString& th_bj)
{
    if (row < 1 || row > list.rows())
        return {};
    if (!th_bj.contains(u','))
        return collect(list, row, 1);
    if (list.row(row).question != first_question(th_bj))
        return {};
    return collect(list, row, question_count(th_bj));
}

bool answer_shown(const AnswerListModel& list, int row, const QString& viewText)
{
    // With the folder separator and the extension, so that the answer of
    // question 3 is not taken for that of question 31 (…_3 is in …_31.gif).
    return viewText.contains(u'/' + image_name(list.row(row).candidate, list.row(row).question));
}

QString done_label(const QString& caption, int completed)
{
    const QStringList pieces = caption.split(u':');
    if (pieces.size() < 2)
        return caption;
    // With "已传试题:16道；完成量:3道" and 7, pieces[1] is "16道；完成量", giving "已传试题:16道；完成量:7道"; anything
    // after a third ":" is dropped.
    return QStringLiteral("已传试题:") + pieces.at(1) + u':' + QString::number(completed) + QStringLiteral("道");
}

}  // namespace marking
