// Every control a person operates has a name a screen reader reads out:
// the accessibility tree of each screen is walked as an assistive
// technology sees it (Qt's QAccessible interfaces, offscreen).
#include "app/session.h"
#include "correction/correction_form.h"
#include "exams/exam_list_form.h"
#include "login/login_form.h"
#include "marking/marking_form.h"
#include "protocol_examples.h"
#include "reports/report_form.h"
#include "screen_test.h"
#include "ui/image_page_view.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTreeWidget>
#include <functional>

namespace {

// The roles a person operates; their children (cells, items) carry their
// own texts.
bool operable(QAccessible::Role role)
{
    // Container roles (Table, List, Tree) and Graphic count as operable, so the view itself must
    // carry a name. Any role not listed here, such as static text or a grouping box, is never
    // reported however it is named.
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Table:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Graphic:
        return true;
    default:
        return false;
    }
}

// unnamed() never walks below these roles. A table, list or tree is checked for its own name only,
// and a scroll bar's inner buttons are skipped along with the bar itself, which is not operable.
bool opaque(QAccessible::Role role)
{
    return role == QAccessible::Table || role == QAccessible::List || role == QAccessible::Tree
        || role == QAccessible::ScrollBar;
}

// "objectName (role)" of every shown, operable control without a name.
QStringList unnamed(QWidget* screen)
{
    QStringList out;
    // A depth-first walk that calls itself through the std::function it is stored in. An invisible
    // node ends the walk for its whole subtree, so controls inside a hidden panel are never
    // checked.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* iface) {
        if (!iface || iface->state().invisible)
            return;
        const QAccessible::Role role = iface->role();
        // A whitespace-only name counts as missing. Each entry carries the objectName, or ? when
        // the interface wraps no QObject, and the role as a plain integer. For example, a nameless
        // edit named Text1 gives "Text1 (role N)".
        if (operable(role) && iface->text(QAccessible::Name).trimmed().isEmpty()) {
            QObject* o = iface->object();
            out << QStringLiteral("%1 (role %2)").arg(o ? o->objectName() : QStringLiteral("?")).arg(int(role));
        }
        // This check follows the name check, so a nameless table is itself reported while its
        // cells are never visited.
        if (opaque(role))
            return;
        for (int i = 0; i < iface->childCount(); ++i)
            walk(iface->child(i));
    };
    // If the screen has no interface, the walk stops at its first check and the list comes back
    // empty.
    walk(QAccessible::queryAccessibleInterface(screen));
    return out;
}

QString nameOf(QWidget* w)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    // A widget without an interface yields an empty name, so the comparisons using it fail rather
    // than crash.
    return iface ? iface->text(QAccessible::Name) : QString();
}

void expectAllNamed(QWidget* screen)
{
    const QStringList missing = unnamed(screen);
    // QVERIFY2 returns only from this helper, so the calling test still reaches its own name
    // checks after a failure.
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("without a name: ") + missing.join(QStringLiteral(", "))));
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    // This is a static setting, so it is switched off once before any screen with a page view is
    // built.
    void initTestCase() { ui::ImagePageView::setWebContentEnabled(false); }

    void loginScreen()
    {
        testsupport::ScreenTest s;
        login::LoginForm form(s.t.services);
        form.show();
        expectAllNamed(&form);
        // Each name must equal the exact caption text, colon included.
        QCOMPARE(nameOf(s.control<QWidget>(form, "Text1")), QStringLiteral("学校名称："));
        QCOMPARE(nameOf(s.control<QWidget>(form, "Text2")), QStringLiteral("教师姓名："));
        QCOMPARE(nameOf(s.control<QWidget>(form, "Text3")), QStringLiteral("登录密码："));
    }

    void examScreen()
    {
        testsupport::ScreenTest s;
        // The session and the stub replies are set before the form exists, so its first requests
        // already find them.
        s.session().User_ID = 5;
        s.stub.setReply("net_ks_list.asp", testsupport::protocol_example("exam list").reply);
        s.stub.setReply("net_ks_km1.asp", testsupport::protocol_example("subjects by question").reply);
        exams::ExamListForm form(s.t.services);
        form.show();
        auto* exams = s.control<QTreeWidget>(form, "ListView1");
        // The list fills asynchronously, so the test waits for it instead of reading it at once.
        QTRY_VERIFY(exams->topLevelItemCount() > 0);
        // Checking the first exam is what brings the subject control OptionKM_1 into being. The
        // walk runs only once it exists, so these later-added controls are covered too.
        exams->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QTRY_VERIFY(s.control<QWidget>(form, "OptionKM_1") != nullptr);
        expectAllNamed(&form);
    }

    void markingScreen()
    {
        testsupport::ScreenTest s;
        app::Session& session = s.session();
        session.ks_id = QStringLiteral("7");
        session.KM_id = 2;
        session.User_ID = 5;
        s.stub.setReply("net_get_work.asp", "th,3,5,");
        // The reply strings are passed as they stand. The wait for exactly one buffer row below
        // shows they were taken in.
        s.stub.setReply("net_user_work.asp", "0,8,45,12,540,300,2,16,3,0;41,9,学生9,3,10,1001,0.001,0,1,12;");
        marking::MarkingState memory;
        marking::MarkingForm form(s.t.services, memory);
        form.show();
        QTRY_COMPARE(form.bufferList().rows(), 1);
        expectAllNamed(&form);
        QCOMPARE(nameOf(s.control<QWidget>(form, "Work_0")), QStringLiteral("第3题"));
        QCOMPARE(nameOf(s.control<QWidget>(form, "Text1")), QStringLiteral("本题得分"));
    }

    void correctionScreen()
    {
        testsupport::ScreenTest s;
        app::Session& session = s.session();
        session.ks_id = QStringLiteral("1");
        session.KM_id = 1;
        session.User_ID = 6;
        s.stub.setReply("net_get_th.asp", testsupport::protocol_example("question list").reply);
        correction::CorrectionForm form(s.t.services);
        form.show();
        // Waiting for the request and then for the browser to go idle lets the walk see a settled
        // tree.
        QTRY_VERIFY(!s.stub.requestsFor("net_get_th.asp").isEmpty());
        QTRY_VERIFY(!form.webBrowser1().busy());
        expectAllNamed(&form);
    }

    void reportScreen()
    {
        testsupport::ScreenTest s;
        app::Session& session = s.session();
        session.ks_id = QStringLiteral("1");
        session.KM_id = 1;
        session.User_ID = 6;
        // No stub replies are set, so this form is checked as it looks with nothing loaded.
        reports::ReportForm form(s.t.services);
        form.show();
        expectAllNamed(&form);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
