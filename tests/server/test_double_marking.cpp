// Double marking end to end: two teachers mark an answer blind, a third
// when they disagree, the leader when no two agree; the final score is what
// the reports show, each teacher's own mark what their lists show.
#include "demo/demo_data.h"
#include "server_fixture.h"

#include <QStringList>
#include <QTest>

#include <map>
#include <set>

using namespace velmora;

namespace {

// 语文 17 (15 points, step 1) is double-marked in the demo with tolerance
// 3, by 赵强, 周婷 and 吴磊; the first answer handed out is 26010101's.
constexpr int kFirst = 5;

QStringList batch_ids(TestServer& t, int teacher, QStringList* progress = nullptr)
{
    const QString reply = t.text("cj/net_user_work.asp?ks_id=1&km_id=1&js_id=" + std::to_string(teacher) + "&th_bj=17");
    const QStringList pieces = reply.section("work_end;", 0, 0).split(';');
    if (progress)
        *progress = pieces.value(0).split(',');
    QStringList ids;
    for (int i = 1; i < pieces.size() - 1; ++i)
        ids << pieces[i].section(',', 0, 0);
    return ids;
}

QString save(TestServer& t, int teacher, const std::string& fs)
{
    return t.text("cj/net_save_fs.asp?ks_id=1&km_id=1&js_id=" + std::to_string(teacher) + "&js_name=x&fs_str=0,;" + fs);
}

// A teacher's batch of one answer, marked with `score`: the answer's id.
QString mark_next(TestServer& t, int teacher, const std::string& score)
{
    const QStringList ids = batch_ids(t, teacher);
    if (ids.isEmpty())
        return {};
    save(t, teacher, ids[0].toStdString() + "," + score + ";");
    return ids[0];
}

// 26010101's answer sheet (a report page): its written answers' records;
// each asked afresh, never the few seconds' copy of the report cache.
QString sheet(TestServer& t)
{
    static int asked = 0;
    return t.text("cj/cj_xsdtk.asp?ks_id=1&km_id=1&xx_id=1&u_id=" + std::to_string(demo::kChenJing)
        + "&xs_id=1&n=" + std::to_string(++asked));
}

// The question's score step as the leader's settings give it (1 or 0.5).
QString step_of(TestServer& t, const QString& th)
{
    return t.text("cj/zg_settings.asp?ks_id=1&km_id=1&js_id=5").section(";" + th + ",", 1, 1).section(',', 1, 1);
}

QString own_score(TestServer& t, int teacher)
{
    const QString list = t.text("cj/net_user_worked.asp?ks_id=1&km_id=1&js_id=" + std::to_string(teacher));
    return list.section(';', 0, 0).section(',', 6, 6);
}

}  // namespace

class ServerDoubleMarkingTest : public QObject {
    Q_OBJECT

private slots:
    void twoTeachersWithinTheToleranceGiveTheirMean()
    {
        TestServer t(true, 1);
        QCOMPARE(mark_next(t, demo::kZhaoQiang, "6"), QString::number(kFirst));
        // Not settled by one mark: the next teacher gets it, blind.
        QStringList progress;
        QCOMPARE(batch_ids(t, demo::kZhouTing, &progress), QStringList {QString::number(kFirst)});
        QCOMPARE(progress.value(1), QString("44"));  // 66 answers, two marks each, three teachers
        save(t, demo::kZhouTing, std::to_string(kFirst) + ",7;");

        // 6.5 to the question's step, halves up; the sheet names both markers.
        const QString final = step_of(t, "17") == "1" ? "7" : "6.5";
        QVERIFY2(sheet(t).contains(",赵强、周婷," + final + ",;"), qPrintable(sheet(t)));
        QVERIFY(t.text("cj/net_get_st.asp?xx_id=1&ks_id=1&km_id=1&xs_kh=26010101&th=17&js_id=5")
                    .contains("得分" + final + "；阅卷人：赵强、周婷；"));
        // Each worked list holds the teacher's own mark, and their count.
        QCOMPARE(own_score(t, demo::kZhaoQiang), QString("6"));
        QCOMPARE(own_score(t, demo::kZhouTing), QString("7"));
        batch_ids(t, demo::kZhouTing, &progress);
        QCOMPARE(progress.value(8), QString("1"));
        // Settled: nobody gets it again.
        for (int teacher : {demo::kWuLei, demo::kZhaoQiang, demo::kZhouTing})
            QVERIFY(!batch_ids(t, teacher).contains(QString::number(kFirst)));
    }

    void beyondTheToleranceAThirdTeacherAndTheClosestPair()
    {
        TestServer t(true, 1);
        mark_next(t, demo::kZhaoQiang, "2");
        QCOMPARE(mark_next(t, demo::kZhouTing, "9"), QString::number(kFirst));
        // Neither of the two gets it again; the third does.
        QVERIFY(!batch_ids(t, demo::kZhaoQiang).contains(QString::number(kFirst)));
        QVERIFY(!batch_ids(t, demo::kZhouTing).contains(QString::number(kFirst)));
        QVERIFY(!sheet(t).contains(",17,"));  // no final score yet
        QCOMPARE(mark_next(t, demo::kWuLei, "8"), QString::number(kFirst));
        // 9 and 8 agree: 8.5, to the step halves up.
        const QString final = step_of(t, "17") == "1" ? "9" : "8.5";
        QVERIFY2(sheet(t).contains(",赵强、周婷、吴磊," + final + ",;"), qPrintable(sheet(t)));
    }

