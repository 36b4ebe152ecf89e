// The leader's queues on the correction screen against a small fake of the
// queue pages: the counts beside the questions, an item taken by its key
// with its image, the final score checked and sent by Enter, the next item
// shown, a problem paper sent back or closed blank, and what a refusal or a
// lookup does to the item.
#include "correction/correction_form.h"
#include "correction/page_display.h"
#include "correction_rooms.h"
#include "net/page_channel.h"
#include "protocol/gbk.h"
#include "screen_test.h"
#include "test_images.h"
#include "ui/image_page_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using correction::CorrectionForm;
using testsupport::StubReply;

namespace {

StubReply reply(const QString& text, int status = 200)
{
    StubReply r;
    r.body = protocol::gbk_bytes(text);
    r.status = status;
    return r;
}

struct Item {
    QString kind;  // "arbit" or "problem"
    int work_id;
    QString record;  // the whole item, its mark records included
};

// The queue pages of one subject: the counts, the oldest item of a kind,
// and resolutions that take an item out. Every request is recorded by the
// stub as it came.
struct FakeQueues {
    QList<Item> items;
    QString refusal;  // when set, zg_resolve.asp answers it (an error page)

    int count(const QString& kind) const
    {
        return int(std::count_if(items.begin(), items.end(), [&](const Item& i) { return i.kind == kind; }));
    }
    QString counts() const { return QStringLiteral("%1,%2;").arg(count("arbit")).arg(count("problem")); }

    StubReply queue(const QByteArray& target) const
    {
        QString text = QStringLiteral("zg_queue,") + counts();
        const QByteArray kind = testsupport::StubServer::queryValue(target, "kind");
        for (const Item& i : items) {
            if (!kind.isEmpty() && i.kind == QString::fromLatin1(kind)) {
                text += i.record;
                break;
            }
        }
        return reply(text);
    }
    StubReply resolve(const QByteArray& target)
    {
        if (!refusal.isEmpty())
            return reply(refusal, 400);
        const int id = testsupport::StubServer::queryValue(target, "work_id").toInt();
        items.removeIf([id](const Item& i) { return i.work_id == id; });
        return reply(QStringLiteral("resolve_ok,") + counts());
    }
};

const Item kArbitration5 {"arbit", 5,
    QStringLiteral("arbit,5,1,1,17,15,1,26010101,王欣怡,1\\26010101_17.txt,3;mark,赵强,3;mark,周婷,12;mark,吴磊,8;")};
const Item kArbitration6 {
    "arbit", 6, QStringLiteral("arbit,6,2,1,17,15,1,26010102,赵思远,1\\26010102_17.txt,3;mark,赵强,2;mark,周婷,9;")};
const Item kProblem1 {"problem", 1,
    QStringLiteral("problem,1,1,1,13,4,0.5,26010101,王欣怡,1\\26010101_13.txt,试题图像错误,张明,2026-12-10 05:44:35;")};
const Item kProblem2 {"problem", 2,
    QStringLiteral("problem,2,1,1,14,6,1,26010101,王欣怡,1\\26010101_14.txt,看不清,李华,2026-12-10 05:50:00;")};

struct Fixture : testsupport::ScreenTest {
    std::unique_ptr<CorrectionForm> form;
    FakeQueues queues;

    Fixture()
    {
        ui::ImagePageView::setWebContentEnabled(false);
        chooseExam(QStringLiteral("陈静"));
        stub.setReply("net_get_th.asp", QStringLiteral("x,13,17"));
        stub.setReply("net_get_st.asp", QStringLiteral("5312,1=1\\26010203_13.txt=第13题，得分3；阅卷人：张明；"));
        stub.setReply("net_down_st.asp", testsupport::image_reply(testsupport::image_bytes(40, 30, Qt::white)));
        stub.setReply("net_save_fs.asp", QStringLiteral("ok"));
        stub.setHandler("zg_queue.asp", [this](const QByteArray& t) { return queues.queue(t); });
        stub.setHandler("zg_resolve.asp", [this](const QByteArray& t) { return queues.resolve(t); });
        queues.items = {kArbitration5, kProblem1, kArbitration6, kProblem2};
    }

