// Marking quality as the server shows it: who sees students' names while
// marking, the marker statistics page against figures worked out by hand,
// and the progress page's marks per hour.
#include "admin/commands.h"
#include "server_fixture.h"
#include "store/db.h"

#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <sstream>

using namespace velmora;

namespace {

// The records of a batch or worked-list reply, fields split; the progress
// record (a batch's first) stays in `progress`.
struct Records {
    QStringList progress;
    QList<QStringList> rows;
};

Records records_of(const QString& reply, bool batch)
{
    Records r;
    QStringList pieces = reply.section("work_end;", 0, 0).split(';');
    if (batch)
        r.progress = pieces.takeFirst().split(',');
    for (const QString& p : pieces)
        if (!p.isEmpty())
            r.rows << p.split(',');
    return r;
}

// velmora-admin names, run in-process on the server's database while it runs.
int admin_names(TestServer& t, const std::vector<std::string>& args, std::string* said = nullptr)
{
    const auto store = open_store(t.options().db_path, 2);
    std::ostringstream out, err;
    AdminContext ctx {store.get(), {}, out, err};
    const int code = run_names(ctx, args);
    if (said)
        *said = out.str() + err.str();
    return code;
}

// Marks of 语文 as teachers gave them, by answer id (answer 5k + 1 is
// question 13 of the k-th student, 5k + 5 question 17), teacher, score
// and time. 17 is double-marked with a tolerance of 3.
const char* const kMarks[] = {
    // 13 (full 4, safe score 3): 张明 saves one, then two 30 s later.
    "(1, 1, 3, 1000)", "(6, 1, 3, 1030)", "(11, 1, 4, 1030)",
    // 李华 one, then one 40 s later.
    "(16, 2, 1, 2000)", "(21, 2, 2, 2040)",
    // 17 (full 15, safe score 11): answer 5 agreed (10, 11); answer 10
    // did not (5, 12) and went to 张明 (11); answer 15 has one mark.
    "(5, 4, 10, 3000)", "(10, 4, 5, 3030)", "(15, 4, 11, 3060)", "(5, 2, 11, 3100)", "(10, 2, 12, 3130)",
    "(10, 1, 11, 3200)"};

void mark_fixture(TestServer& t)
{
    t.server().exec_sql("UPDATE questions SET marking_mode = 2, tolerance = 3 WHERE subject_id = 1 AND number = '17'");
    for (const char* m : kMarks)
        t.server().exec_sql(std::string("INSERT INTO marks(answer_id, teacher_id, score, marked_at) VALUES") + m);
    // 赵强's control answers of 17 (definitive 9): one agreed, one did not.
    for (const char* c : {"20, 4, 8, 1", "25, 4, 2, 0"})
        t.server().exec_sql(std::string("INSERT INTO control_marks(answer_id, teacher_id, score, agree, question_id, "
                                        "handed_at, expires_at, definitive, marked_at) SELECT ")
            + c + ", id, 3300, 3300, 9, 3300 FROM questions WHERE subject_id = 1 AND number = '17'");
}

}  // namespace

