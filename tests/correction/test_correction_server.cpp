// The correction screen against the reference server started in-process
// with its demo data and demo scores: the subject leader opens work step 3,
// picks a question, looks a student up, sees the answer and its score,
// changes it and reads the new score back; on the objective questions the
// sheet is read, corrected by hand and saved; a teacher who leads nothing
// gets no questions and changes nothing; the leader settles an arbitration
// and a problem paper from the queues, and sets a question's control rate
// and a control answer from the marking settings.
#include "app/clock.h"
#include "app/session.h"
#include "app/velmora_server.h"
#include "correction/correction_form.h"
#include "correction/objective_rules.h"
#include "correction/objective_sheet.h"
#include "correction/page_display.h"
#include "correction/replies.h"
#include "correction/requests.h"
#include "correction/sheet_view.h"
#include "correction_rooms.h"
#include "login/login_form.h"
#include "net/page_channel.h"
#include "protocol/markers.h"
#include "recorders.h"
#include "server_login.h"
#include "shell/program_flow.h"
#include "shell/work_screens.h"
#include "ui/image_page_view.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kChenJing = 5, kZhangMing = 1;

// An answer list with each answer's letters in option order, as the server
// keeps them.
QString in_option_order(correction::AnswerTable table)
{
    for (auto& row : table)
        std::sort(row.second.begin(), row.second.end());
    return correction::answer_list(table);
}

}  // namespace

// Runs every correction case against one in-process server, so scores and records changed by an
// earlier case are still there for later cases; each case therefore picks its own student and
// question.
class CorrectionServerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dbDir;
    // Created and started once in initTestCase and kept for the whole run; its database file lives
    // in dbDir, so it is discarded with the temporary directory.
    std::unique_ptr<velmora::Server> server;
    // Shared network, services and dialog recorder; t.dialogs.messages collects every message box
    // the screens raise, and the cases assert on it.
    testsupport::TestServices t;
    // Passed to every work screen that openAs creates, so the same object serves every form opened
    // in the run.
    shell::WorkScreenMemory memory;

    // Fills the global session as the exam list would for step 3, then logs the teacher in and
    // builds screen 3. Returns nullptr when the login fails, and an empty pointer if no screen is
    // made. The caller owns the shown form.
    std::unique_ptr<QWidget> openAs(
        int teacher, const QString& name, int subject = 1, const QString& subjectName = QStringLiteral("语文"))
    {
        // Cleared first so nothing from a previous case, such as another subject or user, leaks
        // into this session.
        app::reset_session();
        app::Session& s = app::session();
        s.Server_URL = QString::fromStdString(server->base_url());
        s.ks_id = QStringLiteral("1");
        s.KS_Name = QStringLiteral("2026年秋季期末考试");
        s.KM_id = qint16(subject);
        s.KM_Name = subjectName;
        s.School_ID = 1;
        s.User_ID = teacher;
        s.JS_Name = name;
        s.WORK_id = 3;
        // The login uses t.network, which the work screen also uses, so the screen's requests and
        // the raw channel requests later carry this teacher's session.
        if (!testsupport::logIn(t.network, s.Server_URL, s.School_ID, teacher))
            return nullptr;
        std::unique_ptr<QWidget> form(shell::create_work_screen(3, t.services, memory));
        if (form)
            form->show();
        return form;
    }

    // Lookup helpers by object name. They return null when no child has that name, except press,
    // which clicks the found button directly.
    static QLabel* label(QWidget& f, const char* name) { return f.findChild<QLabel*>(name); }
    static QLineEdit* edit(QWidget& f, const char* name) { return f.findChild<QLineEdit*>(name); }
    static void press(QWidget& f, const char* name) { f.findChild<QAbstractButton*>(name)->click(); }

