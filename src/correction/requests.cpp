/*
 * Builds the request addresses of the correction screen and of the leader's queue and settings
 * pages from the session. Every address starts at the session's server address with a page under
 * cj/, and exam() gives each the same ks_id and km_id pair. Typed text such as the exam number,
 * the teacher's name, a blank reason and the settings question goes through url_encode; ref, the
 * lookup's th, scores, fs_str and kgt_str are put in as they are.
 */
#include "correction/requests.h"

#include "app/session.h"
#include "net/url_encode.h"

namespace correction {

namespace {

QString exam(const app::Session& s)
{
    // ks_id goes in as the text the session holds, KM_id as a number.
    return QStringLiteral("ks_id=") + s.ks_id + QStringLiteral("&km_id=") + QString::number(s.KM_id);
}

}  // namespace

QString question_list_url(const app::Session& s)
{
    return s.Server_URL + QStringLiteral("cj/net_get_th.asp?") + exam(s) + QStringLiteral("&js_id=")
        + QString::number(s.User_ID);
}

QString lookup_url(const app::Session& s, const QString& examNumber, const QString& th)
{
    // An "&" or "#" typed into the exam number must not cut the address.
    return s.Server_URL + QStringLiteral("cj/net_get_st.asp?xx_id=") + QString::number(s.School_ID) + u'&' + exam(s)
        + QStringLiteral("&xs_kh=") + net::url_encode(examNumber) + QStringLiteral("&th=") + th
        + QStringLiteral("&js_id=") + QString::number(s.User_ID);
}

QString image_url(const app::Session& s, qint32 schoolId, const QString& ref)
{
    // ref goes back unencoded, exactly as the lookup reply gave it.
    return s.Server_URL + QStringLiteral("cj/net_down_st.asp?xx_id=") + QString::number(schoolId) + u'&' + exam(s)
        + QStringLiteral("&img_txt=") + ref;
}

QString modi_save_url(const app::Session& s, const QString& fs_str)
{
    return s.Server_URL + QStringLiteral("cj/net_save_fs.asp?modi_fs=1&") + exam(s) + QStringLiteral("&js_id=")
        + QString::number(s.User_ID) + QStringLiteral("&js_name=") + net::url_encode(s.JS_Name)
        + QStringLiteral("&fs_str=") + fs_str;
}

QString box_url(const app::Session& s)
{
    return s.Server_URL + QStringLiteral("cj/net_ks_box.asp?") + exam(s) + QStringLiteral("&xx_id=")
        + QString::number(s.School_ID) + QStringLiteral("&user_id=") + QString::number(s.User_ID);
}

QString kgt_save_url(const app::Session& s, const QString& kgt_str)
{
    return s.Server_URL + QStringLiteral("cj/net_save_kgt_fs.asp?") + exam(s) + QStringLiteral("&js_id=")
        + QString::number(s.User_ID) + QStringLiteral("&kgt_str=") + kgt_str;
}

QString queue_counts_url(const app::Session& s)
{
    return s.Server_URL + QStringLiteral("cj/zg_queue.asp?") + exam(s) + QStringLiteral("&js_id=")
        + QString::number(s.User_ID);
}

QString queue_next_url(const app::Session& s, bool arbitration)
{
    // The counts address with a kind added; without the kind the reply carries the counts only.
    return queue_counts_url(s) + QStringLiteral("&kind=")
        + (arbitration ? QStringLiteral("arbit") : QStringLiteral("problem"));
}

namespace {

QString resolve_url(const app::Session& s, qint32 work_id, const char* action)
{
    // action is one of "score", "back" or "blank", from the three builders below.
    return s.Server_URL + QStringLiteral("cj/zg_resolve.asp?") + exam(s) + QStringLiteral("&js_id=")
        + QString::number(s.User_ID) + QStringLiteral("&work_id=") + QString::number(work_id)
        + QStringLiteral("&action=") + QLatin1String(action);
}

}  // namespace

QString resolve_score_url(const app::Session& s, qint32 work_id, const QString& score)
{
    return resolve_url(s, work_id, "score") + QStringLiteral("&score=") + score;
}

QString resolve_back_url(const app::Session& s, qint32 work_id) { return resolve_url(s, work_id, "back"); }

QString resolve_blank_url(const app::Session& s, qint32 work_id, const QString& reason)
{
    return resolve_url(s, work_id, "blank") + QStringLiteral("&reason=") + net::url_encode(reason);
}

QString settings_url(const app::Session& s, const QString& th)
{
    QString url = s.Server_URL + QStringLiteral("cj/zg_settings.asp?") + exam(s) + QStringLiteral("&js_id=")
        + QString::number(s.User_ID);
    // An empty th leaves the th parameter out altogether.
    if (!th.isEmpty())
        url += QStringLiteral("&th=") + net::url_encode(th);
    return url;
}

QString settings_change_url(
    const app::Session& s, const QString& th, int mode, const QString& tolerance, const QString& controlRate)
{
    // Both were checked to be digits (and a point): they go as they are.
    return settings_url(s, th) + QStringLiteral("&mode=") + QString::number(mode) + QStringLiteral("&tolerance=")
        + tolerance.trimmed() + QStringLiteral("&control_rate=") + controlRate.trimmed();
}

QString control_on_url(const app::Session& s, const QString& th, qint32 work_id, const QString& score)
{
    return settings_url(s, th) + QStringLiteral("&control=") + QString::number(work_id) + QStringLiteral("&score=")
        + score;
}

QString control_off_url(const app::Session& s, const QString& th, qint32 work_id)
{
    return settings_url(s, th) + QStringLiteral("&control_off=") + QString::number(work_id);
}

QString modi_score_string(qint32 fs_id, const QString& score)
{
    // Example: fs_id 12 and score "7.5" give "0,0;12,7.5;", the record after a leading "0,0" pair.
    return QStringLiteral("0,0;") + QString::number(fs_id) + u',' + score + u';';
}

}  // namespace correction
