/*
 * Builds the request addresses of the login, exam-selection and logout steps from the Session's
 * Server_URL, School_ID, User_ID and ks_id. Every page sits under cj/ and is named through
 * page_name.
 */
#include "net/requests_login.h"

#include "app/session.h"
#include "protocol/gbk.h"
#include "protocol/pages.h"

namespace net {

namespace {
QString page(const app::Session& s, protocol::Page p)
{
    return s.Server_URL + QStringLiteral("cj/") + protocol::page_name(p);
}
}  // namespace

QString school_probe_url(const app::Session& s, const QString& token)
{
    // The token is appended unencoded, so an '&' or '#' in it changes the query.
    return page(s, protocol::Page::GetSchool) + QStringLiteral("?q=") + token;
}

QString school_lookup_url(const app::Session& s, const QString& name)
{
    // Unlike the probe, the name goes through url_encode: its GBK bytes in %XX form, with a blank
    // sent as '+'.
    return school_probe_url(s, protocol::url_encode(name));
}

QString teacher_lookup_url(const app::Session& s, const QString& name)
{
    return page(s, protocol::Page::GetJs) + QStringLiteral("?q=") + protocol::url_encode(name)
        + QStringLiteral("&xx_id=") + QString::number(s.School_ID);
}

QString login_url(const app::Session& s, const QString& name, const QString& password)
{
    // The password is form-encoded like the name: "&", "+", "%", "#" or a
    // blank would otherwise reach the server changed.
    return page(s, protocol::Page::Login) + QStringLiteral("?xx_id=") + QString::number(s.School_ID)
        + QStringLiteral("&js_name=") + protocol::url_encode(name) + QStringLiteral("&password=")
        + protocol::url_encode(password);
}

QString download_url(const app::Session& s, const QString& file)
{
    // Not built through page(), and the file name is appended unencoded.
    return s.Server_URL + QStringLiteral("cj/down/") + file;
}

QString exam_list_url(const app::Session& s)
{
    return page(s, protocol::Page::KsList) + QStringLiteral("?user_id=") + QString::number(s.User_ID)
        + QStringLiteral("&user_lb=0");
}

QString subject_url(const app::Session& s)
{
    // ks_id is appended as it is stored; the ids are written in decimal, so School_ID 12 gives
    // xx_id=12.
    return page(s, protocol::Page::KsKm1) + QStringLiteral("?ks_id=") + s.ks_id + QStringLiteral("&xx_id=")
        + QString::number(s.School_ID) + QStringLiteral("&js_id=") + QString::number(s.User_ID);
}

QString logout_url(const app::Session& s) { return page(s, protocol::Page::Logout); }

}  // namespace net
