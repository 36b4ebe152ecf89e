// The correction screen's requests, replies and save checks: the requests
// are those of the protocol examples, the replies are read from them, and
// every reader takes any text.
#include "app/session.h"
#include "app/subject_cache.h"
#include "correction/replies.h"
#include "correction/requests.h"
#include "protocol_examples.h"

#include <QTest>

using namespace correction;

namespace {

// Every URL expected in this file is built from this session: the server base with its trailing
// slash, school 1, user 5, exam "1" and subject 1. So a lookup carries xx_id=1&ks_id=1&km_id=1 and
// ends in js_id=5.
app::Session leader()
{
    app::Session s;
    s.Server_URL = QStringLiteral("http://h:9090/");
    s.School_ID = 1;
    s.User_ID = 5;
    s.ks_id = QStringLiteral("1");
    s.KM_id = 1;
    s.JS_Name = QStringLiteral("陈静");
    return s;
}

// Reads the reply text of a named protocol example, so the readers are tried on the same exchanges
// whose requests requestsOfTheExamples checks.
QString example_reply(const char* name) { return testsupport::protocol_example(QString::fromUtf8(name)).reply; }

}  // namespace

class CorrectionRulesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs an example's name with the URL a builder makes for it. The correction row
    // passes modi_score_string(1, "3.5"), which by the rule in scoreString gives "0,0;1,3.5;".
    void requestsOfTheExamples_data()
    {
        QTest::addColumn<QString>("example");
        QTest::addColumn<QString>("url");
        const app::Session s = leader();
        QTest::newRow("question list") << "question list" << question_list_url(s);
        QTest::newRow("lookup") << "lookup" << lookup_url(s, "26010101", "13");
        QTest::newRow("correction, name encoded") << "correction" << modi_save_url(s, modi_score_string(1, "3.5"));
        QTest::newRow("image of the lookup") << "image" << image_url(s, 1, QStringLiteral("1\\26010101_13.txt"));
        app::Session math = s;  // the objective examples are of subject 2
        math.KM_id = 2;
        QTest::newRow("objective lookup") << "objective lookup" << lookup_url(math, "26010101", "00");
        QTest::newRow("objective blocks") << "objective blocks" << box_url(math);
        QTest::newRow("objective save") << "objective save" << kgt_save_url(math, "T1='B',T7='CA';67");
    }
    // The builders must append exactly the example's path and query after the base, with no slash
    // of their own. A second slash after "h:9090/" would fail every row.
    void requestsOfTheExamples()
    {
        QFETCH(QString, example);
        QFETCH(QString, url);
        QCOMPARE(url, QStringLiteral("http://h:9090/") + testsupport::protocol_example(example).target());
    }

    // The typed exam number goes into the query encoded, so that it cannot add parameters.
    // "1&th=00" becomes "1%26th%3D00" and cannot override the question number. The Chinese
    // character goes out as two percent-encoded bytes and the blank as '+'.
    void theExamNumberIsEncoded_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("digits unchanged") << "26010101"
                                          << "26010101";
        QTest::newRow("ampersand") << "1&th=00"
                                   << "1%26th%3D00";
        QTest::newRow("hash") << "12#3"
                              << "12%233";
        QTest::newRow("blank and Chinese") << "张 3"
                                           << "%D5%C5+3";
    }
    // The expected text fixes the parameter order xx_id, ks_id, km_id, xs_kh, th, js_id. Only
    // xs_kh changes from row to row, and th stays "13".
    void theExamNumberIsEncoded()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QCOMPARE(lookup_url(leader(), typed, "13"),
            "http://h:9090/cj/net_get_st.asp?xx_id=1&ks_id=1&km_id=1&xs_kh=" + sent + "&th=13&js_id=5");
    }

    // The score string always begins with "0,0;" and then gives id,score;. The largest int id
    // comes out in full, with no grouping or overflow, and the score text is passed through as
    // given.
    void scoreString()
    {
        QCOMPARE(modi_score_string(5312, "7.5"), QStringLiteral("0,0;5312,7.5;"));
        QCOMPARE(modi_score_string(2147483647, "0"), QStringLiteral("0,0;2147483647,0;"));
    }

    // correction_page sorts a URL into the page it asks for. The rows pin which test wins when a
    // URL names more than one page.
    void pagesInTheScreensOrder_data()
    {
        using protocol::Page;
        QTest::addColumn<QString>("url");
        QTest::addColumn<int>("page");
        QTest::newRow("question list") << question_list_url(leader()) << int(Page::GetTh);
        QTest::newRow("lookup") << lookup_url(leader(), "1", "3") << int(Page::GetSt);
        QTest::newRow("image") << image_url(leader(), 1, "1\\2.txt") << int(Page::DownSt);
        QTest::newRow("save") << modi_save_url(leader(), "0,0;1,2;") << int(Page::SaveFs);
        // Saves come before images here, whatever the other screens test first.
        QTest::newRow("save naming the image page")
            << "http://h/cj/net_save_fs.asp?x=net_down_st.asp" << int(Page::SaveFs);
        // The typed exam number sits in the query. A number that names the save page still leaves
        // the lookup as GetSt, so text in the query does not change the page.
        QTest::newRow("exam number naming a page") << lookup_url(leader(), "net_save_fs.asp", "3") << int(Page::GetSt);
        QTest::newRow("regions") << box_url(leader()) << int(Page::KsBox);
        QTest::newRow("objective save") << kgt_save_url(leader(), "T1='A',T2='BD';5312") << int(Page::SaveKgtFs);
        QTest::newRow("another screen's page") << "http://h/cj/net_get_work.asp" << int(Page::Unknown);
        // An empty URL, like another screen's page, is Unknown rather than an error.
        QTest::newRow("empty") << "" << int(Page::Unknown);
    }
    void pagesInTheScreensOrder()
    {
        QFETCH(QString, url);
        QFETCH(int, page);
        QCOMPARE(int(correction_page(url)), page);
    }

    // The first comma field of a question list is skipped: "x,3,4,00" yields 3, 4 and 00. Empty
    // pieces are dropped. "no_qx" wins over "no_st" wherever it stands. Empty text or a single
    // field yields Questions with no numbers, not a failure.
    void questionList_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("numbers");
        const QStringList none;
        QTest::newRow("example") << example_reply("question list") << int(QuestionList::Questions)
                                 << QStringList {"13", "14", "15", "16", "17", "00"};
        QTest::newRow("first field unused")
            << "x,3,4,00" << int(QuestionList::Questions) << QStringList {"3", "4", "00"};
        QTest::newRow("no rights") << example_reply("question list no rights") << int(QuestionList::NoRights) << none;
        QTest::newRow("no questions") << example_reply("question list no questions") << int(QuestionList::NoQuestions)
                                      << none;
        QTest::newRow("no_qx over no_st") << "no_st,no_qx" << int(QuestionList::NoRights) << none;
        QTest::newRow("empty pieces left out") << "x,,3,,4," << int(QuestionList::Questions) << QStringList {"3", "4"};
        QTest::newRow("empty text") << "" << int(QuestionList::Questions) << none;
        QTest::newRow("one field") << "x" << int(QuestionList::Questions) << none;
    }
    void questionList()
    {
        QFETCH(QString, reply);
        QFETCH(int, kind);
        QFETCH(QStringList, numbers);
        const QuestionList l = parse_question_list(reply);
        QCOMPARE(int(l.kind), kind);
        QCOMPARE(l.numbers, numbers);
    }

    // "00" is the objective question and gets its own caption. Any other number is wrapped into a
    // numbered caption. The refusal texts put the exam and subject names in fixed places.
    void captions()
    {
        QCOMPARE(question_caption("3"), QStringLiteral("第3题"));
        QCOMPARE(question_caption("00"), QStringLiteral("选择题"));
        QCOMPARE(no_rights_text("期末", "语文"), QStringLiteral("你没有修改 期末 语文 成绩的权限！"));
        QCOMPARE(no_questions_text("期末", "语文"), QStringLiteral("期末，语文 没有试题！"));
    }

    // A lookup reply is split at '='. The first field is id,school, the second the image
    // reference, the third the score line, and a fourth and fifth are the objective fields. A
    // reply without '=' is not found and is kept whole as the message. A school of 40000 survives,
    // so it is not held in 16 bits. An id that is not a number, or that passes 32 bits, reads as 0
    // while found stays true. The part after the backslash gives img_file, with each lower-case
    // ".txt" made ".gif" and ".TXT" kept. Without a backslash, img_file is empty.
    void lookup_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("fs_id");
        QTest::addColumn<int>("school");
        QTest::addColumn<QString>("img_file");
        QTest::addColumn<QString>("fs_text");
        QTest::addColumn<bool>("objective");
        QTest::newRow("example") << example_reply("lookup") << true << 1 << 1 << "26010101_13.gif"
                                 << "第13题，得分3；阅卷人：张明；学生：王欣怡；" << false;
        QTest::newRow("school id past 16 bits")
            << "5312,40000=2021\\15.txt=第3题，得分6；" << true << 5312 << 40000 << "15.gif"
            << "第3题，得分6；" << false;
        QTest::newRow("every .txt made .gif") << "1,1=a\\x.txt.txt=" << true << 1 << 1 << "x.gif.gif"
                                              << "" << false;
        QTest::newRow("upper-case .TXT kept") << "1,1=a\\x.TXT=" << true << 1 << 1 << "x.TXT"
                                              << "" << false;
        QTest::newRow("objective fields kept") << "7,1=a\\b.txt=line=T1-A;=T1-B;" << true << 7 << 1 << "b.gif"
                                               << "line" << true;
        QTest::newRow("message") << example_reply("lookup unknown student") << false << 0 << 0 << ""
                                 << "" << false;
        QTest::newRow("only =") << "=" << true << 0 << 0 << ""
                                << "" << false;
        QTest::newRow("ids not numbers") << "x,y=a\\b.txt=s" << true << 0 << 0 << "b.gif"
                                         << "s" << false;
        QTest::newRow("id past 32 bits") << "4294967296,1=a\\b.txt=s" << true << 0 << 1 << "b.gif"
                                         << "s" << false;
        QTest::newRow("no backslash") << "1,1=b.txt=s" << true << 1 << 1 << ""
                                      << "s" << false;
        QTest::newRow("empty text") << "" << false << 0 << 0 << ""
                                    << "" << false;
    }
    void lookup()
    {
        QFETCH(QString, reply);
        QFETCH(bool, found);
        QFETCH(int, fs_id);
        QFETCH(int, school);
        QFETCH(QString, img_file);
        QFETCH(QString, fs_text);
        QFETCH(bool, objective);
        const Lookup l = parse_lookup(reply);
        QCOMPARE(l.found, found);
        // message is a null string when found and the untouched reply otherwise. A screen can show
        // it as the server sent it.
        QCOMPARE(l.message, found ? QString() : reply);
        QCOMPARE(l.fs_id, fs_id);
        QCOMPARE(l.schoolId, school);
        QCOMPARE(l.img_file, img_file);
        QCOMPARE(l.fs_text, fs_text);
        QCOMPARE(l.hasObjective, objective);
    }

    // ref keeps the reference exactly as sent, backslash and ".txt" included, because the image
    // request sends it back. Only img_file is rewritten. kgt_ans and kgt_da are the fourth and
    // fifth '=' fields.
    void lookupKeepsTheObjectiveFieldsAndTheReference()
    {
        const Lookup l = parse_lookup("7,1=2021\\15.txt=line=T1-A;T2-BD;=T1-A;T2-BC;");
        QCOMPARE(l.ref, QStringLiteral("2021\\15.txt"));
        QCOMPARE(l.kgt_ans, QStringLiteral("T1-A;T2-BD;"));
        QCOMPARE(l.kgt_da, QStringLiteral("T1-A;T2-BC;"));
    }

    void aHugeReplyIsReadWithoutFailing()
    {
        // One MiB of text followed by 1000 empty '=' fields. fs_text must come back at exactly 1
        // << 20 characters, so the trailing empty fields add nothing to it.
        const QString huge = "1,1=a\\b.txt=" + QString(1 << 20, u'x') + QString(1000, u'=');
        const Lookup l = parse_lookup(huge);
        QVERIFY(l.found);
        QCOMPARE(l.fs_text.size(), 1 << 20);
        // 100000 commas give only empty pieces, and all of them are dropped.
        QCOMPARE(parse_question_list(QString(100000, u',')).numbers.size(), 0);
    }

    // get_fs_text gives no value when the line lacks "，得分". Otherwise the value is the text after
    // that marker up to the next "；" or to the end. A "；" before the marker does not end the
    // score.
    void scoreOfTheScoreLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("has");
        QTest::addColumn<QString>("score");
        QTest::newRow("plain") << "第3题，得分6；" << true << "6";
        QTest::newRow("decimal, more after") << "第13题，得分7.5；阅卷人：张明；" << true << "7.5";
        // section('=', 2) takes the example reply from its third field on. For an unscored student
        // the marker is there but nothing follows it, so the value is present and empty.
        QTest::newRow("unscored: empty") << example_reply("lookup unscored").section('=', 2) << true << "";
        QTest::newRow("no ，得分") << "第3题 得分6；" << false << "";
        QTest::newRow("no ； after it") << "第3题，得分6" << true << "6";
        QTest::newRow("a ； before it is not the end") << "；第3题，得分6；" << true << "6";
        QTest::newRow("empty") << "" << false << "";
    }
    void scoreOfTheScoreLine()
    {
        QFETCH(QString, line);
        QFETCH(bool, has);
        QFETCH(QString, score);
        const auto s = get_fs_text(line);
        QCOMPARE(s.has_value(), has);
        if (has)
            QCOMPARE(*s, score);
    }

    // check_save decides between Send, Message and Nothing. A fs_id of 0 (no lookup yet) or a
    // blank exam number gives Nothing, with no text. The score is checked before the rights. An
    // accepted score is sent normalised: " 5" as 5, "1e3" as 1000, "7.50" as 7.5, "-0" as 0. A
    // negative, hex, NaN, full-width or infinite score is refused, and so is an empty one. While a
    // lookup is under way nothing is saved. While a save is under way, only the same score as that
    // save goes again.
    void save_data()
    {
        QTest::addColumn<QString>("examNumber");
        QTest::addColumn<int>("fs_id");
        QTest::addColumn<QString>("score");
        QTest::addColumn<bool>("has_qx");
        QTest::addColumn<int>("inFlight");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        const int idle = int(InFlight::None);
        const QString scoreMsg = "    请输入本试题正确得分！             ";
        const QString rightsMsg = "    你无权修改试题得分！ 等待考试创建者赋权......          ";
        QTest::newRow("zero is a score") << "2601" << 5 << "0" << true << idle << int(SaveCheck::Send) << "0";
        QTest::newRow("decimal") << "2601" << 5 << "7.5" << true << idle << int(SaveCheck::Send) << "7.5";
        QTest::newRow("blanks around") << "2601" << 5 << " 5" << true << idle << int(SaveCheck::Send) << "5";
        QTest::newRow("exponent read as a number")
            << "2601" << 5 << "1e3" << true << idle << int(SaveCheck::Send) << "1000";
        QTest::newRow("trailing zeros") << "2601" << 5 << "7.50" << true << idle << int(SaveCheck::Send) << "7.5";
        QTest::newRow("minus zero") << "2601" << 5 << "-0" << true << idle << int(SaveCheck::Send) << "0";
        QTest::newRow("negative") << "2601" << 5 << "-1" << true << idle << int(SaveCheck::Message) << scoreMsg;
        QTest::newRow("letters") << "2601" << 5 << "abc" << true << idle << int(SaveCheck::Message) << scoreMsg;
        QTest::newRow("hex") << "2601" << 5 << "0x10" << true << idle << int(SaveCheck::Message) << scoreMsg;
        QTest::newRow("NaN") << "2601" << 5 << "NaN" << true << idle << int(SaveCheck::Message) << scoreMsg;
        QTest::newRow("full-width digit") << "2601" << 5 << "５" << true << idle << int(SaveCheck::Message) << scoreMsg;
        QTest::newRow("too large to be finite")
            << "2601" << 5 << "1e999" << true << idle << int(SaveCheck::Message) << scoreMsg;
        QTest::newRow("empty score") << "2601" << 5 << "" << true << idle << int(SaveCheck::Message) << scoreMsg;
        QTest::newRow("before any lookup") << "2601" << 0 << "5" << true << idle << int(SaveCheck::Nothing) << "";
        QTest::newRow("no exam number") << "  " << 5 << "5" << true << idle << int(SaveCheck::Nothing) << "";
        QTest::newRow("no rights, after the score check")
            << "2601" << 5 << "5" << false << idle << int(SaveCheck::Message) << rightsMsg;
        QTest::newRow("a lookup under way")
            << "2601" << 5 << "5" << true << int(InFlight::Lookup) << int(SaveCheck::Message)
            << "正在查询学生的答卷，请在显示出来以后再保存得分。";
        QTest::newRow("the same save again")
            << "2601" << 5 << "6" << true << int(InFlight::Save) << int(SaveCheck::Send) << "6";
        QTest::newRow("another score while a save is under way")
            << "2601" << 5 << "5" << true << int(InFlight::Save) << int(SaveCheck::Message)
            << "上一次保存（得分 6）还没有回音，请稍候再保存。";
    }
    void save()
    {
        QFETCH(QString, examNumber);
        QFETCH(int, fs_id);
        QFETCH(QString, score);
        QFETCH(bool, has_qx);
        QFETCH(int, inFlight);
        QFETCH(int, action);
        QFETCH(QString, text);
        // The last argument, "6", is the score of the save already under way. The in-flight rows
        // compare against it, and the refusal quotes it.
        const SaveCheck c = check_save(examNumber, fs_id, score, has_qx, InFlight(inFlight), QStringLiteral("6"));
        QCOMPARE(int(c.action), action);
        QCOMPARE(c.text, text);
    }

    // check_lookup returns an empty string to let the lookup go. A blank number gets the prompt
    // even without rights, so the number is checked first. One character is enough here.
    void lookupRefusals_data()
    {
        QTest::addColumn<QString>("examNumber");
        QTest::addColumn<bool>("has_qx");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "   " << true << "   请输入“学生考号”！                      ";
        QTest::newRow("empty without rights") << "" << false << "   请输入“学生考号”！                      ";
        QTest::newRow("no rights") << "2601" << false << "    你无权修改试题得分！等待考试创建者赋权......          ";
        QTest::newRow("one character goes") << "7" << true << "";
    }
    void lookupRefusals()
    {
        QFETCH(QString, examNumber);
        QFETCH(bool, has_qx);
        QFETCH(QString, message);
        QCOMPARE(check_lookup(examNumber, has_qx), message);
    }

    // The image reference of a lookup to the file the screen writes, as the
    // screen finds it: the reply's name, then the subject's image cache.
    // Nothing for a name that is no plain file name.
    void imageNames_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("file");  // under the subject's folder; empty: none
        QTest::newRow("plain") << "2021\\15.txt"
                               << "15.gif";
        QTest::newRow("parts beyond the second") << "2021\\15.txt\\x"
                                                 << "15.gif";
        QTest::newRow("parent") << "1\\.."
                                << "";
        QTest::newRow("up and out") << "1\\../../x.txt"
                                    << "";
        QTest::newRow("slash") << "1\\a/b.txt"
                               << "";
        QTest::newRow("absolute") << "1\\/etc/x.txt"
                                  << "";
        QTest::newRow("empty") << "1\\"
                               << "";
        QTest::newRow("no folder part") << "x.txt"
                                        << "";
    }
    void imageNames()
    {
        QFETCH(QString, ref);
        QFETCH(QString, file);
        // The reference is wrapped in a found reply with record 9, so img_file comes from the same
        // parsing that the screen uses.
        const Lookup l = parse_lookup(QStringLiteral("9,1=") + ref + QStringLiteral("=第3题，得分1；"));
        QVERIFY(l.found);
        // With program folder "/prog", exam "7" and subject 2, the folder is "/prog/ks_data/7/2".
        // path_of gives a path in it only for a plain name, and a null string otherwise.
        const app::SubjectCache cache(QStringLiteral("/prog"), QStringLiteral("7"), 2);
        QCOMPARE(cache.path_of(l.img_file), file.isEmpty() ? QString() : cache.folder() + u'/' + file);
        if (!file.isEmpty())
            QCOMPARE(cache.folder(), QStringLiteral("/prog/ks_data/7/2"));
    }
};

// Every check here calls readers and builders directly, so the test runs without a GUI
// application.
QTEST_GUILESS_MAIN(CorrectionRulesTest)
#include "test_correction_rules.moc"
