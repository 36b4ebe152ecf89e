// The progress panels, the clock and status poll of Timer2, and the three
// feedback reports with their replies.
#include "app/session.h"
#include "marking/feedback.h"
#include "marking/progress.h"
#include "marking/requests.h"
#include "net/url_encode.h"

#include <QTest>

using namespace marking;

namespace {
// Builds the fixed session that every URL test below relies on; values such as ks_id K7, km_id 3
// and js_id 40001 are expected to appear verbatim in the request addresses.
app::Session session()
{
    app::Session s;
    s.Server_URL = "http://127.0.0.1:9090/";
    s.ks_id = "K7";
    s.KM_id = 3;
    s.User_ID = 40001;
    s.School_ID = 12;
    // The teacher name is non-ASCII so the URL tests can check that js_name goes out
    // percent-encoded rather than as typed.
    s.JS_Name = "张三";
    return s;
}
}  // namespace

class ProgressTest : public QObject {
    Q_OBJECT
private slots:
    void fullRecord()
    {
        // The expectations map the comma-separated fields by position: Label7 shows fields 6 and 1
        // (2 and 8), Label8 fields 7 and 8 (16 and 3), Label9 fields 2 and 3 (45 and 12), Label10
        // fields 4 and 5 (540 and 300), done_count is field 8 and hide_name field 9; field 0 shows
        // in none of them.
        const ProgressPanels p = list_zt("0,8,45,12,540,300,2,16,3,0", "张三", "数学");
        QCOMPARE(p.frame7Caption, QStringLiteral("张三 阅卷情况"));
        QCOMPARE(p.frame8Caption, QStringLiteral("数学 试题量"));
        QCOMPARE(p.label7, std::optional<QString>("可阅试题:2小题；工作量:8道"));
        QCOMPARE(p.label8, std::optional<QString>("已传试题:16道；完成量:3道"));
        QCOMPARE(p.label9, std::optional<QString>("参考学生:45人；主观试题:12小题"));
        QCOMPARE(p.label10, std::optional<QString>("试题总量:540道；已传题量:300道"));
        QCOMPARE(p.done_count, std::optional<int>(3));
        QCOMPARE(p.hide_name, std::optional<int>(0));
    }

