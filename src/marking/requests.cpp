/*
 * Builds the marking screen's server addresses by joining the session's Server_URL, a page path
 * and a query. Shared pieces nest: exam gives ks_id and km_id, teacher adds js_id, save_query adds
 * the form-encoded teacher name, and report_tail ends the three answer reports. Teacher names,
 * th_bj, work ids and reasons go through net::url_encode. ks_id, score strings, image refs,
 * task_type and cur_gif are appended as they stand.
 */
#include "marking/requests.h"

#include "app/session.h"
#include "marking/feedback.h"
#include "net/url_encode.h"

namespace marking {

namespace {

// The path is appended with no separator, so Server_URL must already end with its own.
QString page(const app::Session& s, const char* pathAndQuery) { return s.Server_URL + QString::fromUtf8(pathAndQuery); }

QString exam(const app::Session& s)
{
    // For example, ks_id "A7" with KM_id 3 gives "ks_id=A7&km_id=3"; teacher with User_ID 12 then
    // adds "&js_id=12".
    return QStringLiteral("ks_id=") + s.ks_id + QStringLiteral("&km_id=") + QString::number(s.KM_id);
}

QString teacher(const app::Session& s) { return exam(s) + QStringLiteral("&js_id=") + QString::number(s.User_ID); }

QString save_query(const app::Session& s)
{
    return teacher(s) + QStringLiteral("&js_name=") + net::url_encode(s.JS_Name);
}

QString image_query(const app::Session& s, const QString& xx_id, const QString& ref)
{
    // The value comes first because each caller's page string ends in "xx_id=".
    return xx_id + u'&' + exam(s) + QStringLiteral("&img_txt=") + ref;
}

QString report_tail(const app::Session& s, const ReportedAnswer& a)
{
    // The order is fixed: cj_id, js_id, img_str, then the encoded js_name.
    return QStringLiteral("&cj_id=") + QString::number(a.cj_id) + QStringLiteral("&js_id=") + QString::number(s.User_ID)
        + QStringLiteral("&img_str=") + a.cur_gif + QStringLiteral("&js_name=") + net::url_encode(s.JS_Name);
}

}  // namespace

QString get_work_url(const app::Session& s) { return page(s, "cj/net_get_work.asp?") + teacher(s); }

QString user_work_url(const app::Session& s, const QString& th_bj)
{
    return page(s, "cj/net_user_work.asp?") + teacher(s) + QStringLiteral("&th_bj=") + net::url_encode(th_bj);
}

QString user_worked_url(const app::Session& s) { return page(s, "cj/net_user_worked.asp?") + teacher(s); }

QString down_st_url(const app::Session& s, const QString& xx_id, const QString& ref)
{
    return page(s, "cj/net_down_st.asp?xx_id=") + image_query(s, xx_id, ref);
}

QString down_sted_url(const app::Session& s, const QString& xx_id, const QString& ref)
{
    return page(s, "cj/net_down_sted.asp?xx_id=") + image_query(s, xx_id, ref);
}

QString status_url(const app::Session& s, const QString& th_bj, qint64 minutes, const QString& task_type)
{
    return page(s, "cj/net_get_ztmsg.asp?") + teacher(s) + QStringLiteral("&th_bj=") + net::url_encode(th_bj)
        + QStringLiteral("&n=") + QString::number(minutes) + QStringLiteral("&lb=") + task_type;
}

QString manual_save_url(const app::Session& s, const QString& fs_str)
{
    return page(s, "cj/net_save_fs.asp?") + save_query(s) + QStringLiteral("&fs_str=") + fs_str;
}

QString auto_save_url(const app::Session& s, const QString& elements)
{
    // The "0,;" head matches the one build_manual_save puts on fs_str, so both saves send the same
    // string shape.
    return page(s, "cj/net_save_fs.asp?auto_save=1&") + save_query(s) + QStringLiteral("&fs_str=0,;") + elements;
}

QString fault_image_url(const app::Session& s, const ReportedAnswer& a)
{
    // bj_id sits between the exam part and report_tail's cj_id.
    return page(s, "cj/net_post_err.asp?xx_id=") + QString::number(s.School_ID) + u'&' + exam(s)
        + QStringLiteral("&bj_id=") + QString::number(a.bj_id) + report_tail(s, a);
}

QString wrong_full_mark_url(const app::Session& s, const ReportedAnswer& a)
{
    return page(s, "cj/net_post_err.asp?xx_id=-1&") + exam(s) + report_tail(s, a);
}

QString excellent_url(const app::Session& s, const ReportedAnswer& a)
{
    return page(s, "cj/net_post_ok.asp?xx_id=-2&") + exam(s) + QStringLiteral("&bj_id=") + QString::number(a.bj_id)
        + report_tail(s, a);
}

QString pass_url(const app::Session& s, const QString& workId, const QString& reason)
{
    return page(s, "cj/net_pass.asp?") + teacher(s) + QStringLiteral("&work_id=") + net::url_encode(workId)
        + QStringLiteral("&reason=") + net::url_encode(reason);
}

QString help_url(const app::Session& s) { return page(s, "cj/tavix_help.html"); }

}  // namespace marking
