// A server killed with SIGKILL in the middle of saving loses no score whose
// save had been answered.
#include "demo/demo_data.h"
#include "server_fixture.h"

#include <httplib.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

using namespace velmora;

class ServerCrashTest : public QObject {
    Q_OBJECT

private slots:
    void killedServerKeepsAnsweredSaves()
    {
        // The database lives in a temporary folder that is removed when the test returns, after
        // the reopened server has read it.
        QTemporaryDir dir;
        const QString db = dir.path() + "/marks.db";
        QProcess proc;
        proc.setProgram(VELMORA_SERVER_BIN);
        // Port 0 lets the server pick a free port; it prints its address on standard output.
        proc.setArguments({"--db", db, "--port", "0", "--demo"});
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start();
        QVERIFY(proc.waitForStarted());
        QByteArray out;
        // Reads output until the first full line arrives or ten seconds pass without any.
        while (!out.contains('\n') && proc.waitForReadyRead(10000))
            out += proc.readAllStandardOutput();
        const auto m = QRegularExpression("127\\.0\\.0\\.1:(\\d+)/").match(QString::fromUtf8(out));
        QVERIFY2(m.hasMatch(), out.constData());
        const int port = m.captured(1).toInt();

        std::mutex mu;
        std::condition_variable cv;
        std::vector<std::int64_t> answered;
        // Each teacher logs in, fetches batches for one question and saves every answer with score
        // 1 through auto-save, until the server stops answering or runs out of work.
        auto teacher = [&](int id, const std::string& th) {
            httplib::Client c("127.0.0.1", port);
            c.set_url_encode(false);
            c.set_default_headers({{"Cookie", log_in(port, id)}});
            c.set_connection_timeout(2);
            c.set_read_timeout(2);
            for (;;) {
                auto batch = c.Get(
                    ("/cj/net_user_work.asp?ks_id=1&km_id=1&js_id=" + std::to_string(id) + "&th_bj=" + th).c_str());
                if (!batch)
                    return;  // the server is gone
                const QStringList records = QString::fromLatin1(batch->body.c_str()).split(';');
                // The reply splits into a header, the answer records and a trailing piece, so two
                // pieces or fewer means no answer was handed out.
                if (records.size() <= 2)
                    return;
                for (int i = 1; i < records.size() - 1; ++i) {
                    const std::string work = records[i].section(',', 0, 0).toStdString();
                    auto r = c.Get(("/cj/net_save_fs.asp?auto_save=1&ks_id=1&km_id=1&js_id=" + std::to_string(id)
                        + "&js_name=x&fs_str=0,;" + work + ",1;")
                                       .c_str());
                    if (!r)
                        return;
                    // Only a reply naming exactly this answer as saved counts as answered;
                    // anything else is not recorded.
                    if (r->body == "saved_ids=" + work) {
                        std::lock_guard lock(mu);
                        answered.push_back(std::stoll(work));
                        cv.notify_all();
                    }
                }
            }
        };
        // Three teachers on questions 13, 15 and 16 keep saves arriving concurrently.
        std::thread a(teacher, demo::kZhangMing, "13"), b(teacher, demo::kLiHua, "15"),
            c(teacher, demo::kZhaoQiang, "16");
        bool enough = false;
        {
            std::unique_lock lock(mu);
            // Waits up to 30 seconds for at least 40 answered saves before killing.
            enough = cv.wait_for(lock, std::chrono::seconds(30), [&] { return answered.size() >= 40; });
        }
        ::kill(pid_t(proc.processId()), SIGKILL);  // saves are still coming in
        const bool ended = proc.waitForFinished(10000);
        // The threads end on their own once requests to the dead server fail, so joining follows
        // the kill.
        a.join();
        b.join();
        c.join();
        QVERIFY(enough);
        QVERIFY(ended);

        ServerOptions o;
        o.db_path = db.toStdString();
        o.port = 0;
        // The same database file is reopened in process with default options.
        Server again(o);
        again.start();
        // Every save that was answered must be present exactly once.
        for (std::int64_t work : answered)
            QCOMPARE(again.score_count(work), 1);
        // All teachers saved 1, so any other score would mean a save was damaged.
        QCOMPARE(again.query_int("SELECT COUNT(*) FROM scores WHERE score <> 1"), 0);
    }
};

QTEST_GUILESS_MAIN(ServerCrashTest)
#include "test_crash.moc"
