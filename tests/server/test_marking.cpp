// Batches, leases, work_end and saving: what keeps several teachers from
// marking the same answer and every score stored exactly once.
#include "demo/demo_data.h"
#include "server_fixture.h"

#include <httplib.h>

#include <QDateTime>
#include <QStringList>
#include <QTest>

#include <latch>
#include <mutex>
#include <set>
#include <thread>

using namespace velmora;

namespace {

// Parsed form of a net_user_work.asp reply: the body "progress;record;…;" and an optional trailer
// "work_end;selection[;held=N]". The end flag and the records are independent, so the last partial
// batch can carry both, as the 30/30/6 split of question 13 shows.
struct Batch {
    QStringList progress;        // the ten fields of the progress record
    QList<QStringList> records;  // the answer records, ten fields each
    bool end = false;
    QString finished;  // the selection after "work_end;"
    int held = 0;      // the N of a trailing ";held=N"
};

// The trailer is cut off first so its ';' pieces are not read as records. For example,
// "p;a;b;work_end;13;held=66" gives finished "13", held 66, and body "p;a;b;", which yields
// progress p and the records a and b.
Batch parse_batch(const QString& reply)
{
    Batch b;
    QString body = reply;
    const int end = reply.indexOf("work_end;");
    if (end >= 0) {
        b.end = true;
        // 9 is the length of "work_end;", so finished starts right after it.
        b.finished = reply.mid(end + 9);
        body = reply.left(end);
        if (const int h = b.finished.indexOf(";held="); h >= 0) {
            // 6 is the length of ";held=". A trailer without it leaves held at 0, which is how
            // workEndCountsWhatOthersHold tells "nothing held".
            b.held = b.finished.mid(h + 6).toInt();
            b.finished.truncate(h);
        }
    }
    // The body ends with ';', so the last split piece is empty and the loop stops before it. A
    // fully marked selection ("progress;work_end;13") still yields a progress record and no answer
    // records.
    const QStringList pieces = body.split(';');
    b.progress = pieces.value(0).split(',');
    for (int i = 1; i < pieces.size() - 1; ++i)
        b.records << pieces[i].split(',');
    return b;
}

// Only km_id and js_id vary. th_bj goes into the query unchanged, so callers pass a list of
// questions already encoded as "14%2C13".
std::string batch_target(int teacher, int subject, const std::string& th_bj)
{
    return "cj/net_user_work.asp?ks_id=1&km_id=" + std::to_string(subject) + "&js_id=" + std::to_string(teacher)
        + "&th_bj=" + th_bj;
}

// An automatic save (auto_save=1) is answered with a bare "saved_ids=…". A manual save is answered
// with "save_ok;saved_ids=…;refused_ids=…;" or an error page. Every save names the same js_name,
// whoever the teacher is, and fs_str starts with the "0,;" element.
std::string save_target(int teacher, int subject, const std::string& fs_str, bool automatic = true)
{
    return std::string("cj/net_save_fs.asp?") + (automatic ? "auto_save=1&" : "")
        + "ks_id=1&km_id=" + std::to_string(subject) + "&js_id=" + std::to_string(teacher) + "&js_name=" + enc("张明")
        + "&fs_str=0,;" + fs_str;
}

// Marks the selection batch by batch as a teacher would (every answer 0)
// until a batch has nothing left: that last reply.
Batch mark_all(TestServer& t, int teacher, int subject, const std::string& th_bj)
{
    // The 20-round cap keeps a server that never runs dry from hanging the test. Falling out of
    // the loop returns a default Batch whose end is false, so the caller's QVERIFY(end.end) fails
    // instead.
    for (int round = 0; round < 20; ++round) {
        const Batch b = parse_batch(t.text(batch_target(teacher, subject, th_bj)));
        // An empty batch is the last reply; its trailer says whether others still hold answers.
        if (b.records.isEmpty())
            return b;
        std::string fs;
        for (const QStringList& r : b.records)
            fs += r[0].toStdString() + ",0;";
        // A manual save, so a refusal would show as an error page rather than as silently dropped
        // ids.
        t.text(save_target(teacher, subject, fs, false));
    }
    return {};
}

// The first field of a record is the work id. Comparing sets makes the lease checks independent of
// the order in which answers are handed out.
QSet<QString> ids_of(const Batch& b)
{
    QSet<QString> ids;
    for (const QStringList& r : b.records)
        ids << r[0];
    return ids;
}

}  // namespace

