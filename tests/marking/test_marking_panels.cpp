// The marking screen's clock and status poll, progress panels, feedback
// reports, zoom, mobile-marking code and resize, against the stub server.
#include "marking_fixture.h"

#include "app/session.h"
#include "marking/feedback.h"
#include "net/page_channel.h"
#include "ui/status_box.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

using marking::Col;
using marking::Held;
using markingtest::answer;
using markingtest::batch;
using markingtest::Fixture;
using markingtest::png_bytes;

namespace {

// Builds a marking session of n answers ready to mark: for each i it writes a cached w×h image and
// an answer row, opens the form with no work of its own, fills the buffer list directly and
// selects row 1, so each test starts on the first answer with its image shown. With the defaults
// that is two answers, 1001 and 1002, each 40×30.
void openMarking(Fixture& f, int n = 2, int w = 40, int h = 30)
{
    // For i = 0 this gives the key "1001", the cached file "1001_3.gif" and answer(41, 9, "3",
    // "1001"), so row 1 is work 41 and row 2 is work 42 with image 1002_3.gif.
    QStringList answers;
    for (int i = 0; i < n; ++i) {
        const QString kh = QString::number(1001 + i);
        f.writeCached(kh + "_3.gif", png_bytes(w, h));
        answers << answer(41 + i, 9 + i, "3", kh);
    }
    // The server hands out no work on opening, so the batch comes only from the fill_buffer_list
    // call below and not from the stub.
    f.stub.setReply("net_get_work.asp", "no_work");
    f.open();
    // Waits for the opening page load to finish, so the requests the tests make later do not meet
    // a channel that is still busy.
    QTRY_VERIFY(!f.form->webBrowser1().busy());
    f.form->state().th_bj = "3";
    f.form->state().task_type = "TH";
    f.form->fill_buffer_list(batch(answers));
    // With the timer stopped, images and saves move only when a test calls Timer1_Timer. The
    // single manual tick puts every test at the same starting point.
    f.fetcher().timer1().stop();
    f.fetcher().Timer1_Timer();
    // Rows are numbered from 1: clicking row 1 shows 1001_3.gif, which the zoom and feedback tests
    // then read back.
    f.form->ListView1_ItemClick(1);
}

// Ticks until the status request goes out.
void poll(Fixture& f)
{
    // Thirty ticks only update the clock, and the 31st sends the status request, as
    // clockAndAcceptedStatusReply checks. When the channel is busy the count stops at 30 and the
    // request waits.
    for (int i = 0; i < 31; ++i)
        f.statusBar().Timer2_Timer();
}

// The status line: the elapsed-time clock, then any message the server sent.
QString zt(Fixture& f) { return f.find<QLabel>("zt_msg")->text(); }

}  // namespace

class MarkingPanelsTest : public QObject {
    Q_OBJECT

private slots:
    // Registered so that PageResult values can pass through queued signal connections.
    void initTestCase() { qRegisterMetaType<net::PageResult>(); }

