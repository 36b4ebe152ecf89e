// The leader's marking settings: the reply of zg_settings.asp read against
// the protocol's examples, its refusals as the leader reads them, the checks
// of what is keyed, and the requests.
#include "app/session.h"
#include "correction/requests.h"
#include "correction/settings_rules.h"
#include "protocol_examples.h"

#include <QTest>

using namespace correction;

namespace {

// Looks up a protocol example by its name and keeps only the reply text it gives.
QString example_reply(const char* name) { return testsupport::protocol_example(QString::fromUtf8(name)).reply; }

// Builds the expected QuestionSetting in field order: question, full mark, a third field fixed at
// 0.5, mode, tolerance, rate and the count of control answers.
QuestionSetting q(const char* th, const char* full, int mode, const char* tolerance, int rate, int controls)
{
    return {QString::fromLatin1(th), QString::fromLatin1(full), QStringLiteral("0.5"), mode,
        QString::fromLatin1(tolerance), rate, controls};
}

}  // namespace

class CorrectionSettingsRulesTest : public QObject {
    Q_OBJECT

private slots:
    void theExamplesRead()
    {
        // The plain example lists five questions, from 13 to 17, and has no control rows; every
        // question in it shows a rate of 0 and no control answers.
        const SettingsReply list = parse_settings(example_reply("question settings"));
        QVERIFY(list.ok);
        QCOMPARE(list.questions.size(), 5);
        QCOMPARE(list.questions.first(), q("13", "4", 1, "0", 0, 0));
        QCOMPARE(list.questions.last(), q("17", "15", 2, "3", 0, 0));
        QVERIFY(list.controls.isEmpty());

        const SettingsReply changed = parse_settings(example_reply("question settings changed"));
        QVERIFY(changed.ok);
        // After a change, question 17 carries rate 10 and one control answer, and the control row
        // becomes ControlAnswer {5, "26010101", "9", 0, 0}.
        QCOMPARE(changed.questions.last(), q("17", "15", 2, "3", 10, 1));
        QCOMPARE(changed.controls, (QList<ControlAnswer> {{5, QStringLiteral("26010101"), QStringLiteral("9"), 0, 0}}));

        // A refusal is no settings reply; the leader reads its reason.
        const QString refused = example_reply("question settings refused");
        // A refusal must not pass as a settings reply, or the screen would show an empty list in
        // place of the reason.
        QVERIFY(!parse_settings(refused).ok);
        // The refusal is shortened for the leader: "（运行时错误）" is cut out, so "设置失败（运行时错误）：第17题…"
        // reads "设置失败：第17题…".
        QCOMPARE(settings_refusal_text(refused), QStringLiteral("设置失败：第17题已有评分，不能再改评卷方式。"));
    }

