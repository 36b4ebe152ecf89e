// The leader's marking settings on the correction screen against a small
// fake of zg_settings.asp: opened by its key over the answer, the questions
// listed and one picked with its control answers; a question's settings
// checked, sent once, refused beside the controls or shown afresh; the
// looked-up answer made a control answer and ended again.
#include "correction/correction_form.h"
#include "net/page_channel.h"
#include "protocol/gbk.h"
#include "screen_test.h"
#include "test_images.h"
#include "ui/image_page_view.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using correction::CorrectionForm;
using testsupport::StubReply;
using testsupport::StubServer;

namespace {

StubReply reply(const QString& text)
{
    StubReply r;
    r.body = protocol::gbk_bytes(text);
    return r;
}

struct Control {
    int work_id;
    QString th, kh, score;
};

// The settings of two written questions and their control answers; a
// question with marks keeps its mode, as the server's does.
struct FakeSettings {
    struct Question {
        QString th, full;
        int mode;
        QString tolerance;
        int rate;
        bool marked;
    };
    QList<Question> questions {{"13", "4", 1, "0", 0, false}, {"17", "15", 2, "3", 0, true}};
    QList<Control> controls {{7, "17", "26010105", "12"}};

    StubReply answer(const QByteArray& target)
    {
        const auto value = [&](const char* key) { return QString::fromLatin1(StubServer::queryValue(target, key)); };
        const QString th = value("th");
        Question* q = nullptr;
        for (Question& each : questions)
            if (each.th == th)
                q = &each;
        if (!th.isEmpty() && !q)
            return reply(
                QStringLiteral("设置失败（运行时错误）：本科目没有第 ") + th + QStringLiteral(" 题（主观题）。"));
        if (target.contains("&mode=")) {
            const int mode = value("mode").toInt();
            if (mode != q->mode && q->marked)
                return reply(QStringLiteral("设置失败（运行时错误）：第") + th
                    + QStringLiteral("题已有评分，不能再改评卷方式。"));
            q->mode = mode;
            q->tolerance = value("tolerance");
            q->rate = value("control_rate").toInt();
        }
        if (target.contains("&control="))
            controls << Control {value("control").toInt(), th, QStringLiteral("26010203"), value("score")};
        if (target.contains("&control_off="))
            controls.removeIf([&](const Control& c) { return c.work_id == value("control_off").toInt(); });
        QString text = QStringLiteral("zg_settings;");
        for (const Question& each : questions) {
            const auto n
                = std::count_if(controls.begin(), controls.end(), [&](const Control& c) { return c.th == each.th; });
            text += QStringLiteral("%1,%2,0.5,%3,%4,%5,%6;")
                        .arg(each.th, each.full)
                        .arg(each.mode)
                        .arg(each.tolerance)
                        .arg(each.rate)
                        .arg(n);
        }
        for (const Control& c : controls)
            if (c.th == th)
                text += QStringLiteral("control,%1,%2,%3,2,1;").arg(c.work_id).arg(c.kh, c.score);
        return reply(text);
    }
};

struct Fixture : testsupport::ScreenTest {
    std::unique_ptr<CorrectionForm> form;
    FakeSettings settings;

    Fixture()
    {
        ui::ImagePageView::setWebContentEnabled(false);
        chooseExam(QStringLiteral("陈静"));
        stub.setReply("net_get_th.asp", QStringLiteral("x,13,17"));
        stub.setReply("net_get_st.asp", QStringLiteral("5312,1=1\\26010203_17.txt=第17题，得分3；阅卷人：张明；"));
        stub.setReply("net_down_st.asp", testsupport::image_reply(testsupport::image_bytes(40, 30, Qt::white)));
        stub.setReply("zg_queue.asp", QStringLiteral("zg_queue,0,0;"));
        stub.setHandler("zg_settings.asp", [this](const QByteArray& t) { return settings.answer(t); });
        form = std::make_unique<CorrectionForm>(t.services);
        form->show();
        if (!QTest::qWaitForWindowActive(form.get()))
            qFatal("the correction screen did not show");
        settle();
    }

