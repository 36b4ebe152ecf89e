// The server's front: a client that reads slowly holds no thread, a flood
// of reports waits in its own queue (a few per teacher, 429 beyond), room
// under the connection cap is never made by closing a request on its way
// in, and the header limits answer as documented.
#include "demo/demo_data.h"
#include "http/report_queue.h"
#include "raw_socket.h"
#include "server_fixture.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

using namespace velmora;

namespace {

const std::string kBatch = "cj/net_user_work.asp?ks_id=1&km_id=1&js_id=1&th_bj=13";

// Reads into `got` until `enough` says so, the connection ends, or 5 s pass.
template <class Enough> void receive(int fd, std::string& got, Enough enough)
{
    char buf[4096];
    QDeadlineTimer deadline(5000);
    while (!enough(got) && !deadline.hasExpired()) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0)
            got.append(buf, size_t(n));
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            break;
        else
            QTest::qWait(5);
    }
}

// The reply's header as far as it came within 5 s (empty when none did).
std::string reply_head(int fd)
{
    std::string got;
    receive(fd, got, [](const std::string& g) { return g.find("\r\n\r\n") != std::string::npos; });
    return got;
}

// The whole reply: its header and as much body as it announces, within 5 s.
std::string whole_reply(int fd)
{
    std::string got = reply_head(fd);
    const size_t end = got.find("\r\n\r\n");
    const size_t length = got.find("Content-Length: ");
    if (end == std::string::npos || length == std::string::npos)
        return got;
    const size_t want = end + 4 + std::stoul(got.substr(length + 16));
    receive(fd, got, [want](const std::string& g) { return g.size() >= want; });
    return got;
}

int status_of(const std::string& head) { return head.rfind("HTTP/1.1 ", 0) == 0 ? std::atoi(head.c_str() + 9) : 0; }

std::string request(const std::string& target, const std::string& headers = "")
{
    return "GET /" + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

}  // namespace

class ServerFrontTest : public QObject {
    Q_OBJECT

private slots:
    void aSlowReaderHoldsNoThread()
    {
        TestServer t;  // 16 page threads
        QDir(t.dir()).mkpath("down");
        QByteArray exe(8 << 20, '\0');
        for (int i = 0; i < exe.size(); ++i)
            exe[i] = char(i * 7 + i / 4096);
        QFile f(t.dir() + "/down/kssetup.exe");
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(exe) == exe.size());
        f.close();
        t.options().downloads_dir = (t.dir() + "/down").toStdString();
        t.restart();
        const std::string cookie = t.login(demo::kZhangMing);
        const int port = t.server().port();

        // More readers of the 8 MB download than there are threads, each
        // reading nothing once its small buffer is full.
        Sockets slow;
        for (int i = 0; i < 24; ++i) {
            const int fd = connect_to(port, 4096);
            QVERIFY(fd >= 0);
            QVERIFY(send_all(fd, request("cj/down/kssetup.exe")));
            slow.fds.push_back(fd);
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(slow.fds.begin(), slow.fds.end(), has_bytes), 5000);

        httplib::Client c("127.0.0.1", port);
        c.set_url_encode(false);
        c.set_read_timeout(3, 0);  // a front whose threads wait on the readers answers after 5 s
        c.set_default_headers({{"Cookie", cookie}});
        const auto batch = c.Get(("/" + kBatch).c_str());
        QVERIFY(batch);
        QCOMPARE(batch->status, 200);
        const std::string id = QString::fromLatin1(batch->body).section(';', 1, 1).section(',', 0, 0).toStdString();
        const auto save
            = c.Get(("/cj/net_save_fs.asp?ks_id=1&km_id=1&js_id=1&js_name=x&fs_str=0,;" + id + ",5;").c_str());
        QVERIFY(save);
        QCOMPARE(save->status, 200);

