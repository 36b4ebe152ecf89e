// The login screen against the stub server: the load and its probe, the
// address and port fields, the school and teacher lookups, the login
// button's checks, the login reply and the upgrade panel.
#include "app/session.h"
#include "login/login_form.h"
#include "login/login_texts.h"
#include "login/upgrade_panel.h"
#include "login/url_settings.h"
#include "net/page_channel.h"
#include "net/url_encode.h"
#include "recorders.h"
#include "stub_server.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <memory>

using testsupport::StubReply;
using testsupport::StubServer;
namespace text = login::text;

namespace {

// Wraps a text as a stub reply whose body is the text encoded by net::gbk_bytes, so every handler
// below answers in that encoding rather than in UTF-8.
StubReply gbk(const QString& body)
{
    StubReply r;
    r.body = net::gbk_bytes(body);
    return r;
}

// Builds a school lookup reply: the marker, then count entries of the form id,name; whose ids are
// multiples of 11, then the same trailer as the probe. For count 3 the entries are 11,学校11;
// 22,学校22; 33,学校33;, which is why clicking row 1 gives School_ID 22.
QString schools(int count)
{
    QString t = QStringLiteral("School_Name8762349;");
    for (int i = 1; i <= count; ++i)
        t += QStringLiteral("%1,学校%1;").arg(i * 11);
    // The trailer carries the version 8.5, so a lookup reply sets the version just as the probe
    // reply does.
    return t + QStringLiteral("remote=x;8.5;");
}

// Marker and trailer with no school entries: it answers the start-up probe and any school query
// with no registered reply, and reads as no match.
const QString probeReply = QStringLiteral("School_Name8762349;remote=x;8.5;");

}  // namespace