    void clockAndAcceptedStatusReply()
    {
        Fixture f;
        openMarking(f);
        // 3725 s is 1 h 2 min 5 s, which is the "1时2分5秒" expected below.
        app::session().Start_Time = f.t.clock.now().addSecs(-3725);
        QVERIFY(f.statusBar().timer2().isActive());
        // Both replies are set before the poll, because the accepted status reply is followed by
        // an automatic save.
        f.stub.setReply("net_get_ztmsg.asp", "本题满分10分");
        f.stub.setReply("net_save_fs.asp", "saved_ids=41");
        // A score of 5 keyed for row 1 (work 41); the save below sends it as "41,5".
        QTest::keyClicks(f.find<QLineEdit>("Text1"), "5");
        // Thirty ticks: the clock text is updated, but no status request has gone out yet.
        for (int i = 0; i < 30; ++i)
            f.statusBar().Timer2_Timer();
        QCOMPARE(zt(f), QString("阅卷时长:1时2分5秒；"));
        QVERIFY(f.stub.requestsFor("net_get_ztmsg.asp").isEmpty());
        // The 31st tick sends the request and switches timer2 off until a reply comes back.
        f.statusBar().Timer2_Timer();
        QVERIFY(!f.statusBar().timer2().isActive());
        QTRY_COMPARE(f.stub.requestsFor("net_get_ztmsg.asp").size(), 1);
        QCOMPARE(f.stub.lastRequestFor("net_get_ztmsg.asp"),
            QByteArray("/cj/net_get_ztmsg.asp?ks_id=7&km_id=2&js_id=5&th_bj=3&n=62&lb=TH"));
        // Accepted: the message after the clock, the automatic save, the clock on.
        QTRY_COMPARE(zt(f), QString("阅卷时长:1时2分5秒；本题满分10分"));
        QVERIFY(f.statusBar().timer2().isActive());
        // The Flag column turns to "1" once the save reply lists 41 in saved_ids.
        QTRY_COMPARE(f.form->bufferList().text(1, marking::Col::Flag), QString("1"));
        QCOMPARE(testsupport::StubServer::queryValue(f.stub.lastRequestFor("net_save_fs.asp"), "fs_str"),
            QByteArray("0,;41,5;"));
        // The message stays while the clock runs on.
        f.t.clock.advanceSeconds(10);
        // Ten seconds on, one tick moves the clock to 1时2分15秒 and keeps the server message after
        // it.
        f.statusBar().Timer2_Timer();
        QCOMPARE(zt(f), QString("阅卷时长:1时2分15秒；本题满分10分"));
    }