    template <typename T> T* c(const char* name) const { return control<T>(*form, name); }
    QWidget* room() const { return c<QWidget>("markingSettings"); }
    QTreeWidget* list() const { return c<QTreeWidget>("settingsList"); }
    QTreeWidget* controls() const { return c<QTreeWidget>("controlList"); }
    QString said() const { return c<QLabel>("settingsMessage")->text(); }
    void settle() const
    {
        QTRY_VERIFY(!form->settingsChannel().busy() && !form->webBrowser1().busy() && !form->queueChannel().busy());
    }
    // F11 anywhere in the window, as the platform delivers it.
    void open() const
    {
        QTest::keyClick(form->windowHandle(), Qt::Key_F11);
        settle();
    }
    void pick(const QString& th) const
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i)
            if (list()->topLevelItem(i)->text(0) == th)
                list()->setCurrentItem(list()->topLevelItem(i));
        settle();
    }
    QStringList row(const QString& th) const
    {
        for (int i = 0; i < list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list()->topLevelItem(i);
            if (item->text(0) == th) {
                QStringList cells;
                for (int col = 0; col < list()->columnCount(); ++col)
                    cells << item->text(col);
                return cells;
            }
        }
        return {};
    }
    void enter(const char* box, const QString& text) const
    {
        c<QLineEdit>(box)->setText(text);
        QTest::keyClick(c<QLineEdit>(box), Qt::Key_Return);
    }
    QList<QByteArray> requests() const { return stub.requestsFor("zg_settings.asp"); }
};

const QByteArray kSettings = "/cj/zg_settings.asp?ks_id=7&km_id=2&js_id=5";

}  // namespace

class CorrectionSettingsTest : public QObject {
    Q_OBJECT

private slots:
    void openedByItsKeyListsTheQuestions()
    {
        Fixture f;
        QVERIFY(!f.room()->isVisible());
        QVERIFY(f.requests().isEmpty());  // read when the leader asks, not before
        f.open();
        QVERIFY(f.room()->isVisible());
        QVERIFY(f.list()->hasFocus());
        QCOMPARE(f.row("13"), (QStringList {"13", "4", "单评", "0", "不抽查", "0"}));
        QCOMPARE(f.row("17"), (QStringList {"17", "15", "双评", "3", "不抽查", "1"}));
        // The first question is picked, its settings in the boxes.
        QCOMPARE(f.requests(), (QList<QByteArray> {kSettings, kSettings + "&th=13"}));
        QCOMPARE(f.c<QLineEdit>("settingsTolerance")->text(), QStringLiteral("0"));
        QCOMPARE(f.controls()->topLevelItemCount(), 0);
        // Without an answer looked up there is nothing to make a control.
        QVERIFY(!f.c<QPushButton>("controlSet")->isEnabled());

        f.pick(QStringLiteral("17"));
        QCOMPARE(f.requests().last(), kSettings + "&th=17");
        QCOMPARE(f.c<QComboBox>("settingsMode")->currentText(), QStringLiteral("双评"));
        QCOMPARE(f.c<QLineEdit>("settingsTolerance")->text(), QStringLiteral("3"));
        QCOMPARE(f.controls()->topLevelItemCount(), 1);
        QCOMPARE(f.controls()->topLevelItem(0)->text(0), QStringLiteral("26010105"));
        QCOMPARE(f.controls()->topLevelItem(0)->text(1), QStringLiteral("12"));
        // Enter on the list goes on to the question's settings.
        QTest::keyClick(f.list(), Qt::Key_Return);
        QVERIFY(f.c<QLineEdit>("settingsTolerance")->hasFocus());

        // Over the answer's place, inside the window; Esc closes it.
        QVERIFY(f.form->rect().contains(f.room()->geometry()));
        QTest::keyClick(f.list(), Qt::Key_Escape);
        QVERIFY(!f.room()->isVisible());
        QVERIFY(f.messages().isEmpty());
    }