    void open()
    {
        form = std::make_unique<CorrectionForm>(t.services);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(!stub.requestsFor("zg_queue.asp").isEmpty());
        QTRY_VERIFY(!form->queueChannel().busy() && !form->webBrowser1().busy());
    }

    template <typename T> T* c(const char* name) const { return control<T>(*form, name); }
    QString text(const char* name) const { return c<QPushButton>(name)->text(); }
    QString summary() const { return c<QLabel>("queueItem")->text(); }
    QString refusal() const { return c<QLabel>("queueMessage")->text(); }
    QLineEdit* score() const { return c<QLineEdit>("queueScore"); }
    bool working() const { return score()->isVisible(); }

    // A key on the window, as the leader presses it wherever the focus is.
    // Through the window, as the platform delivers it: shortcuts first.
    // A key pressed in the window, as the platform delivers it (shortcuts
    // first); the button it stands for is clicked.
    void key(Qt::Key k) const
    {
        const char* button = k == Qt::Key_F7 ? "arbitrationQueue"
            : k == Qt::Key_F8                ? "problemQueue"
            : k == Qt::Key_F9                ? "queueReturn"
                                             : "queueBlank";
        QSignalSpy clicked(c<QPushButton>(button), &QPushButton::clicked);
        QTest::keyClick(form->windowHandle(), k);
        QCOMPARE(clicked.size(), 1);
    }
    // Types into a box and presses Enter there.
    void enter(QLineEdit* box, const QString& text) const
    {
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Waits until both channels are quiet: the item and its image are in.
    void settle() const { QTRY_VERIFY(!form->queueChannel().busy() && !form->webBrowser1().busy()); }
    QList<QByteArray> resolutions() const { return stub.requestsFor("zg_resolve.asp"); }
};

const QByteArray kQueue = "/cj/zg_queue.asp?ks_id=7&km_id=2&js_id=5";
const QByteArray kResolve = "/cj/zg_resolve.asp?ks_id=7&km_id=2&js_id=5&work_id=";

}  // namespace

class CorrectionQueueTest : public QObject {
    Q_OBJECT

private slots:
    void countsBesideTheQuestions()
    {
        Fixture f;
        f.open();
        QCOMPARE(f.stub.requestsFor("zg_queue.asp"), QList<QByteArray> {kQueue});
        QCOMPARE(f.text("arbitrationQueue"), QStringLiteral("待仲裁 (2)"));
        QCOMPARE(f.text("problemQueue"), QStringLiteral("问题卷 (2)"));
        QVERIFY(!f.working());
        // Beside the entry panel, at its height, not over it.
        const QRect queue = f.c<QWidget>("leaderQueue")->geometry();
        const QRect frame1 = f.c<QWidget>("Frame1")->geometry();
        QCOMPARE(queue.top(), frame1.top());
        QVERIFY(queue.left() > frame1.right());
        QVERIFY(queue.right() < f.form->width());
        QVERIFY(f.messages().isEmpty());
    }

    // What the counts' failure at opening does: no dialog in any case; the
    // queues go where they cannot be (not a leader, no such page) and say
    // why beside the buttons where they may come back.
    void countsThatCannotBeHad_data()
    {
        QTest::addColumn<QString>("questions");
        QTest::addColumn<int>("status");  // of zg_queue.asp; 0: answered by the fake
        QTest::addColumn<int>("queueRequests");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("said");
        QTest::newRow("not a leader") << "no_qx" << 0 << 0 << false << "";
        QTest::newRow("a server without the queues") << "x,13,17" << 404 << 1 << false << "";
        QTest::newRow("a server error") << "x,13,17" << 500 << 1 << true
                                        << "待仲裁和问题卷的数目没有读到，按 F7 或 F8 再试。";
    }
    void countsThatCannotBeHad()
    {
        QFETCH(QString, questions);
        QFETCH(int, status);
        Fixture f;
        f.stub.setReply("net_get_th.asp", questions);
        if (status)
            f.stub.setReply("zg_queue.asp", QStringLiteral("服务器内部错误（运行时错误），请稍后再试。"), status);
        f.form = std::make_unique<CorrectionForm>(f.t.services);
        f.form->show();
        QTRY_VERIFY(!f.stub.requestsFor("net_get_th.asp").isEmpty());
        f.settle();
        QTEST(int(f.stub.requestsFor("zg_queue.asp").size()), "queueRequests");
        QTEST(!f.c<QWidget>("leaderQueue")->isHidden(), "shown");
        QTEST(f.refusal(), "said");
        QVERIFY(f.messages().isEmpty());
    }

