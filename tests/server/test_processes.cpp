// Several server processes over one PostgreSQL database, as a joint exam
// runs them: thirty teachers spread over three processes, each session used
// on every process, one process killed with SIGKILL while they save. No
// answer is handed to two teachers, every answered save is stored once.
#include "protocol/gbk.h"
#include "server_fixture.h"
#include "store/db.h"

#include <httplib.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

// Runs the server binary as a child process and learns its port from the address it prints on
// standard output.
struct ServerProcess {
    QProcess proc;
    int port = 0;

    bool start(const QString& db, const QString& images, bool demo)
    {
        // Port 0 lets the server choose a free port, so the real one has to be parsed from what it
        // prints.
        QStringList args {"--db", db, "--images", images, "--port", "0"};
        // Only one process should seed, so the caller sets demo for a single process.
        if (demo)
            args << "--demo"
                 << "--demo-students"
                 << "300";
        proc.setProgram(VELMORA_SERVER_BIN);
        proc.setArguments(args);
        // Standard error goes straight to the test's own stderr, which leaves only standard output
        // to read for the address.
        proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        proc.start();
        if (!proc.waitForStarted())
            return false;
        QByteArray out;
        // Reads until a newline has arrived. If 60 seconds pass with no new output,
        // waitForReadyRead returns false and the loop ends early.
        while (!out.contains('\n') && proc.waitForReadyRead(60000))
            out += proc.readAllStandardOutput();
        const auto m = QRegularExpression("127\\.0\\.0\\.1:(\\d+)/").match(QString::fromUtf8(out));
        // With no match the port stays 0, so start reports failure.
        port = m.hasMatch() ? m.captured(1).toInt() : 0;
        return port > 0;
    }
    // Asks the process to end, waits up to ten seconds, then kills it. A process that is already
    // dead, like the one killed in the first test, is skipped.
    ~ServerProcess()
    {
        if (proc.state() != QProcess::NotRunning) {
            proc.terminate();
            if (!proc.waitForFinished(10000))
                proc.kill();
        }
    }
};

// A PostgreSQL cluster of the test's own, to stop and start again.
struct OwnCluster {
    // Directory for the cluster's state. It is removed when the struct is destroyed, which happens
    // after the destructor body has stopped the cluster.
    QTemporaryDir state;
    // Read by start from the "address" file the cluster helper writes into the state directory.
    std::string address;

    // Runs the cluster helper with a command such as start, stop, pause or resume. It succeeds
    // only on a normal exit with code 0 within two minutes.
    bool run(const QString& command)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(VELMORA_PG_CLUSTER, {command, state.path(), "--fast"});
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool start()
    {
        if (!run("start"))
            return false;
        QFile f(state.path() + "/address");
        if (!f.open(QIODevice::ReadOnly))
            return false;
        address = f.readAll().trimmed().toStdString();
        return true;
    }
    ~OwnCluster() { run("stop"); }
};

}  // namespace