    void noPairWithinTheToleranceGoesToTheLeader()
    {
        TestServer t(true, 1);
        mark_next(t, demo::kZhaoQiang, "0");
        mark_next(t, demo::kZhouTing, "10");
        QCOMPARE(mark_next(t, demo::kWuLei, "5"), QString::number(kFirst));
        const std::string queue = "cj/zg_queue.asp?ks_id=1&km_id=1&js_id=5";
        QCOMPARE(t.text(queue), QString("zg_queue,1,0;"));
        QCOMPARE(t.text(queue + "&kind=arbit"),
            "zg_queue,1,0;arbit,5,1,1,17,15," + step_of(t, "17")
                + ",26010101,王欣怡,1\\26010101_17.txt,3;mark,赵强,0;mark,周婷,10;mark,吴磊,5;");
        QVERIFY(!sheet(t).contains(",17,"));

        // Another teacher cannot settle it; a score out of range changes nothing.
        QCOMPARE(t.get("cj/zg_resolve.asp?ks_id=1&km_id=1&js_id=1&work_id=5&action=score&score=6").status, 403);
        QVERIFY(
            t.text("cj/zg_resolve.asp?ks_id=1&km_id=1&js_id=5&work_id=5&action=score&score=16").contains("运行时错误"));
        QCOMPARE(t.text("cj/zg_resolve.asp?ks_id=1&km_id=1&js_id=5&work_id=5&action=back"),
            QString("处理失败（运行时错误）：只有问题卷可以退回或按空白卷处理。"));
        QCOMPARE(t.text("cj/zg_resolve.asp?ks_id=1&km_id=1&js_id=5&work_id=5&action=score&score=6"),
            QString("resolve_ok,0,0;"));
        QVERIFY2(sheet(t).contains(",赵强、周婷、吴磊 仲裁:陈静,6,;"), qPrintable(sheet(t)));
        QCOMPARE(t.text("cj/zg_resolve.asp?ks_id=1&km_id=1&js_id=5&work_id=5&action=score&score=6"),
            QString("处理失败（运行时错误）：这份答卷不在待仲裁或问题卷中。"));
    }

    // Three teachers mark the whole question in batches, each scoring by a
    // rule of the answer: agreeing (final 5), one far from the others
    // (final 8 whoever marks first) or no two within 3 (the leader's).
    void everyAnswerSettledAndNoTeacherGetsOneTwice()
    {
        TestServer t(true, 7);
        const std::map<int, std::map<int, int>> given {
            {demo::kZhaoQiang, {{0, 5}, {1, 1}, {2, 0}}},
            {demo::kZhouTing, {{0, 5}, {1, 9}, {2, 15}}},
            {demo::kWuLei, {{0, 5}, {1, 7}, {2, 7}}},
        };
        std::map<int, std::set<int>> handed;
        for (bool any = true; any;) {
            any = false;
            for (const auto& [teacher, rule] : given) {
                const QStringList ids = batch_ids(t, teacher);
                std::string fs;
                for (const QString& id : ids) {
                    QVERIFY2(handed[teacher].insert(id.toInt()).second,
                        qPrintable(QString("answer %1 twice to teacher %2").arg(id).arg(teacher)));
                    fs += id.toStdString() + "," + std::to_string(rule.at(id.toInt() / 5 % 3)) + ";";
                }
                if (!ids.isEmpty()) {
                    any = true;
                    QVERIFY(save(t, teacher, fs).startsWith("save_ok;saved_ids="));
                }
            }
        }
        auto of_kind = [&](int kind, const std::string& what) {
            return t.server().query_int("SELECT COUNT(*) FROM answers a JOIN questions qu ON qu.id = a.question_id "
                                        "WHERE qu.subject_id = 1 AND qu.number = '17' AND (a.id / 5) % 3 = "
                + std::to_string(kind) + " AND " + what);
        };
        const std::string marks = "(SELECT COUNT(*) FROM marks m WHERE m.answer_id = a.id)";
        const std::string final = "(SELECT score FROM scores sc WHERE sc.answer_id = a.id)";
        QCOMPARE(of_kind(0, final + " = 5 AND " + marks + " = 2"), of_kind(0, "1 = 1"));
        QCOMPARE(of_kind(1, final + " = 8 AND " + marks + " >= 2"), of_kind(1, "1 = 1"));
        QCOMPARE(of_kind(2, "a.hold = 2 AND " + marks + " = 3 AND " + final + " IS NULL"), of_kind(2, "1 = 1"));
        QCOMPARE(t.text("cj/zg_queue.asp?ks_id=1&km_id=1&js_id=5"), QString("zg_queue,%1,0;").arg(of_kind(2, "1 = 1")));
    }
};

QTEST_GUILESS_MAIN(ServerDoubleMarkingTest)
#include "test_double_marking.moc"