    // The rows show the labels filled in order from Label7 to Label10, stopping at the first one
    // whose field is missing: six fields lack field 6, so Label9 and Label10 stay unset although
    // their fields 2 to 5 are present.
    void shortRecords_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("labels");  // how many of Label7..Label10 are set
        QTest::addColumn<bool>("done");
        QTest::addColumn<bool>("hide");
        QTest::newRow("empty") << "" << 0 << false << false;
        QTest::newRow("six fields") << "0,8,45,12,540,300" << 0 << false << false;
        // Eight fields reach field 7, enough for Label7 but not for Label8, which needs field 8,
        // so exactly one label is set.
        QTest::newRow("eight fields") << "0,8,45,12,540,300,2,16" << 1 << false << false;
        QTest::newRow("nine fields") << "0,8,45,12,540,300,2,16,3" << 4 << true << false;
        // A non-numeric done field leaves done_count unset and hide_name unset as well, even
        // though field 9 holds 1; the four labels are still set.
        QTest::newRow("done not a number") << "0,8,45,12,540,300,2,16,x,1" << 4 << false << false;
        // A non-numeric field 9 leaves only hide_name unset; done_count from field 8 is kept.
        QTest::newRow("hide not a number") << "0,8,45,12,540,300,2,16,3,?" << 4 << true << false;
    }
    void shortRecords()
    {
        QFETCH(QString, record);
        const ProgressPanels p = list_zt(record, "a", "b");
        QCOMPARE(p.frame7Caption, QStringLiteral("a 阅卷情况"));  // captions are set before any field is read
        // Sums the labels that were set, so one expected count covers all four optionals.
        QTEST(int(p.label7.has_value()) + int(p.label8.has_value()) + int(p.label9.has_value())
                + int(p.label10.has_value()),
            "labels");
        QTEST(p.done_count.has_value(), "done");
        QTEST(p.hide_name.has_value(), "hide");
    }

    void clock()
    {
        const QString start = QStringLiteral("阅卷时长:0时0分0秒；");
        // 3725 seconds is 1 hour (3600) plus 125 seconds, that is 2 minutes and 5 seconds, giving
        // 1时2分5秒.
        QCOMPARE(clock_text(3725, start), QStringLiteral("阅卷时长:1时2分5秒；"));
        // Only the duration before the first "；" is rewritten; the text after it is kept
        // unchanged.
        QCOMPARE(
            clock_text(59, "阅卷时长:0时0分0秒；本题满分10分"), QStringLiteral("阅卷时长:0时0分59秒；本题满分10分"));
        // A server message holding the mark itself is kept whole.
        QCOMPARE(clock_text(1, "阅卷时长:0时0分0秒；等30秒；再试"), QStringLiteral("阅卷时长:0时0分1秒；等30秒；再试"));
        // The status reply replaces everything after the first "；" while the current duration is
        // kept.
        QCOMPARE(status_reply_text("阅卷时长:0时1分2秒；old", "本题满分10分"),
            QStringLiteral("阅卷时长:0时1分2秒；本题满分10分"));
        QVERIFY(status_reply_accepted("本题满分10分"));
        // A bare "ok" is not accepted as a status reply.
        QVERIFY(!status_reply_accepted("ok"));
    }

    void timer2()
    {
        // Thirty ticks count; the 31st sends the request with the whole minutes.
        int ticks = 0;
        QString text = QStringLiteral("阅卷时长:0时0分0秒；");
        // The loop feeds elapsed seconds 3696 to 3725, one per tick, carrying both the tick count
        // and the text forward as a caller would.
        for (int i = 1; i <= 30; ++i) {
            const Timer2Tick t = timer2_tick(3695 + i, text, ticks);
            QVERIFY(!t.request);
            ticks = t.ztmsg_ticks;
            text = t.zt_msg;
        }
        // The 31st call repeats 3725 seconds; 3725 / 60 is 62.08, so 62 whole minutes go into the
        // request and the tick count restarts at 0.
        const Timer2Tick t = timer2_tick(3725, text, ticks);
        QVERIFY(t.request);
        QCOMPARE(t.ztmsg_ticks, 0);
        QCOMPARE(t.minutes, 62);
        QVERIFY(t.zt_msg.startsWith(QStringLiteral("阅卷时长:1时2分5秒；")));
        // A negative elapsed time gives a zero clock rather than negative parts, whatever the
        // previous text showed.
        QCOMPARE(timer2_tick(-5, text, 0).zt_msg, QStringLiteral("阅卷时长:0时0分0秒；"));

        app::Session s = session();
        // th_bj is passed through net::url_encode, so its comma is encoded, while n carries the
        // whole minutes and lb comes last.
        QCOMPARE(status_url(s, "3,4", 62, "TH"),
            QStringLiteral("http://127.0.0.1:9090/cj/net_get_ztmsg.asp?ks_id=K7&km_id=3&js_id=40001&th_bj=")
                + net::url_encode("3,4") + QStringLiteral("&n=62&lb=TH"));
    }

    void statusOutcomes_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("boxOpen");
        QTest::addColumn<bool>("autoSave");
        QTest::addColumn<bool>("errorBox");
        // Only an accepted status reply triggers the automatic save.
        QTest::newRow("accepted") << int(StatusOutcome::Accepted) << false << true << false;
        QTest::newRow("no marker") << int(StatusOutcome::NoMarker) << false << false << false;
        QTest::newRow("replaced") << int(StatusOutcome::Replaced) << false << false << false;
        // The error box appears for an error page only when no box is open already; the next row
        // checks the open case.
        QTest::newRow("error page") << int(StatusOutcome::ErrorPage) << false << false << true;
        QTest::newRow("error page, box open") << int(StatusOutcome::ErrorPage) << true << false << false;
    }
    void statusOutcomes()
    {
        QFETCH(int, outcome);
        QFETCH(bool, boxOpen);
        const StatusDecision d = status_decision(StatusOutcome(outcome), boxOpen);
        QVERIFY(d.rearm);  // the clock and the automatic save never stop for good
        QTEST(d.autoSave, "autoSave");
        // Updating the message and hiding the status box happen exactly when the automatic save
        // does.
        QCOMPARE(d.updateMessage, d.autoSave);
        QCOMPARE(d.hideStatusBox, d.autoSave);
        QTEST(d.showErrorBox, "errorBox");
    }

    void feedbackRequests()
    {
        const app::Session s = session();
        // The fields map to cj_id 5001, bj_id 7 and img_str in the URLs below.
        const ReportedAnswer a {5001, 7, "00012_3.gif"};
        const QString tail = QStringLiteral("&cj_id=5001&js_id=40001&img_str=00012_3.gif&js_name=%D5%C5%C8%FD");
        // The image-fault report carries the school id as xx_id and the bj_id.
        QCOMPARE(fault_image_url(s, a),
            QStringLiteral("http://127.0.0.1:9090/cj/net_post_err.asp?xx_id=12&ks_id=K7&km_id=3&bj_id=7") + tail);
        // The wrong-full-mark report uses xx_id=-1 and has no bj_id; the comma-separated image
        // list goes into img_str unencoded.
        QCOMPARE(wrong_full_mark_url(s, {5001, 7, "00012_3.gif,00012_4.gif"}),
            QStringLiteral("http://127.0.0.1:9090/cj/net_post_err.asp?xx_id=-1&ks_id=K7&km_id=3&cj_id=5001"
                           "&js_id=40001&img_str=00012_3.gif,00012_4.gif&js_name=%D5%C5%C8%FD"));
        // The excellent-answer report goes to net_post_ok.asp with xx_id=-2, otherwise matching
        // the image-fault address.
        QCOMPARE(excellent_url(s, a),
            QStringLiteral("http://127.0.0.1:9090/cj/net_post_ok.asp?xx_id=-2&ks_id=K7&km_id=3&bj_id=7") + tail);
        // A fault report is refused when more than one image name is given, that is when the list
        // holds a comma.
        QVERIFY(fault_report_refused("a.gif,b.gif"));
        QVERIFY(!fault_report_refused("a.gif"));
        QCOMPARE(fault_refused_message(), QStringLiteral("   在同时批阅两道及以上试题时，无法反馈异常试题！   "));
    }

    void feedbackReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("refused");
        using K = FeedbackReply::Kind;
        // The name to delete is the text after "report_".
        QTest::newRow("image fault") << "report_00012_3.gif" << int(K::ImageFault) << "00012_3.gif" << false;
        // With two names in one reply only the first, up to the next "report_", is taken.
        QTest::newRow("name up to the next report_")
            << "report_a.gif report_b.gif" << int(K::ImageFault) << "a.gif" << false;
        // A reply containing "report" without a name still counts as an image fault but deletes
        // nothing.
        QTest::newRow("report without a name") << "report saved" << int(K::ImageFault) << "" << false;
        // "report" wins over "MF_Error" when both appear.
        QTest::newRow("report and MF_Error") << "MF_Error report_x.gif" << int(K::ImageFault) << "x.gif" << false;
        // Names holding a path or not looking like an answer image are not deleted; they are
        // returned as refusedName with a warning.
        QTest::newRow("path in the name") << "report_../../url.txt" << int(K::ImageFault) << "" << true;
        QTest::newRow("not an answer image") << "report_scores_5.journal" << int(K::ImageFault) << "" << true;
        // "MF_Error" alone means a full-mark report; any other reply is a failure.
        QTest::newRow("full mark") << "MF_Error" << int(K::FullMark) << "" << false;
        QTest::newRow("failure") << "数据库忙" << int(K::Failure) << "" << false;
    }
    void feedbackReplies()
    {
        QFETCH(QString, reply);
        QFETCH(int, kind);
        QFETCH(bool, refused);
        const FeedbackReply r = feedback_reply(reply);
        QCOMPARE(int(r.kind), kind);
        QTEST(r.deleteFile, "deleted");
        // A refused name and its warning come together, and only on the refused rows.
        QCOMPARE(!r.refusedName.isEmpty(), refused);
        QCOMPARE(!r.warning.isEmpty(), refused);
        QCOMPARE(r.blankView, r.kind == FeedbackReply::Kind::ImageFault);
        // A failure message ends with the server's reply as received.
        const QString expected = r.kind == FeedbackReply::Kind::ImageFault
            ? QStringLiteral("  操作成功！\r\r  请跳过此题，批阅下一试题......                ")
            : r.kind == FeedbackReply::Kind::FullMark
            ? QStringLiteral("  操作成功！\r\r  “满分错误”的信息已经记载，等待管理员处理......      ")
            : QStringLiteral("  操作失败！                   \r\r") + reply;
        QCOMPARE(r.message, expected);
    }

    void postOk()
    {
        // Only the reply "Post OK" counts as success; anything else, such as "busy", gives the
        // failure message.
        QCOMPARE(post_ok_reply("Post OK").ok, true);
        QCOMPARE(post_ok_reply("Post OK").message, QStringLiteral("系统已经记载了您推荐的优秀答案！"));
        QCOMPARE(post_ok_reply("busy").ok, false);
        QCOMPARE(post_ok_reply("busy").message, QStringLiteral("操作失败！"));
    }
};

QTEST_GUILESS_MAIN(ProgressTest)
#include "test_rules_progress.moc"