class ServerProcessesTest : public QObject {
    Q_OBJECT

private slots:
    void threeProcessesOverOneDatabase()
    {
        // Several processes can only share a PostgreSQL database, so the test does not run on
        // other stores.
        if (!on_postgres())
            QSKIP("several processes share a PostgreSQL database");
        QTemporaryDir images;
        // Each run gets a fresh database, so the ids and counts below start from the demo seed
        // alone.
        const std::string address = pg_new_database();
        const QString db = QString::fromStdString(address);
        std::vector<std::unique_ptr<ServerProcess>> servers;
        for (int i = 0; i < 3; ++i) {
            servers.push_back(std::make_unique<ServerProcess>());
            // start waits for the printed address, so each process is up before the next is
            // launched.
            QVERIFY(servers.back()->start(db, images.path(), i == 0));  // the first seeds the demo
        }
        // Thirty teachers of the first school, seven or eight on each
        // single-marked written question of 语文 (13 to 16) besides the
        // demo's own: here an answer has one marker, so two is a lease given twice.
        {
            // The store and its connection are released at the end of this block, before any
            // teacher thread starts.
            const auto store = velmora::open_store(address, 1);
            auto conn = store->acquire();
            // Ids 100 to 129 copy teacher 1's password. id % 4 picks questions 13 to 16, so 100
            // and 104 get 13 and 101 gets 14. That gives eight teachers each on 13 and 14 and
            // seven each on 15 and 16.
            for (int id = 100; id < 130; ++id) {
                conn->run("INSERT INTO teachers(id, school_id, name, password) "
                          "SELECT ?, 1, ?, password FROM teachers WHERE id = 1",
                    id, "t" + std::to_string(id));
                conn->run("INSERT INTO assignments(subject_id, teacher_id, question_id) "
                          "SELECT 1, ?, id FROM questions WHERE subject_id = 1 AND number = ?",
                    id, std::to_string(13 + id % 4));
            }
        }
        std::vector<int> ports;
        for (auto& s : servers)
            ports.push_back(s->port);

        std::mutex mu;
        // Written before each save, so an answer handed out counts even if its save later fails.
        std::map<std::string, std::set<int>> handed;  // answer -> teachers it went to
        std::vector<std::string> answered;
        // refused_elsewhere counts 401 answers, meaning a process that did not accept a session
        // made on another process.
        std::atomic<int> refused_elsewhere {0}, saves {0};
        std::atomic<bool> stop {false};
        auto teacher = [&](int id) {
            // Logged in on one process, then asking each process in turn; a
            // process that is gone is left for the others.
            const std::string cookie = log_in(ports[size_t(id % 3)], id);
            if (cookie.empty())
                return;
            std::set<int> gone;
            // Ends when stop is set or after 400 rounds, whichever comes first.
            for (int round = 0; !stop && round < 400; ++round) {
                const int port = ports[size_t((id + round) % 3)];
                // Each thread learns separately that the killed process is gone, from its own
                // first failed request there.
                if (gone.count(port))
                    continue;
                httplib::Client c("127.0.0.1", port);
                c.set_url_encode(false);
                c.set_default_headers({{"Cookie", cookie}});
                // Short timeouts make requests to the killed process fail quickly instead of
                // stalling the thread.
                c.set_connection_timeout(2);
                c.set_read_timeout(5);
                const auto batch = c.Get(("/cj/net_user_work.asp?ks_id=1&km_id=1&js_id=" + std::to_string(id)
                    + "&th_bj=" + std::to_string(13 + id % 4))
                                             .c_str());
                // No response at all means the process is unreachable. A non-200 response is
                // handled below.
                if (!batch) {
                    gone.insert(port);
                    continue;
                }
                // The thread then also ends on the next check, because the status is not 200.
                if (batch->status == 401)
                    ++refused_elsewhere;
                // Takes the text before "work_end;" and splits it on ';'. The first and last
                // pieces are not answer records. For example, "h;501,a;502,b;" splits into "h",
                // "501,a", "502,b" and an empty piece, leaving two records.
                const QStringList records
                    = QString::fromLatin1(batch->body.c_str()).section("work_end;", 0, 0).split(';');
                if (batch->status != 200 || records.size() <= 2)
                    return;  // nothing left to mark
                std::string fs;
                std::vector<std::string> ids;
                for (int i = 1; i < records.size() - 1; ++i) {
                    // The first comma field of a record is the answer id. Every answer is scored
                    // 1, giving fs = "501,1;502,1;".
                    const std::string work = records[i].section(',', 0, 0).toStdString();
                    ids.push_back(work);
                    fs += work + ",1;";
                }
                {
                    // Recorded under the lock, because several threads may receive answers at once
                    // and the map is shared.
                    std::lock_guard lock(mu);
                    for (const auto& w : ids)
                        handed[w].insert(id);
                }
                // The fs_str starts with "0,;" and is followed by the batch's own scores.
                const auto saved = c.Get(("/cj/net_save_fs.asp?auto_save=1&ks_id=1&km_id=1&js_id=" + std::to_string(id)
                    + "&js_name=x&fs_str=0,;" + fs)
                                             .c_str());
                // A reply other than 200 only skips this round. A missing reply also marks the
                // process as gone.
                if (!saved || saved->status != 200) {
                    if (!saved)
                        gone.insert(port);
                    continue;
                }
                // Takes what follows the first '=' and splits it on commas: "saved_ids=501,502"
                // gives 501 and 502. Empty pieces are skipped below.
                const QStringList kept = QString::fromLatin1(saved->body.c_str()).section('=', 1).split(',');
                std::lock_guard lock(mu);
                for (const QString& w : kept)
                    if (!w.isEmpty())
                        answered.push_back(w.toStdString());
                // Counts successful saves, including ones that reported no ids.
                saves += 1;
            }
        };
        std::vector<std::thread> threads;
        for (int id = 100; id < 130; ++id)
            threads.emplace_back(teacher, id);
        // Kill the third process while the saves go on.
        QTRY_VERIFY_WITH_TIMEOUT(saves >= 30, 60000);
        ::kill(pid_t(servers[2]->proc.processId()), SIGKILL);
        QVERIFY(servers[2]->proc.waitForFinished(10000));
        const int before_kill = saves;
        // Thirty more saves must come from the two processes still running.
        QTRY_VERIFY_WITH_TIMEOUT(saves >= before_kill + 30, 60000);  // the others carry on
        // Threads finish their current round and then leave the loop.
        stop = true;
        for (auto& t : threads)
            t.join();

        qInfo("%d saves, %zu answers stored, %zu handed out", saves.load(), answered.size(), handed.size());
        QCOMPARE(refused_elsewhere.load(), 0);  // every process took every session
        // Any answer in the map with two teachers means a lease was given twice.
        for (const auto& [work, teachers] : handed)
            QVERIFY2(teachers.size() == 1, qPrintable(QString::fromStdString("answer " + work + " went to two")));
        QVERIFY(answered.size() >= 60);
        const std::set<std::string> unique(answered.begin(), answered.end());
        // A duplicate in answered would mean two saves reported the same answer as stored.
        QCOMPARE(unique.size(), answered.size());  // never reported saved twice
        const auto store = velmora::open_store(address, 1);
        auto conn = store->acquire();
        // Each reported answer must have exactly one score of 1 and exactly one log row.
        for (const std::string& work : answered) {
            QCOMPARE(conn->count("SELECT COUNT(*) FROM scores WHERE answer_id = ? AND score = 1",
                         std::int64_t(std::stoll(work))),
                std::int64_t(1));
            QCOMPARE(conn->count("SELECT COUNT(*) FROM score_log WHERE answer_id = ?", std::int64_t(std::stoll(work))),
                std::int64_t(1));
        }
    }