class ServerQualityTest : public QObject {
    Q_OBJECT

private slots:
    // A marker marks blind unless the exam shows names; a leader of the
    // subject always sees them. Batch and worked list alike.
    void namesWhileMarking_data()
    {
        QTest::addColumn<bool>("leader");
        QTest::addColumn<QString>("setting");  // velmora-admin names …, empty: as the exam starts
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("marker, a new exam") << false << ""
                                            << ""
                                            << "1";
        QTest::newRow("marker, names shown") << false << "show"
                                             << "王欣怡"
                                             << "0";
        QTest::newRow("marker, shown then hidden again") << false << "show,hide"
                                                         << ""
                                                         << "1";
        QTest::newRow("leader who marks") << true << ""
                                          << "王欣怡"
                                          << "0";
    }
    void namesWhileMarking()
    {
        QFETCH(bool, leader);
        QFETCH(QString, setting);
        TestServer t;
        if (leader)
            t.server().exec_sql("INSERT INTO subject_leaders(subject_id, teacher_id) VALUES(1, 1)");
        for (const QString& s : setting.split(',', Qt::SkipEmptyParts))
            QCOMPARE(admin_names(t, {"--exam", "2026年秋季期末考试", s.toStdString()}), 0);

        const Records batch = records_of(t.text("cj/net_user_work.asp?ks_id=1&km_id=1&js_id=1&th_bj=13"), true);
        QTEST(batch.progress.value(9), "hidden");
        QCOMPARE(batch.rows.value(0).value(5), QString("26010101"));
        QTEST(batch.rows.value(0).value(2), "name");
        QCOMPARE(t.text("cj/net_save_fs.asp?auto_save=1&ks_id=1&km_id=1&js_id=1&js_name=x&fs_str=0,;1,3;"),
            QString("saved_ids=1"));
        const Records worked = records_of(t.text("cj/net_user_worked.asp?ks_id=1&km_id=1&js_id=1"), false);
        QCOMPARE(worked.rows.size(), 1);
        QTEST(worked.rows[0].value(2), "name");
    }

    // Every cell worked out by hand from kMarks: count, mean, the question's
    // mean, sd, the question's sd, median seconds, safe-score share, (the
    // histogram), agreement, third-marking rate, control agreement; per
    // question the teachers, busiest first, then the question as a whole.
    void statisticsByHand()
    {
        TestServer t;
        // kMarks are whole points: a bin of the histogram per point.
        t.server().exec_sql("UPDATE questions SET score_step = 1");
        mark_fixture(t);
        const QList<QStringList> expected = {
            {"13", "张明", "3", "3.33", "2.60", "0.47", "1.02", "15.0", "66.67%", "—", "—", "—"},
            {"13", "李华", "2", "1.50", "2.60", "0.50", "1.02", "40.0", "0.00%", "—", "—", "—"},
            {"13", "全题", "5", "2.60", "2.60", "1.02", "1.02", "15.0", "40.00%", "—", "—", "—"},
            {"17", "赵强", "3", "8.67", "10.00", "2.62", "2.31", "30.0", "33.33%", "33.33%", "50.00%", "50.00% (1/2)"},
            {"17", "李华", "2", "11.50", "10.00", "0.50", "2.31", "30.0", "50.00%", "66.67%", "50.00%", "—"},
            {"17", "张明", "1", "11.00", "10.00", "0.00", "2.31", "—", "100.00%", "50.00%", "—", "—"},
            {"17", "全题", "6", "10.00", "10.00", "2.31", "2.31", "30.0", "50.00%", "50.00%", "50.00%", "50.00% (1/2)"},
        };
        // The histogram's title: per score, the teacher's count/the question's.
        const QStringList pictures = {
            "本人/全体：0分 0/0 1分 0/1 2分 0/1 3分 2/2 4分 1/1",
            "本人/全体：0分 0/0 1分 1/1 2分 1/1 3分 0/2 4分 0/1",
            "本人/全体：0分 0/0 1分 1/1 2分 1/1 3分 2/2 4分 1/1",
            "5分 1/1",
            "11分 1/3",
            "11分 1/3",
            "11分 3/3",
        };
        auto check = [&](QList<QStringList> rows, const QList<int>& which) {
            QCOMPARE(rows.size(), 2 + which.size());  // title and header rows
            for (int i = 0; i < which.size(); ++i) {
                const QString picture = rows[2 + i].takeAt(9);
                QVERIFY2(picture.contains(pictures[which[i]]), qPrintable(picture));
                QCOMPARE(rows[2 + i], expected[which[i]]);
            }
        };
        check(table_rows(t.text("cj/cj_pjzl.asp?ks_id=1&km_id=1&xx_id=1&u_id=5")), {0, 1, 2, 3, 4, 5, 6});
        // A teacher sees their own rows, and each question's as a whole.
        check(table_rows(t.text("cj/cj_pjzl.asp?ks_id=1&km_id=1&xx_id=1&u_id=2")), {1, 2, 4, 6});
        QVERIFY(t.text("cj/cj_pjzl.asp?ks_id=1&km_id=1&xx_id=1&u_id=4").contains("<svg"));
    }

