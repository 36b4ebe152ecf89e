// Who may ask: pages of a teacher's work need that teacher's session, login
// guessing is paced, and slow or greedy connections cannot starve the
// others. Also the checks of what a teacher sends (scores, ids, names).
#include "auth/sessions.h"
#include "demo/demo_data.h"
#include "pages/pages.h"
#include "protocol/gbk.h"
#include "raw_socket.h"
#include "server_fixture.h"

#include <httplib.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

using namespace velmora;

namespace {

const std::string kBatch = "cj/net_user_work.asp?ks_id=1&km_id=1&js_id=1&th_bj=13";

// Everything a refused request could have changed.
QString footprint(TestServer& t)
{
    return QString::number(t.server().query_int("SELECT COUNT(*) FROM handouts")) + "/"
        + QString::number(t.server().query_int("SELECT COUNT(*) FROM scores")) + "/"
        + QString::number(t.server().query_int("SELECT COUNT(*) FROM score_log")) + "/"
        + QString::number(t.server().query_int("SELECT COUNT(*) FROM corrections")) + "/"
        + QString::number(t.server().query_int("SELECT COUNT(*) FROM feedback"));
}

std::string login_target(int school, const QString& name, const std::string& password)
{
    return "cj/net_login.asp?xx_id=" + std::to_string(school) + "&js_name=" + enc(name) + "&password=" + password;
}

}  // namespace

class ServerSessionsTest : public QObject {
    Q_OBJECT

private slots:
    void everyPageButTheOpenOnesNeedsASession()
    {
        TestServer t;
        // A page added to the routes without a thought is closed.
        for (const auto& [name, page] : pages()) {
            const Fetched f = t.get_as("cj/" + name + "?ks_id=1&km_id=1&js_id=1&user_id=1&u_id=1&xx_id=1", "");
            QVERIFY2((f.status == 401) == page_needs_session(name), name.c_str());
        }
        for (const char* open : {"net_get_school.asp", "net_get_js.asp", "tavix_help.html", "net_login.asp"})
            QVERIFY2(!page_needs_session(open), open);
        // The refusal is an error page the client explains: log in again.
        const Fetched f = t.get_as(kBatch, "");
        QVERIFY(f.text.contains("运行时错误") && f.text.contains("请重新登录"));
    }