        // A slow reader that reads on gets the whole file, as it is.
        const int fd = slow.fds.front();
        std::string got;
        std::vector<char> buf(64 * 1024);
        QDeadlineTimer deadline(30000);
        size_t want = 0;
        while ((want == 0 || got.size() < want) && !deadline.hasExpired()) {
            const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0)
                break;
            got.append(buf.data(), size_t(n));
            const size_t end = got.find("\r\n\r\n");
            if (want == 0 && end != std::string::npos)
                want = end + 4 + size_t(exe.size());
        }
        QVERIFY(status_of(got) == 200);
        QCOMPARE(got.size(), want);
        QVERIFY(got.compare(got.size() - exe.size(), exe.size(), exe.constData(), exe.size()) == 0);
    }

    void aReportFloodIsCappedPerTeacher()
    {
        TestServer t;
        const std::string leader = t.login(demo::kChenJing), zhang = t.login(demo::kZhangMing);
        const int port = t.server().port();
        // Distinct queries: none is answered from the cache.
        Sockets flood;
        for (int i = 0; i < 24; ++i) {
            const int fd = connect_to(port);
            QVERIFY(fd >= 0);
            QVERIFY(send_all(fd,
                request("cj/cj_score.asp?ks_id=1&km_id=1&xx_id=1&u_id=5&n=" + std::to_string(i),
                    "Cookie: " + leader + "\r\n")));
            flood.fds.push_back(fd);
        }
        // Marking is answered meanwhile, and so is another teacher's report.
        httplib::Client c("127.0.0.1", port);
        c.set_url_encode(false);
        c.set_default_headers({{"Cookie", zhang}});
        const auto batch = c.Get(("/" + kBatch).c_str());
        QVERIFY(batch && batch->status == 200);
        const auto own = c.Get("/cj/cj_score.asp?ks_id=1&km_id=1&xx_id=1&u_id=1");
        QVERIFY(own && own->status == 200);

        int ok = 0, refused = 0;
        QString refusal;
        for (int fd : flood.fds) {
            const std::string reply = whole_reply(fd);
            if (status_of(reply) == 200)
                ++ok;
            if (status_of(reply) != 429)
                continue;
            ++refused;
            refusal = QStringDecoder("GBK").decode(QByteArray::fromStdString(reply.substr(reply.find("\r\n\r\n") + 4)));
        }
        QCOMPARE(ok + refused, 24);
        QVERIFY2(ok >= 3 && refused > 0, qPrintable(QString("%1 answered, %2 refused").arg(ok).arg(refused)));
        QVERIFY2(refusal.contains("查询过于频繁，请稍候再试。") && refusal.contains("运行时错误"), qPrintable(refusal));
        // Every slot is given back once the pages are out.
        QTRY_COMPARE_WITH_TIMEOUT(t.get("cj/cj_score.asp?ks_id=1&km_id=1&xx_id=1&u_id=5&last=1").status, 200, 5000);
    }

    void reportSlotsAndTheCache()
    {
        using namespace std::chrono_literals;
        const auto q = ReportQueue::make(2, 5s, 1000);
        auto a = q->admit("u1"), b = q->admit("u1");
        QVERIFY(a && b);
        QVERIFY(!q->admit("u1"));  // a third in flight
        QVERIFY(q->admit("u2"));   // another teacher's are their own
        a.reset();
        QVERIFY(q->admit("u1"));  // a slot comes back when its page is out
        QCOMPARE(q->in_flight("u1"), 1);
        b.reset();

        const auto t0 = ReportQueue::Clock::now();
        auto page = [](size_t bytes) {
            return ReportQueue::Page {200, "text/html", {}, std::make_shared<const std::string>(bytes, 'x')};
        };
        q->keep("cj_score.asp?u_id=1", page(400), t0);
        QVERIFY(q->cached("cj_score.asp?u_id=1", t0 + 4s));
        QVERIFY(!q->cached("cj_score.asp?u_id=5", t0 + 1s));  // another scope
        QVERIFY(!q->cached("cj_score.asp?u_id=1", t0 + 5s));  // too old
        q->keep("a", page(400), t0);
        q->keep("b", page(400), t0 + 1s);
        q->keep("c", page(400), t0 + 2s);  // beyond the budget: the oldest goes
        QVERIFY(!q->cached("a", t0 + 2s));
        QVERIFY(q->cached("b", t0 + 2s) && q->cached("c", t0 + 2s));
        q->keep("huge", page(2000), t0 + 2s);  // larger than the whole cache
        QVERIFY(!q->cached("huge", t0 + 2s) && q->cached("c", t0 + 2s));
    }

    void roomIsNeverMadeFromARequestOnItsWay()
    {
        TestServer t(false);
        t.options().connections_per_address = 4;
        t.restart();
        const int port = t.server().port();
        const std::string help = request("cj/tavix_help.html");
        Sockets s;
        // A request that has begun to arrive...
        const int mine = connect_to(port);
        QVERIFY(send_all(mine, help.substr(0, 20)));
        // ...while the address opens connection after connection.
        for (int i = 0; i < 6; ++i)
            s.fds.push_back(connect_to(port));
        QTRY_VERIFY_WITH_TIMEOUT(closed_by_server(s.fds[0]) && closed_by_server(s.fds[2]), 2000);
        QVERIFY(!closed_by_server(mine));
        QVERIFY(send_all(mine, help.substr(20)));
        QCOMPARE(status_of(reply_head(mine)), 200);
        ::close(mine);

        // An address whose connections all carry a request on its way: a
        // new one closes the part whose client fell silent the longest, and
        // the others are answered.
        Sockets busy;
        for (int i = 0; i < 4; ++i) {
            busy.fds.push_back(connect_to(port));
            QVERIFY(send_all(busy.fds.back(), help.substr(0, 10)));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::count_if(s.fds.begin(), s.fds.end(), closed_by_server) == 6, 2000);
        for (int i = 1; i < 4; ++i)
            QVERIFY(send_all(busy.fds[size_t(i)], help.substr(10, 10)));
        QVERIFY(!closed_by_server(busy.fds[0]));
        busy.fds.push_back(connect_to(port));
        QTRY_VERIFY_WITH_TIMEOUT(closed_by_server(busy.fds[0]), 2000);
        for (int i = 1; i < 5; ++i) {
            QVERIFY(send_all(busy.fds[size_t(i)], help.substr(i < 4 ? 20 : 0)));
            QCOMPARE(status_of(reply_head(busy.fds[size_t(i)])), 200);
        }
    }

    void headerLimits_data()
    {
        QTest::addColumn<std::string>("headers");
        QTest::addColumn<std::string>("target");
        QTest::addColumn<int>("status");
        const std::string help = "cj/tavix_help.html";
        auto lines = [](int n) {
            std::string h;
            for (int i = 0; i < n; ++i)
                h += "X-" + std::to_string(i) + ": y\r\n";
            return h;
        };
        // Host is one of the header lines counted.
        QTest::newRow("100 header lines") << lines(99) << help << 200;
        QTest::newRow("101 header lines") << lines(100) << help << 431;
        QTest::newRow("a header line of 8 KB") << "X: " + std::string(8 * 1024 - 3, 'a') + "\r\n" << help << 200;
        QTest::newRow("a header line of 9 KB") << "X: " + std::string(9 * 1024, 'a') + "\r\n" << help << 431;
        QTest::newRow("a header line of 30 KB") << "X: " + std::string(30 * 1024, 'a') + "\r\n" << help << 431;
        std::string wide;
        for (int i = 0; i < 40; ++i)
            wide += "X-" + std::to_string(i) + ": " + std::string(900, 'a') + "\r\n";
        QTest::newRow("a header of 36 KB") << wide << help << 431;
        QTest::newRow("an address of 8192") << std::string() << help + "?q=" + std::string(8192 - 22, 'a') << 200;
        QTest::newRow("an address of 8193") << std::string() << help + "?q=" + std::string(8193 - 22, 'a') << 414;
    }

    void headerLimits()
    {
        QFETCH(std::string, headers);
        QFETCH(std::string, target);
        QFETCH(int, status);
        TestServer t(false);
        const int fd = connect_to(t.server().port());
        QVERIFY(fd >= 0);
        send_all(fd, request(target, headers));  // a refusal may come before the whole request is taken
        const std::string head = reply_head(fd);
        ::close(fd);
        QCOMPARE(status_of(head), status);
    }
};

QTEST_GUILESS_MAIN(ServerFrontTest)
#include "test_front.moc"