    // What a damaged or foreign reply gives: nothing made up.
    void oddReplies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("controls");
        // Only text that opens with "zg_settings;" counts as ok; an empty reply or another page's
        // reply does not.
        QTest::newRow("empty") << "" << false << 0 << 0;
        QTest::newRow("another page's") << "zg_queue,1,0;" << false << 0 << 0;
        QTest::newRow("no questions") << "zg_settings;" << true << 0 << 0;
        // A row cut short is dropped without making the reply fail, so "zg_settings;13,4" is ok
        // with no questions.
        QTest::newRow("cut short") << "zg_settings;13,4" << true << 0 << 0;
        // The question row is still read while the control with an empty answer field is dropped:
        // one question, no control.
        QTest::newRow("control without its answer")
            << "zg_settings;17,15,1,2,3,10,1;control,,260,9,0,0;" << true << 1 << 0;
        // A control whose id is not a number ("x5") is dropped alone; the next control row, id 7,
        // is still read.
        QTest::newRow("control with a bad id")
            << "zg_settings;control,x5,260,9,0,0;control,7,261,3,2,1;" << true << 0 << 1;
    }
    void oddReplies()
    {
        QFETCH(QString, reply);
        const SettingsReply r = parse_settings(reply);
        QTEST(r.ok, "ok");
        QTEST(int(r.questions.size()), "questions");
        QTEST(int(r.controls.size()), "controls");
    }

    void refusalsAsRead()
    {
        // A connection failure or an expired login is not the page's refusal:
        // the screen handles those as every page's.
        QCOMPARE(settings_refusal_text(QStringLiteral("无法显示该网页")), QString());
        // Markup around the refusal goes too, as well as the "（运行时错误）" part.
        QCOMPARE(settings_refusal_text(
                     QStringLiteral("<p>设置失败（运行时错误）：这份答卷在待仲裁或问题卷中，先处理它。</p>")),
            QStringLiteral("设置失败：这份答卷在待仲裁或问题卷中，先处理它。"));
    }

    void keyedSettings_data()
    {
        QTest::addColumn<QString>("tolerance");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("toleranceOk");
        QTest::addColumn<bool>("rateOk");
        // name, tolerance (full mark 15), rate, whether each may be sent
        const auto row = [](const char* name, const char* tolerance, const char* rate, bool toleranceOk, bool rateOk) {
            QTest::newRow(name) << QString::fromUtf8(tolerance) << QString::fromUtf8(rate) << toleranceOk << rateOk;
        };
        row("plain", "3", "10", true, true);
        row("zeros", "0", "0", true, true);
        row("the bounds", "15", "50", true, true);
        // Blanks around either entry are allowed, and so are a trailing point and a leading zero;
        // in the same way, the screen test sends "2." and "010" as 2 and 10.
        row("halves, blanks around", " 1.5 ", " 5 ", true, true);
        row("a point at an end, a leading zero", "2.", "010", true, true);
        row("above", "15.5", "51", false, false);
        row("empty", "", "", false, false);
        row("signs", "-1", "-1", false, false);
        row("not whole / not a number", "abc", "10.5", false, false);
        // "1e1" is refused even though it means 10, and a rate of three digits is above 50.
        row("exponent, three digits", "1e1", "100", false, false);
        // A rate too long to hold in an int is refused rather than wrapped, while the tolerance 15
        // on the same row is still at the bound.
        row("too many digits to hold", "15", "99999999999", true, false);
    }
    void keyedSettings()
    {
        QFETCH(QString, tolerance);
        QFETCH(QString, rate);
        // A value in the optional is the refusal text, so "ok" means the optional is empty.
        QTEST(!tolerance_refusal(tolerance, QStringLiteral("15")).has_value(), "toleranceOk");
        QTEST(!rate_refusal(rate).has_value(), "rateOk");
    }

    void captions()
    {
        QCOMPARE(mode_caption(1), QStringLiteral("单评"));
        QCOMPARE(mode_caption(2), QStringLiteral("双评"));
        QCOMPARE(rate_caption(0), QStringLiteral("不抽查"));
        QCOMPARE(rate_caption(10), QStringLiteral("10%"));
        QCOMPARE(*tolerance_refusal(QStringLiteral("16"), QStringLiteral("15")),
            QStringLiteral("误差应为 0 到 15 之间的数！"));
    }

    void requests()
    {
        app::Session s;
        s.Server_URL = QStringLiteral("http://h:9090/");
        s.ks_id = QStringLiteral("1");
        s.KM_id = 1;
        s.User_ID = 5;
        // Without a question, the address is the server URL followed by the example's target.
        QCOMPARE(settings_url(s),
            QStringLiteral("http://h:9090/")
                + testsupport::protocol_example(QStringLiteral("question settings")).target());
        const QString head = QStringLiteral("http://h:9090/cj/zg_settings.asp?ks_id=1&km_id=1&js_id=5&th=17");
        QCOMPARE(settings_url(s, QStringLiteral("17")), head);
        // Blanks are trimmed from the tolerance and the rate before they go into the address: "
        // 1.5" is sent as 1.5 and "10 " as 10.
        QCOMPARE(settings_change_url(s, QStringLiteral("17"), 2, QStringLiteral(" 1.5"), QStringLiteral("10 ")),
            head + QStringLiteral("&mode=2&tolerance=1.5&control_rate=10"));
        QCOMPARE(control_on_url(s, QStringLiteral("17"), 5, QStringLiteral("9")),
            head + QStringLiteral("&control=5&score=9"));
        QCOMPARE(control_off_url(s, QStringLiteral("17"), 5), head + QStringLiteral("&control_off=5"));
        // A question number is a field of the address, never a cut in it.
        QCOMPARE(settings_url(s, QStringLiteral("1&mode=2")),
            QStringLiteral("http://h:9090/cj/zg_settings.asp?ks_id=1&km_id=1&js_id=5&th=1%26mode%3D2"));
    }
};

QTEST_MAIN(CorrectionSettingsRulesTest)
#include "test_correction_settings_rules.moc"
