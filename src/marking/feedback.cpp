/*
 * Turns the server's replies to the report and pass requests into plain results for the panel to
 * act on, and supplies the fixed message texts. feedback_reply decides by substring which report
 * succeeded and, for an image fault, takes the file name after "report_"; pass_reply reads the
 * work id after the passed marker; pass_refusal checks a row before any pass request is sent.
 */
#include "marking/feedback.h"
#include "protocol/markers.h"

#include "app/app_paths.h"

namespace marking {

bool fault_report_refused(const QString& cur_gif) { return cur_gif.contains(u','); }

QString fault_refused_message() { return QStringLiteral("   在同时批阅两道及以上试题时，无法反馈异常试题！   "); }

QString report_status_text() { return QStringLiteral(" 正在向服务器反馈信息，请等待... (report...)"); }

FeedbackReply feedback_reply(const QString& reply)
{
    FeedbackReply r;
    // Tested before "MF_Error", so a reply holding both counts as an image fault.
    if (reply.contains(QStringLiteral("report"))) {
        r.kind = FeedbackReply::Kind::ImageFault;
        const QString mark = QStringLiteral("report_");
        const qsizetype at = reply.indexOf(mark);
        if (at >= 0) {
            const qsizetype from = at + mark.size();
            const qsizetype next = reply.indexOf(mark, from);
            // From just after the first "report_" up to a second one or the reply's end, trimmed:
            // "report_12_3.gif" gives "12_3.gif".
            const QString name = reply.mid(from, next < 0 ? -1 : next - from).trimmed();
            // Only a cached answer image may go: the cache folder also holds
            // the journal of keyed scores.
            if (app::is_safe_file_name(name) && name.endsWith(QStringLiteral(".gif"), Qt::CaseInsensitive)) {
                r.deleteFile = name;
            } else if (!name.isEmpty()) {
                r.refusedName = name;
                r.warning = QStringLiteral("服务器给出的文件名“") + name
                    + QStringLiteral("”不是本机缓存中的文件名，没有删除任何文件。");
            }
        }
        r.message = QStringLiteral("  操作成功！\r\r  请跳过此题，批阅下一试题......                ");
        r.blankView = true;
    } else if (reply.contains(QStringLiteral("MF_Error"))) {
        r.kind = FeedbackReply::Kind::FullMark;
        r.message = QStringLiteral("  操作成功！\r\r  “满分错误”的信息已经记载，等待管理员处理......      ");
    } else {
        r.message = QStringLiteral("  操作失败！                   \r\r") + reply;
    }
    return r;
}

QString pass_refusal(const AnswerRow& row)
{
    // Held is checked first, so a held row that also has a score gets the held message.
    if (row.held != Held::No)
        return QStringLiteral("本题已经交给学科组长处理，请批阅下一试题。");
    if (!row.score.isEmpty())
        return QStringLiteral("本题已经给分，不能提交组长。\r\r若无法判分，请先删去本题得分。");
    return {};
}

QString pass_caption(const QString& reason)
{
    return reason.isEmpty() ? QStringLiteral("提交组长") : QStringLiteral("提交组长：") + reason;
}

QString pass_done_message() { return QStringLiteral("  操作成功！\r\r  本题已提交组长，请批阅下一试题......"); }

PassReply pass_reply(const QString& reply)
{
    PassReply p;
    const QString marker = QLatin1String(protocol::marker::passed);
    const qsizetype at = reply.indexOf(marker);
    if (at < 0)
        return p;
    p.ok = true;
    // "pass_ok;5": the work id up to the next separator.
    QString rest = reply.mid(at + marker.size());
    // Without ";" right after the marker, ok stays true with an empty workId, and the panel falls
    // back to the work id it sent.
    if (rest.startsWith(u';'))
        p.workId = rest.mid(1).section(u';', 0, 0).trimmed();
    return p;
}

PostOkReply post_ok_reply(const QString& reply)
{
    if (reply.contains(QLatin1String(protocol::marker::excellent_reported)))
        return {true, QStringLiteral("系统已经记载了您推荐的优秀答案！")};
    return {false, QStringLiteral("操作失败！")};
}

}  // namespace marking