class ServerMarkingTest : public QObject {
    Q_OBJECT

private slots:
    void batchRecordsHaveTheirFields()
    {
        TestServer t;
        const Batch b = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "15")));
        // 20 handed out; workload 33 of the shared 14 + 66 of 15; 66 students,
        // 5 subjective questions, 330 answers, all uploaded; 2 questions;
        // 132 uploaded for this work; none done; names hidden (blank).
        QCOMPARE(b.progress, QString("20,99,66,5,330,330,2,132,0,1").split(','));
        QCOMPARE(b.records.size(), 20);
        QVERIFY(!b.end);
        // Field 0 is the work id, field 3 the question (15) and field 4 its full mark (7.5). The
        // blank field 2 matches the names being hidden.
        QCOMPARE(b.records[0], QString("3,1,,15,7.5,26010101,0.001,0,1,1").split(','));
        for (const QStringList& r : b.records)
            QCOMPARE(r.size(), 10);
    }

    // "14%2C13" asks for two questions. Each student's two answers arrive as a pair in the order
    // of the selection, so 20 records are 10 students.
    void severalQuestionsComeGroupedPerStudentInSelectionOrder()
    {
        TestServer t;
        const Batch b = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, "14%2C13")));
        QCOMPARE(b.records.size(), 20);
        for (int i = 0; i < b.records.size(); i += 2) {
            QCOMPARE(b.records[i][3], QString("14"));
            QCOMPARE(b.records[i + 1][3], QString("13"));
            QCOMPARE(b.records[i][1], b.records[i + 1][1]);  // same cj_id
            QCOMPARE(b.records[i][5], b.records[i + 1][5]);  // same candidate
        }
        // Successive pairs belong to different students, so no student's pair is repeated within
        // the batch.
        QVERIFY(b.records[0][1] != b.records[2][1]);
    }

    void byClassHandsOutEveryQuestionOfTheClass()
    {
        // The second constructor argument bounds the batch size (30 gives 30, 30, 6 for question
        // 13). 200 is enough to hand the whole class out in one reply, so work_end comes with the
        // records.
        TestServer t(true, 200);
        const Batch b = parse_batch(t.text(batch_target(demo::kWangFang, demo::kMath, "2")));
        // All 110 answers of the 22 students come out, one record for each student and subjective
        // question.
        QCOMPARE(b.records.size(), 22 * 5);  // 22 students, 5 subjective questions
        for (const QStringList& r : b.records)
            QCOMPARE(r[9], QString("2"));
        QVERIFY(b.end);
        QCOMPARE(b.finished, QString("2"));
    }

    void sharedQuestionIsLeasedToOneTeacherAtATime()
    {
        TestServer t;
        const Batch a = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, "14")));
        const Batch b = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "14")));
        QCOMPARE(a.records.size(), 20);
        QCOMPARE(b.records.size(), 20);
        // Both teachers draw from question 14, yet the two batches share no work id.
        QVERIFY(!ids_of(a).intersects(ids_of(b)));
        // Asking again returns one's own reserved answers, not new ones.
        QCOMPARE(ids_of(parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, "14")))), ids_of(a));

        // Once the lease runs out, the answers are free for the other teacher;
        // the first one can then no longer save them.
        t.server().advance_clock(t.options().lease_seconds + 1);
        // After the lease has run out, Li's next request reaches answers that were leased to
        // Zhang.
        const Batch c = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "14")));
        QVERIFY(ids_of(c).intersects(ids_of(a)));
        const QString taken = *(ids_of(c) & ids_of(a)).begin();
        // The automatic save reply lists no id: an answer re-leased to someone else is refused
        // without an error, and score_count confirms that no row was written.
        QCOMPARE(
            t.text(save_target(demo::kZhangMing, demo::kChinese, taken.toStdString() + ",3;")), QString("saved_ids="));
        QCOMPARE(t.server().score_count(taken.toLongLong()), 0);
    }

    // Each wait is lease-5 seconds, so no single gap exceeds a lease, while the total (three times
    // lease-5) does. The answers stay reserved only if the poll and the save renew them.
    void leasesLastWhileTheTeacherIsAtWork()
    {
        TestServer t;
        const Batch a = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, "14")));
        const int lease = t.options().lease_seconds;
        // The status poll and a save each restart the reservations.
        t.server().advance_clock(lease - 5);
        t.text("cj/net_get_ztmsg.asp?ks_id=1&km_id=1&js_id=1&th_bj=14&n=10&lb=TH");
        t.server().advance_clock(lease - 5);
        t.text(save_target(demo::kZhangMing, demo::kChinese, a.records[0][0].toStdString() + ",1;"));
        t.server().advance_clock(lease - 5);
        const Batch b = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "14")));
        QVERIFY(!ids_of(a).intersects(ids_of(b)));
        // Gone quiet for longer than a lease: the answers are free again, and
        // Li, once her own batch is saved, gets them next.
        t.server().advance_clock(10);
        std::string fs;
        for (const QStringList& r : b.records)
            fs += r[0].toStdString() + ",1;";
        // Li's own 20 must be scored first; otherwise her next request would return those same
        // reserved answers.
        t.text(save_target(demo::kLiHua, demo::kChinese, fs, false));
        const Batch c = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "14")));
        QVERIFY(ids_of(a).intersects(ids_of(c)));
    }

    void askingAgainGivesBackOnesOwnAnswersBeforeOnesThatFellFree_data()
    {
        QTest::addColumn<QString>("th_bj");
        QTest::newRow("one question") << "14";
        QTest::newRow("a group of two") << "14%2C13";
    }
    // Li's request came first, so her answers sort ahead of Zhang's. At the second request she has
    // been silent for lease+5 seconds, while Zhang polled only 10 seconds before. Zhang must get
    // his own reserved answers back, not Li's freed ones that sort earlier.
    void askingAgainGivesBackOnesOwnAnswersBeforeOnesThatFellFree()
    {
        QFETCH(QString, th_bj);
        TestServer t;
        const int lease = t.options().lease_seconds;
        const Batch li = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "14")));
        const Batch zhang = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, th_bj.toStdString())));
        QVERIFY(!ids_of(li).intersects(ids_of(zhang)));
        // Li goes quiet and loses the first answers of 14, which sort before
        // Zhang's; Zhang keeps polling and asks again (a reopened screen).
        t.server().advance_clock(lease - 5);
        t.text("cj/net_get_ztmsg.asp?ks_id=1&km_id=1&js_id=1&th_bj=" + th_bj.toStdString() + "&n=10&lb=TH");
        t.server().advance_clock(10);
        const Batch again = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, th_bj.toStdString())));
        QCOMPARE(ids_of(again), ids_of(zhang));
    }

    void switchingQuestionsFreesTheAnswersEvenWhileTheTeacherWorksOn()
    {
        TestServer t;
        const Batch a = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, "14")));
        // Requesting 13 gives up Zhang's 14s at once, even though the next lines keep him active.
        const Batch other = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, "13")));
        // Still at work on 13: the poll and a save restart what is held now, not
        // the 14s given up with the switch.
        t.text("cj/net_get_ztmsg.asp?ks_id=1&km_id=1&js_id=1&th_bj=13&n=1&lb=TH");
        t.text(save_target(demo::kZhangMing, demo::kChinese, other.records[0][0].toStdString() + ",1;"));
        const Batch b = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "14")));
        // Li receives exactly the 14s Zhang was handed, so the released answers are the first free
        // ones again.
        QCOMPARE(ids_of(b), ids_of(a));
    }

    void expiredLeaseStillSavesWhenNobodyTookIt()
    {
        TestServer t;
        const Batch a = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, "13")));
        // Three leases pass, but nobody else asked for the answers. Expiry alone does not refuse a
        // save; only a new lease to another teacher does.
        t.server().advance_clock(t.options().lease_seconds * 3);
        const std::string id = a.records[0][0].toStdString();
        QCOMPARE(t.text(save_target(demo::kZhangMing, demo::kChinese, id + ",2;")),
            QString::fromStdString("saved_ids=" + id));
    }

    void scoredAnswersComeBackOnlyThroughTheWorkedList()
    {
        TestServer t;
        const Batch a = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "15")));
        const QString first = a.records[0][0], second = a.records[1][0];
        // The manual save reports both ids and an empty refused list.
        QCOMPARE(t.text(save_target(demo::kLiHua, demo::kChinese,
                     first.toStdString() + ",7.5;" + second.toStdString() + ",0;", false)),
            QString("save_ok;saved_ids=%1,%2;refused_ids=;").arg(first, second));
        const Batch b = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "15")));
        QVERIFY(!ids_of(b).contains(first) && !ids_of(b).contains(second));
        QCOMPARE(b.progress[8], QString("2"));  // completed by this teacher

        // Two records, each ending in ';', split into three pieces, the last one empty.
        const QStringList worked = t.text("cj/net_user_worked.asp?ks_id=1&km_id=1&js_id=2").split(';');
        QCOMPARE(worked.size(), 3);
        QCOMPARE(worked.last(), QString());
        QSet<QString> scores;
        for (int i = 0; i < 2; ++i) {
            const QStringList f = worked[i].split(',');
            // Field 3 is the question, 4 its full mark, 6 the score as keyed and 8 the save time,
            // which must parse as a date and time.
            QCOMPARE(f.size(), 11);
            QCOMPARE(f[3], QString("15"));
            QCOMPARE(f[4], QString("7.5"));
            QCOMPARE(f[7], QString("1"));
            QVERIFY(QDateTime::fromString(f[8], "yyyy-MM-dd HH:mm:ss").isValid());
            // Work id and score are paired so the check ignores the order of the list.
            scores << f[0] + "=" + f[6];
        }
        QCOMPARE(scores, (QSet<QString> {first + "=7.5", second + "=0"}));
    }

    void workEndsWhenTheSelectionIsUsedUp()
    {
        TestServer t(true, 30);
        // Question 13 has 66 answers: 30, 30, then the last 6 with work_end.
        for (int round = 0; round < 3; ++round) {
            // 66 answers in batches of 30: the third request returns the remaining 6 together with
            // work_end.
            const Batch b = parse_batch(t.text(batch_target(demo::kZhangMing, demo::kChinese, "13")));
            QCOMPARE(b.records.size(), round < 2 ? 30 : 6);
            QCOMPARE(b.end, round == 2);
            std::string fs;
            for (const QStringList& r : b.records)
                fs += r[0].toStdString() + ",1;";
            t.text(save_target(demo::kZhangMing, demo::kChinese, fs, false));
        }
        const QString done = t.text(batch_target(demo::kZhangMing, demo::kChinese, "13"));
        // Once every answer is scored the reply is only progress plus "work_end;13", with no held
        // trailer.
        QVERIFY2(done.endsWith(";work_end;13"), qPrintable(done));
        const Batch b = parse_batch(done);
        QCOMPARE(b.records.size(), 0);
        QCOMPARE(b.progress.size(), 10);
        QCOMPARE(b.progress[8], QString("66"));
    }

    void groupsEndWhenAStudentsAnswersCannotAllBeHanded()
    {
        TestServer t(true, 200);
        // Li Hua takes every answer of 14; Zhang Ming's "13,14" has no whole group left.
        parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "14")));
        // Zhang's selection hands out a student's answers to 13 and 14 together. Li holds every
        // 14, so no student has a complete pair, and the 66 held answers are counted in the
        // trailer.
        const QString reply = t.text(batch_target(demo::kZhangMing, demo::kChinese, "13%2C14"));
        QVERIFY2(reply.endsWith(";work_end;13,14;held=66"), qPrintable(reply));
        // Only the answers Li Hua holds: the free answers of 13 beside them are not.
        QCOMPARE(parse_batch(reply).records.size(), 0);
    }

    // The end of a selection says how many of its answers others still
    // hold, unscored and leased: they are not done and may come back.
    void workEndCountsWhatOthersHold_data()
    {
        QTest::addColumn<int>("subject");
        QTest::addColumn<int>("holder");
        QTest::addColumn<int>("teacher");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("setup");
        QTest::newRow("shared question") << demo::kChinese << demo::kZhangMing << demo::kLiHua << "14"
                                         << "";
        // The setup row adds a second assignment for class 2 of subject 2, so two teachers draw
        // from one class.
        QTest::newRow("shared class") << demo::kMath << demo::kZhaoQiang << demo::kWangFang << "2"
                                      << "INSERT INTO assignments(subject_id, teacher_id, class_id) VALUES(2, 4, 2)";
    }
    void workEndCountsWhatOthersHold()
    {
        QFETCH(int, subject);
        QFETCH(int, holder);
        QFETCH(int, teacher);
        QFETCH(QString, selection);
        QFETCH(QString, setup);
        TestServer t;
        if (!setup.isEmpty())
            t.server().exec_sql(setup.toStdString());
        const std::string sel = selection.toStdString();
        // The holder takes a default batch of 20, which stays leased and unscored while the other
        // teacher works through the rest.
        const Batch held = parse_batch(t.text(batch_target(holder, subject, sel)));
        QCOMPARE(held.records.size(), 20);

        // The teacher's own reservations are not counted: the last batch
        // asked twice says the same.
        Batch end = mark_all(t, teacher, subject, sel);
        QVERIFY(end.end);
        QCOMPARE(end.finished, selection);
        QCOMPARE(end.held, 20);
        QCOMPARE(parse_batch(t.text(batch_target(teacher, subject, sel))).held, 20);
        // Nor is one the holder scored.
        t.text(save_target(holder, subject, held.records[0][0].toStdString() + ",0;"));
        // Scoring one answer removes it from the held count: 20 becomes 19.
        QCOMPARE(parse_batch(t.text(batch_target(teacher, subject, sel))).held, 19);

        // Once the holder's leases run out the rest come back: no trailer.
        t.server().advance_clock(t.options().lease_seconds + 1);
        // The 19 still unscored come to the teacher in a single batch, flagged as the end.
        end = parse_batch(t.text(batch_target(teacher, subject, sel)));
        QCOMPARE(end.records.size(), 19);
        QVERIFY(end.end);
        QCOMPARE(end.held, 0);
        // The check is that no "held=" trailer appears at all, not merely that it reads 0.
        QVERIFY2(!t.text(batch_target(teacher, subject, sel)).contains("held="), "a trailer for nothing held");
    }

    void saveStoresOnlyValidElements_data()
    {
        // %1 is a work id handed to teacher 2 for question 15 (full 7.5, step 0.5)
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("stored");
        QTest::newRow("full mark") << "%1,7.5;" << true;
        QTest::newRow("zero") << "%1,0;" << true;
        QTest::newRow("a half point") << "%1,3.5;" << true;
        QTest::newRow("off the step") << "%1,3.25;" << false;
        QTest::newRow("off the step by a hair") << "%1,3.0000000001;" << false;
        QTest::newRow("above the full mark") << "%1,8;" << false;
        QTest::newRow("negative") << "%1,-1;" << false;
        QTest::newRow("not a number") << "%1,abc;" << false;
        QTest::newRow("empty score") << "%1,;" << false;
        QTest::newRow("infinity") << "%1,inf;" << false;
        QTest::newRow("hex") << "%1,0x3;" << false;
        QTest::newRow("three fields") << "%1,3,4;" << false;
        QTest::newRow("not handed to this teacher") << "%2,3;" << false;
        QTest::newRow("no such work item") << "999999,3;" << false;
    }
    void saveStoresOnlyValidElements()
    {
        QFETCH(QString, element);
        QFETCH(bool, stored);
        TestServer t;
        const Batch mine = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "15")));
        const Batch other = parse_batch(t.text(batch_target(demo::kZhaoQiang, demo::kChinese, "16")));
        const QString id = mine.records[0][0];
        // %2 becomes an answer to question 16 that was handed to another teacher, so that row
        // tests an answer this teacher never received.
        const QString e = QString(element).replace("%1", id).replace("%2", other.records[0][0]);
        const QString reply = t.text(save_target(demo::kLiHua, demo::kChinese, e.toStdString()));
        // An automatic save lists only the stored ids; any invalid element is dropped without an
        // error.
        QCOMPARE(reply, stored ? "saved_ids=" + id : QString("saved_ids="));
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM scores"), stored ? 1 : 0);
        // The worked list gives back the score as it was keyed.
        if (stored)
            QCOMPARE(t.text("cj/net_user_worked.asp?ks_id=1&km_id=1&js_id=2").section(',', 6, 6),
                e.section(',', 1).chopped(1));
    }

    void saveOfAnotherSubjectOrAClosedExamStoresNothing()
    {
        TestServer t;
        const Batch b = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "15")));
        const std::string id = b.records[0][0].toStdString();
        // The answer belongs to the Chinese subject, so a save naming the math subject stores
        // nothing.
        QCOMPARE(t.text(save_target(demo::kLiHua, demo::kMath, id + ",1;")), QString("saved_ids="));
        // Every exam's state is set to 2; the same save in the right subject must now store
        // nothing too.
        t.server().exec_sql("UPDATE exams SET state = 2");
        QCOMPARE(t.text(save_target(demo::kLiHua, demo::kChinese, id + ",1;")), QString("saved_ids="));
        // The manual save's refusal is an error page: the client shows it
        // instead of taking it for saved and fetching the next batch.
        const QString refused = t.text(save_target(demo::kLiHua, demo::kChinese, id + ",1;", false));
        // The manual refusal must not list the id as saved and must be an error page.
        QVERIFY2(!refused.contains(QString::fromStdString(id)) && refused.contains("运行时错误"), qPrintable(refused));
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM scores"), 0);
    }

    void savingTwiceStoresOnce()
    {
        TestServer t;
        const Batch b = parse_batch(t.text(batch_target(demo::kLiHua, demo::kChinese, "15")));
        const std::string id = b.records[0][0].toStdString();
        // The same element twice in one save gives one stored score and one listed id.
        QCOMPARE(t.text(save_target(demo::kLiHua, demo::kChinese, id + ",5;" + id + ",5;")),
            QString::fromStdString("saved_ids=" + id));
        // A manual save of an answer this teacher already scored is still reported as saved,
        // without a second row.
        QCOMPARE(t.text(save_target(demo::kLiHua, demo::kChinese, id + ",5;", false)),
            QString::fromStdString("save_ok;saved_ids=" + id + ";refused_ids=;"));
        QCOMPARE(t.server().score_count(std::stoll(id)), 1);
        // Re-scoring from the worked list changes the one score.
        t.text(save_target(demo::kLiHua, demo::kChinese, id + ",6.5;"));
        QCOMPARE(t.server().score_count(std::stoll(id)), 1);
        QCOMPARE(t.server().score_of(std::stoll(id)), std::optional<double>(6.5));
        // The other teacher of the subject cannot overwrite it.
        QCOMPARE(t.text(save_target(demo::kZhangMing, demo::kChinese, id + ",1;")), QString("saved_ids="));
        QCOMPARE(t.server().score_of(std::stoll(id)), std::optional<double>(6.5));
    }

    void correctionIsForTheSubjectLeader()
    {
        TestServer t;
        // modi_fs=1 marks a correction. The element "5,4" sets work 5 to 4 without any batch
        // having handed it out.
        const std::string fs = "cj/net_save_fs.asp?modi_fs=1&ks_id=1&km_id=1&js_id=%1&js_name=x&fs_str=0,0;5,4;";
        auto target = [&](int teacher) { return QString::fromStdString(fs).arg(teacher).toStdString(); };
        QVERIFY(t.text(target(demo::kZhangMing)).startsWith("修改失败"));
        QCOMPARE(t.server().score_count(5), 0);
        // The reply names the question and the old value; 未评分 is shown because work 5 had no
        // score.
        QCOMPARE(t.text(target(demo::kChenJing)), QString("第17题得分已由 未评分 改为 4。"));
        QCOMPARE(t.server().score_of(5), std::optional<double>(4));
    }

    void noSetBeforeTheExamsCreatorAssignsWork()
    {
        TestServer t;
        t.server().exec_sql("DELETE FROM assignments WHERE subject_id = 2");
        // Without an assignment in the subject, both the work list and the batch request answer
        // "no_set".
        QCOMPARE(t.text("cj/net_get_work.asp?ks_id=1&km_id=2&js_id=3"), QString("no_set"));
        QCOMPARE(t.text(batch_target(demo::kWangFang, demo::kMath, "1")), QString("no_set"));
    }

    void twoTeachersMarkingOneQuestionNeverShareAnAnswer()
    {
        // A batch size of 7 makes each teacher go through many rounds, so requests and saves
        // interleave.
        TestServer t(true, 7);
        std::mutex mu;
        std::map<int, std::vector<QString>> handed;
        std::map<int, std::set<QString>> saved;
        // Without the latch, one thread could score all 66 answers before the other asked, and the
        // check that both teachers got work would fail.
        std::latch both_have_work(2);  // each holds a batch before anyone saves
        const std::map<int, std::string> cookies {
            {demo::kZhangMing, t.login(demo::kZhangMing)}, {demo::kLiHua, t.login(demo::kLiHua)}};
        auto teacher = [&](int id) {
            // Each thread uses its own client with its teacher's login cookie. URL encoding is off
            // because the targets are already encoded.
            httplib::Client c("127.0.0.1", t.server().port());
            c.set_url_encode(false);
            c.set_default_headers({{"Cookie", cookies.at(id)}});
            for (int round = 0; round < 100; ++round) {
                auto r = c.Get(("/" + batch_target(id, demo::kChinese, "14")).c_str());
                // The thread arrives at the latch before checking the result, so a failed first
                // request still releases the other thread instead of leaving it waiting forever.
                if (round == 0)
                    both_have_work.arrive_and_wait();
                if (!r)
                    return;
                const Batch b = parse_batch(QString::fromLatin1(r->body.c_str()));
                std::string fs;
                for (const QStringList& rec : b.records)
                    fs += rec[0].toStdString() + ",2;";
                // Every element twice, automatic and manual: stored once all the same.
                auto s1 = c.Get(("/" + save_target(id, demo::kChinese, fs)).c_str());
                auto s2 = c.Get(("/" + save_target(id, demo::kChinese, fs, false)).c_str());
                std::lock_guard lock(mu);
                for (const QStringList& rec : b.records)
                    handed[id].push_back(rec[0]);
                // The automatic reply is "saved_ids=" followed by ids; mid(10) skips that prefix.
                if (s1)
                    for (const QString& x : QString::fromStdString(s1->body).mid(10).split(',', Qt::SkipEmptyParts))
                        saved[id].insert(x);
                // Stop once the server has nothing left to hand out to this teacher.
                if (b.end && b.records.isEmpty())
                    return;
            }
        };
        std::thread a(teacher, demo::kZhangMing), b(teacher, demo::kLiHua);
        a.join();
        b.join();

        const QSet<QString> ha(handed[demo::kZhangMing].begin(), handed[demo::kZhangMing].end());
        const QSet<QString> hb(handed[demo::kLiHua].begin(), handed[demo::kLiHua].end());
        QVERIFY(!ha.intersects(hb));
        // Together the two teachers covered the 66 answers of question 14 exactly once.
        QCOMPARE(int(ha.size() + hb.size()), 66);
        QVERIFY2(!ha.isEmpty() && !hb.isEmpty(), qPrintable(QString("%1 %2").arg(ha.size()).arg(hb.size())));
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM scores"), 66);
        // One row for each answer, even though every element was saved twice by two kinds of save.
        QCOMPARE(t.server().query_int("SELECT COUNT(DISTINCT answer_id) FROM scores"), 66);
        for (int id : {demo::kZhangMing, demo::kLiHua})
            for (const QString& x : saved[id]) {
                QCOMPARE(t.server().score_count(x.toLongLong()), 1);
                // The stored row belongs to the teacher whose save reported the id.
                QCOMPARE(t.server().query_int("SELECT teacher_id FROM scores WHERE answer_id = " + x.toStdString()),
                    std::int64_t(id));
            }
    }
};

QTEST_GUILESS_MAIN(ServerMarkingTest)
#include "test_marking.moc"