    void aQuestionsSettingsCheckedSentOnceAndShown()
    {
        Fixture f;
        f.open();
        f.pick(QStringLiteral("17"));
        const qsizetype before = f.requests().size();
        // A bad entry is said beside the controls and sent nowhere.
        f.enter("settingsTolerance", QStringLiteral("16"));
        QCOMPARE(f.said(), QStringLiteral("误差应为 0 到 15 之间的数！"));
        f.c<QLineEdit>("settingsTolerance")->setText(QStringLiteral("2."));
        f.enter("settingsRate", QStringLiteral("60"));
        QCOMPARE(f.said(), QStringLiteral("质检卷比例应为 0 到 50 之间的整数（百分比）！"));
        QCOMPARE(f.requests().size(), before);

        // The server refuses single marking of a marked question: said
        // beside, not in a box, and what was keyed stays.
        f.c<QComboBox>("settingsMode")->setCurrentIndex(0);
        f.enter("settingsRate", QStringLiteral("010"));
        QTest::keyClick(f.c<QLineEdit>("settingsRate"), Qt::Key_Return);  // no second change while one is out
        f.settle();
        QCOMPARE(
            f.requests().mid(before), (QList<QByteArray> {kSettings + "&th=17&mode=1&tolerance=2&control_rate=10"}));
        QCOMPARE(f.said(), QStringLiteral("设置失败：第17题已有评分，不能再改评卷方式。"));
        QVERIFY(f.messages().isEmpty());
        QCOMPARE(f.c<QLineEdit>("settingsTolerance")->text(), QStringLiteral("2."));
        QCOMPARE(f.row("17").at(2), QStringLiteral("双评"));

        // Double marking kept: the list shows what the server now holds.
        f.c<QComboBox>("settingsMode")->setCurrentIndex(1);
        f.c<QPushButton>("settingsApply")->click();
        f.settle();
        QCOMPARE(f.requests().last(), kSettings + "&th=17&mode=2&tolerance=2&control_rate=10");
        QCOMPARE(f.row("17"), (QStringList {"17", "15", "双评", "2", "10%", "1"}));
        QCOMPARE(f.said(), QString());
        QCOMPARE(f.list()->currentItem()->text(0), QStringLiteral("17"));
        QCOMPARE(f.controls()->topLevelItemCount(), 1);
    }

    void theLookedUpAnswerMadeAControlAnswerAndEnded()
    {
        Fixture f;
        f.form->selectQuestion(QStringLiteral("17"));
        f.c<QLineEdit>("Text1")->setText(QStringLiteral("26010203"));
        f.c<QPushButton>("Command1")->click();
        f.settle();
        f.open();
        QCOMPARE(f.c<QLabel>("controlAnswer")->text(), QStringLiteral("当前答卷：26010203 第17题"));
        // The list opens on the answer's question.
        QCOMPARE(f.list()->currentItem()->text(0), QStringLiteral("17"));
        // The definitive score by the final score's rule: full mark, step.
        for (const auto& [typed, why] : {std::pair {"16", "输入分数大于满分！"},
                 std::pair {"7.3", "输入分数应为 0.5 的整数倍！"}, std::pair {"", "请输入试题得分！"}}) {
            f.enter("controlScore", QString::fromUtf8(typed));
            QCOMPARE(f.said(), QString::fromUtf8(why));
        }
        QVERIFY(!f.requests().last().contains("control"));

        f.enter("controlScore", QStringLiteral("9.5"));
        f.settle();
        QCOMPARE(f.requests().last(), kSettings + "&th=17&control=5312&score=9.5");
        // The student's score is the definitive one now: looked up again.
        QCOMPARE(f.stub.requestsFor("net_get_st.asp").size(), 2);
        QCOMPARE(f.list()->currentItem()->text(0), QStringLiteral("17"));
        QCOMPARE(f.row("17").at(5), QStringLiteral("2"));
        QCOMPARE(f.controls()->topLevelItemCount(), 2);
        QCOMPARE(f.controls()->topLevelItem(1)->text(1), QStringLiteral("9.5"));

        // "取消" on its row ends it; Delete on a row ends the other.
        auto* off = qobject_cast<QPushButton*>(f.controls()->itemWidget(f.controls()->topLevelItem(1), 4));
        QVERIFY(off);
        QCOMPARE(off->objectName(), QStringLiteral("controlOff"));
        off->click();
        f.settle();
        QCOMPARE(f.requests().last(), kSettings + "&th=17&control_off=5312");
        QCOMPARE(f.controls()->topLevelItemCount(), 1);
        f.controls()->setCurrentItem(f.controls()->topLevelItem(0));
        QTest::keyClick(f.controls(), Qt::Key_Delete);
        f.settle();
        QCOMPARE(f.requests().last(), kSettings + "&th=17&control_off=7");
        QCOMPARE(f.controls()->topLevelItemCount(), 0);
        QCOMPARE(f.row("17").at(5), QStringLiteral("0"));

        QVERIFY(f.messages().isEmpty());

        // A lookup that finds nobody leaves no answer to make a control.
        f.stub.setReply("net_get_st.asp", QStringLiteral("查询失败：本校本科目没有考号为 9 的学生。"));
        f.c<QLineEdit>("Text1")->setText(QStringLiteral("9"));
        f.c<QPushButton>("Command1")->click();
        f.settle();
        QVERIFY(!f.c<QPushButton>("controlSet")->isEnabled());
        QCOMPARE(f.c<QLabel>("controlAnswer")->text(), QStringLiteral("按考号查出一份主观题答卷，可设为质检卷。"));
    }
};

QTEST_MAIN(CorrectionSettingsTest)
#include "test_correction_settings.moc"