private slots:
    // Runs once before all cases, in the order QTest gives: initTestCase, then init before each
    // case.
    void initTestCase()
    {
        ui::ImagePageView::setWebContentEnabled(false);
        velmora::ServerOptions o;
        o.db_path = (dbDir.path() + "/marks.db").toStdString();
        // Port 0 leaves the choice of port to the server; the cases read the real one back through
        // port() and base_url().
        o.port = 0;
        // The demo data and demo scores provide the students (for example 26010101), questions and
        // teachers that every case looks up by number.
        o.demo = true;
        o.demo_scores = true;
        server = std::make_unique<velmora::Server>(o);
        server->start();
    }
    // Emptied before each case, so checks such as messages.size() == 1 count only that case's
    // dialogs.
    void init() { t.dialogs.messages.clear(); }

    // Goes through the real login and exam list with its own network and program directory,
    // instead of openAs, to prove the whole path into Form6 works.
    void theLeaderLogsInAndOpensStep3()
    {
        QTemporaryDir programDir;
        QFile url(programDir.filePath("url.txt"));
        QVERIFY(url.open(QIODevice::WriteOnly));
        // url.txt holds the host and the server's port on two CRLF-terminated lines.
        url.write(QStringLiteral("127.0.0.1\r\n%1\r\n").arg(server->port()).toLatin1());
        url.close();
        net::Network network;
        app::SystemClock clock;
        app::AppPaths paths(programDir.path());
        shell::ProgramFlow flow;
        app::Services services {network, t.dialogs, clock, paths, flow};
        flow.setServices(services);
        app::reset_session();
        auto login = std::make_unique<login::LoginForm>(services);
        flow.setLoginScreen(login.get());
        login->show();
        QTest::keyClicks(login->findChild<QLineEdit*>("Text1"), "dyzx");
        // Typing the school code starts a lookup that must set School_ID to 1 before the teacher
        // can log in.
        QTRY_COMPARE_WITH_TIMEOUT(app::session().School_ID, 1, 10000);
        // Past the typing pause: the school lookup it sends would take the
        // login's place on the login screen's one channel.
        QTRY_VERIFY_WITH_TIMEOUT(!login->findChild<QTimer*>("typingPause")->isActive(), 5000);
        login->findChild<QLineEdit*>("Text2")->setText(QStringLiteral("陈静"));
        login->findChild<QLineEdit*>("Text3")->setText(QStringLiteral("demo123"));
        login->findChild<QAbstractButton*>("login")->click();
        QTRY_VERIFY_WITH_TIMEOUT(flow.examList(), 10000);

        QWidget* list = flow.examList();
        auto* exams = list->findChild<QTreeWidget*>("ListView1");
        QTRY_VERIFY_WITH_TIMEOUT(exams->topLevelItemCount() > 0, 10000);
        exams->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QRadioButton* chinese = nullptr;
        // The subject radios are built only after the exam list replies, so they are searched for
        // repeatedly until the one tagged 1 exists.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (auto* o : list->findChildren<QRadioButton*>())
                    if (o->objectName().startsWith("OptionKM_") && o->property("tag").toInt() == 1)
                        chinese = o;
                return chinese != nullptr;
            }(),
            10000);
        chinese->click();
        list->findChild<QRadioButton*>("OptionBZ_2")->click();  // 学科组长修改得分
        list->findChild<QAbstractButton*>("Command1")->click();
        QTRY_VERIFY_WITH_TIMEOUT(flow.workScreen() && flow.workScreen()->objectName() == "Form6", 10000);
        QWidget& f = *flow.workScreen();
        // The question radio WorkBJ_5 appearing is the point from which the screen is used.
        QTRY_VERIFY_WITH_TIMEOUT(f.findChild<QRadioButton*>("WorkBJ_5"), 10000);
        QCOMPARE(app::session().User_ID, kChenJing);
        edit(f, "Text1")->setText(QStringLiteral("26010102"));
        press(f, "Command1");
        QTRY_VERIFY_WITH_TIMEOUT(correctiontest::display(f).view().showsImages(), 15000);
        // With no question clicked, the screen works on question 13, and the looked-up student has
        // no score for it yet.
        QVERIFY2(label(f, "Label7")->text().startsWith(QStringLiteral("第13题，得分；尚未评分")),
            qPrintable(label(f, "Label7")->text()));
        QVERIFY2(t.dialogs.messages.isEmpty(), qPrintable(t.dialogs.messages.join(" | ")));
        // Removes the windows the flow created before the local flow, services and network are
        // destroyed at the end of the case.
        flow.deleteWindows();
    }

    // Changes a score already given by another marker, checks the server row and the corrections
    // record, then reloads it through the screen.
    void theLeaderCorrectsAScoreAndReadsItBack()
    {
        // 王欣怡 (26010101), question 16: scored by 赵强 in the demo.
        const std::int64_t answer = server->query_int(
            "SELECT a.id FROM answers a JOIN results r ON r.id = a.result_id JOIN students st ON st.id = r.student_id "
            "JOIN questions qu ON qu.id = a.question_id WHERE st.kh = '26010101' AND qu.subject_id = 1 "
            "AND qu.number = '16'");
        // The demo scores must already include this answer; the old value is needed for the
        // expected message text.
        const auto before = server->score_of(answer);
        QVERIFY(before.has_value());

        auto form = openAs(kChenJing, QStringLiteral("陈静"));
        QVERIFY(form);
        QCOMPARE(form->objectName(), QStringLiteral("Form6"));
        auto& f = static_cast<correction::CorrectionForm&>(*form);
        QTRY_VERIFY_WITH_TIMEOUT(f.findChild<QRadioButton*>("WorkBJ_5"), 10000);
        // Caption 0 is question 13 and caption 5 is the objective group, so clicking caption 3
        // selects question 16.
        QCOMPARE(label(f, "ST_TH_0")->text(), QStringLiteral("第13题"));
        QCOMPARE(label(f, "ST_TH_5")->text(), QStringLiteral("选择题"));
        QTest::mouseClick(label(f, "ST_TH_3"), Qt::LeftButton);
        QCOMPARE(f.state().cur_th, QStringLiteral("16"));

        edit(f, "Text1")->setText(QStringLiteral("26010101"));
        press(f, "Command1");
        QTRY_VERIFY_WITH_TIMEOUT(correctiontest::display(f).view().showsImages(), 15000);
        QVERIFY(correctiontest::display(f).view().shownSize(0).isValid());
        // For a subjective question, fs_id holds the answer's id.
        QCOMPARE(f.state().fs_id, qint32(answer));
        const QString was = QString::number(*before);
        QCOMPARE(edit(f, "Text2")->text(), was);
        QVERIFY2(label(f, "Label7")->text().contains(QStringLiteral("阅卷人：赵强")),
            qPrintable(label(f, "Label7")->text()));
        // Optional: saves an image of the screen only when the variable is set.
        if (qEnvironmentVariableIsSet("TAVIX_SCREENSHOT"))  // a picture of the screen for a reviewer
            f.grab().save(qEnvironmentVariable("TAVIX_SCREENSHOT"));

        edit(f, "Text2")->setText(QStringLiteral("9.5"));
        press(f, "Command2");
        // Exactly one message reports the change from the old score to 9.5.
        QTRY_COMPARE_WITH_TIMEOUT(t.dialogs.messages,
            QStringList {QStringLiteral("第16题得分已由 ") + was + QStringLiteral(" 改为 9.5。")}, 10000);
        QCOMPARE(*server->score_of(answer), 9.5);
        // One corrections row for this answer by teacher 5, the leader.
        QCOMPARE(server->query_int("SELECT COUNT(*) FROM corrections WHERE answer_id = " + std::to_string(answer)
                     + " AND teacher_id = 5"),
            1);

        // A second lookup reads the new score back.
        edit(f, "Text2")->clear();
        // Text2 is cleared first, so the wait below can only pass once the lookup reply has filled
        // it again.
        press(f, "Command1");
        QTRY_COMPARE_WITH_TIMEOUT(edit(f, "Text2")->text(), QStringLiteral("9.5"), 10000);
        QTRY_VERIFY(label(f, "Label7")->text().contains(QStringLiteral("修改人：陈静")));
        // The second lookup raised no dialog of its own.
        QCOMPARE(t.dialogs.messages.size(), 1);
        f.close();
    }

    // Objective questions, in subject 2: the sheet is read, one box is changed by hand, and the
    // result is saved and checked on the server and on reload.
    void theLeaderReadsCorrectsAndSavesTheObjectiveAnswers()
    {
        auto form = openAs(kChenJing, QStringLiteral("陈静"), 2, QStringLiteral("数学"));
        QVERIFY(form);
        auto& f = static_cast<correction::CorrectionForm&>(*form);
        QTRY_VERIFY_WITH_TIMEOUT(f.findChild<QRadioButton*>("WorkBJ_0") && !f.webBrowser1().busy(), 10000);
        QLabel* objective = nullptr;
        // Walks ST_TH_0, ST_TH_1 and so on until findChild returns null; the last caption reading
        // 选择题 is the one clicked.
        for (int i = 0; auto* caption = label(f, qPrintable(QStringLiteral("ST_TH_%1").arg(i))); ++i)
            if (caption->text() == QStringLiteral("选择题"))
                objective = caption;
        QVERIFY(objective);
        QTest::mouseClick(objective, Qt::LeftButton);
        // Selecting the objective group sets the current question to "00".
        QCOMPARE(f.state().cur_th, QStringLiteral("00"));

        // 26010108: a sheet marked plainly in every box (on some demo sheets
        // a rubbed-out or faint mark reads otherwise than it was recorded).
        edit(f, "Text1")->setText(QStringLiteral("26010108"));
        press(f, "Command1");
        correction::ObjectiveSheet& sheet = correctiontest::sheet(f);
        auto* canvas = f.findChild<correction::SheetCanvas*>("Picture2");
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.item_str().isEmpty() && !f.webBrowser1().busy(), 15000);
        QVERIFY(canvas->isVisible());
        QVERIFY(!canvas->picture().isNull());
        const QStringList items = correction::items_of(sheet.item_str());
        // The demo sheet has eight objective items, each with at least four option cells outlined;
        // every outline must lie inside the sheet picture.
        QCOMPARE(items.size(), 8);
        QVERIFY(canvas->outlines().size() >= 8 * 4);
        for (const QRect& r : canvas->outlines())
            QVERIFY(canvas->picture().rect().contains(r));
        QVERIFY(sheet.CKK() > 200);
        QVERIFY2(t.dialogs.messages.isEmpty(), qPrintable(t.dialogs.messages.join(" | ")));

        // Read from the sheet: the answers and the total the server holds.
        const QString held = correction::answer_list(sheet.kgt_ans());
        const QString heldTotal = correction::get_fs_text(label(f, "Label7")->text()).value_or(QString());
        QVERIFY(!heldTotal.isEmpty());
        QCOMPARE(edit(f, "Text2")->text(), heldTotal);
        // Rereading this plainly marked sheet with Command3 must reproduce both the answer list
        // and the total the server held.
        press(f, "Command3");
        QCOMPARE(correction::answer_list(sheet.kgt_ans()), held);
        QCOMPARE(edit(f, "Text2")->text(), heldTotal);

        // By hand: the first question gets a letter it does not have.
        const auto first = correction::parse_item(items.first());
        QVERIFY(first);
        const QString before = correction::answer_of(sheet.kgt_ans(), first->key());
        qsizetype option = 0;
        // Picks the first option letter the recorded answer lacks. For example, with letters ABCD
        // and recorded answer A, option becomes 1 and the letter is B.
        while (before.contains(first->letters.at(option)))
            ++option;
        const QRect cell = recognition::option_cells(*first).at(option);
        // With Check2 on, a press and release at the cell centre, in canvas coordinates, must add
        // that letter to the answer.
        f.findChild<QCheckBox*>("Check2")->setChecked(true);
        // The events are delivered synchronously through sendEvent, so the answer can be read
        // right after the loop with no wait.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, cell.center(), canvas->mapToGlobal(cell.center()), Qt::LeftButton,
                type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(canvas, &e);
        }
        const QString changed = correction::answer_of(sheet.kgt_ans(), first->key());
        // The new letter is appended at the end, not placed in option order. With recorded answer
        // B and added letter A, the result is "BA".
        QCOMPARE(changed, before + first->letters.at(option));
        QVERIFY(canvas->markers().contains(cell));
        const QString newTotal = edit(f, "Text2")->text();
        // Adding the letter must change the total computed on screen.
        QVERIFY(newTotal != heldTotal);
        if (qEnvironmentVariableIsSet("TAVIX_SHEET_SCREENSHOT"))  // a picture of the sheet for a reviewer
            f.grab().save(qEnvironmentVariable("TAVIX_SHEET_SCREENSHOT"));

        press(f, "Command2");
        // Read from the sheet, then the server's own account of the total.
        QTRY_COMPARE_WITH_TIMEOUT(t.dialogs.messages.size(), 1, 10000);
        const QString saidSaved = t.dialogs.messages.first();
        QVERIFY2(saidSaved.startsWith(QStringLiteral("此考生的选择题已重新识别，本学科得分更新成功！\r")),
            qPrintable(saidSaved));
        QVERIFY2(saidSaved.contains(QStringLiteral("改为 ") + newTotal), qPrintable(saidSaved));
        // For the objective group, fs_id holds the result id, which is what objective_corrections
        // is keyed on.
        QCOMPARE(server->query_int("SELECT COUNT(*) FROM objective_corrections WHERE teacher_id = 5 AND result_id = "
                     + std::to_string(f.state().fs_id)),
            1);

        // Looked up again: the saved answers, and the server's total is the
        // one the screen worked out.
        const QString saved = in_option_order(sheet.kgt_ans());
        edit(f, "Text2")->clear();
        press(f, "Command1");
        QTRY_COMPARE_WITH_TIMEOUT(edit(f, "Text2")->text(), newTotal, 10000);
        // The markers are redrawn only after the reply, so the wait holds until they exist before
        // the marker check.
        QTRY_VERIFY_WITH_TIMEOUT(!f.webBrowser1().busy() && !canvas->markers().isEmpty(), 10000);
        QCOMPARE(correction::answer_list(sheet.kgt_ans()), saved);
        QVERIFY(canvas->markers().contains(cell));
        QVERIFY(label(f, "Label7")->text().contains(QStringLiteral("修改人：陈静")));
        QCOMPARE(t.dialogs.messages.size(), 1);
        f.close();
    }

    // The screen refuses him; and the server, asked directly with his
    // session as a changed client would, stores nothing either.
    void aTeacherWhoLeadsNothingChangesNothing()
    {
        // Snapshot of the five score-related figures. The sum is scaled by 100 and cast to an
        // integer so it can be compared exactly; for example, a sum of 1234.5 becomes 123450.
        auto stored = [this] {
            return std::vector<std::int64_t> {
                server->query_int("SELECT COUNT(*) FROM scores"),
                server->query_int("SELECT CAST(SUM(score) * 100 AS INTEGER) FROM scores"),
                server->query_int("SELECT COUNT(*) FROM corrections"),
                server->query_int("SELECT COUNT(*) FROM objective_corrections"),
                server->query_int("SELECT COUNT(*) FROM score_log"),
            };
        };
        const std::vector<std::int64_t> before = stored();
        auto form = openAs(kZhangMing, QStringLiteral("张明"));
        QVERIFY(form);
        // Teacher 1 gets a refusal in place of the first question caption, and no question radio
        // is visible.
        QTRY_COMPARE_WITH_TIMEOUT(
            label(*form, "ST_TH_0")->text(), QStringLiteral("你没有修改 2026年秋季期末考试 语文 成绩的权限！"), 10000);
        QVERIFY(!form->findChild<QWidget*>("WorkBJ_0")->isVisible());
        edit(*form, "Text1")->setText(QStringLiteral("26010101"));
        press(*form, "Command1");
        edit(*form, "Text2")->setText(QStringLiteral("1"));
        press(*form, "Command2");
        // Compared without waiting, so the refusal must be raised during the Command2 click
        // itself; the lookup adds no dialog.
        QCOMPARE(t.dialogs.messages,
            QStringList {QStringLiteral("    你无权修改试题得分！等待考试创建者赋权......          ")});
        // Not busy means the refused actions left no request pending.
        QVERIFY(!static_cast<correction::CorrectionForm&>(*form).webBrowser1().busy());
        form->close();

        // A real answer of 语文 and a real objective record.
        const auto answer = qint32(server->query_int(
            "SELECT MIN(a.id) FROM answers a JOIN results r ON r.id = a.result_id WHERE r.subject_id = 1"));
        const auto result = qint32(server->query_int(
            "SELECT MIN(r.id) FROM results r JOIN answers a ON a.result_id = r.id WHERE r.subject_id = 1"));
        QVERIFY(answer > 0 && result > 0);
        const app::Session& s = app::session();
        // The lookup, the subjective save and the objective save are each sent as teacher 1's
        // session, through the same URL builders the screen uses.
        const QStringList requests {
            correction::lookup_url(s, QStringLiteral("26010101"), QStringLiteral("16")),
            correction::modi_save_url(s, correction::modi_score_string(answer, QStringLiteral("1"))),
            correction::kgt_save_url(s, QStringLiteral("T1='A',T2='B';") + QString::number(result)),
        };
        net::PageChannel channel(t.network);
        std::optional<net::PageResult> reply;
        // reply is captured by reference. It is reset before each request so that the wait sees
        // only that request's reply.
        connect(&channel, &net::PageChannel::completed, this, [&reply](const net::PageResult& r) { reply = r; });
        for (const QString& url : requests) {
            reply.reset();
            channel.navigate(url);
            QTRY_VERIFY_WITH_TIMEOUT(reply.has_value(), 10000);
            const net::PageResult& r = *reply;
            QVERIFY(!r.replaced);
            // Refused for what he is, not for a missing session.
            QVERIFY2(!r.text.contains(QLatin1String(protocol::marker::log_in_again)), qPrintable(r.text));
            // Any reply carrying "=", modify_kgt_ok or 改为 fails the case, with the URL and the
            // start of the reply in the message.
            QVERIFY2(!r.text.contains(QStringLiteral("=")) && !r.text.contains(QStringLiteral("modify_kgt_ok"))
                    && !r.text.contains(QStringLiteral("改为")),
                qPrintable(url + QStringLiteral(" -> ") + r.text.left(200)));
        }
        // All five figures must match the snapshot taken before the screen was opened.
        QCOMPARE(stored(), before);
    }

    void theLeaderArbitratesAndClosesAProblemPaper()
    {
        // Finds the answer id for a student number and question number in subject 1; the SQL is
        // built from the fixed literals passed in.
        auto answer_of = [this](const char* kh, const char* th) {
            return server->query_int(
                "SELECT a.id FROM answers a JOIN results r ON r.id = a.result_id "
                "JOIN students st ON st.id = r.student_id JOIN questions qu ON qu.id = a.question_id "
                "WHERE qu.subject_id = 1 AND st.kh = '"
                + std::string(kh) + "' AND qu.number = '" + th + "'");
        };
        // Three marks of an unscored answer to the double-marked 17, no two
        // within its tolerance of 3; and an answer passed to the leader.
        const std::int64_t arbitrated = answer_of("26010301", "17"), problem = answer_of("26010302", "13");
        const std::string a = std::to_string(arbitrated), p = std::to_string(problem);
        // Teachers 4, 7 and 8 give 3, 12 and 8. The pairwise gaps are 9, 5 and 4, all above the
        // tolerance of 3, so the answer needs arbitration.
        server->exec_sql("INSERT INTO marks(answer_id, teacher_id, score, marked_at) VALUES(" + a
            + ", 4, 3, 1796881470), (" + a + ", 7, 12, 1796881471), (" + a + ", 8, 8, 1796881475)");
        // The hold values set here (2 on the arbitrated answer, 1 on the problem one) are what the
        // two queue counts of 1 below reflect.
        server->exec_sql("UPDATE answers SET hold = 2 WHERE id = " + a);
        server->exec_sql("INSERT INTO problems(answer_id, kind, teacher_id, reason, at) VALUES(" + p
            + ", 'pass', 1, '看不清', 1796881475)");
        server->exec_sql("UPDATE answers SET hold = 1 WHERE id = " + p);

        auto form = openAs(kChenJing, QStringLiteral("陈静"));
        QVERIFY(form);
        QWidget& f = *form;
        auto* arbitration = f.findChild<QAbstractButton*>("arbitrationQueue");
        auto* problems = f.findChild<QAbstractButton*>("problemQueue");
        QTRY_COMPARE_WITH_TIMEOUT(arbitration->text(), QStringLiteral("待仲裁 (1)"), 10000);
        QCOMPARE(problems->text(), QStringLiteral("问题卷 (1)"));

        arbitration->click();
        QTRY_VERIFY_WITH_TIMEOUT(correctiontest::display(f).view().showsImages(), 15000);
        QVERIFY2(label(f, "queueItem")->text().contains(QStringLiteral("赵强 3分，周婷 12分，吴磊 8分；误差 3分")),
            qPrintable(label(f, "queueItem")->text()));
        edit(f, "queueScore")->setText(QStringLiteral("9"));
        // Return in queueScore submits 9. The queue count then falls to 0, the server stores 9,
        // and the item label reports an empty queue.
        QTest::keyClick(edit(f, "queueScore"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(arbitration->text(), QStringLiteral("待仲裁 (0)"), 10000);
        QCOMPARE(server->score_of(arbitrated), std::optional(9.0));
        QTRY_COMPARE_WITH_TIMEOUT(label(f, "queueItem")->text(), QStringLiteral("没有待仲裁的答卷。"), 10000);

        problems->click();
        QTRY_VERIFY_WITH_TIMEOUT(label(f, "queueItem")->text().contains(QStringLiteral("张明 提交：看不清")), 10000);
        edit(f, "queueReason")->setText(QStringLiteral("未作答"));
        // Return in queueReason closes the problem paper with the reason given; after this, the
        // server holds a score of 0 for that answer.
        QTest::keyClick(edit(f, "queueReason"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(problems->text(), QStringLiteral("问题卷 (0)"), 10000);
        QCOMPARE(server->score_of(problem), std::optional(0.0));
        QVERIFY2(t.dialogs.messages.isEmpty(), qPrintable(t.dialogs.messages.join(" | ")));
    }

    void theLeaderSetsARateAndAControlAnswer()
    {
        const std::int64_t answer = server->query_int(
            "SELECT a.id FROM answers a JOIN results r ON r.id = a.result_id JOIN students st ON st.id = r.student_id "
            "JOIN questions qu ON qu.id = a.question_id WHERE st.kh = '26010202' AND qu.subject_id = 1 "
            "AND qu.number = '14'");
        // A subquery for question 14's id, spliced into the checks below.
        const std::string question = "(SELECT id FROM questions WHERE subject_id = 1 AND number = '14')";
        auto form = openAs(kChenJing, QStringLiteral("陈静"));
        QVERIFY(form);
        QWidget& f = *form;
        QTRY_VERIFY_WITH_TIMEOUT(f.findChild<QRadioButton*>("WorkBJ_5"), 10000);
        // Caption 1 is question 14. The settings list then shows five questions, with 14 as the
        // current one.
        QTest::mouseClick(label(f, "ST_TH_1"), Qt::LeftButton);
        edit(f, "Text1")->setText(QStringLiteral("26010202"));
        press(f, "Command1");
        QTRY_VERIFY_WITH_TIMEOUT(correctiontest::display(f).view().showsImages(), 15000);

        press(f, "settingsOpen");
        auto* list = f.findChild<QTreeWidget*>("settingsList");
        auto* controls = f.findChild<QTreeWidget*>("controlList");
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 5, 10000);
        QTRY_COMPARE(list->currentItem()->text(0), QStringLiteral("14"));

        edit(f, "settingsRate")->setText(QStringLiteral("20"));
        QTest::keyClick(edit(f, "settingsRate"), Qt::Key_Return);
        // Column 4 of the settings list shows the rate as a percentage once the server has it.
        QTRY_COMPARE_WITH_TIMEOUT(list->currentItem()->text(4), QStringLiteral("20%"), 10000);
        QCOMPARE(server->query_int("SELECT control_rate FROM questions WHERE id = " + question), 20);

        edit(f, "controlScore")->setText(QStringLiteral("4.5"));
        QTest::keyClick(edit(f, "controlScore"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(controls->topLevelItemCount(), 1, 10000);
        QCOMPARE(controls->topLevelItem(0)->text(0), QStringLiteral("26010202"));
        // Setting a control answer also sets that student's score on the server.
        QCOMPARE(server->score_of(answer), std::optional(4.5));
        // The student's score on display is the definitive one.
        QTRY_COMPARE_WITH_TIMEOUT(edit(f, "Text2")->text(), QStringLiteral("4.5"), 10000);

        // The button in column 4 of the control entry removes it; afterwards no active
        // control_answers row is left for the answer.
        qobject_cast<QAbstractButton*>(controls->itemWidget(controls->topLevelItem(0), 4))->click();
        QTRY_COMPARE_WITH_TIMEOUT(controls->topLevelItemCount(), 0, 10000);
        QCOMPARE(server->query_int(
                     "SELECT COUNT(*) FROM control_answers WHERE active = 1 AND answer_id = " + std::to_string(answer)),
            0);
        QVERIFY2(t.dialogs.messages.isEmpty(), qPrintable(t.dialogs.messages.join(" | ")));
    }
};

// Creates the application and runs the private slots in declaration order.
QTEST_MAIN(CorrectionServerTest)
#include "test_correction_server.moc"