    // A school that started with one SQLite file moves up: the copy holds
    // every row, and the report pages read the same before and after.
    void aSqliteStoreMovesUpToPostgres()
    {
        if (!on_postgres())
            QSKIP("copies into PostgreSQL");
        QTemporaryDir dir;
        // An in-process server on a SQLite file in the temporary directory, seeded with demo data
        // that is 40 percent marked.
        velmora::ServerOptions o;
        o.db_path = (dir.path() + "/marks.db").toStdString();
        o.port = 0;
        o.demo = o.demo_scores = true;
        o.demo_marked_percent = 40;
        // Report pages as seen by user 5 of school 1.
        const std::vector<std::string> pages
            = {"cj_score.asp?ks_id=1&km_id=1&xx_id=1&u_id=5", "cj_mc.asp?ks_id=1&km_id=2&xx_id=1&u_id=5",
                // (not cj_working.asp: its last hour moves on between the two readings)
                "cj_sjfx.asp?ks_id=1&km_id=1&xx_id=1&u_id=5", "cj_shitifs.asp?ks_id=1&km_id=1&xx_id=1&u_id=5",
                "cj_fx.asp?ks_id=1&km_id=2&xx_id=1&u_id=5", "cj_yxdtk.asp?ks_id=1&km_id=1&xx_id=1&u_id=5"};
        auto read_pages = [&](int port) {
            httplib::Client c("127.0.0.1", port);
            c.set_url_encode(false);
            // Logs in afresh on each call, because the copy does not have to keep the old server's
            // sessions in use.
            c.set_default_headers({{"Cookie", log_in(port, 5)}});
            std::vector<std::string> bodies;
            for (const std::string& p : pages) {
                const auto r = c.Get(("/cj/" + p).c_str());
                // "failed" marks a missing or non-200 page, so both readings stay index-aligned
                // with pages.
                bodies.push_back(r && r->status == 200 ? r->body : std::string("failed"));
            }
            return bodies;
        };
        std::vector<std::string> before;
        {
            // The server is destroyed at the end of this block, before the copy reads the file.
            velmora::Server s(o);
            before = read_pages(s.start());
        }
        const std::string target = pg_new_database();
        QProcess copy;
        copy.start(VELMORA_SERVER_BIN,
            {"--db", QString::fromStdString(o.db_path), "--copy-to", QString::fromStdString(target)});
        QVERIFY(copy.waitForFinished(120000));
        // Both output streams are joined so that a failure shows everything the copy printed.
        const QString printed = QString::fromUtf8(copy.readAllStandardOutput() + copy.readAllStandardError());
        QVERIFY2(copy.exitCode() == 0, qPrintable(printed));
        QVERIFY2(printed.contains("copied "), qPrintable(printed));

        const auto sqlite = velmora::open_store(o.db_path, 1);
        const auto pg = velmora::open_store(target, 1);
        auto a = sqlite->acquire();
        auto b = pg->acquire();
        // Each listed table must hold the same number of rows in both stores.
        for (const char* table : {"teachers", "students", "answers", "scores", "score_log", "feedback", "sessions",
                 "open_answers", "question_tally", "teacher_tally"})
            QCOMPARE(b->count(std::string("SELECT COUNT(*) FROM ") + table),
                a->count(std::string("SELECT COUNT(*) FROM ") + table));

        velmora::ServerOptions moved = o;
        moved.db_path = target;
        moved.images_dir = (dir.path() + "/images").toStdString();
        // Demo seeding is off so the moved server shows only the copied rows.
        moved.demo = moved.demo_scores = false;
        moved.demo_marked_percent = 0;
        velmora::Server s(moved);
        const std::vector<std::string> after = read_pages(s.start());
        for (size_t i = 0; i < pages.size(); ++i) {
            QVERIFY2(before[i] != "failed" && before[i].size() > 500, pages[i].c_str());
            // at ends at the first differing byte, or at the end of the shorter body.
            size_t at = 0;
            while (at < before[i].size() && at < after[i].size() && before[i][at] == after[i][at])
                ++at;
            const auto near = [&](const std::string& b) {
                // Shows 200 bytes starting 80 before the difference, decoded from GBK. At position
                // 1000 that is bytes 920 to 1119; below 80 it starts at 0.
                return protocol::from_gbk(QByteArray::fromStdString(b.substr(at > 80 ? at - 80 : 0, 200)));
            };
            QVERIFY2(after[i] == before[i],
                qPrintable(
                    QString::fromStdString(pages[i]) + "\nbefore: " + near(before[i]) + "\nafter:  " + near(after[i])));
        }
        // A new row continues after the copied ids; a second copy is refused.
        QCOMPARE(b->count("INSERT INTO schools(name) VALUES('新学校') RETURNING id"), std::int64_t(4));
        // Copying into the same database a second time must end with exit code 1.
        QProcess again;
        again.start(VELMORA_SERVER_BIN,
            {"--db", QString::fromStdString(o.db_path), "--copy-to", QString::fromStdString(target)});
        QVERIFY(again.waitForFinished(60000));
        QCOMPARE(again.exitCode(), 1);
    }

