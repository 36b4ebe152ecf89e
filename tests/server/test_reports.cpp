// The report pages of the reference server: who sees which students, and
// the figures of a small known state read back from the tables.
#include "demo/demo_data.h"
#include "server_fixture.h"

#include <QDateTime>
#include <QTest>

namespace {

QStringList rowStarting(const QList<QStringList>& table, const QString& first)
{
    for (const QStringList& r : table)
        if (r.value(0) == first)
            return r;
    return {};
}

std::string report(const char* page, int teacher, int school, const char* more = "")
{
    return std::string("cj/") + page + "?ks_id=1&km_id=1&xx_id=" + std::to_string(school)
        + "&u_id=" + std::to_string(teacher) + more;
}

}  // namespace

class ServerReportsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> t;

private slots:
    void init()
    {
        t = std::make_unique<TestServer>();
        // Two answers of 语文 13 (full mark 4) marked: 4 and 2.
        t->server().exec_sql(
            "INSERT INTO scores(answer_id, teacher_id, score, marked_at) SELECT a.id, 1, "
            "CASE st.kh WHEN '26010101' THEN 4 ELSE 2 END, 1000 FROM answers a JOIN results r ON r.id = a.result_id "
            "JOIN students st ON st.id = r.student_id JOIN questions qu ON qu.id = a.question_id "
            "WHERE r.subject_id = 1 AND qu.number = '13' AND st.kh IN ('26010101', '26010102')");
    }
    void cleanup() { t.reset(); }

    void scope_data()
    {
        QTest::addColumn<int>("teacher");
        QTest::addColumn<int>("school");
        QTest::addColumn<int>("students");
        QTest::newRow("teacher of the school") << velmora::demo::kZhangMing << 1 << 66;
        // (A report of a school not the teacher's own is refused: the
        // session's school is the one the client asks for; so is one of an
        // exam the teacher's school does not sit.)
        QTest::newRow("subject leader") << velmora::demo::kChenJing << 1 << 66;
    }
    void scope()
    {
        QFETCH(int, teacher);
        QFETCH(int, school);
        QFETCH(int, students);
        const Fetched f = t->get(report("cj_score.asp", teacher, school));
        QCOMPARE(f.status, 200);
        QVERIFY(f.content_type.find("GBK") != std::string::npos);
        QCOMPARE(table_rows(f.text).size() - 1, students);  // one header row
    }

    void secondSubject()
    {
        // 数学 (subject 2) of exam 1: its own questions, 8 objective and 5 written.
        const auto table = table_rows(t->text("cj/cj_stnd.asp?ks_id=1&km_id=2&xx_id=1&u_id=1"));
        QCOMPARE(table.size(), 2 + 13);
        QCOMPARE(rowStarting(table, "13").value(2), QStringLiteral("14"));
    }

    void questionFigures()
    {
        const auto table = table_rows(t->text(report("cj_shitifs.asp", velmora::demo::kZhangMing, 1)));
        // F, n, mean, standard deviation, highest, full marks, zeros, rate
        QCOMPARE(rowStarting(table, "13"), (QStringList {"13", "4", "2", "3.00", "1.00", "4", "1", "0", "75.00%"}));
        QCOMPARE(rowStarting(table, "14").mid(1, 3), (QStringList {"6", "0", "0.00"}));
        const auto difficulty = table_rows(t->text(report("cj_stnd.asp", velmora::demo::kZhangMing, 1)));
        QCOMPARE(rowStarting(difficulty, "13"), (QStringList {"13", "主观题", "4", "3.00", "0.75", "容易"}));
        QCOMPARE(rowStarting(difficulty, "14").last(), QStringLiteral("未阅"));
    }

    void progress()
    {
        const auto table = table_rows(t->text("cj/cj_working.asp?ks_id=1&km_id=1&u_id=1"));
        QCOMPARE(rowStarting(table, "13").mid(0, 6), (QStringList {"13", "4", "66", "2", "64", "3.03%"}));
        QCOMPARE(rowStarting(table, "张明").mid(0, 2), (QStringList {"张明", "2"}));
    }

    // A marker's last hour counts to the second, whichever minute it starts
    // in: marks just before and just after its start, within it, and long
    // before.
    void progressCountsTheLastHourToTheSecond()
    {
        t->server().exec_sql("INSERT INTO teachers(id, school_id, name, password) SELECT 100, 1, 't100', password "
                             "FROM teachers WHERE id = 1");
        const std::int64_t now = QDateTime::currentSecsSinceEpoch();
        for (std::int64_t at : {now - 7200, now - 3605, now - 3595, now - 1800, now - 61, now - 5})
            t->server().exec_sql(
                "INSERT INTO scores(answer_id, teacher_id, score, marked_at) SELECT MIN(a.id), 100, 1, "
                + std::to_string(at)
                + " FROM answers a JOIN questions qu ON qu.id = a.question_id WHERE qu.subject_id = 1 "
                  "AND qu.number = '15' AND NOT EXISTS(SELECT 1 FROM scores sc WHERE sc.answer_id = a.id)");
        const auto table = table_rows(t->text("cj/cj_working.asp?ks_id=1&km_id=1&u_id=5"));
        QCOMPARE(rowStarting(table, "t100").mid(0, 3), (QStringList {"t100", "6", "4"}));
    }

    // The students a report keeps between requests follow every change of
    // them: a name, a class's name, objective answers taken away.
    void reportsFollowChangesOfTheirStudents()
    {
        auto student = [](const QList<QStringList>& ranking) {
            for (const QStringList& r : ranking)
                if (r.value(1) == "26010101")
                    return r;
            return QStringList();
        };
        const QStringList before = student(table_rows(t->text(report("cj_mc.asp", velmora::demo::kZhangMing, 1))));
        QVERIFY(before.value(6).toDouble() > 0);  // objective score
        t->server().exec_sql("UPDATE students SET name = '新名字' WHERE kh = '26010101'");
        t->server().exec_sql("UPDATE classes SET name = '改名班' WHERE id = (SELECT class_id FROM students "
                             "WHERE kh = '26010101')");
        t->server().exec_sql("UPDATE results SET objective_answers = '' WHERE subject_id = 1 AND student_id = "
                             "(SELECT id FROM students WHERE kh = '26010101')");
        // Another query than before: the front's copy of a few seconds ago is not the page computed.
        const QStringList after
            = student(table_rows(t->text(report("cj_mc.asp", velmora::demo::kZhangMing, 1, "&again=1"))));
        QCOMPARE(after.mid(2, 2), (QStringList {"新名字", "改名班"}));
        QCOMPARE(after.value(6), QStringLiteral("0"));
        QCOMPARE(after.value(4), before.value(8));  // the total is the written part alone
    }

    void objectiveAnswersAddUp()
    {
        const auto table = table_rows(t->text(report("cj_answer.asp", velmora::demo::kZhangMing, 1)));
        const QStringList q1 = rowStarting(table, "1");
        QCOMPARE(q1.value(1), QStringLiteral("A"));
        int chosen = 0;
        for (int i = 2; i <= 6; ++i)
            chosen += q1.value(i).toInt();
        QCOMPARE(chosen, 66);  // single choice: every student once
        QCOMPARE(q1.value(7), QStringLiteral("66"));
    }

    void rankingHeadersAndClasses()
    {
        const auto ranking = table_rows(t->text(report("cj_mc.asp", velmora::demo::kZhangMing, 1)));
        QCOMPARE(ranking.value(1).mid(0, 5), (QStringList {"序号", "考号", "姓名", "班级", "总分"}));
        QCOMPARE(ranking.value(2), (QStringList {"得分", "名次", "得分", "名次", "得分", "名次"}));
        QCOMPARE(ranking.value(3).value(5), QStringLiteral("1"));
        const auto classes = table_rows(t->text(report("cj_fx.asp", velmora::demo::kZhangMing, 1)));
        QCOMPARE(classes.size(), 2 + 3 + 1);  // title, header, three classes, all
        QCOMPARE(classes.last().mid(0, 2), (QStringList {"合计", "66"}));
        const auto bands = table_rows(t->text(report("cj_fsd.asp", velmora::demo::kZhangMing, 1)));
        QCOMPARE(bands.last().last(), QStringLiteral("66"));  // the running count ends with everyone
    }

    // While marking goes on: pages of totals say how many answers are not
    // yet marked, and the upper and lower groups take only the students
    // whose answers are all marked (here four of 66: two with every written
    // answer full, two with every one 0).
    void duringMarkingFiguresSayWhatIsLeft()
    {
        t->server().exec_sql(
            "INSERT INTO scores(answer_id, teacher_id, score, marked_at) SELECT a.id, 1, "
            "CASE WHEN st.kh IN ('26010103', '26010104') THEN qu.full_mark ELSE 0 END, 1000 FROM answers a "
            "JOIN results r ON r.id = a.result_id JOIN students st ON st.id = r.student_id "
            "JOIN questions qu ON qu.id = a.question_id WHERE r.subject_id = 1 AND qu.objective = 0 "
            "AND st.kh IN ('26010103', '26010104', '26010105', '26010106')");
        int left = 0;
        for (const QStringList& r : table_rows(t->text("cj/cj_working.asp?ks_id=1&km_id=1&u_id=1")))
            if (r.size() == 7 && r[0].toInt() > 0)
                left += r[4].toInt();
        QCOMPARE(left, 66 * 5 - 2 - 4 * 5);
        const QString note = QStringLiteral("尚有 %1 份答卷未阅").arg(left);
        for (const char* page : {"cj_score.asp", "cj_mc.asp", "cj_fsd.asp", "cj_sjfx.asp", "cj_stqfd.asp", "cj_fx.asp"})
            QVERIFY2(t->text(report(page, velmora::demo::kZhangMing, 1)).contains(note), page);
        QVERIFY(!t->text(report("cj_stnd.asp", velmora::demo::kZhangMing, 1)).contains("未阅："));

        const QString discrimination = t->text(report("cj_stqfd.asp", velmora::demo::kZhangMing, 1));
        QVERIFY(discrimination.contains("66 人中的 4 人"));
        const auto table = table_rows(discrimination);
        QVERIFY2(table.value(0).value(0).contains("各 2 人"), qPrintable(table.value(0).value(0)));
        QCOMPARE(rowStarting(table, "16"), (QStringList {"16", "10", "10.00", "0.00", "1.00", "很好"}));
        const auto analysis = table_rows(t->text(report("cj_sjfx.asp", velmora::demo::kZhangMing, 1)));
        QCOMPARE(rowStarting(analysis, "16").mid(6), (QStringList {"100.00%", "0.00%"}));
    }

    void answerSheets()
    {
        const QString list = t->text(report("cj_xsdtk.asp", velmora::demo::kZhangMing, 1));
        QVERIFY(!list.contains("Student_DTK"));
        QVERIFY(list.contains("cj_xsdtk.asp?ks_id=1&amp;km_id=1&amp;xx_id=1&amp;u_id=1&amp;xs_id="));
        QVERIFY(t->text(report("cj_xsdtk.asp", velmora::demo::kZhangMing, 1, "&xs_id=99999")).contains("没有这个学生"));
        QCOMPARE(t->get(report("cj_xsdtk.asp", 6, 2, "&xs_id=1")).status, 403);  // an exam the school does not sit
    }

    // A record the access check cannot place is refused before the page
    // runs; one it places but that names no answer is not found.
    void pieceRequestsStayInTheStore_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("refused");
        QTest::newRow("parent folders") << "D:\\web\\cj\\ks_img\\1_1\\..\\..\\26010101_13.txt,13,1,x,1," << true;
        QTest::newRow("no exam and subject") << "D:\\web\\cj\\ks_img\\x\\26010101_13.txt,13,1,x,1," << true;
        QTest::newRow("not a .txt") << "D:\\web\\cj\\ks_img\\1_1\\26010101_13.jpg,13,1,x,1," << true;
        QTest::newRow("another subject's exam") << "D:\\web\\cj\\ks_img\\2_1\\26010101_13.txt,13,1,x,1," << false;
        QTest::newRow("too short") << "26010101_13.txt" << true;
    }
    void pieceRequestsStayInTheStore()
    {
        QFETCH(QString, record);
        QFETCH(bool, refused);
        const Fetched f = t->get("cj/cj_dtk.asp?dtk=" + enc(record));
        if (refused)
            QCOMPARE(f.status, 403);
        else
            QCOMPARE(f.text, QStringLiteral("img_txt_file not find!"));
    }

    void badInputIsAPageError_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("no subject") << "cj/cj_fx.asp?ks_id=1&xx_id=1&u_id=1";
        QTest::newRow("subject of another exam") << "cj/cj_fx.asp?ks_id=2&km_id=1&xx_id=1&u_id=1";
        QTest::newRow("exam that does not exist") << "cj/cj_fx.asp?ks_id=9&km_id=2&xx_id=1&u_id=1";
        QTest::newRow("teacher not a number") << "cj/cj_mc.asp?ks_id=1&km_id=1&xx_id=1&u_id=x";
    }
    void badInputIsAPageError()
    {
        QFETCH(QString, target);
        const Fetched f = t->get(target.toStdString());
        QCOMPARE(f.status, 400);
        QVERIFY(f.text.contains("运行时错误"));
    }
};

QTEST_GUILESS_MAIN(ServerReportsTest)
#include "test_reports.moc"
