// The exam-selection screen against the stub server: the list, checking an
// exam, the subject options, the steps, confirm, back and the return path.
#include "app/session.h"
#include "exams/exam_list_form.h"
#include "net/page_errors.h"
#include "net/url_encode.h"
#include "recorders.h"
#include "stub_server.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <memory>

using exams::ExamListForm;
using testsupport::StubReply;
using testsupport::StubServer;
using testsupport::TestServices;

namespace {

// Two records of the form id,name,x,state (exam 12 in state 1, exam 13 in state 2), followed by
// the "ks_name" piece that parse_exam_list needs before it reports the marker.
const QString kExamList = QStringLiteral("12,期末考试,x,1;13,月考,x,2;ks_name;");
// The one dialog message that Command1 gives for an incomplete choice;
// confirmRefusesIncompleteChoices compares the whole message list against exactly this string.
const QString kConfirmRefusal = QStringLiteral("请从考试列表中选取某次考试、考试科目，同时选定相应操作步骤！");

}  // namespace

// init gives each test function a fresh stub server, fresh services and a reset session, so no
// request, dialog or session field carries over from one test to the next.
class ExamListFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StubServer> stub;
    // The form is built from ts->services, and the tests read its dialogs.messages and flow.calls
    // to see which message boxes and screen changes the form asked for.
    std::unique_ptr<TestServices> ts;

    // Subjects per exam id; an exam without an entry gets an empty list.
    QHash<QByteArray, QString> subjectsOf;

    // The form is shown before it is returned because the tests check label visibility and click
    // widgets; the list request starts here, and its reply only arrives later through the event
    // loop.
    std::unique_ptr<ExamListForm> open()
    {
        auto form = std::make_unique<ExamListForm>(ts->services);
        form->show();
        return form;
    }

    // Each lookup goes by object name and returns null when no such child exists; some tests rely
    // on that to prove an option is gone.
    static QTreeWidget* list(QWidget& f) { return f.findChild<QTreeWidget*>("ListView1"); }
    static QLabel* label(QWidget& f, const char* name) { return f.findChild<QLabel*>(name); }
    static QRadioButton* option(QWidget& f, const QString& name) { return f.findChild<QRadioButton*>(name); }
    // press dereferences the result without a check, so it needs a button of that name to exist.
    static void press(QWidget& f, const char* name) { f.findChild<QAbstractButton*>(name)->click(); }
    // Counts the subject requests the stub has received, so a test can prove that none, or exactly
    // one, was sent.
    qsizetype subjectRequests() const { return stub->requestsFor("net_ks_km1.asp").size(); }

    // Setting the check state directly goes through the same item-change path as a user click; the
    // tests see the session fields change right after this call returns.
    static void check(QWidget& f, int row, bool on = true)
    {
        list(f)->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // One entry per top-level row in display order, true where column 0 is checked.
    static QList<bool> checks(QWidget& f)
    {
        QList<bool> r;
        for (int i = 0; i < list(f)->topLevelItemCount(); ++i)
            r << (list(f)->topLevelItem(i)->checkState(0) == Qt::Checked);
        return r;
    }

    // The form with the exam list shown and, when asked, exam `row` chosen
    // and its subjects shown.
    std::unique_ptr<ExamListForm> openWithList()
    {
        auto form = open();
        // QTRY_COMPARE returns from the function it sits in when it fails, which cannot happen
        // inside a function returning a unique_ptr; the lambda gives it a void function to return
        // from, and the failure is still recorded.
        [&] { QTRY_COMPARE(list(*form)->topLevelItemCount(), 2); }();
        return form;
    }
    std::unique_ptr<ExamListForm> openWithSubjects(int row)
    {
        auto form = openWithList();
        check(*form, row);
        // The first subject option exists only after the subject reply has arrived and been turned
        // into radio buttons.
        [&] { QTRY_VERIFY(option(*form, "OptionKM_0")); }();
        return form;
    }

private slots:
    void init()
    {
        stub = std::make_unique<StubServer>();
        QVERIFY(stub->start());
        ts = std::make_unique<TestServices>();
        app::reset_session();
        app::Session& s = app::session();
        // The requests show up as /cj/..., so the form adds "cj/" to this base URL.
        s.Server_URL = stub->baseUrl();
        // User_ID 7 and School_ID 3 reappear in the queries as user_id=7, js_id=7 and xx_id=3.
        s.User_ID = 7;
        s.School_ID = 3;
        s.JS_Name = QStringLiteral("张老师");
        // A ks_id of "0" counts as no exam chosen (see choice_complete), so opening the form does
        // not take the return path.
        s.ks_id = QStringLiteral("0");
        // Set to 2 so that loadShowsTheList can see the form reset it to 0 when it opens.
        s.WORK_id = 2;
        stub->setReply("net_ks_list.asp", kExamList);
        // Exam 12 has one subject, exam 13 has the "999,0" record that becomes the combined-paper
        // option, and exam 14 has three subjects for the return-path tests.
        subjectsOf
            = {{"12", QStringLiteral("3,语文;Studen_Number=60;")}, {"13", QStringLiteral("999,0;Studen_Number=60;")},
                {"14", QStringLiteral("4,数学;3,语文;5,英语;Studen_Number=60;")}};
        // Looks up the exam id from the ks_id query value; an id missing from the table yields an
        // empty string and so an empty body, which has no marker.
        stub->setHandler("net_ks_km1.asp", [this](const QByteArray& target) {
            StubReply r;
            // The reply is sent as GBK bytes, the encoding the client decodes the page in.
            r.body = net::gbk_bytes(subjectsOf.value(StubServer::queryValue(target, "ks_id")));
            return r;
        });
    }

    void cleanup()
    {
        // The services go first and then the stub; each test's form is a local and is already
        // destroyed by the time cleanup runs.
        ts.reset();
        stub.reset();
    }

    void loadShowsTheList()
    {
        auto form = open();
        QCOMPARE(form->objectName(), QStringLiteral("KS_list"));
        QCOMPARE(form->windowTitle(),
            QStringLiteral("Velmora——《选取考试名称、科目和操作步骤》当前用户：张老师【Ver：8.5】"));
        // The form clears WORK_id on opening, even though init set it to 2.
        QCOMPARE(app::session().WORK_id, 0);
        // Label2 is shown while the list is awaited and hidden once it has arrived.
        QVERIFY(label(*form, "Label2")->isVisible());
        QTRY_COMPARE(list(*form)->topLevelItemCount(), 2);
        // Exactly one request is sent on open, carrying user_id from User_ID and user_lb=0.
        QCOMPARE(stub->requests(), QList<QByteArray> {"/cj/net_ks_list.asp?user_id=7&user_lb=0"});

        QTreeWidget* l = list(*form);
        QCOMPARE(l->headerItem()->text(1), QStringLiteral("考试名称"));
        const QTreeWidgetItem* second = l->topLevelItem(1);
        QCOMPARE((QStringList {second->text(0), second->text(1), second->text(2), second->text(3)}),
            (QStringList {"2", QStringLiteral("月考"), "13", "2"}));
        QCOMPARE(checks(*form), (QList<bool> {false, false}));
        QVERIFY(!label(*form, "Label2")->isVisible());
        QCOMPARE(
            label(*form, "Label1")->text(), QStringLiteral("请选取考试名称，考试科目，确定操作步骤，按 确定 继续..."));
        // With ks_id "0" and no row checked, no subject request goes out.
        QCOMPARE(subjectRequests(), 0);

        // Step button i sets WORK_id to i + 1, so the three steps map to the values 1 to 3.
        const QStringList steps {
            QStringLiteral("批阅主观试题"), QStringLiteral("查询阅卷情况"), QStringLiteral("学科组长修改得分")};
        for (int i = 0; i < 3; ++i) {
            QRadioButton* step = option(*form, QStringLiteral("OptionBZ_%1").arg(i));
            QVERIFY(step);
            QCOMPARE(step->text(), steps.at(i));
            step->click();
            QCOMPARE(app::session().WORK_id, i + 1);
        }
    }

    void checkingAnExamTakesItAndAsksForItsSubjects()
    {
        auto form = openWithList();
        // Checking row 1 copies that row's id, name and state (13, 月考, 2) into ks_id, KS_Name and
        // KS_INPUT at once; the subjects follow later.
        check(*form, 1);
        app::Session& s = app::session();
        QCOMPARE(s.ks_id, QStringLiteral("13"));
        QCOMPARE(s.KS_Name, QStringLiteral("月考"));
        QCOMPARE(s.KS_INPUT, 2);
        QVERIFY(label(*form, "Label2")->isVisible());
        QTRY_COMPARE(subjectRequests(), 1);
        // ks_id comes from the checked row, xx_id from School_ID and js_id from User_ID.
        QCOMPARE(stub->lastRequestFor("net_ks_km1.asp"), QByteArray("/cj/net_ks_km1.asp?ks_id=13&xx_id=3&js_id=7"));

        // One checked row at a time; unchecking changes no session field.
        check(*form, 0);
        // Checking row 0 unchecks row 1, so at most one row is checked at any time.
        QCOMPARE(checks(*form), (QList<bool> {true, false}));
        QCOMPARE(s.ks_id, QStringLiteral("12"));
        QCOMPARE(s.KS_INPUT, 1);
        check(*form, 0, false);
        QCOMPARE(checks(*form), (QList<bool> {false, false}));
        QCOMPARE(s.ks_id, QStringLiteral("12"));

        // A click beside the check box toggles it as well.
        QTreeWidget* l = list(*form);
        // The click lands 20 pixels into column 1 at the row's vertical centre, well away from the
        // check box in column 0.
        const QRect r = l->visualItemRect(l->topLevelItem(1));
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, QPoint(l->columnViewportPosition(1) + 20, r.center().y()));
        QCOMPARE(checks(*form), (QList<bool> {false, true}));
        QCOMPARE(s.ks_id, QStringLiteral("13"));
        // A second click at the same point toggles the row off again.
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, QPoint(l->columnViewportPosition(1) + 20, r.center().y()));
        QCOMPARE(checks(*form), (QList<bool> {false, false}));
    }

    // Row 1 (exam 13) uses the default "999,0" reply. The other row gives exam 12 two subjects
    // whose second name carries an entity; the expected caption has it decoded, and the options
    // keep the record order.
    void subjectOptions_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<int>>("tags");
        QTest::newRow("combined paper") << 1 << QString() << QStringList {QStringLiteral("综合[多科合卷]")}
                                        << QList<int> {999};
        QTest::newRow("one per subject, in order")
            << 0 << QStringLiteral("4,数学;3,语文&amp;作文;Studen_Number=60;")
            << QStringList {QStringLiteral("数学"), QStringLiteral("语文&作文")} << QList<int> {4, 3};
    }

    void subjectOptions()
    {
        QFETCH(int, row);
        QFETCH(QString, reply);
        QFETCH(QStringList, captions);
        QFETCH(QList<int>, tags);
        // An empty reply keeps the table set up in init.
        if (!reply.isEmpty())
            subjectsOf["12"] = reply;
        auto form = openWithSubjects(row);
        QVERIFY(!label(*form, "Label2")->isVisible());
        for (int i = 0; i < captions.size(); ++i) {
            QRadioButton* o = option(*form, QStringLiteral("OptionKM_%1").arg(i));
            QVERIFY(o);
            QVERIFY(o->isVisible());
            // A button's text shows a literal & as "&&" so that Qt does not read it as a shortcut
            // marker; replacing it back gives the parsed name.
            QCOMPARE(o->text().replace("&&", "&"), captions.at(i));
            // The option's tag property holds the subject id from the reply.
            QCOMPARE(o->property("tag").toInt(), tags.at(i));
        }
        // No option exists past the last subject, so the form builds exactly one option per
        // subject.
        QVERIFY(!option(*form, QStringLiteral("OptionKM_%1").arg(captions.size())));

        QRadioButton* last = option(*form, QStringLiteral("OptionKM_%1").arg(captions.size() - 1));
        last->click();
        // Clicking an option copies its tag into KM_id and the plain, single-& name into KM_Name.
        QCOMPARE(app::session().KM_id, tags.last());
        QCOMPARE(app::session().KM_Name, captions.last());
    }

    // Subjects the teacher has no marking work in are flagged beside their
    // names once the server has told; the session keeps the plain name.
    void subjectsWithoutWorkAreFlagged()
    {
        // Subject 4 gets a work reply, subject 3 gets "no_work" and subject 5 gets "no_set"; the
        // form flags both 3 and 5.
        stub->setHandler("net_get_work.asp", [](const QByteArray& target) {
            const QByteArray km = StubServer::queryValue(target, "km_id");
            StubReply r;
            r.body = km == "4" ? "th,13," : km == "3" ? "no_work" : "no_set";
            return r;
        });
        subjectsOf["13"] = QStringLiteral("4,数学;3,语文;5,英语;Studen_Number=60;");
        auto form = openWithSubjects(1);
        // The form sends one work request per subject offered.
        QTRY_COMPARE(stub->requestsFor("net_get_work.asp").size(), 3);
        // QTRY waits for the last of the three replies to be applied.
        QTRY_COMPARE(option(*form, "OptionKM_2")->text(), QStringLiteral("英语（无阅卷任务）"));
        QCOMPARE(option(*form, "OptionKM_0")->text(), QStringLiteral("数学"));
        QCOMPARE(option(*form, "OptionKM_1")->text(), QStringLiteral("语文（无阅卷任务）"));
        QVERIFY(stub->lastRequestFor("net_get_work.asp").contains("js_id=7"));
        option(*form, "OptionKM_1")->click();
        QCOMPARE(app::session().KM_Name, QStringLiteral("语文"));
    }

    void anotherExamDropsTheSubject()
    {
        auto form = openWithSubjects(0);
        option(*form, "OptionKM_0")->click();
        // KM_id 3 is the subject of exam 12, which row 0 chose.
        QCOMPARE(app::session().KM_id, 3);
        check(*form, 1);
        // Checking another exam clears KM_id at once, before any new subjects arrive.
        QCOMPARE(app::session().KM_id, 0);
        QVERIFY(!option(*form, "OptionKM_0"));  // the old exam's subject is gone at once
        // The ternary yields 0 while no option exists yet, so the wait does not dereference null;
        // it ends when the new first option carries tag 999.
        QTRY_COMPARE(option(*form, "OptionKM_0") ? option(*form, "OptionKM_0")->property("tag").toInt() : 0, 999);
        QVERIFY(!option(*form, "OptionKM_0")->isChecked());
    }

    // The first row gives an exam list without the ks_name marker, so no exam rows appear. The
    // other rows let the list load, then give exam 12 a subject reply with no marker, with an
    // empty body, or with the marker and no subject records; all three lead to the same Label1
    // text.
    void missingMarkers_data()
    {
        QTest::addColumn<QString>("examReply");
        QTest::addColumn<QString>("subjectReply");
        QTest::addColumn<QString>("label1");
        QTest::newRow("exam list") << QStringLiteral("12,期末考试,x,1;;") << QString()
                                   << QStringLiteral("服务器上没有需要网上阅卷的考试，或是网络异常？");
        QTest::newRow("subjects") << kExamList << QStringLiteral("3,语文;")
                                  << QStringLiteral("本次考试科目数据为空？或是网络异常，没有读取到考试科目。");
        QTest::newRow("subjects empty") << kExamList << QStringLiteral("")
                                        << QStringLiteral("本次考试科目数据为空？或是网络异常，没有读取到考试科目。");
        QTest::newRow("subjects marker only")
            << kExamList << QStringLiteral("Studen_Number=0;")
            << QStringLiteral("本次考试科目数据为空？或是网络异常，没有读取到考试科目。");
    }

    void missingMarkers()
    {
        QFETCH(QString, examReply);
        QFETCH(QString, subjectReply);
        QFETCH(QString, label1);
        stub->setReply("net_ks_list.asp", examReply);
        subjectsOf["12"] = subjectReply;
        auto form = open();
        // Only a valid list gets a row checked, which is what triggers the subject request.
        if (examReply == kExamList) {
            QTRY_COMPARE(list(*form)->topLevelItemCount(), 2);
            check(*form, 0);
        }
        QTRY_COMPARE(label(*form, "Label1")->text(), label1);
        QTRY_VERIFY(!label(*form, "Label2")->isVisible());
        QVERIFY(!option(*form, "OptionKM_0"));
        QCOMPARE(app::session().KM_id, 0);
        // Missing data is reported in Label1 only, never in a message box.
        QVERIFY(ts->dialogs.messages.isEmpty());
    }

    void errorPageIsExplainedAndWaitingStays()
    {
        const QString page = QStringLiteral("<body>运行时错误 '800a000d'</body>");
        // The stub answers with HTTP status 500 and this page as the body.
        stub->setReply("net_ks_list.asp", page, 500);
        auto form = open();
        QTRY_COMPARE(ts->dialogs.messages.size(), 1);
        const QString url = stub->baseUrl() + "cj/net_ks_list.asp?user_id=7&user_lb=0";
        // The message is built from the full request URL and the page text with the body tags
        // removed.
        QCOMPARE(ts->dialogs.messages.first(), net::page_error_message(url, QStringLiteral("运行时错误 '800a000d'")));
        // After an error page Label2 stays visible and the list stays empty.
        QVERIFY(label(*form, "Label2")->isVisible());
        QCOMPARE(list(*form)->topLevelItemCount(), 0);
    }

    void confirmRefusesIncompleteChoices_data()
    {
        QTest::addColumn<bool>("exam");
        QTest::addColumn<bool>("subject");
        QTest::addColumn<bool>("step");
        QTest::addColumn<bool>("uncheck");
        QTest::newRow("nothing") << false << false << false << false;
        QTest::newRow("no exam") << false << false << true << false;
        QTest::newRow("no subject") << true << false << true << false;
        QTest::newRow("no step") << true << true << false << false;
        // Uncheck clears the exam's row after everything was chosen; confirm still refuses, even
        // though unchecking leaves ks_id set, as checkingAnExamTakesItAndAsksForItsSubjects shows.
        QTest::newRow("exam unchecked again") << true << true << true << true;
    }

    void confirmRefusesIncompleteChoices()
    {
        QFETCH(bool, exam);
        QFETCH(bool, subject);
        QFETCH(bool, step);
        QFETCH(bool, uncheck);
        // Without an exam, ks_id keeps the "0" that init set.
        auto form = exam ? openWithSubjects(0) : openWithList();
        if (subject)
            option(*form, "OptionKM_0")->click();
        if (step)
            option(*form, "OptionBZ_0")->click();
        if (uncheck)
            check(*form, 0, false);
        press(*form, "Command1");
        QCOMPARE(ts->dialogs.messages, QStringList {kConfirmRefusal});
        // A refused confirm opens no step at all.
        QVERIFY(ts->flow.calls.isEmpty());
    }

    void confirmOpensTheChosenStep()
    {
        auto form = openWithSubjects(1);
        option(*form, "OptionKM_0")->click();
        option(*form, "OptionBZ_0")->click();
        press(*form, "Command1");
        QVERIFY(ts->dialogs.messages.isEmpty());
        // Step button 0 opens "work1"; the session holds exam 13, the combined-paper subject 999
        // and WORK_id 1.
        QCOMPARE(ts->flow.calls, QStringList {"work1"});
        const app::Session& s = app::session();
        QCOMPARE((QStringList {s.ks_id, QString::number(s.KM_id), s.KM_Name, QString::number(s.WORK_id)}),
            (QStringList {"13", "999", QStringLiteral("综合[多科合卷]"), "1"}));
    }

    // 确 定 is the default button: Enter confirms while an option has the
    // focus, the way the teacher's last click left it.
    void enterConfirmsFromAnOption_data()
    {
        QTest::addColumn<QString>("focused");
        QTest::newRow("work step") << "OptionBZ_2";
        QTest::newRow("subject") << "OptionKM_0";
    }
    void enterConfirmsFromAnOption()
    {
        QFETCH(QString, focused);
        auto form = openWithSubjects(1);
        option(*form, "OptionKM_0")->click();
        option(*form, "OptionBZ_2")->click();
        option(*form, focused)->setFocus();
        // Return on the focused option presses the default button Command1; the third step gives
        // "work3".
        QTest::keyClick(option(*form, focused), Qt::Key_Return);
        QCOMPARE(ts->flow.calls, QStringList {"work3"});
    }

    void backAndCloseShowTheLogin()
    {
        auto form = openWithList();
        // Command2 hides the form and asks for the login screen.
        press(*form, "Command2");
        QCOMPARE(ts->flow.calls, QStringList {"login"});
        QVERIFY(!form->isVisible());

        form->show();
        // Closing the window asks for the login screen as well, so each way out reports it once.
        form->close();
        QCOMPARE(ts->flow.calls, (QStringList {"login", "login"}));
    }

    void returnPathTakesTheExamAgain_data()
    {
        QTest::addColumn<QString>("subjects");
        QTest::addColumn<int>("kmId");  // KM_id after the subjects arrived
        QTest::newRow("subject still offered") << QStringLiteral("4,数学;3,语文;5,英语;Studen_Number=60;") << 3;
        // Only subject 4 remains, so KM_id 3 is no longer offered and is expected to drop to 0.
        QTest::newRow("subject withdrawn") << QStringLiteral("4,数学;Studen_Number=60;") << 0;
    }

    void returnPathTakesTheExamAgain()
    {
        QFETCH(QString, subjects);
        QFETCH(int, kmId);
        // Exam 14 is the second of three rows and the server now gives it state 2.
        stub->setReply("net_ks_list.asp", QStringLiteral("12,期末考试,x,1;14,联考,x,2;13,月考,x,1;ks_name;"));
        subjectsOf["14"] = subjects;
        app::Session& s = app::session();
        // These fields stand for a choice made before a step was opened: exam 14 with subject 3
        // and state 1.
        s.ks_id = QStringLiteral("14");
        s.KM_id = 3;
        s.KS_INPUT = 1;

        auto form = open();
        // The subject request goes out on open without any click, because ks_id names a listed
        // exam.
        QTRY_COMPARE(subjectRequests(), 1);
        QCOMPARE(stub->lastRequestFor("net_ks_km1.asp"), QByteArray("/cj/net_ks_km1.asp?ks_id=14&xx_id=3&js_id=7"));
        // The row whose id matches ks_id is checked again.
        QCOMPARE(checks(*form), (QList<bool> {false, true, false}));
        // KS_INPUT is taken again from the listed row's state, which overrides the 1 set above.
        QCOMPARE(s.KS_INPUT, 2);  // the state as the server sends it now
        QTRY_VERIFY(option(*form, "OptionKM_0"));
        QCOMPARE(s.KM_id, kmId);
        // The subject chosen before shows checked while it is offered.
        QList<int> checkedTags;
        // Collects the tag of every checked subject option, expected to be just the kept KM_id or
        // none.
        for (QRadioButton* o : form->findChildren<QRadioButton*>()) {
            if (o->objectName().startsWith("OptionKM_") && o->isChecked())
                checkedTags << o->property("tag").toInt();
        }
        QCOMPARE(checkedTags, kmId ? QList<int> {kmId} : QList<int> {});
    }

    void returnPathWithAnExamNoLongerListed()
    {
        // Exam 99 is not in kExamList.
        app::session().ks_id = QStringLiteral("99");
        auto form = openWithList();
        QCOMPARE(checks(*form), (QList<bool> {false, false}));
        QVERIFY(!label(*form, "Label2")->isVisible());  // nothing asked for
        // An exam that is no longer listed is neither checked nor cleared; ks_id keeps its value.
        QCOMPARE(app::session().ks_id, QStringLiteral("99"));
    }
};

QTEST_MAIN(ExamListFormTest)
#include "test_exam_list_form.moc"