// Drives one LoginForm per test against a local StubServer. ts holds the fake clock, dialogs,
// paths and flow that the form is built with. init makes a fresh stub and handlers, and each test
// builds its own form, usually through startForm. cleanup destroys the form first, then the stub,
// then the services.
class LoginFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::TestServices> ts;
    // Rebuilt in init, so ports, recorded requests and replies never carry over between tests.
    std::unique_ptr<StubServer> stub;
    // Null until a test builds it; child() and channel() need it set.
    std::unique_ptr<login::LoginForm> form;
    // Replies of the school and teacher pages by their q value.
    QHash<QByteArray, QString> schoolReplies, teacherReplies;

    // Looks a control up by its object name. A missing name stops the whole run with qFatal rather
    // than failing one check, because every later step would dereference null.
    template <class T> T* child(const char* name) const
    {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // Every page request of the form goes through this child, so tests read its pendingUrl, its
    // busy state and its completed signal.
    net::PageChannel* channel() const { return child<net::PageChannel>("WebBrowser1"); }

    // Writes url.txt before a form is built; the fields and Server_URL checked right after
    // construction come from it.
    void writeUrlTxt(const QByteArray& content)
    {
        QFile f(ts->paths.file("url.txt"));
        // A QVERIFY inside a helper returns only from the helper; the calling test is already
        // marked failed and should not rely on the file.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Runs the action and waits until the channel has delivered a reply of
    // the page (one that was not replaced by a newer request).
    template <class F> bool completes(const QString& page, F action)
    {
        // The spy exists before action runs, so a reply delivered while action is still running is
        // not missed.
        QSignalSpy spy(channel(), &net::PageChannel::completed);
        action();
        // Ten seconds in all, however many signals arrive that do not match.
        QDeadlineTimer deadline(10000);
        // seen persists across waits, so each recorded result is examined once and the loop only
        // blocks for new signals.
        for (qsizetype seen = 0; !deadline.hasExpired();) {
            for (; seen < spy.size(); ++seen) {
                const auto r = spy.at(seen).at(0).value<net::PageResult>();
                // A result marked replaced was overtaken by a newer request and never answered, so
                // it does not count. The match is a substring of the URL, so any query on the page
                // is accepted.
                if (!r.replaced && r.url.contains(page))
                    return true;
            }
            // The remaining time is clamped to at least 1 ms, so the wait never gets a zero or
            // negative timeout near the deadline.
            spy.wait(int(qMax<qint64>(1, deadline.remainingTime())));
        }
        return false;
    }

    // A form whose url.txt names the stub, loaded and past its first probe.
    void startForm()
    {
        // url.txt holds the address line and the port line, each ending in CR LF; this points the
        // form at the stub.
        writeUrlTxt(QStringLiteral("127.0.0.1\r\n%1\r\n").arg(stub->port()).toLatin1());
        form = std::make_unique<login::LoginForm>(ts->services);
        // Building the form sends the probe, and the wait lets it finish before the test issues
        // its own requests.
        QVERIFY(completes("net_get_school.asp", [] {}));
        // Clears what the start-up produced, so the test sees only its own messages and requests.
        ts->dialogs.messages.clear();
        stub->clearRequests();
    }

    // keyClicks sends one key event per character, so each letter is a separate edit, and with the
    // pause held each one gets its own lookup.
    void typeInto(const char* field, const QString& keys) { QTest::keyClicks(child<QLineEdit>(field), keys); }

    // Typing counts as paused only when the test says so: the form's
    // pause timer is held, then fired as it would fire.
    void holdTypingPause() { child<QTimer>("typingPause")->setInterval(24 * 3600 * 1000); }
    // Requires the timer to be running, which shows typing has happened since the last pause. It
    // is stopped first so it cannot fire a second time, then its timeout signal is invoked
    // directly, which reaches the same slots a real expiry would.
    void pauseTyping()
    {
        auto* pause = child<QTimer>("typingPause");
        QVERIFY(pause->isActive());
        pause->stop();
        QVERIFY(QMetaObject::invokeMethod(pause, "timeout"));
    }

    // The list has to be visible to the form for the click to reach a row. The click lands at the
    // centre of that row's rectangle in the viewport.
    void clickRow(QListWidget* list, int row)
    {
        QVERIFY(list->isVisibleTo(form.get()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

private slots:
    // QSignalSpy stores signal arguments as QVariants, so PageResult must be registered before
    // completes can read it back by value.
    void initTestCase() { qRegisterMetaType<net::PageResult>(); }

    // The session is reset first, so no School_ID, Ver or Server_URL from an earlier test leaks
    // in.
    void init()
    {
        app::reset_session();
        ts = std::make_unique<testsupport::TestServices>();
        stub = std::make_unique<StubServer>();
        QVERIFY(stub->start());
        schoolReplies.clear();
        teacherReplies.clear();
        // The handlers read the hashes when a request arrives, not when they are installed, so
        // tests may fill in replies after init or even after startForm. A query with no entry gets
        // the probe reply on the school page and the bare marker on the teacher page; both mean no
        // match.
        stub->setHandler("net_get_school.asp", [this](const QByteArray& target) {
            return gbk(schoolReplies.value(StubServer::queryValue(target, "q"), probeReply));
        });
        stub->setHandler("net_get_js.asp", [this](const QByteArray& target) {
            return gbk(teacherReplies.value(StubServer::queryValue(target, "q"), QStringLiteral("JS8762349")));
        });
    }

    // Destroys the form first, then the stub, then the services the form was built with.
    void cleanup()
    {
        form.reset();
        stub.reset();
        ts.reset();
    }

    // Checks what the constructor sets at once and what waits for the probe reply. Server_URL,
    // Start_Time and the reset User_ID come from the constructor. The caption with the version,
    // session Ver and the status label come only once the probe is answered.
    void loadProbesAndSetsCaption()
    {
        writeUrlTxt(QStringLiteral("127.0.0.1\r\n%1\r\n").arg(stub->port()).toLatin1());
        // A fixed clock time, so Start_Time can be compared exactly.
        ts->clock.set(QDateTime(QDate(2026, 3, 1), QTime(7, 30)));
        // A nonzero id, so the check below shows the constructor resets it to 0.
        app::session().User_ID = 9;
        form = std::make_unique<login::LoginForm>(ts->services);
        QCOMPARE(form->objectName(), QStringLiteral("login_form"));
        QCOMPARE(form->windowTitle(), text::caption);
        QCOMPARE(app::session().Server_URL, stub->baseUrl());
        QCOMPARE(app::session().Start_Time, ts->clock.now());
        QCOMPARE(app::session().User_ID, 0);
        QVERIFY(completes("net_get_school.asp", [] {}));
        // The start-up probe sends the address itself as q.
        QCOMPARE(stub->lastRequestFor("net_get_school.asp"), QByteArray("/cj/net_get_school.asp?q=127.0.0.1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Velmora——教师登录 Ver:8.5"));
        QCOMPARE(app::session().Ver, QStringLiteral("8.5"));
        QCOMPARE(child<QLabel>("Label3")->text(), text::network_ok);
        QVERIFY(ts->dialogs.messages.isEmpty());
        // The password field hides what is typed.
        QCOMPARE(child<QLineEdit>("Text3")->echoMode(), QLineEdit::Password);
    }

    void urlTxtFillsFields_data()
    {
        QTest::addColumn<QByteArray>("content");  // empty: no file
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("remember");
        QTest::newRow("missing") << QByteArray() << "127.0.0.1"
                                 << "9090"
                                 << "" << false;
        QTest::newRow("one line without CR LF") << QByteArray("127.0.0.2") << "127.0.0.1"
                                                << "9090"
                                                << "" << false;
        QTest::newRow("two lines") << QByteArray("127.0.0.2\r\n9191\r\n") << "127.0.0.2"
                                   << "9191"
                                   << "" << false;
        // The fourth line is not 1, so the password is still filled in but the box stays
        // unchecked.
        QTest::newRow("fourth not numeric") << QByteArray("127.0.0.2\r\n9191\r\nbdf\r\nx\r\n") << "127.0.0.2"
                                            << "9191"
                                            << "abc" << false;
        QTest::newRow("remembered password") << QByteArray("127.0.0.2\r\n9191\r\nbdf\r\n1\r\n") << "127.0.0.2"
                                             << "9191"
                                             << "abc" << true;
    }
    // Server_URL is built from the address and port fields, and the start-up probe is queued with
    // q set to the address.
    void urlTxtFillsFields()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, password);
        QFETCH(bool, remember);
        if (!content.isEmpty())
            writeUrlTxt(content);
        form = std::make_unique<login::LoginForm>(ts->services);
        QCOMPARE(child<QLineEdit>("ServerIP")->text(), address);
        QCOMPARE(child<QLineEdit>("ServerPort")->text(), port);
        QCOMPARE(child<QLineEdit>("Text3")->text(), password);
        QCOMPARE(child<QCheckBox>("Check1")->isChecked(), remember);
        QCOMPARE(app::session().Server_URL, QStringLiteral("http://%1:%2/").arg(address, port));
        // Only the queued URL is compared; no reply is awaited, so rows pointing at 9090 need no
        // server there.
        QCOMPARE(channel()->pendingUrl(), app::session().Server_URL + "cj/net_get_school.asp?q=127.0.0.1");
    }

    // Port edits are checked keystroke by keystroke. Typing 8 over the selection gives one
    // bad_port message and leaves the URL alone. Each accepted value, from 80 up to 8080, moves
    // Server_URL and queues a probe carrying the edit token.
    void portKeystrokes()
    {
        startForm();
        auto* port = child<QLineEdit>("ServerPort");
        const QString before = app::session().Server_URL;
        const auto probeOn = [](const QString& p) {
            return QStringLiteral("http://127.0.0.1:%1/cj/net_get_school.asp?q=16600000000").arg(p);
        };
        port->selectAll();
        QTest::keyClick(port, '8');
        // The single message here is the only one for the whole run; the check below confirms
        // that.
        QCOMPARE(ts->dialogs.messages, QStringList {text::bad_port});
        QCOMPARE(app::session().Server_URL, before);
        for (const char* typed : {"80", "808", "8080"}) {
            QTest::keyClick(port, typed[qstrlen(typed) - 1]);
            QCOMPARE(port->text(), QString::fromLatin1(typed));
            QCOMPARE(app::session().Server_URL, QStringLiteral("http://127.0.0.1:%1/").arg(typed));
            QCOMPARE(channel()->pendingUrl(), probeOn(typed));
        }
        QCOMPARE(ts->dialogs.messages.size(), 1);

        port->selectAll();
        // After the field is emptied it reads 80 again, and that port is probed.
        QTest::keyClick(port, Qt::Key_Backspace);  // empty is not a number
        QCOMPARE(port->text(), QStringLiteral("80"));
        QCOMPARE(channel()->pendingUrl(), probeOn("80"));

        // 65535 is accepted, while 65536 and 79 are refused below. The field keeps each refused
        // value, but Server_URL keeps the last accepted one.
        port->setText("65535");
        QCOMPARE(app::session().Server_URL, QStringLiteral("http://127.0.0.1:65535/"));
        for (const char* refused : {"65536", "79"}) {
            ts->dialogs.messages.clear();
            port->setText(refused);
            QCOMPARE(ts->dialogs.messages, QStringList {text::bad_port});
            QCOMPARE(app::session().Server_URL, QStringLiteral("http://127.0.0.1:65535/"));
        }

        // Back to the stub: the probe it records is the edit token.
        ts->dialogs.messages.clear();
        // Returning to the stub's port lets a real reply arrive, and the stub records the probe's
        // query.
        QVERIFY(completes("net_get_school.asp", [&] { port->setText(QString::number(stub->port())); }));
        QCOMPARE(stub->lastRequestFor("net_get_school.asp"), QByteArray("/cj/net_get_school.asp?q=16600000000"));
        QVERIFY(ts->dialogs.messages.isEmpty());
    }

    void addressWithoutDotFallsBack()
    {
        startForm();
        auto* ip = child<QLineEdit>("ServerIP");
        ip->setText("localhost");
        QCOMPARE(app::session().Server_URL, stub->baseUrl());  // typing alone changes nothing
        QVERIFY(completes("net_get_school.asp", [&] {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(ip, &out);
        }));
        QCOMPARE(ts->dialogs.messages, QStringList {text::bad_address});
        QCOMPARE(ip->text(), QStringLiteral("127.0.0.1"));
        QCOMPARE(stub->requestsFor("net_get_school.asp"), QList<QByteArray> {"/cj/net_get_school.asp?q=16600000000"});
    }

    // A reply with exactly one school sets School_ID and clears the teacher field as soon as it
    // arrives, without showing the list. The name replaces what was typed only once typing pauses.
    // Writing that name in sends one more lookup, for the full name, and nothing after it.
    void oneSchoolIsTakenWithoutClick()
    {
        startForm();
        schoolReplies["shi"] = QStringLiteral("School_Name8762349;7,实验中学;remote=x;8.5;");
        // The percent-encoded full name is the q key the stub sees for the second lookup, so that
        // lookup finds the same single school.
        const QByteArray full = net::url_encode(QStringLiteral("实验中学")).toLatin1();
        schoolReplies[full] = schoolReplies["shi"];
        // A teacher name set beforehand, so its clearing can be seen.
        child<QLineEdit>("Text2")->setText("old");
        holdTypingPause();
        QVERIFY(completes("net_get_school.asp", [&] { typeInto("Text1", "shi"); }));
        QCOMPARE(child<QLineEdit>("Text2")->text(), QString());  // a new school drops the teacher
        QCOMPARE(app::session().School_ID, 7);
        QVERIFY(child<QListWidget>("List1")->isHidden());
        QCOMPARE(child<QLineEdit>("Text1")->text(), QStringLiteral("shi"));  // typing has not paused yet
        // Taking the name over looks it up once more, and that is the end of it.
        QVERIFY(completes("net_get_school.asp", [&] { pauseTyping(); }));
        QCOMPARE(child<QLineEdit>("Text1")->text(), QStringLiteral("实验中学"));
        QVERIFY(form->listPicked());
        QCOMPARE(stub->lastRequestFor("net_get_school.asp"), "/cj/net_get_school.asp?q=" + full);
        QVERIFY(!channel()->busy());
    }

    // Typed at full speed, each key's reply arrives before the next key.
    // A single match is taken over only once typing has paused, and only
    // while the field still holds the text that reply answers.
    void singleMatchWaitsForThePause_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("shown");  // the field's text once typing has paused
        QTest::addColumn<bool>("taken");
        QTest::addColumn<int>("schoolId");
        QTest::newRow("school initials") << "Text1" << QStringList {"d", "y", "z", "x"} << QStringLiteral("第一中学")
                                         << true << 1;
        QTest::newRow("school name") << "Text1" << QStringList {"第", "一", "中", "学"} << QStringLiteral("第一中学")
                                     << true << 1;
        QTest::newRow("teacher initials") << "Text2" << QStringList {"w", "f"} << QStringLiteral("王芳") << true << 5;
        QTest::newRow("last reply no match") << "Text1" << QStringList {"d", "q"} << "dq" << false << 1;
    }
    // The pause timer is held throughout, so no reply is taken over while the keys are still
    // coming.
    void singleMatchWaitsForThePause()
    {
        QFETCH(QString, field);
        QFETCH(QStringList, keys);
        QFETCH(QString, shown);
        QFETCH(bool, taken);
        QFETCH(int, schoolId);
        // The same single-school reply is registered under the encoded form of every prefix either
        // row can send.
        const QString school = QStringLiteral("School_Name8762349;1,第一中学;remote=x;8.5;");
        for (const QString& q :
            {QStringLiteral("d"), QStringLiteral("dy"), QStringLiteral("dyz"), QStringLiteral("dyzx"),
                QStringLiteral("第"), QStringLiteral("第一"), QStringLiteral("第一中"), QStringLiteral("第一中学")})
            schoolReplies[net::url_encode(q).toLatin1()] = school;
        for (const QString& q : {QStringLiteral("w"), QStringLiteral("wf"), QStringLiteral("王芳")})
            teacherReplies[net::url_encode(q).toLatin1()] = QStringLiteral("JS87623493,王芳;");
        startForm();
        // A teacher lookup sends the school, so these rows start with School_ID 5 and check that
        // it stays 5.
        if (field == "Text2")
            app::session().School_ID = 5;
        holdTypingPause();

        const QString page = field == "Text1" ? "net_get_school.asp" : "net_get_js.asp";
        auto* f = child<QLineEdit>(field.toLatin1());
        QString typed;
        // Each key waits for its own reply before the next, so the replies never overtake one
        // another.
        for (const QString& key : keys) {
            QVERIFY(completes(page, [&] {
                // ASCII goes in as key clicks; Chinese arrives as an input method commit, the way
                // a real IME delivers it.
                if (key.at(0).unicode() < 128) {
                    QTest::keyClicks(f, key);
                } else {  // Chinese comes from an input method
                    QInputMethodEvent ime;
                    ime.setCommitString(key);
                    QApplication::sendEvent(f, &ime);
                }
            }));
            typed += key;
            QCOMPARE(f->text(), typed);
        }
        // Lookups are not merged while typing: each key sends exactly one request.
        QCOMPARE(stub->requestsFor(page).size(), keys.size());  // one lookup per key, as ever
        // A single match never opens the list, whether or not it is taken over.
        QVERIFY(child<QListWidget>(field == "Text1" ? "List1" : "List2")->isHidden());

        pauseTyping();
        QCOMPARE(f->text(), shown);
        QCOMPARE(form->listPicked(), taken);
        QCOMPARE(app::session().School_ID, schoolId);
        QVERIFY(ts->dialogs.messages.isEmpty());
    }

    // The real pause is single-shot and short, between 200 and 400 ms; this test does not hold it.
    void typingPauseIsShort()
    {
        startForm();
        auto* pause = form->findChild<QTimer*>("typingPause");
        QVERIFY(pause);
        QVERIFY(pause->isSingleShot());
        QVERIFY(pause->interval() >= 200 && pause->interval() <= 400);
    }

    // Key 0 stands for an input method commit. Letters, backspace, paste and IME commits edit the
    // text, so they drop a picked school and clear the teacher. Copy and arrow keys leave the text
    // as it is, so the pick and the teacher stay.
    void whatCountsAsTyping_data()
    {
        QTest::addColumn<int>("key");  // 0: an input method commits text
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("typed");
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << true;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << true;
        QTest::newRow("paste") << int(Qt::Key_V) << int(Qt::ControlModifier) << true;
        QTest::newRow("input method") << 0 << 0 << true;
        QTest::newRow("copy") << int(Qt::Key_C) << int(Qt::ControlModifier) << false;
        QTest::newRow("arrow") << int(Qt::Key_Left) << 0 << false;
    }
    // setText is not a keystroke, so no pause is pending and the single match is taken as soon as
    // its reply arrives. The full name is registered as well, so the lookup that taking over sends
    // finds the same school.
    void whatCountsAsTyping()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, typed);
        startForm();
        schoolReplies["yi"] = QStringLiteral("School_Name8762349;1,一中;remote=x;8.5;");
        schoolReplies[net::url_encode(QStringLiteral("一中")).toLatin1()] = schoolReplies["yi"];
        QVERIFY(completes("net_get_school.asp", [&] { child<QLineEdit>("Text1")->setText("yi"); }));
        QVERIFY(form->listPicked());
        // The teacher is set after the pick, so a cleared field shows that the edit dropped the
        // school.
        child<QLineEdit>("Text2")->setText(QStringLiteral("张三"));
        auto* field = child<QLineEdit>("Text1");
        if (key == 0) {
            QInputMethodEvent ime;
            ime.setCommitString(QStringLiteral("实"));
            QApplication::sendEvent(field, &ime);
        } else {
            QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        }
        QCOMPARE(form->listPicked(), !typed);
        QCOMPARE(child<QLineEdit>("Text2")->text(), typed ? QString() : QStringLiteral("张三"));
    }

    // Three matches open the list and leave School_ID unset until a row is clicked. The click
    // writes that school's id and name, hides the list, and sends no lookup for the name it
    // writes.
    void threeSchoolsAndAClickOnTheSecond()
    {
        startForm();
        // Shown, so the list can be visible and receive the click.
        form->show();
        schoolReplies["z"] = schools(3);
        QVERIFY(completes("net_get_school.asp", [&] { typeInto("Text1", "z"); }));
        auto* list = child<QListWidget>("List1");
        QCOMPARE(list->count(), 3);
        QVERIFY(list->isVisibleTo(form.get()));
        QCOMPARE(app::session().School_ID, 0);
        clickRow(list, 1);
        QCOMPARE(app::session().School_ID, 22);
        QCOMPARE(child<QLineEdit>("Text1")->text(), QStringLiteral("学校22"));
        QVERIFY(list->isHidden());
        QVERIFY(!channel()->busy());  // a picked name sends no lookup
    }

    // A reply without entries fills the list with a single no_school_found row. Clicking that row
    // picks nothing and leaves the typed text in place.
    void noMatchEntryIsNoSchool()
    {
        startForm();
        form->show();
        schoolReplies["z"] = schools(3);
        schoolReplies["zq"] = probeReply;
        QVERIFY(completes("net_get_school.asp", [&] { typeInto("Text1", "z"); }));
        QVERIFY(completes("net_get_school.asp", [&] { typeInto("Text1", "q"); }));
        auto* list = child<QListWidget>("List1");
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), text::no_school_found);
        clickRow(list, 0);
        QCOMPARE(app::session().School_ID, 0);
        QCOMPARE(child<QLineEdit>("Text1")->text(), QStringLiteral("zq"));
        QVERIFY(!form->listPicked());
    }

    // The reply lists 60 schools, but the list stops at 51 rows without any message.
    void schoolListStopsAtFiftyOne()
    {
        startForm();
        schoolReplies["x"] = schools(60);
        QVERIFY(completes("net_get_school.asp", [&] { typeInto("Text1", "x"); }));
        QCOMPARE(child<QListWidget>("List1")->count(), 51);
        QVERIFY(ts->dialogs.messages.isEmpty());
    }

    // A reply lacking its page's marker, on either lookup, is treated as an unreachable server.
    void replyWithoutMarkerMeansUnreachable_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("school") << "Text1";
        QTest::newRow("teacher") << "Text2";
    }
    void replyWithoutMarkerMeansUnreachable()
    {
        QFETCH(QString, field);
        startForm();
        schoolReplies["a"] = QStringLiteral("<p>Server Error</p>");
        teacherReplies["a"] = QStringLiteral("<p>Server Error</p>");
        const QString page = field == "Text1" ? "net_get_school.asp" : "net_get_js.asp";
        QVERIFY(completes(page, [&] { typeInto(field.toLatin1(), "a"); }));
        QCOMPARE(ts->dialogs.messages, QStringList {text::unreachable});
        // The status label shows the same text as the message.
        QCOMPARE(child<QLabel>("Label3")->text(), text::unreachable);
    }

    // With no school chosen after the reset, the teacher lookup sends xx_id=0. The bare-marker
    // reply then shows the no_teacher_found row.
    void teacherLookupBeforeSchoolSendsZero()
    {
        startForm();
        QVERIFY(completes("net_get_js.asp", [&] { typeInto("Text2", "z"); }));
        QCOMPARE(stub->lastRequestFor("net_get_js.asp"), QByteArray("/cj/net_get_js.asp?q=z&xx_id=0"));
        QCOMPARE(child<QListWidget>("List2")->item(0)->text(), text::no_teacher_found);
    }

    // School_ID is sent as xx_id. The marker may be followed by a blank before the first entry, or
    // directly by an id; both replies parse.
    void teacherReplies_()
    {
        startForm();
        form->show();
        holdTypingPause();
        app::session().School_ID = 40001;
        teacherReplies["zs"] = QStringLiteral("JS8762349 1,张三;2,张珊;3,赵四;");
        const QByteArray one = net::url_encode(QStringLiteral("张珊")).toLatin1();
        teacherReplies[one] = QStringLiteral("JS87623492,张珊;");
        QVERIFY(completes("net_get_js.asp", [&] { typeInto("Text2", "zs"); }));
        QCOMPARE(stub->lastRequestFor("net_get_js.asp"), QByteArray("/cj/net_get_js.asp?q=zs&xx_id=40001"));
        auto* list = child<QListWidget>("List2");
        QCOMPARE(list->count(), 3);
        // The clicked row writes its name and sends no lookup.
        clickRow(list, 1);
        QCOMPARE(child<QLineEdit>("Text2")->text(), QStringLiteral("张珊"));
        QVERIFY(list->isHidden());
        QVERIFY(!channel()->busy());

        // One match that comes after typing has paused is taken over at once.
        pauseTyping();
        QTest::mouseClick(child<QLineEdit>("Text2"), Qt::LeftButton);
        // After the click into the field, nothing counts as picked.
        QVERIFY(!form->listPicked());
        child<QLineEdit>("Text2")->clear();
        // With typing paused, a single match is taken at once, without the list ever showing.
        QVERIFY(completes("net_get_js.asp", [&] { child<QLineEdit>("Text2")->setText(QStringLiteral("张珊")); }));
        QVERIFY(list->isHidden());
        QVERIFY(form->listPicked());
        QVERIFY(ts->dialogs.messages.isEmpty());
    }

    // Row order follows the checks. Quotes are stripped and the fields trimmed first, and the
    // trimmed values are written back into the fields. Forbidden words come next, with one message
    // per occurrence across both fields; matching is case-sensitive, since Insert passes. A
    // version mismatch or an unanswered probe then shows the upgrade panel before the school is
    // checked. Emptiness is checked last.
    void loginChecks_data()
    {
        QTest::addColumn<QString>("ver");
        QTest::addColumn<int>("school");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("query");  // sent query, empty: nothing sent
        QTest::addColumn<QString>("shownName");
        QTest::addColumn<QString>("shownPassword");
        QTest::addColumn<QString>("upgrade");  // Label5 of a shown upgrade panel
        const QStringList none;
        const QString sql = text::forbidden_word;
        // The name is sent as the percent-encoded GBK bytes of the cleaned name; the password has
        // its quote removed and its blanks trimmed.
        QTest::newRow("quotes vanish first")
            << "8.5" << 5 << QStringLiteral(" 张'三 ") << " a'b " << none << "xx_id=5&js_name=%D5%C5%C8%FD&password=ab"
            << QStringLiteral("张三") << "ab"
            << "";
        // Inner blanks become +, and &, %, # and + are percent-encoded; only the outer blanks are
        // trimmed.
        QTest::newRow("password encoded, blanks inside kept")
            << "8.5" << 40000 << "li"
            << "  a b&c%#+ " << none << "xx_id=40000&js_name=li&password=a+b%26c%25%23%2B"
            << "li"
            << "a b&c%#+"
            << "";
        QTest::newRow("capital word passes") << "8.5" << 5 << "li"
                                             << "Insert" << none << "xx_id=5&js_name=li&password=Insert"
                                             << "li"
                                             << "Insert"
                                             << "";
        QTest::newRow("other version") << "9.0" << 5 << "li"
                                       << "pw" << none << ""
                                       << "li"
                                       << "pw" << QStringLiteral("《Velmora-网阅系统》已经升级到 9.0，你可以：");
        QTest::newRow("no server answer yet") << "" << 5 << "li"
                                              << "pw" << none << ""
                                              << "li"
                                              << "pw" << QStringLiteral("《Velmora-网阅系统》已经升级到 ，你可以：");
        QTest::newRow("version before school") << "" << 0 << ""
                                               << "" << none << ""
                                               << ""
                                               << "" << QStringLiteral("《Velmora-网阅系统》已经升级到 ，你可以：");
        QTest::newRow("no school") << "8.5" << 0 << "li"
                                   << "pw" << QStringList {text::need_school} << ""
                                   << "li"
                                   << "pw"
                                   << "";
        QTest::newRow("one message per word") << "8.5" << 5 << "li"
                                              << "insertdelete" << QStringList {sql, sql} << ""
                                              << "li"
                                              << "insertdelete"
                                              << "";
        // Three messages: select and into in the name, update in the password.
        QTest::newRow("both fields checked") << "8.5" << 5 << "selectinto"
                                             << "update" << QStringList {sql, sql, sql} << ""
                                             << "selectinto"
                                             << "update"
                                             << "";
        QTest::newRow("words before emptiness") << "8.5" << 5 << ""
                                                << "select" << QStringList {sql} << ""
                                                << ""
                                                << "select"
                                                << "";
        QTest::newRow("empty password") << "8.5" << 5 << "li"
                                        << "" << QStringList {text::need_name_and_password} << ""
                                        << "li"
                                        << ""
                                        << "";
        QTest::newRow("blank name") << "8.5" << 5 << "   "
                                    << "pw" << QStringList {text::need_name_and_password} << ""
                                    << ""
                                    << "pw"
                                    << "";
    }
    // The session starts with ks_id 12, KM_id 3 and WORK_id 1. A sent login resets all three to
    // zero, while a login stopped by a check leaves ks_id untouched.
    void loginChecks()
    {
        QFETCH(QString, ver);
        QFETCH(int, school);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QStringList, messages);
        QFETCH(QString, query);
        QFETCH(QString, shownName);
        QFETCH(QString, shownPassword);
        QFETCH(QString, upgrade);
        startForm();
        app::Session& s = app::session();
        s.Ver = ver;
        s.School_ID = school;
        s.ks_id = "12";
        s.KM_id = 3;
        s.WORK_id = 1;
        child<QLineEdit>("Text2")->setText(name);
        child<QLineEdit>("Text3")->setText(password);
        QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton);

        QCOMPARE(ts->dialogs.messages, messages);
        QCOMPARE(child<QLineEdit>("Text2")->text(), shownName);
        QCOMPARE(child<QLineEdit>("Text3")->text(), shownPassword);
        // The group box and the frame are shown together, and only when an upgrade text is
        // expected.
        QCOMPARE(child<QGroupBox>("Frame3")->isVisibleTo(form.get()), !upgrade.isEmpty());
        QCOMPARE(child<QFrame>("Frame2")->isVisibleTo(form.get()), !upgrade.isEmpty());
        if (!upgrade.isEmpty())
            QCOMPARE(child<QLabel>("Label5")->text(), upgrade);
        if (query.isEmpty()) {
            QVERIFY(!channel()->pendingUrl().contains("net_login.asp"));
            QCOMPARE(s.ks_id, QStringLiteral("12"));
        } else {
            QCOMPARE(channel()->pendingUrl(), stub->baseUrl() + "cj/net_login.asp?" + query);
            QCOMPARE(s.ks_id, QStringLiteral("0"));
            QCOMPARE(s.KM_id, 0);
            QCOMPARE(s.WORK_id, 0);
        }
    }

    // Return and keypad Enter in the password field both log in. The empty-password row shows that
    // Enter goes through the same checks as the button.
    void enterInPasswordLogsIn_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("loggedIn");
        QTest::newRow("return") << int(Qt::Key_Return) << "pw" << true;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << "pw" << true;
        QTest::newRow("checks as the button") << int(Qt::Key_Return) << "" << false;
    }
    void enterInPasswordLogsIn()
    {
        QFETCH(int, key);
        QFETCH(QString, password);
        QFETCH(bool, loggedIn);
        startForm();
        // A login reply is the marker, the user id and the name, separated by commas.
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,42,张三,"));
        app::session().School_ID = 5;
        child<QLineEdit>("Text2")->setText(QStringLiteral("张三"));
        auto* pw = child<QLineEdit>("Text3");
        QTest::keyClicks(pw, password);
        if (loggedIn) {
            QVERIFY(completes("net_login.asp", [&] { QTest::keyClick(pw, Qt::Key(key)); }));
            // An accepted login hands over to the exam choice exactly once.
            QCOMPARE(ts->flow.calls, QStringList {"exams"});
            QCOMPARE(stub->lastRequestFor("net_login.asp"),
                QByteArray("/cj/net_login.asp?xx_id=5&js_name=%D5%C5%C8%FD&password=pw"));
        } else {
            QTest::keyClick(pw, Qt::Key(key));
            QCOMPARE(ts->dialogs.messages, QStringList {text::need_name_and_password});
            QVERIFY(!channel()->pendingUrl().contains("net_login.asp"));
        }
    }

    // The reply's name is trimmed into JS_Name and its id becomes User_ID. The form hides itself.
    // url.txt is rewritten with address, port, the encoded password and 1, and cannot be read by
    // group or others.
    void loginAccepted()
    {
        startForm();
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,42, 张三 ,"));
        app::session().School_ID = 5;
        app::session().KS_Name = QStringLiteral("期中");
        form->show();
        child<QLineEdit>("Text2")->setText(QStringLiteral("张三"));
        child<QLineEdit>("Text3")->setText("p&w");
        child<QCheckBox>("Check1")->setChecked(true);
        QVERIFY(completes("net_login.asp", [&] { QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton); }));
        QCOMPARE(ts->flow.calls, QStringList {"exams"});
        QCOMPARE(app::session().User_ID, 42);
        QCOMPARE(app::session().JS_Name, QStringLiteral("张三"));
        // KS_Name is left as it was.
        QCOMPARE(app::session().KS_Name, QStringLiteral("期中"));  // kept until another exam is chosen
        QVERIFY(form->isHidden());
        QVERIFY(ts->dialogs.messages.isEmpty());

        QFile f(ts->paths.file("url.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(),
            QStringLiteral("127.0.0.1\r\n%1\r\n%2\r\n1\r\n")
                .arg(stub->port())
                .arg(login::pwd_encode("p&w"))
                .toLatin1());
        // The group and other read bits are cleared after the rewrite.
        QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    }

    // Back at a shared computer after 返回: the next person pressing Enter
    // must not log in as the last teacher. The school stays, the name is
    // selected to be typed over, the password only stays when remembered.
    void backAtLoginAfterReturn_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::newRow("password remembered") << true;
        QTest::newRow("password not remembered") << false;
    }
    // Showing the form again after a login keeps the school and the teacher name. The name is
    // selected and focused, so the next person types over it, and the password remains only if it
    // was remembered.
    void backAtLoginAfterReturn()
    {
        QFETCH(bool, remember);
        startForm();
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,42,张三,"));
        app::session().School_ID = 5;
        form->show();
        child<QLineEdit>("Text1")->setText(QStringLiteral("第一中学"));
        child<QLineEdit>("Text2")->setText(QStringLiteral("张三"));
        child<QLineEdit>("Text3")->setText("pw");
        child<QCheckBox>("Check1")->setChecked(remember);
        QVERIFY(completes("net_login.asp", [&] { QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton); }));
        QVERIFY(form->isHidden());

        form->show();  // what ProgramFlow::showLogin does
        QCOMPARE(child<QLineEdit>("Text1")->text(), QStringLiteral("第一中学"));
        QCOMPARE(child<QLineEdit>("Text2")->text(), QStringLiteral("张三"));
        QCOMPARE(child<QLineEdit>("Text2")->selectedText(), QStringLiteral("张三"));
        QCOMPARE(form->focusWidget(), child<QLineEdit>("Text2"));
        QCOMPARE(child<QLineEdit>("Text3")->text(), remember ? QStringLiteral("pw") : QString());
        if (remember)
            return;
        // Enter in the empty password asks for one; nothing is sent.
        stub->clearRequests();
        // With an empty password, Enter stops at the emptiness check and sends no login request.
        QTest::keyClick(child<QLineEdit>("Text3"), Qt::Key_Return);
        QCOMPARE(ts->dialogs.messages, QStringList {text::need_name_and_password});
        QVERIFY(stub->requestsFor("net_login.asp").isEmpty());
    }

    // Typing that pauses while the login is on its way writes the school's
    // full name into its field; the login is still the one answered.
    void pauseDuringLoginKeepsTheLogin()
    {
        // Registered before startForm; the handler reads it only when a lookup arrives.
        schoolReplies[net::url_encode(QStringLiteral("dy")).toLatin1()]
            = QStringLiteral("School_Name8762349;1,第一中学;remote=x;8.5;");
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,42, 张三 ,"));
        startForm();
        holdTypingPause();
        QVERIFY(completes("net_get_school.asp", [&] { typeInto("Text1", "dy"); }));
        // Set explicitly, so the login has a school whatever the held pause has done so far.
        app::session().School_ID = 1;
        child<QLineEdit>("Text2")->setText(QStringLiteral("张三"));
        child<QLineEdit>("Text3")->setText("pw");
        // The pause fires after the click, so the full-name write and the lookup it sends happen
        // while the login is in flight. completes ignores replaced results, so it succeeds only if
        // the login itself was answered.
        QVERIFY(completes("net_login.asp", [&] {
            QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton);
            pauseTyping();
            QCOMPARE(child<QLineEdit>("Text1")->text(), QStringLiteral("第一中学"));
        }));
        QCOMPARE(ts->flow.calls, QStringList {"exams"});
    }

    // A password that cannot be read back is not remembered, and the
    // teacher hears of it; the login goes on.
    void unrememberablePasswordIsTold()
    {
        // A control character in the password makes it unrememberable. The teacher is told,
        // url.txt keeps only address and port, and the login still reaches the exam choice.
        startForm();
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,42,张三,"));
        app::session().School_ID = 5;
        form->show();
        child<QLineEdit>("Text2")->setText(QStringLiteral("张三"));
        child<QLineEdit>("Text3")->setText(QStringLiteral("ab\x01"));
        child<QCheckBox>("Check1")->setChecked(true);
        QVERIFY(completes("net_login.asp", [&] { child<QPushButton>("login")->click(); }));
        QCOMPARE(ts->flow.calls, QStringList {"exams"});
        QCOMPARE(ts->dialogs.messages, QStringList {login::text::password_not_remembered});
        QFile f(ts->paths.file("url.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll().count("\r\n"), 2);  // address and port only
    }

    // The marking clock starts at each successful login: the second teacher
    // of a run does not inherit the minutes since the program started.
    void clockStartsAtEachLogin()
    {
        // Start_Time is compared with the fake clock after 8 minutes and again after 20 more, so
        // each login restarts it from the moment it succeeds.
        startForm();
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,42,张三,"));
        app::session().School_ID = 5;
        form->show();
        ts->clock.advanceSeconds(8 * 60);
        child<QLineEdit>("Text2")->setText(QStringLiteral("张三"));
        child<QLineEdit>("Text3")->setText("pw");
        QVERIFY(completes("net_login.asp", [&] { child<QPushButton>("login")->click(); }));
        QCOMPARE(app::session().Start_Time, ts->clock.now());
        // Only the password is retyped, and the second reply carries a different id, so User_ID
        // shows that a second login took place.
        form->show();  // logged out: back at the login screen
        ts->clock.advanceSeconds(20 * 60);
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,43,李华,"));
        child<QLineEdit>("Text3")->setText("pw2");
        QVERIFY(completes("net_login.asp", [&] { child<QPushButton>("login")->click(); }));
        QCOMPARE(app::session().User_ID, 43);
        QCOMPARE(app::session().Start_Time, ts->clock.now());
    }

    // The school and teacher of the last successful login come back at the
    // next start; the school is looked up again, so a server that does not
    // know it chooses none. The password only when it was remembered.
    void lastLoginFilledInAtStart_data()
    {
        QTest::addColumn<bool>("remember");
        QTest::addColumn<bool>("schoolKnown");
        QTest::newRow("password remembered") << true << true;
        QTest::newRow("password not remembered") << false << true;
        QTest::newRow("school unknown to the server") << false << false;
    }
    // After a first login, the form is rebuilt on a reset session, as at the next start. The
    // school name comes back and is looked up again. Clearing the replies makes that lookup fall
    // back to the probe reply, so School_ID ends at 0 while the name is still shown. Focus goes to
    // the password, and no teacher lookup is sent.
    void lastLoginFilledInAtStart()
    {
        QFETCH(bool, remember);
        QFETCH(bool, schoolKnown);
        const QString school = QStringLiteral("第一中学");
        schoolReplies[net::url_encode(school).toLatin1()]
            = QStringLiteral("School_Name8762349;1,第一中学;remote=x;8.5;");
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,1,张明,"));
        startForm();
        QVERIFY(completes("net_get_school.asp", [&] { child<QLineEdit>("Text1")->setText(school); }));
        QCOMPARE(app::session().School_ID, 1);
        child<QLineEdit>("Text2")->setText(QStringLiteral("张明"));
        child<QLineEdit>("Text3")->setText("demo123");
        child<QCheckBox>("Check1")->setChecked(remember);
        QVERIFY(completes("net_login.asp", [&] { QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton); }));
        QCOMPARE(ts->flow.calls, QStringList {"exams"});
        QFile url(ts->paths.file("url.txt"));
        QVERIFY(url.open(QIODevice::ReadOnly));
        // Read right after the login, before the restart can write anything; it is compared at the
        // end.
        const QByteArray urlTxt = url.readAll();  // its format is not ours to change

        // The next start.
        form.reset();
        app::reset_session();
        stub->clearRequests();
        if (!schoolKnown)
            schoolReplies.clear();
        form = std::make_unique<login::LoginForm>(ts->services);
        QVERIFY(completes("net_get_school.asp", [] {}));
        QCOMPARE(child<QLineEdit>("Text1")->text(), school);
        QCOMPARE(child<QLineEdit>("Text2")->text(), QStringLiteral("张明"));
        QCOMPARE(child<QLineEdit>("Text3")->text(), remember ? QStringLiteral("demo123") : QString());
        QCOMPARE(app::session().School_ID, schoolKnown ? 1 : 0);
        QCOMPARE(app::session().Ver, QStringLiteral("8.5"));  // the lookup answers as the probe would
        QVERIFY(stub->requestsFor("net_get_js.asp").isEmpty());
        QCOMPARE(form->focusWidget(), child<QLineEdit>("Text3"));
        QVERIFY(ts->dialogs.messages.isEmpty());
        // Typed over, the remembered name gives way.
        QTest::keyClick(child<QLineEdit>("Text1"), 'd');
        QCOMPARE(child<QLineEdit>("Text1")->text(), QStringLiteral("d"));
        QCOMPARE(urlTxt,
            remember ? QStringLiteral("127.0.0.1\r\n%1\r\n%2\r\n1\r\n")
                           .arg(stub->port())
                           .arg(login::pwd_encode("demo123"))
                           .toLatin1()
                     : QStringLiteral("127.0.0.1\r\n%1\r\n").arg(stub->port()).toLatin1());
    }

    // The port field may hold a refused value while the login goes to the
    // last valid one; that one is what must be remembered.
    void refusedPortIsNotRemembered()
    {
        // Port 79 is refused, so the field holds it while Server_URL still points at the stub. The
        // login goes to the stub, and url.txt stores the stub's port, not 79.
        startForm();
        stub->setReply("net_login.asp", QStringLiteral("School_Name398685,42,张三,"));
        child<QLineEdit>("ServerPort")->setText("79");
        QCOMPARE(ts->dialogs.messages, QStringList {text::bad_port});
        ts->dialogs.messages.clear();
        app::session().School_ID = 5;
        child<QLineEdit>("Text2")->setText(QStringLiteral("张三"));
        child<QLineEdit>("Text3")->setText("pw");
        QVERIFY(completes("net_login.asp", [&] { QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton); }));
        QCOMPARE(ts->flow.calls, QStringList {"exams"});
        QFile f(ts->paths.file("url.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QStringLiteral("127.0.0.1\r\n%1\r\n").arg(stub->port()).toLatin1());
    }

    // No marker, a non-numeric id, an empty reply and the server's wrong-password wording all end
    // in the same login_refused message.
    void loginRefused_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("no marker") << "fail";
        QTest::newRow("user id not a number") << "School_Name398685,abc,张三";
        QTest::newRow("empty") << "";
        QTest::newRow("wrong password as the server words it") << "login_failed：用户名称或登录密码错误。";
    }
    // On refusal both fields are cleared, nothing moves on, User_ID stays 0, url.txt keeps what
    // startForm wrote, and the ini file is not created.
    void loginRefused()
    {
        QFETCH(QString, reply);
        startForm();
        stub->setReply("net_login.asp", reply);
        app::session().School_ID = 5;
        child<QLineEdit>("Text2")->setText("li");
        child<QLineEdit>("Text3")->setText("pw");
        QVERIFY(completes("net_login.asp", [&] { QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton); }));
        QCOMPARE(ts->dialogs.messages, QStringList {text::login_refused});
        QCOMPARE(child<QLineEdit>("Text2")->text(), QString());
        QCOMPARE(child<QLineEdit>("Text3")->text(), QString());
        QVERIFY(ts->flow.calls.isEmpty());
        QCOMPARE(app::session().User_ID, 0);
        QFile f(ts->paths.file("url.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QStringLiteral("127.0.0.1\r\n%1\r\n").arg(stub->port()).toLatin1());  // not rewritten
        QVERIFY(!QFile::exists(ts->paths.file("tavix.ini")));  // nothing to remember
    }

    // The server refuses for too many tries whatever the password: its
    // words say how long to wait, and the name is still there to try again.
    void loginRefusedForTooManyTries()
    {
        // This reply shares its prefix with the wrong-password wording in loginRefused, which gets
        // the generic message. Here the text after the prefix is shown as it stands, and both
        // fields keep their values for another try.
        startForm();
        stub->setReply("net_login.asp", QStringLiteral("login_failed：登录失败的次数太多，请3分钟后再试。"));
        app::session().School_ID = 5;
        child<QLineEdit>("Text2")->setText(QStringLiteral("张明"));
        child<QLineEdit>("Text3")->setText("pw");
        QVERIFY(completes("net_login.asp", [&] { QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton); }));
        QCOMPARE(ts->dialogs.messages, QStringList {QStringLiteral("登录失败的次数太多，请3分钟后再试。")});
        QCOMPARE(child<QLineEdit>("Text2")->text(), QStringLiteral("张明"));
        QCOMPARE(child<QLineEdit>("Text3")->text(), QStringLiteral("pw"));
        QVERIFY(ts->flow.calls.isEmpty());
        QCOMPARE(app::session().User_ID, 0);
    }

    // Listening on port 0 picks a free port, and closing it leaves nothing listening there.
    // Server_URL is set directly, so no probe is sent.
    void loginWithoutServerKeepsFields()
    {
        startForm();
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        app::session().Server_URL = QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort());
        closed.close();
        app::session().School_ID = 5;
        child<QLineEdit>("Text2")->setText("li");
        child<QLineEdit>("Text3")->setText("pw");
        // A failed connection still emits completed without being marked replaced, so the wait
        // ends; it gives the unreachable message and keeps the fields.
        QVERIFY(completes("net_login.asp", [&] { QTest::mouseClick(child<QPushButton>("login"), Qt::LeftButton); }));
        QCOMPARE(ts->dialogs.messages, QStringList {text::unreachable});
        QCOMPARE(child<QLineEdit>("Text2")->text(), QStringLiteral("li"));
        QCOMPARE(child<QLineEdit>("Text3")->text(), QStringLiteral("pw"));
        QVERIFY(ts->flow.calls.isEmpty());
    }

    // Label6 downloads the installer and Label7 the program file; each has its own message.
    void upgradeLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("file");
        QTest::newRow("installer") << "Label6"
                                   << "kssetup.exe";
        QTest::newRow("program file") << "Label7"
                                      << "tavix.exe";
    }
    // show_upgrade is called directly with a version. Label7 names the program directory in native
    // separators, followed by a backslash.
    void upgradeLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, file);
        startForm();
        form->show();
        form->show_upgrade("9.0");
        const QString dir = QDir::toNativeSeparators(ts->paths.programDir());
        QCOMPARE(child<QLabel>("Label7")->text(),
            QStringLiteral("2、点此下载 tavix.exe，覆盖 ") + dir + QStringLiteral("\\ 同名文件。"));
        auto* label = form->findChild<QLabel*>(link);
        QVERIFY(label);

        // The hint stays hidden until the pointer enters a link. It then appears at the link's
        // horizontal centre, 20 px below its top.
        auto* hint = child<QLabel>("Label8");
        QVERIFY(hint->isHidden());
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(label, &enter);
        QVERIFY(hint->isVisibleTo(form.get()));
        QCOMPARE(hint->pos(), QPoint(label->x() + label->width() / 2, label->y() + 20));
        QCOMPARE(hint->text(), QStringLiteral("点击下载程序......"));

        QSignalSpy end(form.get(), &login::LoginForm::programEnd);
        // A click opens cj/down/ plus the file name under the server URL, shows that file's
        // message, and ends the program once.
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(ts->dialogs.openedUrls, QList<QUrl> {QUrl(stub->baseUrl() + "cj/down/" + file)});
        QCOMPARE(ts->dialogs.messages,
            QStringList {file == "tavix.exe" ? login::program_file_message(dir) : login::installer_message()});
        QCOMPARE(end.size(), 1);
    }

    // The quit button ends the program once and asks nothing.
    void quitEndsTheProgram()
    {
        startForm();
        QSignalSpy end(form.get(), &login::LoginForm::programEnd);
        QTest::mouseClick(child<QPushButton>("quit"), Qt::LeftButton);
        QCOMPARE(end.size(), 1);
        QVERIFY(ts->dialogs.messages.isEmpty());
    }
};

// Creates the application object the widgets need and runs every private slot. The moc include
// follows because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(LoginFormTest)
#include "test_login_form.moc"