    void anotherTeachersWorkIsRefusedAndUnchanged_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("owner");     // whose work the target is
        QTest::addColumn<int>("intruder");  // 0: no session at all
        QTest::addColumn<int>("status");
        const struct {
            const char* name;
            std::string target;
            int owner;
        } pages[] = {
            {"batch", kBatch, demo::kZhangMing},
            {"worked list", "cj/net_user_worked.asp?ks_id=1&km_id=1&js_id=1", demo::kZhangMing},
            {"image", "cj/net_down_st.asp?xx_id=1&ks_id=1&km_id=1&img_txt=1%5C26010101_13.txt", demo::kZhangMing},
            {"save", "cj/net_save_fs.asp?ks_id=1&km_id=1&js_id=1&js_name=x&fs_str=0,;1,3;", demo::kZhangMing},
            {"correction", "cj/net_save_fs.asp?modi_fs=1&ks_id=1&km_id=1&js_id=5&js_name=x&fs_str=0,0;1,2;",
                demo::kChenJing},
            {"report", "cj/cj_score.asp?ks_id=1&km_id=1&xx_id=1&u_id=1", demo::kZhangMing},
        };
        for (const auto& p : pages) {
            QTest::addRow("%s, no session", p.name) << QString::fromStdString(p.target) << p.owner << 0 << 401;
            // 王芳 marks 数学 only: 张明's image is not hers to see.
            const int other = p.owner == demo::kZhangMing ? demo::kWangFang : demo::kZhangMing;
            QTest::addRow("%s, another teacher's session", p.name)
                << QString::fromStdString(p.target) << p.owner << other << 403;
        }
        QTest::addRow("report of another school, own session")
            << "cj/cj_score.asp?ks_id=1&km_id=1&xx_id=2&u_id=1" << demo::kZhangMing << demo::kZhangMing << 403;
        QTest::addRow("a teacher who does not exist")
            << "cj/net_get_work.asp?ks_id=1&km_id=1&js_id=999" << 999 << 0 << 401;
    }
    void anotherTeachersWorkIsRefusedAndUnchanged()
    {
        QFETCH(QString, target);
        QFETCH(int, owner);
        QFETCH(int, intruder);
        QFETCH(int, status);
        TestServer t;
        // Answer 1 (26010101, question 13) is handed to 张明 first.
        QVERIFY(t.text(kBatch).contains(";1,1,"));
        const QString before = footprint(t);
        const Fetched f = t.get_as(target.toStdString(), intruder ? t.login(intruder) : std::string());
        QCOMPARE(f.status, status);
        QVERIFY2(f.text.contains("运行时错误") && f.text.contains("请重新登录"), qPrintable(f.text));
        QCOMPARE(footprint(t), before);
        // The owner's own session gets the page.
        if (owner != 999 && !target.contains("xx_id=2")) {
            const Fetched mine = t.get_as(target.toStdString(), t.login(owner));
            QCOMPARE(mine.status, 200);
            QVERIFY2(!mine.text.contains("运行时错误"), qPrintable(mine.text));
        }
    }

    // The scanned objective sheet carries every answer of a student: only
    // the subject's leaders get it, whoever else asks by a guessed number.
    void sheetsAreTheLeadersOnly_data()
    {
        QTest::addColumn<int>("teacher");
        QTest::addColumn<int>("status");
        QTest::newRow("the leader") << demo::kChenJing << 200;
        QTest::newRow("a marker of the subject") << demo::kWangFang << 403;
        QTest::newRow("a marker of another subject") << demo::kZhangMing << 403;
        QTest::newRow("a teacher of another school") << demo::kSunLi << 403;
    }
    void sheetsAreTheLeadersOnly()
    {
        QFETCH(int, teacher);
        QFETCH(int, status);
        TestServer t;
        const Fetched f
            = t.get_as("cj/net_down_st.asp?xx_id=1&ks_id=1&km_id=2&img_txt=1%5C26010101_00.txt", t.login(teacher));
        QCOMPARE(f.status, status);
        QCOMPARE(f.text.startsWith("/9j/"), status == 200);
    }

    // The check and the page place a candidate number holding "_" alike: a
    // piece of another school's sheet stays refused.
    void aCandidateNumberWithAnUnderscoreIsPlacedOnce()
    {
        TestServer t;
        t.server().exec_sql("UPDATE students SET kh = '2601_0101' WHERE kh = '26010101'");
        const std::string piece = "cj/cj_dtk.asp?dtk=" + enc("D:\\web\\cj\\ks_img\\1_1\\2601_0101_13.txt,13,1,x,1,");
        QCOMPARE(t.get_as(piece, t.login(demo::kSunLi)).status, 403);
        const Fetched own = t.get_as(piece, t.login(demo::kZhangMing));
        QCOMPARE(own.status, 200);
        QVERIFY(own.text.startsWith("/9j/"));
    }

    void sessionCookieEndsAfterADayUnused()
    {
        TestServer t;
        const Fetched login = t.get_as(login_target(1, "张明", "demo123"), "");
        QVERIFY(login.text.startsWith("School_Name398685,1,"));
        QVERIFY(login.set_cookie.find("HttpOnly") != std::string::npos);
        const std::string cookie = login.set_cookie.substr(0, login.set_cookie.find(';'));
        const std::string token = cookie.substr(cookie.find('=') + 1);
        QVERIFY(token.size() >= 22);  // at least 128 bits, base64
        // Kept only hashed: the store does not hold the token.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM sessions WHERE token_hash = '" + token + "'"), 0);
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM sessions"), 1);

        // Used within a working day, it goes on; unused for one, it ends.
        t.server().advance_clock(kSessionIdleSeconds - 60);
        QCOMPARE(t.get_as(kBatch, cookie).status, 200);
        t.server().advance_clock(kSessionIdleSeconds + 1);
        QCOMPARE(t.get_as(kBatch, cookie).status, 401);
        QCOMPARE(t.get_as(kBatch, "velmora_session=forged").status, 401);
    }

    // A session ends on logout, after a marking day in use, and when its
    // teacher has logged in more often since; an admin ends them all.
    void sessionsEnd()
    {
        TestServer t;
        std::vector<std::string> cookies;
        for (int i = 0; i <= kSessionsPerTeacher; ++i)
            cookies.push_back(t.login(demo::kZhangMing));
        QCOMPARE(t.get_as(kBatch, cookies[0]).status, 401);  // the oldest ended
        for (int i = 1; i <= kSessionsPerTeacher; ++i)
            QCOMPARE(t.get_as(kBatch, cookies[i]).status, 200);

        const Fetched out = t.get_as("cj/net_logout.asp", cookies[1]);
        QCOMPARE(out.text, QString("Logout_OK"));
        QVERIFY(out.set_cookie.find("Max-Age=0") != std::string::npos);
        QCOMPARE(t.get_as(kBatch, cookies[1]).status, 401);
        QCOMPARE(t.get_as(kBatch, cookies[2]).status, 200);
        QCOMPARE(t.get_as("cj/net_logout.asp", "").text, QString("Logout_OK"));  // none to end: said the same

        for (int h = 1; h < 16; ++h) {
            t.server().advance_clock(3600);
            QCOMPARE(t.get_as(kBatch, cookies[2]).status, 200);
        }
        t.server().advance_clock(3601);
        QCOMPARE(t.get_as(kBatch, cookies[2]).status, 401);

        const std::string mine = t.login(demo::kZhangMing), hers = t.login(demo::kLiHua);
        QCOMPARE(end_teacher_sessions(t.options().db_path, demo::kZhangMing), 1);
        QCOMPARE(t.get_as(kBatch, mine).status, 401);
        QCOMPARE(t.get_as("cj/net_get_work.asp?ks_id=1&km_id=1&js_id=2", hers).status, 200);
    }

    // Feedback only on an answer the teacher holds or scored, or as the
    // subject's leader; a flood of it is cut off.
    void feedbackStaysWithinReach_data()
    {
        QTest::addColumn<int>("teacher");
        QTest::addColumn<int>("status");
        QTest::newRow("the teacher holding it") << demo::kZhangMing << 200;
        QTest::newRow("the subject's leader") << demo::kChenJing << 200;
        QTest::newRow("a marker of another subject") << demo::kWangFang << 403;
        QTest::newRow("a teacher of another school") << demo::kSunLi << 403;
    }
    void feedbackStaysWithinReach()
    {
        QFETCH(int, teacher);
        QFETCH(int, status);
        TestServer t;
        QVERIFY(t.text(kBatch).contains(";1,1,"));  // answer 1 of result 1 is handed to 张明
        const std::string js = std::to_string(teacher);
        for (const std::string& target :
            {"cj/net_post_err.asp?xx_id=-1&ks_id=1&km_id=1&cj_id=1&js_id=" + js + "&img_str=26010101_13.gif",
                "cj/net_post_ok.asp?xx_id=-2&ks_id=1&km_id=1&bj_id=1&cj_id=1&js_id=" + js
                    + "&img_str=26010101_13.gif"}) {
            const Fetched f = t.get_as(target, t.login(teacher));
            QCOMPARE(f.status, status);
        }
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM feedback"), status == 200 ? 2 : 0);
    }
    void feedbackFloodsAreCutOff()
    {
        TestServer t;
        QVERIFY(t.text(kBatch).contains(";1,1,"));
        const std::string post = "cj/net_post_ok.asp?xx_id=-2&ks_id=1&km_id=1&bj_id=1&cj_id=1&js_id=1&img_str=a_13.gif";
        for (int i = 0; i < 60; ++i)
            QCOMPARE(t.get(post).status, 200);
        const Fetched refused = t.get(post);
        QCOMPARE(refused.status, 429);
        QVERIFY2(refused.text.contains("反馈过于频繁"), qPrintable(refused.text));
        t.server().advance_clock(61);
        QCOMPARE(t.get(post).status, 200);
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM feedback"), 61);
    }

    // Report pages only of an exam the teacher's school sits: the answer
    // key of another school's exam stays there.
    void reportsOfAnExamTheSchoolDoesNotSitAreRefused()
    {
        TestServer t;
        const Fetched f = t.get("cj/cj_answer.asp?ks_id=1&km_id=1&xx_id=2&u_id=6");
        QCOMPARE(f.status, 403);
        QVERIFY2(f.text.contains("没有参加这次考试"), qPrintable(f.text));
        QCOMPARE(t.get("cj/cj_answer.asp?ks_id=1&km_id=1&xx_id=1&u_id=1").status, 200);
    }

    void guessingIsPacedAndTheRightPasswordWorksAfterTheDelay()
    {
        TestServer t;
        const std::string right = login_target(1, "张明", "demo123");
        const std::string wrong = login_target(1, "张明", "guess");
        const std::string nobody = login_target(1, "无名", "guess");
        for (int i = 0; i <= LoginGuard::kPair.free; ++i) {
            // A wrong name and a wrong password are told alike.
            QCOMPARE(t.text(nobody), t.text(wrong));
        }
        const QString refused = t.text(right);
        QVERIFY2(refused.startsWith("login_failed：登录失败的次数太多，请") && refused.contains("秒后再试"),
            qPrintable(refused));
        // The unknown name is paced the same (the seconds may have moved on).
        QVERIFY(t.text(nobody).startsWith("login_failed：登录失败的次数太多，请"));
        t.server().advance_clock(int(LoginGuard::kPair.first) + 1);
        QVERIFY(t.text(right).startsWith("School_Name398685"));
    }

    // Two servers over one database (processes behind a load balancer)
    // pace one guesser alike: guessing on one counts on the other.
    void guessingIsPacedAcrossServers()
    {
        TestServer t;
        velmora::ServerOptions other = t.options();
        other.demo = false;
        other.port = 0;
        velmora::Server second(other);
        const int port = second.start();
        for (int i = 0; i <= LoginGuard::kPair.free; ++i)
            QVERIFY(t.text(login_target(1, "张明", "guess")).contains("用户名称或登录密码错误"));
        httplib::Client c("127.0.0.1", port);
        c.set_url_encode(false);
        const auto paced = c.Get(("/" + login_target(1, "张明", "demo123")).c_str());
        QVERIFY(paced);
        QVERIFY(protocol::from_gbk(QByteArray::fromStdString(paced->body)).contains("登录失败的次数太多"));
        second.stop();
    }

    // The pace of guessing as a guesser, a teacher and a school meet it.
    void guessingIsSlowedNeverLocked()
    {
        // One try, counted wrong when it was let in; the wait otherwise.
        auto guess = [](LoginGuard& g, const std::string& who, const std::string& from, std::int64_t now) {
            const std::int64_t wait = g.admit(who, from, now);
            if (wait == 0)
                g.done(who, from, false, now);
            return wait;
        };
        const std::int64_t t0 = 1'000'000;
        {
            // Someone guessing at 张明 from elsewhere never keeps her out:
            // her right password from her own address goes in at once.
            LoginGuard g;
            for (int i = 0; i < 200; ++i)
                guess(g, "t1", "10.0.0.9", t0 + i);
            QVERIFY(g.admit("t1", "10.0.0.9", t0 + 200) > 0);
            QCOMPARE(g.admit("t1", "10.0.0.1", t0 + 200), 0);
        }
        {
            // The guesser's delay doubles towards its ceiling; waiting it out
            // each time buys a few tries an hour; a quiet day forgets it.
            LoginGuard g;
            std::int64_t now = t0;
            for (int i = 0; i < LoginGuard::kPair.free; ++i)
                QCOMPARE(guess(g, "t1", "a", now), 0);
            for (std::int64_t expected = LoginGuard::kPair.first; expected <= 512; expected *= 2) {
                QCOMPARE(guess(g, "t1", "a", now), 0);
                QCOMPARE(g.admit("t1", "a", now), expected);
                now += expected;
            }
            int tries = 0;
            for (const std::int64_t end = now + 24 * 3600; now < end; ++tries) {
                QCOMPARE(guess(g, "t1", "a", now), 0);
                const std::int64_t wait = g.admit("t1", "a", now);
                QVERIFY(wait > 0 && wait <= LoginGuard::kPair.longest);
                now += wait;
            }
            QVERIFY2(tries <= 24 * 8, qPrintable(QString::number(tries)));
            now += 24 * 3600;
            for (int i = 0; i < LoginGuard::kPair.free; ++i)
                QCOMPARE(guess(g, "t1", "a", now), 0);
        }
        {
            // One wrong try an hour never earns a delay.
            LoginGuard g;
            for (int h = 0; h < 48; ++h)
                QCOMPARE(guess(g, "t1", "a", t0 + h * 3600), 0);
        }
        {
            // A school's shared address: a typo each from 25 teachers within
            // minutes stops nobody.
            LoginGuard g;
            for (int i = 0; i < 25; ++i)
                QCOMPARE(guess(g, "t" + std::to_string(i), "school", t0 + i * 5), 0);
            QCOMPARE(g.admit("t99", "school", t0 + 130), 0);
        }
        {
            // Guessing across made-up names from one address is slowed for
            // that address only, never beyond its ceiling.
            LoginGuard g;
            std::int64_t longest = 0;
            for (int i = 0; i < 400; ++i)
                longest = std::max(longest, guess(g, "n" + std::to_string(i), "x", t0 + i));
            QVERIFY(longest > 0 && longest <= LoginGuard::kAddress.longest);
            QCOMPARE(g.admit("t1", "y", t0 + 400), 0);
        }
    }

    void rangesAreNotServed()
    {
        TestServer t;
        std::string ranges = "bytes=0-";  // 2,000 overlapping ranges in 8 KB
        for (int i = 0; i < 2000; ++i)
            ranges += ",0-";
        httplib::Client c("127.0.0.1", t.server().port());
        for (const std::string& range : {ranges, std::string("bytes=0-0"), std::string("bytes=x")}) {
            const auto r = c.Get("/cj/tavix_help.html", {{"Range", range}});
            QVERIFY(r);
            const auto plain = c.Get("/cj/tavix_help.html");
            QVERIFY2(r->status == 200 || r->status == 416, range.c_str());
            if (r->status == 200)
                QCOMPARE(r->body.size(), plain->body.size());
        }
    }

    void aTeacherIsAnsweredWhileSlowClientsHoldConnections()
    {
        TestServer t;
        const std::string cookie = t.login(demo::kZhangMing);
        // 70 connections that each sent part of a header and wait.
        Sockets drips;
        for (int i = 0; i < 70; ++i) {
            const int fd = connect_to(t.server().port());
            QVERIFY(fd >= 0);
            const char part[] = "GET /cj/net_get_school.asp?q= HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            QVERIFY(::send(fd, part, sizeof part - 1, MSG_NOSIGNAL) > 0);
            drips.fds.push_back(fd);
        }
        httplib::Client c("127.0.0.1", t.server().port());
        c.set_url_encode(false);
        c.set_default_headers({{"Cookie", cookie}});
        QElapsedTimer clock;
        clock.start();
        const auto r = c.Get(("/" + kBatch).c_str());
        const qint64 ms = clock.elapsed();
        QVERIFY(r);
        QCOMPARE(r->status, 200);
        QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    }

    void slowGreedyAndEndlessRequestsAreCutOff()
    {
        TestServer t(false);
        t.options().request_seconds = 1;
        t.options().connections_per_address = 4;
        t.restart();
        const int port = t.server().port();
        Sockets s;
        // A header that does not arrive in time is dropped.
        s.fds.push_back(connect_to(port));
        QVERIFY(::send(s.fds[0], "GET /cj/", 8, MSG_NOSIGNAL) == 8);
        QTRY_VERIFY_WITH_TIMEOUT(closed_by_server(s.fds[0]), 5000);

        // A fifth connection of one address closes the oldest waiting one.
        for (int i = 0; i < 5; ++i)
            s.fds.push_back(connect_to(port));
        QTRY_VERIFY_WITH_TIMEOUT(closed_by_server(s.fds[1]), 500);
        QVERIFY(!closed_by_server(s.fds[5]));

        // Endless header lines are cut off early: the server answers 431
        // after reading a little of them and closes the connection.
        const int fd = connect_to(port);
        s.fds.push_back(fd);
        std::string flood = "GET /cj/tavix_help.html HTTP/1.1\r\n";
        while (flood.size() < 64 * 1024)
            flood += "X: y\r\n";
        size_t sent = 0;
        QDeadlineTimer deadline(10000);
        while (sent < 1'000'000 && !deadline.hasExpired()) {
            const ssize_t n = ::send(fd, flood.data(), flood.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0)
                sent += size_t(n);
            else
                break;  // full buffers (the server stopped reading) or a reset
        }
        std::string reply;
        char buf[512];
        auto read_some = [&] {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                reply.append(buf, size_t(n));
            return reply.find("\r\n\r\n") != std::string::npos;
        };
        QTRY_VERIFY_WITH_TIMEOUT(read_some(), 5000);
        QVERIFY2(reply.rfind("HTTP/1.1 431", 0) == 0, reply.c_str());
    }

    void storeFilesAreTheOwnersOnly()
    {
        if (on_postgres())
            QSKIP("the database's files are the cluster's");
        TestServer t(false);  // a database the server creates
        QVERIFY(t.text("cj/net_get_school.asp?q=").startsWith("School_Name"));
        for (const QString& name : {QString("marks.db"), QString("marks.db-wal"), QString("images")}) {
            struct stat st {};
            QVERIFY2(::stat(QString(t.dir() + "/" + name).toLocal8Bit().constData(), &st) == 0, qPrintable(name));
            QVERIFY2((st.st_mode & 077) == 0, qPrintable(name + " " + QString::number(st.st_mode & 0777, 8)));
        }
    }

    void scoresCompareAsTheDecimalKeyed_data()
    {
        QTest::addColumn<QString>("score");
        QTest::addColumn<bool>("stored");
        QTest::newRow("full mark") << "4" << true;
        QTest::newRow("full mark with places") << "4.000" << true;
        QTest::newRow("a hair above") << "4.0000000005" << false;
        QTest::newRow("a hair below, off the step") << "3.9999999999" << false;
        QTest::newRow("leading zero") << "04" << true;
        QTest::newRow("half") << ".5" << true;
        QTest::newRow("above") << "4.5" << false;
    }
    void scoresCompareAsTheDecimalKeyed()
    {
        QFETCH(QString, score);
        QFETCH(bool, stored);
        TestServer t;
        QVERIFY(t.text(kBatch).contains(";1,1,"));  // question 13, full mark 4
        const QString reply
            = t.text("cj/net_save_fs.asp?ks_id=1&km_id=1&js_id=1&js_name=x&fs_str=0,;1," + score.toStdString() + ";");
        QCOMPARE(t.server().score_count(1), stored ? 1 : 0);
        QVERIFY2(reply.contains(stored ? "saved_ids=1;" : "refused_ids=1;"), qPrintable(reply));
    }

    void badIdsAndNamesAreRefusedNotDropped()
    {
        TestServer t;
        QVERIFY(t.text(kBatch).contains(";1,1,"));
        const QString save = t.text("cj/net_save_fs.asp?ks_id=1&km_id=1&js_id=1&js_name=x"
                                    "&fs_str=0,;-5,1;99999999999999999999,1;1,2;");
        QCOMPARE(save, QString("save_ok;saved_ids=1;refused_ids=-5,99999999999999999999;"));

        // Feedback: control characters in a file name, a list too long; the
        // name recorded is the teacher's own, not what was sent.
        const std::string tail = "&ks_id=1&km_id=1&cj_id=1&js_id=1&js_name=" + std::string(300, 'a');
        for (const std::string& img :
            {std::string("a%09b.gif"), std::string("a%00b.gif"), std::string("x.gif,") + std::string(200, 'y')}) {
            QVERIFY(t.text("cj/net_post_err.asp?xx_id=-1&img_str=" + img + tail).startsWith("操作失败"));
            QVERIFY(t.text("cj/net_post_err.asp?xx_id=1&bj_id=1&img_str=" + img + tail).startsWith("操作失败"));
        }
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM feedback"), 0);
        QCOMPARE(t.text("cj/net_post_err.asp?xx_id=-1&img_str=26010101_13.gif" + tail), QString("MF_Error"));
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM feedback WHERE length(teacher_name) < 10"), 1);

        // Subjects of an exam the teacher's school does not sit.
        const Fetched other = t.get("cj/net_ks_km1.asp?ks_id=1&xx_id=2&js_id=6");
        QCOMPARE(other.status, 400);
        QVERIFY(!other.text.contains("Studen_Number"));
    }
};

QTEST_GUILESS_MAIN(ServerSessionsTest)
#include "test_sessions.moc"
