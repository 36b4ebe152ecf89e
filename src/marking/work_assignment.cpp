/*
 * Turns server replies about the work assignment and answer batches into plain values.
 * parse_assignment reads the assignment's kind from its markers or its first field, then reads its
 * items. parse_batch and parse_worked split the records and fill AnswerRows through answer_row,
 * which reads the fields both lists share. parse_work_end splits the end trailer off a batch
 * reply, and work_end_status turns it into status text. shown_score and flag_saved interpret
 * single fields.
 */
#include "marking/work_assignment.h"
#include "protocol/markers.h"

#include "app/vbtext.h"

namespace marking {

using app::piece;

namespace {

// The fields a batch record and a worked record share, in the same places:
// work_id,cj_id,name,question,full mark,candidate,score,flag. What follows
// differs (the worked list has the time marked before xx_id and BJ_ID).
AnswerRow answer_row(const QStringList& f, int rowNo)
{
    AnswerRow r;
    r.rowNo = rowNo;
    r.workId = piece(f, 0);
    r.cjId = piece(f, 1);
    r.name = piece(f, 2);
    r.question = piece(f, 3);
    r.fullMark = piece(f, 4);
    r.candidate = piece(f, 5);
    r.score = piece(f, 6);
    r.saved = flag_saved(piece(f, 7));
    return r;
}

}  // namespace

Assignment parse_assignment(const QString& reply)
{
    Assignment a;
    // The no-set marker is checked first, so a reply holding both markers counts as NoSet.
    if (reply.contains(QLatin1String(protocol::marker::no_set))) {
        a.kind = Assignment::NoSet;
        return a;
    }
    if (reply.contains(QLatin1String(protocol::marker::no_work))) {
        a.kind = Assignment::NoWork;
        return a;
    }
    const QStringList fields = app::split(reply, QStringLiteral(","));
    // Only a first field of exactly "th" means by question; any other value, empty included, means
    // by class.
    a.kind = piece(fields, 0) == QLatin1String("th") ? Assignment::ByQuestion : Assignment::ByClass;
    // The list ends with ",", so its last field is empty and is skipped. For example, "th,3,5,"
    // splits into th, 3, 5 and an empty field, and the loop reads the items 3 and 5.
    for (qsizetype i = 1; i + 1 < fields.size(); ++i) {
        const QStringList parts = fields.at(i).split(u'|');
        WorkSelector s;
        s.tag = parts.at(0);
        // An empty item (",," in the list) names no question or class: as a
        // selector its empty tag would match any selection, be checked when
        // the screen opens and make "3" a group of two, "3,".
        if (s.tag.trimmed().isEmpty())
            continue;
        // A question item reads as "第3题" for tag 3; a class item takes its caption from the text
        // after "|".
        s.caption = a.kind == Assignment::ByQuestion ? QStringLiteral("第") + s.tag + QStringLiteral("题")
                                                     : piece(parts, 1) + QStringLiteral("班");
        a.items << s;
    }
    return a;
}

QString no_set_text(const QString& examName, const QString& subjectName)
{
    return QStringLiteral("考试创建者还没有就 ") + examName + u' ' + subjectName
        + QStringLiteral(" 进行阅卷任务分配！");
}

QString no_work_text(const QString& examName, const QString& subjectName)
{
    return examName + QStringLiteral("，") + subjectName + QStringLiteral(" 没有给你分配阅卷任务！");
}

WorkEnd parse_work_end(const QString& reply, const QString& currentSelection)
{
    WorkEnd e;
    const QString withSep = QLatin1String(protocol::marker::work_end) + u';';
    const QString bare = QLatin1String(protocol::marker::work_end);
    if (!reply.contains(bare))
        return e;
    e.present = true;
    // "work_end;" is preferred to the bare marker, because only it is followed by a selection.
    QString marker = withSep;
    if (!reply.contains(withSep))
        marker = bare;
    const QStringList parts = reply.split(marker);
    const QString before = parts.at(0);
    const QString after = piece(parts, 1);
    // Any ';' before the marker means at least the progress record came with the reply.
    e.recordsBefore = before.contains(u';');
    QString selection = after;
    const QString held = QLatin1String(protocol::marker::held_by_others);
    if (const qsizetype at = after.indexOf(u';' + held); at >= 0) {
        selection = after.left(at);
        bool ok = false;
        // The count is read after the ';' and the held marker, up to the next ';'. A value that is
        // not a number, or is zero or less, gives 0.
        const int n = app::to_int(app::trim(after.mid(at + 1 + held.size()).section(u';', 0, 0)), &ok);
        e.heldByOthers = ok && n > 0 ? n : 0;
    }
    // With the bare marker the reply names no selection, so the caller's current one is used.
    e.finished = marker == withSep ? app::trim(selection) : currentSelection;
    e.rest = reply;
    // This removes the marker and everything after it, leaving the records that came before.
    e.rest.remove(marker + after);
    if (e.rest.contains(bare))  // a second trailer left by a split in between
        e.rest = before;
    return e;
}

QString work_end_status(const WorkEnd& end, const QString& taskType, const QString& classCaption)
{
    const QString& t = end.finished;
    const bool byClass = taskType == QLatin1String("BJ");
    if (end.recordsBefore) {
        // A comma means a group of questions was finished together.
        if (t.contains(u','))
            return QStringLiteral("无法同时批阅 ") + t + QStringLiteral("题了，请单独批阅某试题。");
        // Not finished while others still hold answers of it: they may
        // come back if a lease runs out.
        if (end.heldByOthers > 0)
            return (byClass ? classCaption : QStringLiteral("第") + t + QStringLiteral("题"))
                + QStringLiteral("已上传的试题都已分发，其余 ") + QString::number(end.heldByOthers)
                + QStringLiteral(" 道正由其他老师批阅。");
        if (!byClass)
            return QStringLiteral("第") + t + QStringLiteral("题已上传的试题已批阅完成。");
        return classCaption + QStringLiteral("已上传的试题已批阅完成。");
    }
    if (!byClass)
        return QStringLiteral("第") + t + QStringLiteral("题图片还没有上传，请等待。");
    return classCaption + QStringLiteral("图片还没有上传，请等待。");
}

QString shown_score(const QString& field)
{
    bool ok = false;
    const double v = app::to_double(field, &ok);
    // The comparison is numeric, so "0.0010" is hidden just as "0.001" is. A field that is not a
    // number is shown as it stands.
    return ok && v == 0.001 ? QString() : field;
}

Batch parse_batch(const QString& reply)
{
    Batch b;
    const QStringList recs = app::split(reply, QStringLiteral(";"));
    // A reply without ';' gives an empty batch, with hasProgress false.
    if (!reply.contains(u';'))
        return b;
    b.hasProgress = true;
    b.progress = recs.at(0);
    // Record 0 is the progress record and the empty last record after the final ';' is skipped, so
    // row numbers start at 1.
    for (qsizetype i = 1; i + 1 < recs.size(); ++i) {
        // work_id,cj_id,name,question,full mark,candidate,score,flag,xx_id,BJ_ID
        const QStringList f = recs.at(i).split(u',');
        AnswerRow r = answer_row(f, int(i));
        r.score = shown_score(r.score);
        r.xxId = piece(f, 8);
        r.bjId = piece(f, 9);
        b.rows << r;
    }
    return b;
}

QList<AnswerRow> parse_worked(const QString& reply)
{
    QList<AnswerRow> rows;
    if (!reply.contains(u';'))
        return rows;
    const QStringList recs = app::records(reply);
    for (qsizetype i = 0; i < recs.size(); ++i) {
        // work_id,cj_id,name,question,full mark,candidate,score,flag,marked at,xx_id,BJ_ID
        const QStringList f = recs.at(i).split(u',');
        // The worked list has no progress record, so record i becomes row i+1.
        AnswerRow r = answer_row(f, int(i + 1));
        r.markedAt = piece(f, 8);
        r.xxId = piece(f, 9);
        r.bjId = piece(f, 10);
        rows << r;
    }
    return rows;
}

bool flag_saved(const QString& flag)
{
    bool ok = false;
    const double v = app::to_double(flag, &ok);
    // "0" and "0.0" read as unsaved; an empty or non-numeric flag counts as saved.
    return !(ok && v == 0);
}

}  // namespace marking
