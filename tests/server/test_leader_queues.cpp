// The leader's side of marking quality end to end: problem papers (a
// faulty image, an answer passed on) leave every batch until the leader
// settles them; control answers ride in batches unseen and count for
// nobody's result; a correction leaves the marker's figures as they were.
#include "demo/demo_data.h"
#include "server_fixture.h"

#include <QStringList>
#include <QTest>

using namespace velmora;

namespace {

QStringList batch_ids(TestServer& t, int teacher, const std::string& th)
{
    const QString reply
        = t.text("cj/net_user_work.asp?ks_id=1&km_id=1&js_id=" + std::to_string(teacher) + "&th_bj=" + th);
    const QStringList pieces = reply.section("work_end;", 0, 0).split(';');
    QStringList ids;
    for (int i = 1; i < pieces.size() - 1; ++i)
        ids << pieces[i].section(',', 0, 0);
    return ids;
}

QString save(TestServer& t, int teacher, const std::string& fs, const std::string& extra = "")
{
    return t.text("cj/net_save_fs.asp?" + extra + "ks_id=1&km_id=1&js_id=" + std::to_string(teacher)
        + "&js_name=x&fs_str=0,;" + fs);
}

QString all_with(const QStringList& ids, const QString& score)
{
    QString fs;
    for (const QString& id : ids)
        fs += id + "," + score + ";";
    return fs;
}

QString lookup(TestServer& t, const std::string& kh, const std::string& th)
{
    return t.text("cj/net_get_st.asp?xx_id=1&ks_id=1&km_id=1&xs_kh=" + kh + "&th=" + th + "&js_id=5");
}

const std::string kLeader = "ks_id=1&km_id=1&js_id=5";

// One question's record of the leader's settings, its number left out:
// full mark, score step, mode, tolerance, control rate, control answers.
QStringList setting(const QString& reply, const QString& th)
{
    return reply.section(";" + th + ",", 1, 1).section(';', 0, 0).split(',');
}

}  // namespace