    // The counts the page reads follow a changed and a removed mark, and a
    // start, which counts them afresh, finds the same.
    void statisticsFollowChangedMarks()
    {
        TestServer t;
        mark_fixture(t);
        t.server().exec_sql("UPDATE marks SET score = 4, marked_at = 1060 WHERE answer_id = 16");
        t.server().exec_sql("DELETE FROM marks WHERE answer_id = 21");
        const std::string page = "cj/cj_pjzl.asp?ks_id=1&km_id=1&xx_id=1&u_id=5";
        const QList<QStringList> kept = table_rows(t.text(page));
        // 13 now: 3, 3, 4 by 张明 and 4 by 李华 (one save: no time).
        QStringList lihua = kept.value(3);
        lihua.removeAt(9);
        QCOMPARE(lihua, (QStringList {"13", "李华", "1", "4.00", "3.50", "0.00", "0.50", "—", "0.00%", "—", "—", "—"}));
        t.restart();
        QCOMPARE(table_rows(t.text(page)), kept);
    }

    void statisticsWithoutMarks()
    {
        TestServer t;
        const QList<QStringList> rows = table_rows(t.text("cj/cj_pjzl.asp?ks_id=1&km_id=2&xx_id=1&u_id=5"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.last(), QStringList {"还没有评分记录"});
        QCOMPARE(t.get("cj/cj_pjzl.asp?ks_id=1&km_id=9&xx_id=1&u_id=5").status, 400);
    }

    // The progress page's bars count the marks of each of the last twelve
    // hours, kept as marks come and go and counted afresh at a start.
    void marksPerHour()
    {
        TestServer t;
        const std::int64_t hour = QDateTime::currentSecsSinceEpoch() / 3600;
        auto mark = [&](int answer, std::int64_t h) {
            t.server().exec_sql("INSERT INTO marks(answer_id, teacher_id, score, marked_at) VALUES("
                + std::to_string(answer) + ", 1, 1, " + std::to_string(h * 3600 + 5) + ")");
        };
        for (int answer : {1, 6, 11})
            mark(answer, hour);
        for (int answer : {16, 21})
            mark(answer, hour - 2);
        mark(26, hour - 12);  // before the chart
        mark(331, hour);      // 数学
        t.server().exec_sql("DELETE FROM marks WHERE answer_id = 21");
        auto bars = [&](std::int64_t h, int n) {
            return QString("%1时 %2 份").arg(QDateTime::fromSecsSinceEpoch(h * 3600).toString("HH")).arg(n);
        };
        for (int pass = 0; pass < 2; ++pass) {
            const QString page = t.text("cj/cj_working.asp?ks_id=1&km_id=1&u_id=5");
            if (QDateTime::currentSecsSinceEpoch() / 3600 != hour)
                QSKIP("the hour turned while the test ran");
            QVERIFY2(page.contains(bars(hour, 3)), qPrintable(page.left(2000)));
            QVERIFY(page.contains(bars(hour - 2, 1)));
            QCOMPARE(page.count("<rect"), 2);
            t.restart();
        }
    }

    void namesCommandRefusesWhatItCannotPlace()
    {
        TestServer t;
        std::string said;
        QCOMPARE(admin_names(t, {"--exam", "9", "show"}, &said), 1);
        QVERIFY(said.find("no exam 9") != std::string::npos);
        QCOMPARE(admin_names(t, {"--exam", "1", "maybe"}, &said), 2);
        QCOMPARE(admin_names(t, {"show"}, &said), 2);
        QCOMPARE(t.server().query_int("SELECT hide_name FROM exams WHERE id = 1"), 1);
        QCOMPARE(admin_names(t, {"--exam", "1", "show"}, &said), 0);
        QCOMPARE(t.server().query_int("SELECT hide_name FROM exams WHERE id = 1"), 0);
    }
};

QTEST_GUILESS_MAIN(ServerQualityTest)
#include "test_quality.moc"
