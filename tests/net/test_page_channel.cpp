// The page channel against the stub server: text as the page view shows it,
// error pages for failures, replacement and timeout.
#include "net/page_channel.h"
#include "net/url_encode.h"
#include "recorders.h"
#include "stub_server.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using testsupport::StubReply;
using testsupport::StubServer;

// Each test builds its own StubServer, Network and PageChannel, so no state carries from one test
// to the next.
class PageChannelTest : public QObject {
    Q_OBJECT

    static net::PageResult fetch(net::PageChannel& ch, const QString& url)
    {
        // The spy is attached before navigate, so a completed signal sent during the call is still
        // caught. If ten seconds pass without one, a default PageResult comes back, and the
        // caller's comparisons fail instead of hanging.
        QSignalSpy spy(&ch, &net::PageChannel::completed);
        ch.navigate(url);
        if (!spy.wait(10000))
            return {};
        return spy.takeFirst().at(0).value<net::PageResult>();
    }

private slots:
    // Registering PageResult lets QSignalSpy store the signal's argument as a QVariant and
    // value<>() read it back.
    void initTestCase() { qRegisterMetaType<net::PageResult>(); }

    void textAsInnerHtml()
    {
        StubServer stub;
        QVERIFY(stub.start());
        // Only the content between the BODY tags comes back, with the head and tags dropped. The
        // bare '&' is re-escaped as &amp;, as the page view's inner HTML shows it. The server sees
        // the path and query unchanged.
        stub.setReply("net_ks_list.asp",
            QString::fromUtf8("<html><head></head><BODY class=x>1,期末,0,1;ks_name;a&b</BODY></html>"));
        net::Network network;
        net::PageChannel ch(network);
        const QString url = stub.baseUrl() + "cj/net_ks_list.asp?user_id=3&user_lb=0";
        const auto r = fetch(ch, url);
        QCOMPARE(r.url, url);
        QCOMPARE(r.text, QString::fromUtf8("1,期末,0,1;ks_name;a&amp;b"));
        QCOMPARE(stub.requests(), QList<QByteArray> {"/cj/net_ks_list.asp?user_id=3&user_lb=0"});
    }

    void charsetAndPlainText()
    {
        // With no charset given, the bytes are read as GBK, so D5 C5 is 张. A '&' stays only where
        // it starts an entity reference such as &#38; or &lt;; any other '&' becomes &amp;.
        QCOMPARE(net::present_as_inner_html(QByteArray::fromHex("D5C5"), ""), QString::fromUtf8("张"));
        QCOMPARE(
            net::present_as_inner_html(QString::fromUtf8("张&amp;").toUtf8(), "utf-8"), QString::fromUtf8("张&amp;"));
        QCOMPARE(net::present_as_inner_html("a & b &#38; &lt;", "GBK"), QStringLiteral("a &amp; b &#38; &lt;"));
        // A name like R&D before the record end is no entity reference.
        QCOMPARE(net::present_as_inner_html("1,R&D;2,AT&T;3,x&amp;y;", "GBK"),
            QStringLiteral("1,R&amp;D;2,AT&amp;T;3,x&amp;y;"));
    }

    void failuresBecomeErrorPages()
    {
        StubServer stub;
        QVERIFY(stub.start());
        net::Network network;
        net::PageChannel ch(network);
        QVERIFY(fetch(ch, stub.baseUrl() + "cj/missing.asp").text.contains(QString::fromUtf8("无法找到该页")));

        // A 500 status still yields the server's own body, so the page check sees the run-time
        // error text. A missing page gives the not-found error page.
        stub.setReply("boom.asp", QString::fromUtf8("运行时错误 'x'"), 500);
        QCOMPARE(fetch(ch, stub.baseUrl() + "cj/boom.asp").text, QString::fromUtf8("运行时错误 'x'"));

        // The port comes from a server that listened and was then closed, so nothing accepts on it
        // and the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 deadPort = closed.serverPort();
        closed.close();
        QVERIFY(fetch(ch, QStringLiteral("http://127.0.0.1:%1/cj/x.asp").arg(deadPort))
                    .text.contains(QString::fromUtf8("无法显示")));
    }

