#include "net/session_end.h"

#include "app/session.h"
#include "net/page_channel.h"
#include "net/requests_login.h"
#include "protocol/markers.h"
#include "protocol/pages.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace net {

SessionEnd::SessionEnd(Network& network, QObject* parent)
    : QObject(parent), network_(network), channel_(new PageChannel(network, this))
{
    channel_->setObjectName(QStringLiteral("LogoutChannel"));
    connect(channel_, &PageChannel::completed, this, &SessionEnd::onPage);
}

void SessionEnd::send(const app::Session& s)
{
    if (!s.Server_URL.isEmpty())
        channel_->navigate(logout_url(s));
}

bool SessionEnd::holdsSession(const app::Session& s) const
{
    return !s.Server_URL.isEmpty() && !network_.cookieJar()->cookiesForUrl(QUrl(logout_url(s))).isEmpty();
}

void SessionEnd::atProgramEnd(const app::Session& s, int waitMs)
{
    if (!channel_->busy()) {
        if (!holdsSession(s))
            return;
        send(s);
    }
    QEventLoop loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    // A replaced logout reports too; the newer one is still out then.
    connect(channel_, &PageChannel::completed, &loop, [this, &loop] {
        if (!channel_->busy())
            loop.quit();
    });
    loop.exec();
}

void SessionEnd::onPage(const PageResult& r)
{
    if (r.replaced)
        return;
    switch (protocol::page_of(r.url)) {
    case protocol::Page::Logout:
        // Logout_OK comes with a Set-Cookie that clears the cookie. Any other
        // answer (the server unreachable) leaves it, so the program's end
        // asks again.
        emit replied(r.text.contains(QLatin1String(protocol::marker::logged_out)));
        break;
    default:
        break;
    }
}

}  // namespace net
