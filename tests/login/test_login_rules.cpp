// The login screen's rules without widgets: the three reply parsers, the
// forbidden words and the port rule.
#include "login/login_rules.h"
#include "login/lookup_replies.h"
#include "net/page_channel.h"
#include "protocol/gbk.h"
#include "protocol_examples.h"
#include "recorders.h"

#include <QTest>

using namespace login;

namespace {
// An example's reply as the client reads it: GBK bytes shown as inner HTML.
QString shown(const QString& example)
{
    // Looks up a named protocol example, turns its reply into GBK bytes and presents them the way
    // the page channel does, so the parsers see the same entity-escaped text the client sees.
    const auto e = testsupport::protocol_example(example);
    return net::present_as_inner_html(protocol::gbk_bytes(e.reply), QStringLiteral("GBK"));
}
}  // namespace

// Each _data slot adds rows that QTest runs one by one through the slot of the same name, which
// reads the columns back with QFETCH by column name.
class LoginRulesTest : public QObject {
    Q_OBJECT

private slots:
    void schoolReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("noMatch");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("names");
        // A record is "id,name;". The records end at the "remote=" field, and the field after that
        // is the version, so here id 7, the school's name and version 8.5 come out.
        QTest::newRow("one") << QStringLiteral("School_Name8762349;7,实验中学;remote=x;8.5;") << true << "8.5" << false
                             << QStringList {"7"} << QStringList {"实验中学"};
        // Blanks around the whole text are tolerated, and anything after the version field, such
        // as "tail", is ignored.
        QTest::newRow("three, trimmed") << QStringLiteral(
            "  School_Name8762349;1,一中;2,二中;3,三中;  remote=x;9.1;tail")
                                        << true << "9.1" << false << QStringList {"1", "2", "3"}
                                        << QStringList {"一中", "二中", "三中"};
        // noMatch is set only when the marker is present and no record follows it.
        QTest::newRow("marker only") << QStringLiteral("School_Name8762349;remote=x;8.5;") << true << "8.5" << true
                                     << QStringList {} << QStringList {};
        // Text without the marker gives marker false, an empty version and noMatch false, so a
        // page that is not a reply is not read as "nothing found".
        QTest::newRow("no marker") << QStringLiteral("无法显示网页") << false << "" << false << QStringList {}
                                   << QStringList {};
        // A record without a comma keeps its whole text as the id with an empty name, and the
        // empty record between ";;" still counts as one record. An empty "remote=" leaves the
        // version empty.
        QTest::newRow("missing fields") << QStringLiteral("School_Name8762349;abc;;remote=") << true << "" << false
                                        << QStringList {"abc", ""} << QStringList {"", ""};
        // Read as inner HTML: "A&B" arrives as "A&amp;B", whose ";" ends no record.
        QTest::newRow("entity in a name")
            << QStringLiteral("School_Name8762349;4,A&amp;B中学;5,&lt;二中&gt;;remote=x;8.5;") << true << "8.5" << false
            << QStringList {"4", "5"} << QStringList {"A&B中学", "<二中>"};
    }
    void schoolReply()
    {
        QFETCH(QString, text);
        QFETCH(bool, marker);
        QFETCH(QString, version);
        QFETCH(bool, noMatch);
        QFETCH(QStringList, ids);
        QFETCH(QStringList, names);
        const SchoolReply r = parse_school_reply(text);
        QCOMPARE(r.marker, marker);
        QCOMPARE(r.version, version);
        QCOMPARE(r.noMatch, noMatch);
        QStringList gotIds, gotNames;
        for (const auto& rec : r.records) {
            gotIds << rec.id;
            gotNames << rec.name;
        }
        QCOMPARE(gotIds, ids);
        QCOMPARE(gotNames, names);
    }

    void schoolReplyWithoutVersionKeepsNone()
    {
        // Without a "remote=" field hasVersion stays false, yet the record before it is still
        // kept.
        const SchoolReply r = parse_school_reply(QStringLiteral("School_Name8762349;1,a;"));
        QVERIFY(!r.hasVersion);
        QCOMPARE(r.records.size(), 1);
    }

    // Raw server text as the page channel presents it, then parsed: names
    // with "&" come out as sent, records as many as sent.
    void rawNamesWithAmpersand()
    {
        // Raw bytes are escaped on presentation, so "R&D" reaches the parser as "R&amp;D". The
        // parser must decode it without letting the entity's ";" split the record, which keeps the
        // count at 3.
        const auto shown = [](const char* raw) { return net::present_as_inner_html(QByteArray(raw), "GBK"); };
        const SchoolReply s = parse_school_reply(shown("School_Name8762349;1,R&D;2,A&B;3,C;remote=x;8.5;"));
        QCOMPARE(s.records.size(), 3);
        QCOMPARE(s.records.at(0).name, QStringLiteral("R&D"));
        QCOMPARE(s.records.at(1).name, QStringLiteral("A&B"));
        QCOMPARE(parse_teacher_reply(shown("JS87623491,AT&T;2,Li;")).names, (QStringList {"AT&T", "Li"}));
    }

    void schoolTableHoldsFiftyOne()
    {
        QString text = QStringLiteral("School_Name8762349;");
        // This makes 60 records, numbered 1 to 60.
        for (int i = 1; i <= 60; ++i)
            text += QStringLiteral("%1,学校%1;").arg(i);
        const SchoolReply r = parse_school_reply(text + QStringLiteral("remote=x;8.5;"));
        // Only school_list_rows records are kept. The last one kept is 学校51, so the table holds
        // the first 51, and dropped counts the other 60 - 51 = 9.
        QCOMPARE(r.records.size(), qsizetype(school_list_rows));
        QCOMPARE(r.records.last().name, QStringLiteral("学校51"));
        QCOMPARE(r.dropped, qsizetype(9));
    }

    void teacherReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marker");
        QTest::addColumn<bool>("noMatch");
        QTest::addColumn<QStringList>("names");
        // The first record may follow the marker after a blank or directly, as in "JS87623491,..."
        // where the "1" is the first id. Only the names are kept.
        QTest::newRow("one") << QStringLiteral("JS8762349 12,张三;") << true << false << QStringList {"张三"};
        QTest::newRow("two") << QStringLiteral("JS87623491,张三;2,张珊;") << true << false
                             << QStringList {"张三", "张珊"};
        // Blanks around a bare marker still count as a reply with no match.
        QTest::newRow("marker only") << QStringLiteral(" JS8762349 ") << true << true << QStringList {};
        // Records without the marker are not parsed at all.
        QTest::newRow("no marker") << QStringLiteral("1,张三;") << false << false << QStringList {};
        // A teacher record without a comma yields one empty name, unlike the school parser, which
        // keeps that text as the id.
        QTest::newRow("short record") << QStringLiteral("JS8762349x;") << true << false << QStringList {""};
        QTest::newRow("entity in a name")
            << QStringLiteral("JS87623491,A&amp;B;2,张三;") << true << false << QStringList {"A&B", "张三"};
    }
    void teacherReply()
    {
        QFETCH(QString, text);
        QFETCH(bool, marker);
        QFETCH(bool, noMatch);
        QFETCH(QStringList, names);
        const TeacherReply r = parse_teacher_reply(text);
        QCOMPARE(r.marker, marker);
        QCOMPARE(r.noMatch, noMatch);
        QCOMPARE(r.names, names);
    }

    void loginReply_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("userId");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pacedReason");
        // The login reply is the marker, then comma-separated id and name. Fields are trimmed ("
        // 42 " gives 42) and fields past the name are ignored.
        QTest::newRow("accepted") << QStringLiteral("School_Name398685, 42 , 张三 ,x") << true << 42 << "张三"
                                  << "";
        // Ids above 65535 are accepted and kept whole.
        QTest::newRow("past 16 bits") << QStringLiteral("School_Name398685,40000,李四") << true << 40000 << "李四"
                                      << "";
        // The name may be missing while the login still counts as accepted.
        QTest::newRow("no name") << QStringLiteral("School_Name398685,5") << true << 5 << ""
                                 << "";
        QTest::newRow("entity in the name") << QStringLiteral("School_Name398685,6,A&amp;B,") << true << 6 << "A&B"
                                            << "";
        QTest::newRow("no marker") << QStringLiteral("error,42,张三") << false << 0 << ""
                                   << "";
        // The id must be a plain integer that fits: letters, a missing field, a fraction or
        // 99999999999 each refuse the login and leave userId at 0.
        QTest::newRow("id not numeric") << QStringLiteral("School_Name398685,abc,张三") << false << 0 << ""
                                        << "";
        QTest::newRow("id missing") << QStringLiteral("School_Name398685") << false << 0 << ""
                                    << "";
        QTest::newRow("id fraction") << QStringLiteral("School_Name398685,4.5,张三") << false << 0 << ""
                                     << "";
        QTest::newRow("id too big") << QStringLiteral("School_Name398685,99999999999,张三") << false << 0 << ""
                                    << "";
        // Only a refusal for too many tries brings its own words.
        QTest::newRow("wrong password") << QStringLiteral("login_failed：用户名称或登录密码错误。") << false << 0 << ""
                                        << "";
        // The text after the full-width colon becomes pacedReason only for this refusal.
        QTest::newRow("too many tries") << QStringLiteral("login_failed：登录失败的次数太多，请3分钟后再试。") << false
                                        << 0 << ""
                                        << "登录失败的次数太多，请3分钟后再试。";
        // Entities in the reason are decoded and the trailing blank is trimmed.
        QTest::newRow("too many tries, markup in the reason")
            << QStringLiteral("login_failed：登录失败的次数太多，请&lt;2&gt;分钟后再试。 ") << false << 0 << ""
            << "登录失败的次数太多，请<2>分钟后再试。";
        // The phrase alone, without the refusal prefix, gives no reason.
        QTest::newRow("the words without the refusal") << QStringLiteral("登录失败的次数太多") << false << 0 << ""
                                                       << "";
    }
    void loginReply()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(int, userId);
        QFETCH(QString, name);
        const LoginReply r = parse_login_reply(text);
        QCOMPARE(r.accepted, accepted);
        QCOMPARE(r.userId, userId);
        QCOMPARE(r.name, name);
        // QTEST fetches the pacedReason column itself and compares it, so no QFETCH is needed for
        // it.
        QTEST(r.pacedReason, "pacedReason");
    }

    // The replies of the protocol examples, which the server's tests check.
    void lookupExamples_data()
    {
        QTest::addColumn<QString>("example");
        QTest::addColumn<bool>("noMatch");
        QTest::addColumn<QStringList>("records");  // "id|name" (schools), "name" (teachers)
        QTest::newRow("school list") << "school list" << false
                                     << QStringList {"1|第一中学", "2|实验中学", "3|育才中学"};
        QTest::newRow("school by initials") << "school by initials" << false << QStringList {"2|实验中学"};
        QTest::newRow("school by name") << "school by name" << false << QStringList {"3|育才中学"};
        QTest::newRow("school probe") << "school probe" << true << QStringList {};
        QTest::newRow("teacher list") << "teacher list" << false
                                      << QStringList {"张明", "李华", "王芳", "赵强", "陈静", "周婷", "吴磊"};
        QTest::newRow("teacher by initials") << "teacher by initials" << false << QStringList {"赵强"};
        QTest::newRow("teacher no match") << "teacher no match" << true << QStringList {};
    }
    void lookupExamples()
    {
        QFETCH(QString, example);
        QFETCH(bool, noMatch);
        QFETCH(QStringList, records);
        QStringList got;
        // The example's name picks the parser: names starting with "school" go through the school
        // parser, which must also find version 8.5. All other names are teacher replies.
        if (example.startsWith(QLatin1String("school"))) {
            const SchoolReply r = parse_school_reply(shown(example));
            QVERIFY(r.marker);
            QVERIFY(r.hasVersion);
            QCOMPARE(r.version, QStringLiteral("8.5"));
            QCOMPARE(r.noMatch, noMatch);
            // Joining id and name with '|' lets one string column hold both for the comparison.
            for (const auto& rec : r.records)
                got << rec.id + u'|' + rec.name;
        } else {
            const TeacherReply r = parse_teacher_reply(shown(example));
            QVERIFY(r.marker);
            QCOMPARE(r.noMatch, noMatch);
            got = r.names;
        }
        QCOMPARE(got, records);
    }

    void loginExamples()
    {
        // The "login" example must be accepted as user 1, 张明, and the "login refused" example must
        // not be accepted.
        const LoginReply ok = parse_login_reply(shown("login"));
        QVERIFY(ok.accepted);
        QCOMPARE(ok.userId, 1);
        QCOMPARE(ok.name, QStringLiteral("张明"));
        QVERIFY(!parse_login_reply(shown("login refused")).accepted);
    }

    void forbiddenWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("clean") << "zhang3" << QStringList {};
        // Matching is case-sensitive on lower-case words, so capitalised SQL words pass.
        QTest::newRow("capital passes") << "Insert Select" << QStringList {};
        QTest::newRow("two in order") << "selectinto" << QStringList {"select", "into"};
        // The words come out in a fixed order of their own, not in the order they appear in the
        // text.
        QTest::newRow("all five") << "deleteinsertintoselectupdate"
                                  << QStringList {"update", "select", "into", "insert", "delete"};
    }
    void forbiddenWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        QCOMPARE(forbidden_words_in(text), found);
        // check_sql_str returns true only when no word is found, and it sends one message to the
        // dialogs per word found.
        testsupport::RecordingDialogs dialogs;
        QCOMPARE(check_sql_str(text, dialogs), found.isEmpty());
        QCOMPARE(dialogs.messages.size(), found.size());
    }

    void port_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("check");
        // Three outcomes. Empty text or letters give NotNumeric, while number-like text that is
        // not a plain integer from 80 to 65535 is Refused: a fraction, a leading blank, an
        // exponent, 79, 65536 or an overlong number.
        const int nn = int(PortCheck::NotNumeric), bad = int(PortCheck::Refused), ok = int(PortCheck::Valid);
        QTest::newRow("empty") << "" << nn;
        QTest::newRow("letters") << "80a" << nn;
        QTest::newRow("8") << "8" << bad;
        QTest::newRow("79") << "79" << bad;
        QTest::newRow("80") << "80" << ok;
        QTest::newRow("65535") << "65535" << ok;
        QTest::newRow("65536") << "65536" << bad;
        QTest::newRow("fraction") << "80.5" << bad;
        QTest::newRow("blank") << " 8080" << bad;
        QTest::newRow("exponent") << "8e3" << bad;
        QTest::newRow("huge") << "9999999999999" << bad;
    }
    void port()
    {
        QFETCH(QString, text);
        QFETCH(int, check);
        // The enum is compared as an int to match the int column.
        QCOMPARE(int(check_port(text)), check);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(LoginRulesTest)
#include "test_login_rules.moc"