    void arbitrationTakesOneAfterAnother()
    {
        Fixture f;
        f.open();
        f.key(Qt::Key_F7);
        f.settle();
        QCOMPARE(f.stub.lastRequestFor("zg_queue.asp"), kQueue + "&kind=arbit");
        QCOMPARE(
            f.summary(), QStringLiteral("第17题 26010101 王欣怡：赵强 3分，周婷 12分，吴磊 8分；误差 3分；满分 15"));
        // The answer's image, fetched and shown as a looked-up answer is.
        QCOMPARE(f.stub.lastRequestFor("net_down_st.asp"),
            QByteArray("/cj/net_down_st.asp?xx_id=1&ks_id=7&km_id=2&img_txt=1%5C26010101_17.txt"));
        const QString image = f.t.paths.programDir() + QStringLiteral("/ks_data/7/2/26010101_17.gif");
        QCOMPARE(correctiontest::display(*f.form).view().imagePaths(), QStringList {image});
        QVERIFY(f.working());
        QVERIFY(f.score()->hasFocus());
        // Arbitration has no problem paper's actions.
        QVERIFY(!f.c<QWidget>("queueReturn")->isVisible());
        QVERIFY(!f.c<QWidget>("queueBlank")->isVisible());

        // A bad score is said beside the box and sent nowhere.
        for (const auto& [typed, why] : {std::pair {"16", "输入分数大于满分！"},
                 std::pair {"7.5", "输入分数应为 1 的整数倍！"}, std::pair {"", "请输入试题得分！"}}) {
            f.enter(f.score(), QString::fromUtf8(typed));
            QCOMPARE(f.refusal(), QString::fromUtf8(why));
        }
        QVERIFY(f.resolutions().isEmpty());

        // Enter gives the score; the counts come back and the next is shown.
        f.enter(f.score(), QStringLiteral("9"));
        f.settle();
        QCOMPARE(f.resolutions(), QList<QByteArray> {kResolve + "5&action=score&score=9"});
        QCOMPARE(f.text("arbitrationQueue"), QStringLiteral("待仲裁 (1)"));
        QVERIFY(f.summary().startsWith(QStringLiteral("第17题 26010102 赵思远：赵强 2分，周婷 9分")));
        QCOMPARE(f.score()->text(), QString());
        QCOMPARE(f.refusal(), QString());
        QVERIFY(f.stub.lastRequestFor("net_down_st.asp").endsWith("26010102_17.txt"));

        // The last one: the queue says it is empty and the row goes.
        f.enter(f.score(), QStringLiteral("6"));
        f.settle();
        QCOMPARE(f.text("arbitrationQueue"), QStringLiteral("待仲裁 (0)"));
        QCOMPARE(f.summary(), QStringLiteral("没有待仲裁的答卷。"));
        QVERIFY(!f.working());
        QVERIFY(!correctiontest::display(*f.form).view().showsImages());
        QVERIFY(f.messages().isEmpty());
    }

    void oneEnterOneResolution()
    {
        Fixture f;
        f.open();
        f.key(Qt::Key_F7);
        f.settle();
        // Keys while the resolution is out go nowhere: the same answer is
        // never resolved twice, and the next one not by a stray key.
        f.enter(f.score(), QStringLiteral("9"));
        QTest::keyClick(f.score(), Qt::Key_Return);
        f.c<QPushButton>("queueConfirm")->click();
        f.settle();
        QCOMPARE(f.resolutions().size(), 1);
    }

