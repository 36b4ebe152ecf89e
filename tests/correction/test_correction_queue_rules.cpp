// The leader's queues: the replies of zg_queue.asp and zg_resolve.asp, the
// requests, and the check of the final score a leader keys.
#include "app/session.h"
#include "correction/queue_rules.h"
#include "correction/requests.h"
#include "net/page_errors.h"
#include "protocol_examples.h"

#include <QTest>

using namespace correction;

// Registers std::optional<QueueItem> with the meta-type system, which QTest::addColumn needs
// before it can carry the expected item as a column of queueReplies_data.
Q_DECLARE_METATYPE(std::optional<QueueItem>)

namespace {

// Takes only the reply text of the named protocol example; requestsOfTheExamples reads the
// examples' targets instead.
QString example_reply(const char* name) { return testsupport::protocol_example(QString::fromUtf8(name)).reply; }

// A leader's session whose server root and ids the URL builders put into every request they make.
app::Session leader()
{
    app::Session s;
    s.Server_URL = QStringLiteral("http://h:9090/");
    s.ks_id = QStringLiteral("1");
    s.KM_id = 1;
    s.User_ID = 5;
    return s;
}

// The item expected from the arbitration example: img_file is the part of ref after the backslash,
// with .gif in place of .txt, and scores holds each marker's name and score in reply order, three
// here.
QueueItem arbitration17()
{
    QueueItem i;
    i.kind = QueueKind::Arbitration;
    i.work_id = 5;
    i.cj_id = 1;
    i.schoolId = 1;
    i.th = QStringLiteral("17");
    i.fullMark = QStringLiteral("15");
    i.step = QStringLiteral("0.5");
    i.xs_kh = QStringLiteral("26010101");
    i.name = QStringLiteral("王欣怡");
    i.ref = QStringLiteral("1\\26010101_17.txt");
    i.img_file = QStringLiteral("26010101_17.gif");
    i.tolerance = QStringLiteral("3");
    i.scores = {{QStringLiteral("赵强"), QStringLiteral("3")}, {QStringLiteral("周婷"), QStringLiteral("12")},
        {QStringLiteral("吴磊"), QStringLiteral("8")}};
    return i;
}

// The expected problem-paper item: in place of a tolerance and marks, it carries the reason given,
// the teacher who sent it and the time.
QueueItem problem13()
{
    QueueItem i;
    i.kind = QueueKind::Problem;
    i.work_id = 1;
    i.cj_id = 1;
    i.schoolId = 1;
    i.th = QStringLiteral("13");
    i.fullMark = QStringLiteral("4");
    i.step = QStringLiteral("0.5");
    i.xs_kh = QStringLiteral("26010101");
    i.name = QStringLiteral("王欣怡");
    i.ref = QStringLiteral("1\\26010101_13.txt");
    i.img_file = QStringLiteral("26010101_13.gif");
    i.reason = QStringLiteral("试题图像错误");
    i.teacher = QStringLiteral("张明");
    i.time = QStringLiteral("2026-12-10 05:44:35");
    return i;
}

}  // namespace

