/*
 * Logs in the way the login screen does: fetch the school's teacher list, find the record whose
 * first field is the teacher id, then send that record's name with the password.
 */
#include "server_login.h"

#include "net/url_encode.h"
#include "protocol/markers.h"

#include <QSignalSpy>

namespace testsupport {

namespace {

QString fetch(net::Network& network, const QString& url)
{
    net::PageChannel channel(network);
    QSignalSpy done(&channel, &net::PageChannel::completed);
    channel.navigate(url);
    // A ten-second timeout gives an empty string, so logIn finds no record or no success marker.
    if (!done.wait(10000))
        return {};
    return done.first().first().value<net::PageResult>().text;
}

}  // namespace

bool logIn(net::Network& network, const QString& baseUrl, int school, qint64 teacher, const QString& password)
{
    const QString list
        = fetch(network, baseUrl + QStringLiteral("cj/net_get_js.asp?q=&xx_id=") + QString::number(school));
    // After the list marker, records split on ';', and section(u',', 1) keeps all text after the
    // first comma as the name.
    for (const QString& record : list.mid(int(qstrlen(protocol::marker::teacher_list))).split(u';')) {
        if (record.section(u',', 0, 0).toLongLong() != teacher)
            continue;
        const QString reply = fetch(network,
            baseUrl + QStringLiteral("cj/net_login.asp?xx_id=") + QString::number(school) + QStringLiteral("&js_name=")
                + net::url_encode(record.section(u',', 1)) + QStringLiteral("&password=") + net::url_encode(password));
        return reply.contains(QLatin1String(protocol::marker::login_ok));
    }
    return false;
}

}  // namespace testsupport