    // Behind the load balancer every request comes from its address: the
    // teacher's own, which it forwards, is what guessing is paced by.
    void behindTheLoadBalancerGuessingIsPacedByTheTeachersAddress()
    {
        TestServer t;
        // Setting the proxy to the local address and then restarting makes the server read the
        // forwarded header on requests from it.
        t.options().proxy = "127.0.0.1";
        t.restart();
        httplib::Client c("127.0.0.1", t.server().port());
        c.set_url_encode(false);
        // The first forwarded entry is always the same. Only the last one, the address the
        // balancer appends, changes between calls.
        auto login = [&](const std::string& from, const std::string& password) {
            const auto r = c.Get(("/cj/net_login.asp?xx_id=1&js_name=" + enc("张明") + "&password=" + password).c_str(),
                {{"X-Forwarded-For", "198.51.100.7, " + from}});
            // An empty string stands for no response, so the checks below simply fail.
            return r ? protocol::from_gbk(QByteArray::fromStdString(r->body)) : QString();
        };
        for (int i = 0; i < 40; ++i)
            login("10.0.0.9", "guess");
        // Even the right password is refused from that address now.
        QVERIFY(login("10.0.0.9", "demo123").contains("登录失败的次数太多"));
        // The same teacher, from another last address, still logs in. Pacing therefore follows the
        // last forwarded entry.
        QVERIFY(login("10.0.0.1", "demo123").startsWith("School_Name398685"));
    }