    void problemPapers()
    {
        Fixture f;
        f.open();
        f.key(Qt::Key_F8);
        f.settle();
        QCOMPARE(f.summary(),
            QStringLiteral("第13题 26010101 王欣怡：张明 提交：试题图像错误（2026-12-10 05:44:35）；满分 4"));
        QVERIFY(f.c<QWidget>("queueReturn")->isVisible());
        // Question 13 is marked in halves here.
        f.enter(f.score(), QStringLiteral("2.3"));
        QCOMPARE(f.refusal(), QStringLiteral("输入分数应为 0.5 的整数倍！"));

        // Blank needs a reason: F10 without one says so and goes to its box.
        f.key(Qt::Key_F10);
        QCOMPARE(f.refusal(), QStringLiteral("按空白卷处理须填写理由！"));
        QVERIFY(f.c<QLineEdit>("queueReason")->hasFocus());
        QVERIFY(f.resolutions().isEmpty());
        // Enter in the reason closes it blank.
        f.enter(f.c<QLineEdit>("queueReason"), QStringLiteral("未作答 & 空白"));
        f.settle();
        QCOMPARE(f.resolutions().last(), kResolve + "1&action=blank&reason=%CE%B4%D7%F7%B4%F0+%26+%BF%D5%B0%D7");
        QCOMPARE(f.text("problemQueue"), QStringLiteral("问题卷 (1)"));
        QVERIFY(f.summary().contains(QStringLiteral("李华 提交：看不清")));
        QCOMPARE(f.c<QLineEdit>("queueReason")->text(), QString());

        // F9 sends the next back to marking.
        f.key(Qt::Key_F9);
        f.settle();
        QCOMPARE(f.resolutions().last(), kResolve + "2&action=back");
        QCOMPARE(f.text("problemQueue"), QStringLiteral("问题卷 (0)"));
        QCOMPARE(f.summary(), QStringLiteral("没有待处理的问题卷。"));
        // The arbitration queue was not touched.
        QCOMPARE(f.text("arbitrationQueue"), QStringLiteral("待仲裁 (2)"));
    }

    void aRefusedResolutionKeepsTheItem()
    {
        Fixture f;
        f.open();
        f.key(Qt::Key_F7);
        f.settle();
        f.queues.refusal = QStringLiteral("处理失败（运行时错误）：这份答卷不在待仲裁或问题卷中。");
        f.enter(f.score(), QStringLiteral("9"));
        f.settle();
        QCOMPARE(f.messages().size(), 1);
        QVERIFY(f.messages().first().contains(QStringLiteral("这份答卷不在待仲裁或问题卷中")));
        QVERIFY(f.working());
        QVERIFY(f.summary().contains(QStringLiteral("26010101")));
        // The leader may try again.
        f.queues.refusal.clear();
        f.enter(f.score(), QStringLiteral("9"));
        f.settle();
        QCOMPARE(f.resolutions().size(), 2);
        QCOMPARE(f.text("arbitrationQueue"), QStringLiteral("待仲裁 (1)"));
    }

    void theLookedUpStudentIsOutOfReachWhileAnItemShows()
    {
        Fixture f;
        f.open();
        f.c<QLineEdit>("Text1")->setText(QStringLiteral("26010203"));
        f.c<QPushButton>("Command1")->click();
        f.settle();
        QCOMPARE(f.form->state().fs_id, 5312);
        f.key(Qt::Key_F7);
        f.settle();
        // "保存得分" now would correct the student before, under another
        // student's answer: it does nothing.
        f.c<QLineEdit>("Text2")->setText(QStringLiteral("4"));
        f.c<QPushButton>("Command2")->click();
        QVERIFY(f.stub.requestsFor("net_save_fs.asp").isEmpty());
        QCOMPARE(f.c<QLabel>("Label7")->text(), QString());

        // A lookup lets the item go: Enter in the queue sends nothing.
        f.c<QPushButton>("Command1")->click();
        f.settle();
        QVERIFY(!f.working());
        QCOMPARE(f.form->state().fs_id, 5312);
        QTest::keyClick(f.score(), Qt::Key_Return);
        QVERIFY(f.resolutions().isEmpty());
    }

    void escapeLeavesTheQueue()
    {
        Fixture f;
        f.open();
        f.key(Qt::Key_F7);
        f.settle();
        QTest::keyClick(f.score(), Qt::Key_Escape);
        QVERIFY(!f.working());
        QVERIFY(!correctiontest::display(*f.form).view().showsImages());
        QVERIFY(f.resolutions().isEmpty());
    }
};

QTEST_MAIN(CorrectionQueueTest)
#include "test_correction_queue.moc"
