/*
 * Serves canned HTTP/1.1 replies on localhost for tests. Bytes are buffered per socket until the
 * header block and its Content-Length body have arrived. The request is then recorded, and a reply
 * is picked by the target's last path segment and written with Connection: close. Fixed replies
 * and per-request handlers share one map of functions.
 */
#include "stub_server.h"

#include "net/url_encode.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace testsupport {

// Drops the query and keeps the last path segment: "/cj/x.asp?a=1" gives "x.asp". With no '/',
// lastIndexOf gives -1 and the whole path is kept.
QString pageOf(const QByteArray& target)
{
    QByteArray path = target;
    const qsizetype q = path.indexOf('?');
    if (q >= 0)
        path.truncate(q);
    const qsizetype slash = path.lastIndexOf('/');
    return QString::fromLatin1(path.mid(slash + 1));
}

StubServer::StubServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {}

StubServer::~StubServer() = default;

bool StubServer::start()
{
    if (!server_->listen(QHostAddress::LocalHost, 0))
        return false;
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadyRead(s); });
            // Dropping the buffer here keeps a closed socket's bytes out of buffers_, and
            // deleteLater defers deletion until after this handler.
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                buffers_.remove(s);
                s->deleteLater();
            });
        }
    });
    return true;
}

quint16 StubServer::port() const { return server_->serverPort(); }

QString StubServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(port()); }

void StubServer::setReply(const QString& page, const QString& body, int status)
{
    StubReply r;
    r.body = net::gbk_bytes(body);
    r.status = status;
    setRawReply(page, r);
}

void StubServer::setRawReply(const QString& page, const StubReply& reply)
{
    // The reply is captured by value, and a later call for the same page replaces the handler.
    handlers_[page] = [reply](const QByteArray&) { return reply; };
}

void StubServer::setHandler(const QString& page, std::function<StubReply(const QByteArray&)> fn)
{
    handlers_[page] = std::move(fn);
}

void StubServer::clearReplies() { handlers_.clear(); }

QList<QByteArray> StubServer::requestsFor(const QString& page) const
{
    QList<QByteArray> out;
    for (const QByteArray& t : requests_)
        if (pageOf(t) == page)
            out << t;
    return out;
}

QByteArray StubServer::lastRequestFor(const QString& page) const
{
    const auto list = requestsFor(page);
    return list.isEmpty() ? QByteArray() : list.last();
}

bool StubServer::waitForRequest(const QString& page, int timeoutMs)
{
    const qsizetype before = requestsFor(page).size();
    QDeadlineTimer deadline(timeoutMs);
    // Counts requests rather than checking for any, so one that came before the call does not end
    // the wait. Each spy is new and sees only later signals.
    while (requestsFor(page).size() == before && !deadline.hasExpired()) {
        QSignalSpy spy(this, &StubServer::requestReceived);
        spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    return requestsFor(page).size() > before;
}

StubRequest StubServer::lastReceivedFor(const QString& page) const
{
    // Scans from the end so the newest match wins; an empty StubRequest means none was found.
    for (qsizetype i = received_.size() - 1; i >= 0; --i)
        if (pageOf(received_.at(i).target) == page)
            return received_.at(i);
    return {};
}

QByteArray StubRequest::header(const QByteArray& name) const
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // The first matching line wins. A missing header gives an empty array, which onReadyRead
        // reads as length zero.
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QByteArray StubServer::queryValue(const QByteArray& target, const QByteArray& key)
{
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return {};
    for (const QByteArray& pair : target.mid(q + 1).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        // A pair with no '=' is skipped, and the first exact key match wins.
        if (eq >= 0 && pair.left(eq) == key)
            return pair.mid(eq + 1);
    }
    return {};
}

StubReply StubServer::replyFor(const QByteArray& target)
{
    const auto it = handlers_.constFind(pageOf(target));
    if (it == handlers_.constEnd()) {
        StubReply r;
        r.status = 404;
        r.body = "<html><body>404 Not Found</body></html>";
        return r;
    }
    return (*it)(target);
}

void StubServer::onReadyRead(QTcpSocket* socket)
{
    QByteArray& buf = buffers_[socket];
    buf += socket->readAll();
    // Returning keeps the bytes buffered; the next readyRead appends and parses again.
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    StubRequest req;
    const qsizetype lineEnd = buf.indexOf("\r\n");
    const QByteArray requestLine = buf.left(lineEnd);
    req.head = buf.mid(lineEnd + 2, end - lineEnd - 2);
    // A body (a POST) is read whole before the reply goes out.
    const qsizetype length = req.header("Content-Length").toLongLong();
    // For example, with CR LF CR LF found at offset 40 and Content-Length 10, the request is
    // handled once 54 bytes are buffered.
    if (buf.size() < end + 4 + length)
        return;
    req.body = buf.mid(end + 4, length);
    // Only this request's bytes are removed, leaving any that follow for the next parse.
    buf.remove(0, end + 4 + length);
    const QList<QByteArray> parts = requestLine.split(' ');
    req.method = parts.value(0);
    const QByteArray target = parts.size() >= 2 ? parts.at(1) : QByteArray("/");
    req.target = target;
    received_ << req;
    requests_ << target;
    const StubReply r = replyFor(target);
    // The request is recorded and signalled before any reply, so a held request still ends
    // waitForRequest.
    emit requestReceived(target);
    if (r.hold)
        return;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + (r.status == 200 ? " OK" : " Error") + "\r\n";
    out += "Content-Type: " + r.contentType + "\r\n";
    if (!r.location.isEmpty())
        out += "Location: " + r.location + "\r\n";
    out += "Content-Length: " + QByteArray::number(r.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += r.cutAt >= 0 ? r.body.left(r.cutAt) : r.body;
    socket->write(out);
    if (r.cutAt >= 0 && r.holdAfterCut)
        return;
    socket->disconnectFromHost();
}

}  // namespace testsupport