class ServerLeaderQueuesTest : public QObject {
    Q_OBJECT

private slots:
    void problemPaperRoundTrip()
    {
        TestServer t(true, 2);
        // 张明 marks 13; its first answers are 26010101's (1) and 26010102's (6).
        QCOMPARE(batch_ids(t, demo::kZhangMing, "13"), (QStringList {"1", "6"}));
        QCOMPARE(t.text("cj/net_post_err.asp?xx_id=1&ks_id=1&km_id=1&bj_id=1&cj_id=1&js_id=1&img_str=26010101_13.gif"
                        "&js_name="
                     + enc("张明")),
            QString("report_26010101_13.gif"));
        // Out of his hands: a save of it is refused, no batch brings it.
        QCOMPARE(save(t, demo::kZhangMing, "1,3;6,2;"), QString("save_ok;saved_ids=6;refused_ids=1;"));
        QVERIFY(!batch_ids(t, demo::kZhangMing, "13").contains("1"));
        const QString step = setting(t.text("cj/zg_settings.asp?" + kLeader), "13").value(1);
        QVERIFY(t.text("cj/zg_queue.asp?" + kLeader + "&kind=problem")
                    .startsWith("zg_queue,0,1;problem,1,1,1,13,4," + step
                        + ",26010101,王欣怡,1\\26010101_13.txt,试题图像错误,张明,"));

        // Sent back to marking: handed out again once his batch is saved.
        QCOMPARE(t.text("cj/zg_resolve.asp?" + kLeader + "&work_id=1&action=back"), QString("resolve_ok,0,0;"));
        save(t, demo::kZhangMing, all_with(batch_ids(t, demo::kZhangMing, "13"), "2").toStdString());
        QVERIFY(batch_ids(t, demo::kZhangMing, "13").contains("1"));

        // Passed to the leader ("提交组长") with a reason, closed as blank.
        QCOMPARE(t.text("cj/net_pass.asp?ks_id=1&km_id=1&js_id=1&work_id=1&reason=" + enc("字迹无法辨认")),
            QString("pass_ok;1"));
        QVERIFY(t.text("cj/zg_queue.asp?" + kLeader + "&kind=problem").contains(",字迹无法辨认,张明,"));
        QCOMPARE(t.text("cj/zg_resolve.asp?" + kLeader + "&work_id=1&action=blank"),
            QString("处理失败（运行时错误）：空白卷要写明原因。"));
        QCOMPARE(t.text("cj/zg_resolve.asp?" + kLeader + "&work_id=1&action=blank&reason=" + enc("未作答")),
            QString("resolve_ok,0,0;"));
        QVERIFY(lookup(t, "26010101", "13").contains("得分0；"));
        // Counted as marked: 4 of 66 answers of 13 have their final score.
        QVERIFY(t.text("cj/net_get_ztmsg.asp?ks_id=1&km_id=1&js_id=1&th_bj=13&n=1&lb=TH").contains("已批阅4份"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::newRow("pass an answer not handed to you") << "cj/net_pass.asp?ks_id=1&km_id=1&js_id=2&work_id=1" << 200
                                                          << "提交失败（运行时错误）：这份答卷没有分给你，或已经评完。";
        QTest::newRow("pass without an answer") << "cj/net_pass.asp?ks_id=1&km_id=1&js_id=2" << 400 << "";
        QTest::newRow("the queue: not a leader")
            << "cj/zg_queue.asp?ks_id=1&km_id=1&js_id=1" << 403 << "无权操作（运行时错误）：你不是本学科的学科组长。";
        QTest::newRow("the queue: an unknown kind") << "cj/zg_queue.asp?ks_id=1&km_id=1&js_id=5&kind=x" << 400 << "";
        QTest::newRow("resolve: not in a queue")
            << "cj/zg_resolve.asp?ks_id=1&km_id=1&js_id=5&work_id=1&action=score&score=1" << 200
            << "处理失败（运行时错误）：这份答卷不在待仲裁或问题卷中。";
        QTest::newRow("settings: not a question of the subject")
            << "cj/zg_settings.asp?ks_id=1&km_id=1&js_id=5&th=3&mode=2" << 200
            << "设置失败（运行时错误）：本科目没有第 3 题（主观题）。";
        QTest::newRow("settings: a mode that is none")
            << "cj/zg_settings.asp?ks_id=1&km_id=1&js_id=5&th=13&mode=3" << 200
            << "设置失败（运行时错误）：评卷方式应为 1（单评）或 2（双评）。";
        QTest::newRow("settings: a tolerance above the full mark")
            << "cj/zg_settings.asp?ks_id=1&km_id=1&js_id=5&th=13&tolerance=5" << 200
            << "设置失败（运行时错误）：误差应为 0 到 4 之间的数，“5”不行。";
        QTest::newRow("settings: a rate above 50")
            << "cj/zg_settings.asp?ks_id=1&km_id=1&js_id=5&th=13&control_rate=60" << 200
            << "设置失败（运行时错误）：质检卷比例应为 0 到 50 之间的整数（百分比）。";
        QTest::newRow("settings: a control answer of another question")
            << "cj/zg_settings.asp?ks_id=1&km_id=1&js_id=5&th=13&control=2&score=1" << 200
            << "设置失败（运行时错误）：第13题没有这份答卷。";
    }
    void refusals()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QString, reply);
        TestServer t;
        const QString settings = t.text("cj/zg_settings.asp?" + kLeader);
        const Fetched f = t.get(target.toStdString());
        QCOMPARE(f.status, status);
        if (!reply.isEmpty())
            QCOMPARE(f.text, reply);
        QCOMPARE(t.text("cj/zg_settings.asp?" + kLeader), settings);  // nothing changed
    }

    void theModeIsSetBeforeMarkingOnly()
    {
        TestServer t(true, 1);
        QCOMPARE(setting(t.text("cj/zg_settings.asp?" + kLeader + "&th=13&mode=2&tolerance=1"), "13").mid(2),
            (QStringList {"2", "1", "0", "0"}));
        save(t, demo::kZhangMing, all_with(batch_ids(t, demo::kZhangMing, "13"), "3").toStdString());
        QCOMPARE(t.text("cj/zg_settings.asp?" + kLeader + "&th=13&mode=1&tolerance=2"),
            QString("设置失败（运行时错误）：第13题已有评分，不能再改评卷方式。"));
        // Refused whole: the tolerance did not change either.
        QCOMPARE(setting(t.text("cj/zg_settings.asp?" + kLeader), "13").mid(2), (QStringList {"2", "1", "0", "0"}));
    }