    // Every outcome of the status request re-arms the clock; an error page
    // is explained once, never in a pile of boxes.
    void statusPollAlwaysRearms_data()
    {
        // Per row: the HTTP status and body the stub returns, and how many message boxes the test
        // expects.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("messages");
        // A 200 reply without a message leaves nothing after the clock; a 404 shows exactly one
        // box.
        QTest::newRow("no marker") << 200 << "ok" << 0;
        QTest::newRow("error page") << 404 << "x" << 1;
    }
    void statusPollAlwaysRearms()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(int, messages);
        Fixture f;
        openMarking(f);
        f.stub.setReply("net_get_ztmsg.asp", reply, status);
        poll(f);
        // The timer is off while the request is out and comes back on after the reply, whatever
        // the reply was.
        QVERIFY(!f.statusBar().timer2().isActive());
        QTRY_VERIFY(f.statusBar().timer2().isActive());
        QCOMPARE(f.t.dialogs.messages.size(), messages);
        // The text after "秒；" is empty: neither reply puts a message on the status line.
        QCOMPARE(zt(f).section("秒；", 1), QString());
        // And the next poll goes out 31 ticks later.
        poll(f);
        QTRY_COMPARE(f.stub.requestsFor("net_get_ztmsg.asp").size(), 2);
        QTRY_VERIFY(f.statusBar().timer2().isActive());
    }

    void statusPollReplacedRearms()
    {
        Fixture f;
        openMarking(f);
        // The status reply is set up so that the request stays open; the test needs it still out
        // when the next request is issued.
        f.stub.setRawReply("net_get_ztmsg.asp", {"", 200, "text/html; charset=GBK", true});
        poll(f);
        QVERIFY(!f.statusBar().timer2().isActive());
        // Even though the status request never gets its own reply, the clock has to come back on
        // after being replaced.
        f.form->requestWorked();  // replaces the status request
        QTRY_VERIFY(f.statusBar().timer2().isActive());
    }

    // The poll waits while a batch or save is out instead of replacing it.
    void statusPollWaitsForABusyChannel()
    {
        Fixture f;
        openMarking(f);
        // The batch request is left open, so the channel is busy when the poll comes due.
        f.stub.setRawReply("net_user_work.asp", {"", 200, "text/html; charset=GBK", true});
        f.form->requestBatch();
        poll(f);
        // Timer2 stays on and its count holds at 30, so the status request goes out on the first
        // tick after the batch request ends; the batch request is not overwritten.
        QVERIFY(f.statusBar().timer2().isActive());
        QVERIFY(f.form->webBrowser1().pendingUrl().contains("net_user_work.asp"));
        QCOMPARE(f.statusBar().ztmsg_ticks(), 30);
    }

    void progressPanelsAndBar()
    {
        Fixture f;
        openMarking(f);
        // The ten fields map to the labels below: 8 workload, 45 students, 12 subjective items,
        // 540 total, 300 uploaded, 2 markable items, 16 sent, 3 done. The two frame titles are
        // built from the teacher and subject names passed in.
        f.progress().list_zt("0,8,45,12,540,300,2,16,3,0", app::session().JS_Name, app::session().KM_Name);
        QCOMPARE(f.find<QLabel>("Label7")->text(), QString("可阅试题:2小题；工作量:8道"));
        QCOMPARE(f.find<QLabel>("Label8")->text(), QString("已传试题:16道；完成量:3道"));
        QCOMPARE(f.find<QLabel>("Label9")->text(), QString("参考学生:45人；主观试题:12小题"));
        QCOMPARE(f.find<QLabel>("Label10")->text(), QString("试题总量:540道；已传题量:300道"));
        QCOMPARE(f.find<QGroupBox>("Frame7")->title(), QString("王老师 阅卷情况"));
        QCOMPARE(f.find<QGroupBox>("Frame8")->title(), QString("数学 试题量"));
        QCOMPARE(f.form->state().done_count, 3);
        QCOMPARE(f.form->state().hide_name, 0);
        f.form->state().work_count = 8;
        // With 3 done of a workload of 8: 3/8 = 37.5 %, shown as "37.50%", and the bar cuts it to
        // 37.
        f.form->show_progress();
        QCOMPARE(f.find<QLabel>("Label5")->text(), QString("37.50%"));
        QCOMPARE(f.find<QProgressBar>("ProgressBar1")->value(), 37);
        QVERIFY(!f.find<QWidget>("ProgressBar1")->isHidden());
        // With none done the label reads 0.00%, but the bar is held at 1.
        f.form->state().done_count = 0;
        f.form->show_progress();
        QCOMPARE(f.find<QLabel>("Label5")->text(), QString("0.00%"));
        QCOMPARE(f.find<QProgressBar>("ProgressBar1")->value(), 1);
        // The two buttons hide the two progress frames.
        f.find<QPushButton>("Command6")->click();
        f.find<QPushButton>("Command5")->click();
        QVERIFY(f.find<QWidget>("Frame7")->isHidden());
        QVERIFY(f.find<QWidget>("Frame8")->isHidden());
    }

    // The percentage and 完成量 count the same answers: those the server
    // counts and those scored in this batch; never past 100 % though a
    // teacher marks past her share.
    void progressIsOneFigure_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<QString>("label8");
        QTest::addColumn<QString>("label5");
        QTest::addColumn<int>("bar");
        // Done 72 plus the two answers scored in this batch makes 74; 74/99 = 74.747…, shown as
        // 74.75 %, and the bar reads 74. In the second row, 110 + 2 = 112 is more than 99, so both
        // figures stop at 100.
        QTest::newRow("within the share") << 72 << "已传试题:132道；完成量:74道"
                                          << "74.75%" << 74;
        QTest::newRow("past the share") << 110 << "已传试题:132道；完成量:112道"
                                        << "100.00%" << 100;
    }
    void progressIsOneFigure()
    {
        QFETCH(int, done);
        Fixture f;
        openMarking(f, 0);
        QStringList answers;
        for (int i = 0; i < 12; ++i)
            answers << answer(41 + i, 9 + i, "3", QString::number(1001 + i), i < 2 ? "5" : "0.001");
        // The second field, 99, becomes work_count; the ninth field is the server's done count
        // under test.
        f.form->fill_buffer_list(batch(answers, QStringLiteral("12,99,66,5,330,330,2,132,%1,0").arg(done)));
        QCOMPARE(f.form->state().work_count, 99);
        f.form->show_progress();
        QTEST(f.find<QLabel>("Label8")->text(), "label8");
        QTEST(f.find<QLabel>("Label5")->text(), "label5");
        QTEST(f.find<QProgressBar>("ProgressBar1")->value(), "bar");
        // A third score keyed: both figures move together.
        f.saver().storeScore(3, "4", true);
        f.fetcher().Timer1_Timer();
        const int completed = done + 3;
        QVERIFY(f.find<QLabel>("Label8")->text().endsWith(QStringLiteral("完成量:%1道").arg(completed)));
        QCOMPARE(f.find<QLabel>("Label5")->text(),
            completed >= 99 ? QStringLiteral("100.00%") : QString::number(completed * 100.0 / 99, 'f', 2) + u'%');
    }

    void feedbackRequests_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QByteArray>("query");
        // The three reports differ in xx_id (1, -1, -2), and only the full-mark report leaves out
        // bj_id. js_name is the teacher's name, percent-encoded.
        QTest::newRow("faulty image")
            << "Option3"
            << "net_post_err.asp"
            << QByteArray(
                   "xx_id=1&ks_id=7&km_id=2&bj_id=12&cj_id=9&js_id=5&img_str=1001_3.gif&js_name=%CD%F5%C0%CF%CA%A6");
        QTest::newRow("wrong full mark")
            << "Option4"
            << "net_post_err.asp"
            << QByteArray("xx_id=-1&ks_id=7&km_id=2&cj_id=9&js_id=5&img_str=1001_3.gif&js_name=%CD%F5%C0%CF%CA%A6");
        QTest::newRow("excellent")
            << "Command3"
            << "net_post_ok.asp"
            << QByteArray(
                   "xx_id=-2&ks_id=7&km_id=2&bj_id=12&cj_id=9&js_id=5&img_str=1001_3.gif&js_name=%CD%F5%C0%CF%CA%A6");
    }
    void feedbackRequests()
    {
        QFETCH(QString, control);
        QFETCH(QString, page);
        QFETCH(QByteArray, query);
        Fixture f;
        openMarking(f);
        f.stub.setRawReply(page, {"", 200, "text/html; charset=GBK", true});
        // Command2 opens the fault panel (Frame10), where the report options sit.
        f.find<QPushButton>("Command2")->click();
        QVERIFY(f.find<QWidget>("Frame10")->isVisibleTo(f.form.get()));
        // The control is looked up as any button by name, so one path clicks both the radio
        // options and the Command3 push button.
        if (auto* b = f.form->findChild<QAbstractButton*>(control))
            b->click();
        QCOMPARE(f.form->statusBox().text(), QString(" 正在向服务器反馈信息，请等待... (report...)"));
        QTRY_COMPARE(f.stub.requestsFor(page).size(), 1);
        QCOMPARE(f.stub.lastRequestFor(page), "/cj/" + page.toLatin1() + "?" + query);
        // After a report the fault panel closes and its option is unchecked, so the next click on
        // it fires again. The recommendation button is not part of that panel.
        if (control != "Command3") {
            QVERIFY(f.find<QWidget>("Frame10")->isHidden());
            QVERIFY(!f.find<QRadioButton>(control)->isChecked());
        }
    }

    void feedbackReplies()
    {
        Fixture f;
        openMarking(f);
        // A confirmed image fault deletes the cached image and blanks the view.
        f.feedback().feedback_reply("report_1001_3.gif");
        QVERIFY(!QFile::exists(f.cached("1001_3.gif")));
        QVERIFY(!f.form->imageView().showsImages());
        QCOMPARE(f.form->imageView().currentUrl(), QString("about:blank"));
        // MF_Error has its own success message; any other text counts as a failure and is shown
        // after the standard words.
        f.feedback().feedback_reply("MF_Error");
        f.feedback().feedback_reply("数据库忙");
        QCOMPARE(f.t.dialogs.messages,
            QStringList({"  操作成功！\r\r  请跳过此题，批阅下一试题......                ",
                "  操作成功！\r\r  “满分错误”的信息已经记载，等待管理员处理......      ",
                "  操作失败！                   \r\r数据库忙"}));
        QVERIFY(!f.form->statusBox().isShown());
        // The recommendation's reply: "Post OK" hides the box, anything else leaves it.
        f.t.dialogs.messages.clear();
        // Only the exact reply "Post OK" counts as recorded; "no" gives a failure box and leaves
        // the status box up.
        f.stub.setReply("net_post_ok.asp", "Post OK");
        f.feedback().Command3_Click();
        QTRY_COMPARE(f.t.dialogs.messages, QStringList {"系统已经记载了您推荐的优秀答案！"});
        QVERIFY(!f.form->statusBox().isShown());
        f.stub.setReply("net_post_ok.asp", "no");
        f.feedback().Command3_Click();
        QTRY_COMPARE(f.t.dialogs.messages.size(), 2);
        QCOMPARE(f.t.dialogs.messages.last(), QString("操作失败！"));
        QVERIFY(f.form->statusBox().isShown());
    }

    void faultRefusedForAGroup()
    {
        Fixture f;
        openMarking(f);
        // cur_gif holding two comma-joined images: the image-fault report is refused for the
        // group, while the full-mark report still goes out with both names in img_str.
        f.form->state().cur_gif = "1001_3.gif,1001_5.gif";
        f.feedback().Option3_Click();
        QCOMPARE(f.t.dialogs.messages, QStringList {marking::fault_refused_message()});
        f.stub.setRawReply("net_post_err.asp", {"", 200, "text/html; charset=GBK", true});
        f.feedback().Option4_Click();
        QTRY_COMPARE(f.stub.requestsFor("net_post_err.asp").size(), 1);
        QCOMPARE(testsupport::StubServer::queryValue(f.stub.lastRequestFor("net_post_err.asp"), "img_str"),
            QByteArray("1001_3.gif,1001_5.gif"));
    }

    // A faulty-image report or a pass to the leader leaves the answer with
    // the leader: the row says so, takes no score, its image is not fetched
    // again, and Enter or Down moves on without a word about a wrong image.
    void heldAnswerIsPassedOver_data()
    {
        QTest::addColumn<bool>("pass");
        QTest::addColumn<int>("key");
        QTest::newRow("faulty image, Enter") << false << int(Qt::Key_Return);
        QTest::newRow("faulty image, Down") << false << int(Qt::Key_Down);
        QTest::newRow("pass, Enter") << true << int(Qt::Key_Return);
        QTest::newRow("pass, Down") << true << int(Qt::Key_Down);
    }
    void heldAnswerIsPassedOver()
    {
        QFETCH(bool, pass);
        QFETCH(int, key);
        Fixture f;
        openMarking(f, 3);
        auto& b = f.form->bufferList();
        if (pass) {
            // The reply confirms the pass for work 41, which is row 1.
            f.stub.setReply("net_pass.asp", "pass_ok;41");
            // F9 wherever the focus is, as the platform delivers it (shortcuts first).
            f.form->show();
            QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
            // Sent to the window handle, not to a widget, so the key goes through shortcut
            // handling whatever has the focus.
            QTest::keyClick(f.form->windowHandle(), Qt::Key_F9);
            auto* reason = f.find<QLineEdit>("passReason");
            QVERIFY(f.find<QWidget>("passPanel")->isVisibleTo(f.form.get()));
            // insert adds the whole reason at once, as committed input-method text does, rather
            // than key by key.
            reason->insert("字迹无法辨认");  // as an input method types it
            QTest::keyClick(reason, Qt::Key_Return);
            QVERIFY(f.find<QWidget>("passPanel")->isHidden());
            QTRY_COMPARE(f.stub.requestsFor("net_pass.asp").size(), 1);
            const QByteArray sent = f.stub.lastRequestFor("net_pass.asp");
            QCOMPARE(testsupport::StubServer::queryValue(sent, "work_id"), QByteArray("41"));
            // The reason is sent percent-encoded in the server's character set.
            QCOMPARE(testsupport::StubServer::queryValue(sent, "reason"),
                QByteArray("%D7%D6%BC%A3%CE%DE%B7%A8%B1%E6%C8%CF"));
        } else {
            // Keyed before the report: the score goes with the answer, never to the server.
            f.saver().storeScore(1, "4", true);
            f.stub.setReply("net_post_err.asp", "report_1001_3.gif");
            f.feedback().Option3_Click();
        }
        // Either way, the held row shows 问题卷 in place of a score and keeps the reason it was held
        // for.
        QTRY_COMPARE(b.text(1, Col::Score), QString("问题卷"));
        QCOMPARE(b.row(1).held, pass ? Held::Passed : Held::FaultyImage);
        QCOMPARE(b.row(1).heldReason, pass ? QString("提交组长：字迹无法辨认") : QString("试题图像错误"));
        QVERIFY(b.row(1).score.isEmpty());
        QVERIFY(!f.saver().journal()->isPending("41"));
        QCOMPARE(f.t.dialogs.messages.size(), 1);  // the success, nothing else
        QVERIFY(!f.form->statusBox().isShown());
        QCOMPARE(f.form->state().cur_row, 1);

        auto* box = f.find<QLineEdit>("Text1");
        // Keying a digit on a held row changes neither the box nor the row.
        QTest::keyClick(box, Qt::Key_5);  // no score for an answer with the leader
        QVERIFY(b.row(1).score.isEmpty());
        QCOMPARE(box->text(), QString());
        // Enter or Down moves to row 2 and shows its image. No further message box appears.
        QTest::keyClick(box, Qt::Key(key));
        QCOMPARE(f.form->state().cur_row, 2);
        QCOMPARE(f.form->imageView().imagePaths(), QStringList {f.cached("1002_3.gif")});
        QCOMPARE(f.t.dialogs.messages.size(), 1);

        // Back on it: nothing stands in for its image, and nothing fetches one.
        QTest::keyClick(box, Qt::Key_Up);
        QCOMPARE(f.form->state().cur_row, 1);
        QVERIFY(!f.form->imageView().showsImages());
        // The row is marked as not downloaded, so a fetcher tick would pick it up if held rows
        // were fetched; no image request goes out.
        b.setDowned(1, false);
        f.fetcher().Timer1_Timer();
        QVERIFY(f.stub.requestsFor("net_down_st.asp").isEmpty());
        f.form->ListView1_ItemClick(1);
        QVERIFY(!f.form->imageView().showsImages());
        QCOMPARE(f.t.dialogs.messages.size(), 1);
    }

    void passRefused()
    {
        Fixture f;
        openMarking(f, 2);
        auto& b = f.form->bufferList();
        // A scored answer is not passed: its score would then be refused.
        f.saver().storeScore(1, "4", true);
        f.feedback().passClicked();
        f.feedback().sendPass();
        QCOMPARE(f.t.dialogs.messages, QStringList {marking::pass_refusal(b.row(1))});
        QVERIFY(f.stub.requestsFor("net_pass.asp").isEmpty());

        // The server refuses: its words are shown, the row stays, the box goes.
        f.form->ListView1_ItemClick(2);
        f.stub.setReply("net_pass.asp", "提交失败（运行时错误）：这份答卷没有分给你，或已经评完。");
        f.feedback().passClicked();
        f.feedback().sendPass();
        QTRY_COMPARE(f.t.dialogs.messages.size(), 2);
        QVERIFY(f.t.dialogs.messages.last().contains("这份答卷没有分给你"));
        QCOMPARE(b.row(2).held, Held::No);
        QVERIFY(!f.form->statusBox().isShown());

        // Esc takes the panel away unsent.
        f.feedback().passClicked();
        QTest::keyClick(f.find<QLineEdit>("passReason"), Qt::Key_Escape);
        QVERIFY(f.find<QWidget>("passPanel")->isHidden());
        QCOMPARE(f.stub.requestsFor("net_pass.asp").size(), 1);
    }

    // Zoom 150 on a 400×300 answer: 600×450, also for the next answer; the
    // QR code under it is drawn locally and scales too.
    void zoomAndMobileCode()
    {
        Fixture f;
        openMarking(f, 2, 400, 300);
        auto& view = f.form->imageView();
        QCOMPARE(view.shownSize(0), QSize(400, 300));
        // The code address carries the ids 7|2|5 seen in the other queries as ks_id, km_id and
        // js_id, followed by th_bj 3.
        QVERIFY(view.text().contains("<hr><center><img src=/?app=qr.get&data=" + app::session().Server_URL
            + "cj/mobi_main.asp?ewm=7|2|5|3 alt='手机扫一扫，使用移动端阅卷...'><br>手机阅卷，请扫二维码"));
        auto* qr = view.findChild<QLabel*>("footerPicture");
        QVERIFY(qr && !qr->pixmap().isNull());
        const QSize qr100 = qr->pixmap().size();
        // At 150 % a 400×300 image is shown at 600×450, and the QR picture grows by the same 3/2.
        f.find<QSlider>("Slider1")->setValue(150);
        QCOMPARE(f.form->state().zoom_pct, 150);
        QCOMPARE(f.find<QGroupBox>("Frame6")->title(), QString("显示比例：150%"));
        QCOMPARE(view.shownSize(0), QSize(600, 450));
        qr = view.findChild<QLabel*>("footerPicture");
        QCOMPARE(qr->pixmap().size(), QSize(qr100.width() * 3 / 2, qr100.height() * 3 / 2));
        // This moves on to the next answer, 1002_3.gif, which keeps the 150 % size.
        f.scorePanel().Number_Click(13);
        QVERIFY(view.text().contains("1002_3.gif"));
        QCOMPARE(view.shownSize(0), QSize(600, 450));
        // The help page shows no code block.
        f.find<QPushButton>("Command7")->click();
        QCOMPARE(view.currentUrl(), app::session().Server_URL + "cj/tavix_help.html");
        QCOMPARE(view.text(), QString());
    }

    // A program folder whose path holds "html" still gets the code block
    // under its images, and the fault panel still closes for a new answer.
    void codeBlockInAnHtmlFolder()
    {
        Fixture f;
        // The program folder path now contains "public_html".
        f.t.paths = app::AppPaths(f.t.dir.path() + "/public_html");
        openMarking(f);
        // The page still begins with the image tag and still carries the code block, so the folder
        // name does not stop the block from being added.
        QVERIFY(f.form->imageView().text().startsWith("<IMG src=" + f.cached("1001_3.gif") + ">"));
        QVERIFY(f.form->imageView().text().contains("cj/mobi_main.asp?ewm=7|2|5|3 alt="));
        f.find<QPushButton>("Command2")->click();
        QVERIFY(f.find<QWidget>("Frame10")->isVisibleTo(f.form.get()));
        // Selecting another answer closes the open fault panel.
        f.form->ListView1_ItemClick(2);
        QVERIFY(f.form->imageView().text().contains("1002_3.gif"));
        QVERIFY(f.find<QWidget>("Frame10")->isHidden());
    }

    // The mobile-marking address follows the selection and a caption click;
    // nothing is loaded from it.
    void mobileAddress()
    {
        Fixture f;
        // The server offers questions 3 and 4, and the batch is empty.
        f.stub.setReply("net_get_work.asp", "th,3,4,");
        f.stub.setReply("net_user_work.asp", batch({}));
        f.open();
        // Taken out of the maximised state so the test controls the window directly.
        f.form->setWindowState(Qt::WindowNoState);
        f.form->show();
        const QString base = app::session().Server_URL + "cj/mobi_ewm.asp?ks_id=7&km_id=2&user_id=5&th_bj=";
        QTRY_COMPARE(f.form->mobileAddress(), base + "3");
        f.find<QCheckBox>("Work_1")->click();
        // Ticking the second question adds 4, and the comma between the two is sent URL-encoded as
        // %2C.
        QCOMPARE(f.form->mobileAddress(), base + "3%2C4");
        f.form->state().th_bj = "9";
        // Clicking the caption rebuilds the address from th_bj as it is now.
        QTest::mouseClick(f.find<QLabel>("ST_TH_1"), Qt::LeftButton);
        QCOMPARE(f.form->mobileAddress(), base + "9");
        // The address is only built; it is never requested.
        QVERIFY(f.stub.requestsFor("mobi_ewm.asp").isEmpty());
    }

    void narrowWindowKeepsAnImageView()
    {
        Fixture f;
        openMarking(f);
        f.form->setWindowState(Qt::WindowNoState);
        f.form->show();
        // Even at 400×300 the layout leaves the image view at least 100 pixels in each direction.
        f.form->resize(400, 300);
        QTRY_VERIFY(f.form->imageView().width() >= 100);
        QVERIFY(f.form->imageView().height() >= 100);
    }
};

// QTEST_MAIN supplies main, which creates the application and runs each slot as a test.
QTEST_MAIN(MarkingPanelsTest)
#include "test_marking_panels.moc"