    // The status line said 200, but the body never arrived whole: the part
    // that did must not pass for the reply.
    void bodyCutShortGivesUnreachablePage_data()
    {
        QTest::addColumn<bool>("stall");
        QTest::newRow("connection closed") << false;
        QTest::newRow("server stalls") << true;
    }
    void bodyCutShortGivesUnreachablePage()
    {
        QFETCH(bool, stall);
        StubServer stub;
        QVERIFY(stub.start());
        StubReply cut;
        // cutAt lands just past the first ';', so only the first record reaches the client. With
        // stall set, the connection stays open until the 300 ms timeout; otherwise the server
        // closes it. Both cases must give exactly the unreachable page with status 0.
        cut.body = net::gbk_bytes(QString::fromUtf8("12,期末考试,x,1;13,月考,x,2;ks_name;"));
        cut.cutAt = cut.body.indexOf(';') + 1;
        cut.holdAfterCut = stall;
        stub.setRawReply("net_ks_list.asp", cut);
        net::Network network;
        network.setTimeoutMs(300);
        net::PageChannel ch(network);
        const auto r = fetch(ch, stub.baseUrl() + "cj/net_ks_list.asp?user_id=3&user_lb=0");
        QVERIFY(!r.replaced);
        QCOMPARE(r.text, net::unreachable_page_text());
        QCOMPARE(r.httpStatus, 0);
    }

    void timeoutGivesUnreachablePage()
    {
        StubServer stub;
        QVERIFY(stub.start());
        // The held reply never comes, so the 300 ms timeout ends it. The result is not marked
        // replaced, because only a newer navigate replaces a request.
        StubReply hold;
        hold.hold = true;
        stub.setRawReply("slow.asp", hold);
        net::Network network;
        network.setTimeoutMs(300);
        net::PageChannel ch(network);
        const auto r = fetch(ch, stub.baseUrl() + "cj/slow.asp");
        QVERIFY(!r.replaced);
        QVERIFY(r.text.contains(QString::fromUtf8("无法显示")));
    }

    // A reply above the bound is abandoned as it arrives and ends as an
    // error page the check explains; one within it is read as usual.
    void oversizedReplyIsAbandoned()
    {
        StubServer stub;
        QVERIFY(stub.start());
        stub.setReply("big.asp", QString(4000, u'x'));
        stub.setReply("small.asp", QString(900, u'y'));
        net::Network network;
        // 4000 bytes exceed the 1000-byte bound, while 900 fit within it.
        network.setMaxReplyBytes(1000);
        net::PageChannel ch(network);
        const auto big = fetch(ch, stub.baseUrl() + "cj/big.asp");
        QVERIFY(big.text.contains(QString::fromUtf8("无法显示")));
        QVERIFY(!big.text.contains(u'x'));
        QCOMPARE(big.httpStatus, 0);
        QCOMPARE(fetch(ch, stub.baseUrl() + "cj/small.asp").text, QString(900, u'y'));
    }

    void newNavigateReplacesOld()
    {
        StubServer stub;
        QVERIFY(stub.start());
        StubReply hold;
        hold.hold = true;
        stub.setRawReply("slow.asp", hold);
        stub.setReply("fast.asp", "fast");
        net::Network network;
        net::PageChannel ch(network);
        QSignalSpy spy(&ch, &net::PageChannel::completed);
        ch.navigate(stub.baseUrl() + "cj/slow.asp");
        // Waiting until the server holds the slow request makes sure the first navigate is really
        // in flight when the second replaces it. The replaced request still completes first, with
        // its url and empty text, so it can be told apart from the live reply.
        QVERIFY(stub.waitForRequest("slow.asp"));
        ch.navigate(stub.baseUrl() + "cj/fast.asp");
        QTRY_COMPARE(spy.size(), 2);
        const auto first = spy.at(0).at(0).value<net::PageResult>();
        const auto second = spy.at(1).at(0).value<net::PageResult>();
        QVERIFY(first.replaced);
        QVERIFY(first.url.endsWith("slow.asp"));
        QVERIFY(first.text.isEmpty());
        QVERIFY(!second.replaced);
        QCOMPARE(second.text, QStringLiteral("fast"));
    }
};

QTEST_GUILESS_MAIN(PageChannelTest)
#include "test_page_channel.moc"