    // A database that cannot be reached at start: one clear line and a
    // non-zero exit.
    void anUnreachableDatabaseStopsTheStart()
    {
        QTemporaryDir images;
        QProcess p;
        // Nothing listens on port 1, so the connection fails at start.
        p.start(VELMORA_SERVER_BIN,
            {"--db", "postgresql://postgres@127.0.0.1:1/none", "--images", images.path(), "--port", "0"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
        // The error must be a single line naming the address it could not reach.
        QVERIFY2(!err.contains('\n') && err.contains("cannot connect to postgresql://"), qPrintable(err));
    }

    // A database lost while the server runs: pages answer 503 and store
    // nothing; once it is back the server carries on by itself.
    void aDatabaseLostAndBack()
    {
        if (!on_postgres())
            QSKIP("stops and starts a PostgreSQL cluster");
        // A cluster of the test's own is used, because it will be paused and resumed.
        OwnCluster cluster;
        QVERIFY(cluster.start());
        {
            const auto admin = velmora::open_store(cluster.address, 1);
            auto conn = admin->acquire();
            conn->exec("CREATE DATABASE marks");
        }
        QTemporaryDir images;
        velmora::ServerOptions o;
        // Replaces the last path segment of the admin address: ".../postgres" becomes ".../marks".
        o.db_path = cluster.address.substr(0, cluster.address.rfind('/') + 1) + "marks";
        o.images_dir = images.path().toStdString();
        o.port = 0;
        o.demo = true;
        velmora::Server server(o);
        const int port = server.start();
        const std::string cookie = log_in(port, 1);
        QVERIFY(!cookie.empty());
        httplib::Client c("127.0.0.1", port);
        c.set_url_encode(false);
        c.set_default_headers({{"Cookie", cookie}});
        const auto batch = c.Get("/cj/net_user_work.asp?ks_id=1&km_id=1&js_id=1&th_bj=13");
        QVERIFY(batch && batch->status == 200);
        // The id of the first record in the batch.
        const std::string work
            = QString::fromLatin1(batch->body.c_str()).section(';', 1, 1).section(',', 0, 0).toStdString();
        const std::string save = "/cj/net_save_fs.asp?ks_id=1&km_id=1&js_id=1&js_name=x&fs_str=0,;" + work + ",3;";

        // Pausing makes the database unreachable while the server keeps running.
        QVERIFY(cluster.run("pause"));
        const auto refused = c.Get(save.c_str());
        QVERIFY(refused);
        QCOMPARE(refused->status, 503);
        QCOMPARE(
            protocol::from_gbk(QByteArray::fromStdString(refused->body)), QString("数据库暂时不可用，请稍后再试。"));
        // Reads fail the same way as saves.
        QCOMPARE(c.Get("/cj/net_user_work.asp?ks_id=1&km_id=1&js_id=1&th_bj=13")->status, 503);

        QVERIFY(cluster.run("resume"));
        // The refused save left no score behind.
        QCOMPARE(server.score_count(std::stoll(work)), 0);  // nothing of the refused save
        const auto saved = c.Get(save.c_str());
        QVERIFY(saved);
        QCOMPARE(saved->status, 200);
        // Once the database is back, the same save succeeds with no restart of the server.
        QVERIFY2(saved->body.find("saved_ids=" + work) != std::string::npos, saved->body.c_str());
        QCOMPARE(server.score_count(std::stoll(work)), 1);
        server.stop();
    }
};

// Runs the test class without a GUI application.
QTEST_GUILESS_MAIN(ServerProcessesTest)
#include "test_processes.moc"