    void aControlAnswerRidesInABatchAndCountsForNobody()
    {
        TestServer t;
        // 26010322's answer to 16 (work 329), definitive 8, one in two.
        const QString set = t.text("cj/zg_settings.asp?" + kLeader + "&th=16&control=329&score=8&control_rate=50");
        QCOMPARE(setting(set, "16").mid(2), (QStringList {"1", "0", "50", "1"}));
        QVERIFY(set.endsWith(";control,329,26010322,8,0,0;"));
        QVERIFY(lookup(t, "26010322", "16").contains("得分8；"));

        const QString reply = t.text("cj/net_user_work.asp?ks_id=1&km_id=1&js_id=4&th_bj=16");
        const QStringList ids = batch_ids(t, demo::kZhaoQiang, "16");
        QCOMPARE(ids.size(), 21);  // the batch of 20 and the control answer, in among them
        QVERIFY(ids.contains("329"));
        QVERIFY(reply.contains(";329,66,,16,10,26010322,0.001,0,1,3;"));  // an ordinary record

        QString fs;
        for (const QString& id : ids)
            fs += id + (id == "329" ? ",7;" : ",5;");
        QVERIFY(save(t, demo::kZhaoQiang, fs.toStdString()).startsWith("save_ok;saved_ids="));
        // Not the student's score; counted for the teacher's own tally and list.
        QVERIFY(lookup(t, "26010322", "16").contains("得分8；"));
        QVERIFY(t.text("cj/net_get_ztmsg.asp?ks_id=1&km_id=1&js_id=4&th_bj=16&n=1&lb=TH").contains("您已批阅21份"));
        QVERIFY(t.text("cj/net_user_worked.asp?ks_id=1&km_id=1&js_id=4").contains(",26010322,7,1,"));
        // 7 against 8 with tolerance 0: marked once, not agreeing; a change agrees.
        QVERIFY(t.text("cj/zg_settings.asp?" + kLeader + "&th=16").endsWith("control,329,26010322,8,1,0;"));
        save(t, demo::kZhaoQiang, "329,8;");
        QVERIFY(t.text("cj/zg_settings.asp?" + kLeader + "&th=16").endsWith("control,329,26010322,8,1,1;"));
        QVERIFY(lookup(t, "26010322", "16").contains("得分8；"));
        // Never the same control answer twice; the marker's figures leave it out.
        QVERIFY(!batch_ids(t, demo::kZhaoQiang, "16").contains("329"));
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM marks WHERE teacher_id = 4"), 20);
    }

    void aCorrectionLeavesTheMarkersFiguresAsTheyWere()
    {
        TestServer t(true, 1);
        QCOMPARE(batch_ids(t, demo::kZhaoQiang, "16"), QStringList {"4"});
        save(t, demo::kZhaoQiang, "4,4;");
        const std::string progress = "cj/cj_working.asp?ks_id=1&km_id=1&u_id=5";
        const QString before = t.text(progress);
        QVERIFY(before.contains("赵强"));

        QCOMPARE(t.text("cj/net_save_fs.asp?modi_fs=1&" + kLeader + "&js_name=x&fs_str=0,0;4,8;"),
            QString("第16题得分已由 4 改为 8。"));
        // The student's score is the leader's; the sheet names both.
        QVERIFY(lookup(t, "26010101", "16").contains("得分8；阅卷人：赵强；修改人：陈静；"));
        const QString sheet = t.text("cj/cj_xsdtk.asp?ks_id=1&km_id=1&xx_id=1&u_id=5&xs_id=1");
        QVERIFY2(sheet.contains(",赵强 修改:陈静,8,;"), qPrintable(sheet));
        // His count, mean, speed and list are what he marked.
        QCOMPARE(t.text(progress + "&again=1"), before);
        QVERIFY(t.text("cj/net_user_worked.asp?ks_id=1&km_id=1&js_id=4").contains(",26010101,4,1,"));
        // The kept figures are those a recount of the tables gives.
        t.restart();
        QCOMPARE(t.text(progress + "&again=2"), before);
        // A store from before each teacher's own marks were kept: the
        // marker's score comes back from the log, not the leader's.
        t.server().exec_sql("DELETE FROM marks WHERE answer_id = 4");
        t.restart();
        QCOMPARE(t.text(progress + "&again=3"), before);
    }
};

QTEST_GUILESS_MAIN(ServerLeaderQueuesTest)
#include "test_leader_queues.moc"