class CorrectionQueueRulesTest : public QObject {
    Q_OBJECT

private slots:
    void queueReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("arbitration");
        QTest::addColumn<int>("problem");
        QTest::addColumn<std::optional<QueueItem>>("item");
        const std::optional<QueueItem> none;
        QTest::newRow("counts") << example_reply("leader queues") << true << 1 << 1 << none;
        QTest::newRow("arbitration, every mark in order")
            << example_reply("arbitration next") << true << 1 << 0 << std::optional(arbitration17());
        QTest::newRow("problem paper") << example_reply("problem paper next") << true << 0 << 1
                                       << std::optional(problem13());
        QTest::newRow("an empty queue has no item") << example_reply("queue empty") << true << 0 << 0 << none;
        // Only the first item is the next one; marks after a problem paper
        // belong to no arbitration.
        QTest::newRow("second item and stray marks ignored")
            << "zg_queue,0,2;problem,1,1,1,13,4,0.5,26010101,王欣怡,1\\26010101_13.txt,试题图像错误,张明,2026-12-10 05:44:35;"
               "mark,赵强,3;problem,2,1,1,14,6,1,26010101,王欣怡,1\\26010101_14.txt,x,y,t;"
            << true << 0 << 2 << std::optional(problem13());
        // A work id of x is not a number, so no item comes out; the reply is still accepted, and
        // its counts of 1 and 0 are still read.
        QTest::newRow("an item without an answer id is none")
            << "zg_queue,1,0;arbit,x,1,1,17,15,1,26010101,王欣怡,1\\26010101_17.txt,3;mark,赵强,3;" << true << 1 << 0
            << none;
        // The record stops after the step, before the student number and ref, so there is no image
        // to fetch and the item is dropped.
        QTest::newRow("an item without an image is none")
            << "zg_queue,1,0;arbit,5,1,1,17,15,1;" << true << 1 << 0 << none;
        // The counts record must come first: an item before it makes the whole reply rejected, and
        // a rejected reply reports 0 for both counts.
        QTest::newRow("counts not first: not this page's reply")
            << "arbit,5,1,1,17,15,1,26010101,王欣怡,1\\26010101_17.txt,3;zg_queue,1,0;" << false << 0 << 0 << none;
        // A resolve_ok reply is the other page's answer and is refused here, just as
        // parse_resolved refuses a zg_queue header.
        QTest::newRow("another page's text") << "resolve_ok,0,1;" << false << 0 << 0 << none;
        QTest::newRow("empty") << "" << false << 0 << 0 << none;
        // Counts that are not numbers become 0 without rejecting the reply; here the second count
        // is empty.
        QTest::newRow("counts that are no numbers read 0") << "zg_queue,a,;" << true << 0 << 0 << none;
    }
    // ok and both counts are checked on every row; the item is compared with QueueItem's == only
    // when one is expected, after checking that both sides agree on having one.
    void queueReplies()
    {
        QFETCH(QString, reply);
        QFETCH(std::optional<QueueItem>, item);
        const QueueReply r = parse_queue(reply);
        QTEST(r.ok, "ok");
        QTEST(r.counts.arbitration, "arbitration");
        QTEST(r.counts.problem, "problem");
        QCOMPARE(r.item.has_value(), item.has_value());
        if (item)
            QCOMPARE(*r.item, *item);
    }

    // parse_resolved accepts only a resolve_ok header and reads its two numbers, so resolve_ok,3,2
    // gives {3, 2}; a zg_queue header or an empty text gives nullopt.
    void resolveReplies()
    {
        QCOMPARE(parse_resolved(example_reply("resolve arbitration")), std::optional(QueueCounts {0, 0}));
        QCOMPARE(parse_resolved(QStringLiteral("resolve_ok,3,2;")), std::optional(QueueCounts {3, 2}));
        QCOMPARE(parse_resolved(QStringLiteral("zg_queue,0,1;")), std::nullopt);
        QCOMPARE(parse_resolved(QString()), std::nullopt);
        // A refusal is an error page: the screen shows it and reads nothing.
        const auto refused = testsupport::protocol_example(QStringLiteral("resolve refused"));
        // The refusal example fails check_page_err on its own address, which is the same check
        // WorkScreen::pageReadable makes; parsing that text still yields nothing.
        QVERIFY(!net::check_page_err(QStringLiteral("http://h/") + refused.target(), refused.reply).ok);
        QCOMPARE(parse_resolved(refused.reply), std::nullopt);
    }

    // Each builder's URL must equal the server root plus the target recorded in the matching
    // example, so the builders and the examples describe the same requests; queue_next_url picks
    // arbitration when its flag is true.
    void requestsOfTheExamples_data()
    {
        QTest::addColumn<QString>("example");
        QTest::addColumn<QString>("url");
        const app::Session s = leader();
        QTest::newRow("counts") << "leader queues" << queue_counts_url(s);
        QTest::newRow("next arbitration") << "arbitration next" << queue_next_url(s, true);
        QTest::newRow("next problem paper") << "problem paper next" << queue_next_url(s, false);
        QTest::newRow("final score") << "resolve arbitration" << resolve_score_url(s, 5, QStringLiteral("9"));
        QTest::newRow("blank, the reason encoded")
            << "resolve blank" << resolve_blank_url(s, 1, QStringLiteral("未作答"));
    }
    void requestsOfTheExamples()
    {
        QFETCH(QString, example);
        QFETCH(QString, url);
        QCOMPARE(url, QStringLiteral("http://h:9090/") + testsupport::protocol_example(example).target());
    }

    // Back and blank share one head: leader()'s ks_id 1, KM_id 1 and User_ID 5 become ks_id=1,
    // km_id=1 and js_id=5, followed by work_id. In the reason, a space becomes +, & becomes %26
    // and = becomes %3D.
    void resolutions()
    {
        const app::Session s = leader();
        const QString head = QStringLiteral("http://h:9090/cj/zg_resolve.asp?ks_id=1&km_id=1&js_id=5&work_id=1");
        QCOMPARE(resolve_back_url(s, 1), head + QStringLiteral("&action=back"));
        // The reason is typed text: an "&" in it must not cut the address.
        QCOMPARE(resolve_blank_url(s, 1, QStringLiteral("空白 &th=1")),
            head + QStringLiteral("&action=blank&reason=%BF%D5%B0%D7+%26th%3D1"));
    }

    // Each row goes through final_score_refusal. The full mark itself passes, so the bound is
    // inclusive; 7.5 on a full mark of 7.5 with a step of 0.5 is exactly fifteen steps.
    void finalScore_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fullMark");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("refusal");  // empty: accepted
        QTest::newRow("whole score") << "9"
                                     << "15"
                                     << "1"
                                     << "";
        QTest::newRow("the full mark") << "15"
                                       << "15"
                                       << "1"
                                       << "";
        QTest::newRow("zero") << "0"
                              << "15"
                              << "1"
                              << "";
        QTest::newRow("half on a half step") << "7.5"
                                             << "15"
                                             << "0.5"
                                             << "";
        QTest::newRow("7.5 on a full mark of 7.5") << "7.5"
                                                   << "7.5"
                                                   << "0.5"
                                                   << "";
        QTest::newRow("empty") << ""
                               << "15"
                               << "1"
                               << "请输入试题得分！";
        QTest::newRow("over the full mark") << "16"
                                            << "15"
                                            << "1"
                                            << "输入分数大于满分！";
        // Letters and a minus sign get the same refusal, so a negative score is refused for its
        // characters.
        QTest::newRow("letters") << "9a"
                                 << "15"
                                 << "1"
                                 << "只能输入数字！";
        QTest::newRow("sign") << "-1"
                              << "15"
                              << "1"
                              << "只能输入数字！";
        // A score that falls off the step names the step in its refusal: 7.5 on a step of 1 is not
        // a whole number of steps.
        QTest::newRow("half on a whole step") << "7.5"
                                              << "15"
                                              << "1"
                                              << "输入分数应为 1 的整数倍！";
        QTest::newRow("off a half step") << "7.3"
                                         << "15"
                                         << "0.5"
                                         << "输入分数应为 0.5 的整数倍！";
        // With an empty step no multiple is checked, so 7.3 passes where a step of 0.5 refused it.
        QTest::newRow("no step sent: any decimal") << "7.3"
                                                   << "15"
                                                   << ""
                                                   << "";
    }
    // value_or turns an accepted score, which has no refusal, into the empty string the rows
    // expect.
    void finalScore()
    {
        QFETCH(QString, text);
        QFETCH(QString, fullMark);
        QFETCH(QString, step);
        QTEST(final_score_refusal(text, fullMark, step).value_or(QString()), "refusal");
    }

    // final_score_text rewrites what was typed as a plain decimal: a trailing point is dropped, a
    // bare leading point gets a 0, and leading and trailing zeros go, so 007.50 becomes 7.5.
    void scoresGoInPlainDecimals()
    {
        QCOMPARE(final_score_text(QStringLiteral("7.")), QStringLiteral("7"));
        QCOMPARE(final_score_text(QStringLiteral(".5")), QStringLiteral("0.5"));
        QCOMPARE(final_score_text(QStringLiteral("007.50")), QStringLiteral("7.5"));
    }

    // Captions put the count in brackets after the queue's label, zero included. A blank reason
    // made only of spaces is refused, while a real reason passes.
    void whatTheLeaderReads()
    {
        QCOMPARE(queue_caption(QueueKind::Arbitration, 3), QStringLiteral("待仲裁 (3)"));
        QCOMPARE(queue_caption(QueueKind::Problem, 0), QStringLiteral("问题卷 (0)"));
        QCOMPARE(item_summary(arbitration17()),
            QStringLiteral("第17题 26010101 王欣怡：赵强 3分，周婷 12分，吴磊 8分；误差 3分；满分 15"));
        QCOMPARE(item_summary(problem13()),
            QStringLiteral("第13题 26010101 王欣怡：张明 提交：试题图像错误（2026-12-10 05:44:35）；满分 4"));
        QVERIFY(blank_reason_refusal(QStringLiteral("  ")).has_value());
        QVERIFY(!blank_reason_refusal(QStringLiteral("未作答")).has_value());
    }
};

// The rules tested here work on strings and a session, so the run needs no widgets.
QTEST_GUILESS_MAIN(CorrectionQueueRulesTest)
#include "test_correction_queue_rules.moc"
