// The subject leader's pages: who may look up and correct, what a
// correction accepts, the history it leaves, and what a lookup answers for
// numbers and references that name nothing.
#include "demo/demo_data.h"
#include "server_fixture.h"

#include <QTest>

using namespace velmora;

namespace {

// Builds the question-list request for exam 1 with the subject and teacher as given; the reply is
// either a comma-separated list of question numbers or "no_qx" when the teacher may not look up
// that subject.
std::string th_target(int teacher, int subject)
{
    return "cj/net_get_th.asp?ks_id=1&km_id=" + std::to_string(subject) + "&js_id=" + std::to_string(teacher);
}

// Builds a lookup of one written answer by exam number kh and question number th in school 1, exam
// 1, defaulting to 语文. kh and th go into the URL as given, so any test sending a quote, a blank or
// an empty value passes them through enc first.
std::string st_target(int teacher, const std::string& kh, const std::string& th, int subject = demo::kChinese)
{
    return "cj/net_get_st.asp?xx_id=1&ks_id=1&km_id=" + std::to_string(subject) + "&xs_kh=" + kh + "&th=" + th
        + "&js_id=" + std::to_string(teacher);
}

// Builds a correction save (modi_fs=1). fs_str is sent unencoded: the tests send a leading "0,0;"
// record followed by "answer id,score;" records, and js_name is a fixed placeholder.
std::string modi_target(int teacher, const std::string& fs_str, int subject = demo::kChinese)
{
    return "cj/net_save_fs.asp?modi_fs=1&ks_id=1&km_id=" + std::to_string(subject) + "&js_id=" + std::to_string(teacher)
        + "&js_name=x&fs_str=" + fs_str;
}

}  // namespace

// Each slot builds its own TestServer, so scores and corrections saved in one test are not seen by
// another.
class ServerCorrectionTest : public QObject {
    Q_OBJECT

private slots:
    void onlyALeaderOfTheSubjectGetsIn_data()
    {
        QTest::addColumn<int>("teacher");
        QTest::addColumn<int>("subject");
        QTest::addColumn<bool>("leader");
        QTest::newRow("陈静, 语文") << demo::kChenJing << demo::kChinese << true;
        // 陈静 leads both 语文 and 数学, so her rows must pass all three checks for either subject.
        QTest::newRow("陈静, 数学") << demo::kChenJing << demo::kMath << true;
        QTest::newRow("张明 marks 语文, leads nothing") << demo::kZhangMing << demo::kChinese << false;
        QTest::newRow("another school's teacher") << demo::kSunLi << demo::kChinese << false;
    }
    void onlyALeaderOfTheSubjectGetsIn()
    {
        QFETCH(int, teacher);
        QFETCH(int, subject);
        QFETCH(bool, leader);
        TestServer t;
        const QString list = t.text(th_target(teacher, subject));
        // "no_qx" is the list page's refusal; any other reply counts as access.
        QCOMPARE(list == "no_qx", !leader);
        // Question 13 is written in 语文 and question 9 in 数学 for the same candidate; a found record
        // holds '=' between its ids, image reference and text, while a refusal is plain text
        // without one.
        const QString found = t.text(st_target(teacher, "26010101", subject == demo::kChinese ? "13" : "9", subject));
        QCOMPARE(found.contains('='), leader);
        // Answer 1 belongs to 语文 and answer 331 to 数学, the same id the refusal test uses as
        // another subject's answer.
        const int answer = subject == demo::kChinese ? 1 : 331;
        const QString saved = t.text(modi_target(teacher, "0,0;" + std::to_string(answer) + ",1;", subject));
        // score_count is the number of stored scores for the answer, so a refused correction must
        // leave zero.
        QCOMPARE(t.server().score_count(answer), leader ? 1 : 0);
        // A stored correction answers with a message starting with the question number ("第…"), a
        // refused one with "修改失败"; the reply is printed if the check fails.
        QVERIFY2(leader ? saved.startsWith("第") : saved.startsWith("修改失败"), qPrintable(saved));
    }

    void mathListsItsSubjectiveQuestionsThenTheObjective()
    {
        TestServer t;
        // Subjective question numbers come in order, and "00" stands for the objective questions
        // as one item, the same "00" that names the objective sheet in image references.
        QCOMPARE(t.text(th_target(demo::kChenJing, demo::kMath)), QString("6,9,10,11,12,13,00"));
        // Without objective questions there is no "00".
        t.server().exec_sql("UPDATE questions SET objective = 0, number = '2' || number WHERE subject_id = 2 "
                            "AND objective = 1");
        // After the update no math question is objective, so the list must end without ",00".
        QVERIFY(!t.text(th_target(demo::kChenJing, demo::kMath)).contains(",00"));
    }

    void correctionAcceptsOnlyAScoreFromZeroToTheFullMark_data()
    {
        QTest::addColumn<QString>("score");
        QTest::addColumn<bool>("stored");
        // Answer 1 is question 13 (full mark 4).
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("the full mark") << "4" << true;
        QTest::newRow("a half") << "2.5" << true;
        QTest::newRow("above the full mark") << "4.5" << false;
        QTest::newRow("negative") << "-1" << false;
        QTest::newRow("letters") << "abc" << false;
        // An exponent, a hex number and "inf" are all refused, even though a general number parser
        // would read them.
        QTest::newRow("exponent") << "1e0" << false;
        QTest::newRow("hex") << "0x1" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("infinity") << "inf" << false;
    }
    void correctionAcceptsOnlyAScoreFromZeroToTheFullMark()
    {
        QFETCH(QString, score);
        QFETCH(bool, stored);
        TestServer t;
        // Answer 1 has no score yet, so a stored correction is its first score.
        const QString reply = t.text(modi_target(demo::kChenJing, "0,0;1," + score.toStdString() + ";"));
        QCOMPARE(t.server().score_count(1), stored ? 1 : 0);
        // A correction that is stored also leaves exactly one history row; a refused one leaves
        // none.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM corrections"), stored ? 1 : 0);
        if (stored)
            QCOMPARE(reply, "第13题得分已由 未评分 改为 " + score + "。");
        else
            QVERIFY2(reply.startsWith("修改失败：第13题的得分应为 0 到 4 之间的数"), qPrintable(reply));
    }

    void correctionRefusesWhatIsNotASubjectiveAnswerOfTheSubject_data()
    {
        QTest::addColumn<QString>("fs_str");
        QTest::newRow("another subject's answer") << "0,0;331,1;";
        QTest::newRow("no such answer") << "0,0;999999,1;";
        QTest::newRow("not an id") << "0,0;x,1;";
        // A record needs exactly an id and a score; a third field makes the whole save fail.
        QTest::newRow("three fields") << "0,0;1,1,2;";
        // Only the leading record, with no answer to change, still counts as a failure rather than
        // an empty success.
        QTest::newRow("nothing to change") << "0,0;";
    }
    void correctionRefusesWhatIsNotASubjectiveAnswerOfTheSubject()
    {
        QFETCH(QString, fs_str);
        TestServer t;
        const QString reply = t.text(modi_target(demo::kChenJing, fs_str.toStdString()));
        QVERIFY2(reply.startsWith("修改失败"), qPrintable(reply));
        // No row may create a score, whatever part of the string was refused.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM scores"), 0);
    }

    void everyChangeIsKeptWithWhoWhenAndTheOldScore()
    {
        TestServer t;
        // Answer 1 starts as already marked by teacher 1 with score 3, so the corrections below
        // replace a real score.
        t.server().exec_sql("INSERT INTO scores(answer_id, teacher_id, score, marked_at) VALUES(1, 1, 3, 0)");
        QCOMPARE(t.text(modi_target(demo::kChenJing, "0,0;1,3.5;")), QString("第13题得分已由 3 改为 3.5。"));
        QCOMPARE(t.text(modi_target(demo::kChenJing, "0,0;1,2;")), QString("第13题得分已由 3.5 改为 2。"));
        // The same score again changes nothing and leaves no history.
        QCOMPARE(t.text(modi_target(demo::kChenJing, "0,0;1,2;")), QString("第13题得分仍为 2，没有改变。"));
        // Two changes give two history rows; the third save, with an unchanged score, adds none.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM corrections WHERE answer_id = 1"), 2);
        // Teacher 5 is the leader who made the corrections, and each row carries a time stamp
        // above zero.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM corrections WHERE answer_id = 1 AND teacher_id = 5 "
                                      "AND at > 0"),
            2);
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM corrections WHERE old_score = 3 AND new_score = 3.5"), 1);
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM corrections WHERE old_score = 3.5 AND new_score = 2"), 1);
        QCOMPARE(*t.server().score_of(1), 2.0);
        // The marker stays the marker; the lookup names the leader too.
        QCOMPARE(t.server().query_int("SELECT teacher_id FROM scores WHERE answer_id = 1"), 1);
        // section('=', 2) keeps the text after the second '=', which names the marker from the
        // score row and the leader from the corrections.
        QCOMPARE(t.text(st_target(demo::kChenJing, "26010101", "13")).section('=', 2),
            QString("第13题，得分2；阅卷人：张明；修改人：陈静；学生：王欣怡；"));
    }

    void aLookupThatFindsNothingIsAMessage_data()
    {
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("th");
        QTest::newRow("unknown exam number") << "99999999"
                                             << "13";
        QTest::newRow("empty exam number") << ""
                                           << "13";
        // The quote must be read as part of the exam number, so this row gets the same message as
        // any unknown number.
        QTest::newRow("a quote in the exam number") << "26010101'--"
                                                    << "13";
        // Question 3 is objective, and the written lookup only finds subjective answers.
        QTest::newRow("an objective question") << "26010101"
                                               << "3";
        QTest::newRow("no such question") << "26010101"
                                          << "99";
        // Question 9 belongs to 数学, not to the 语文 subject being asked.
        QTest::newRow("another subject's question") << "26010101"
                                                    << "9";
    }
    void aLookupThatFindsNothingIsAMessage()
    {
        QFETCH(QString, kh);
        QFETCH(QString, th);
        TestServer t;
        // enc puts the empty value, the quote and the dashes into the URL unaltered.
        const Fetched f = t.get(st_target(demo::kChenJing, enc(kh), enc(th)));
        // Finding nothing is still a 200 reply: the failure is told by a non-empty message without
        // '='.
        QCOMPARE(f.status, 200);
        QVERIFY2(!f.text.isEmpty() && !f.text.contains('='), qPrintable(f.text));
    }

    // The written lookup names no teacher: it is the session's; one that is
    // named must be the session's too.
    void theLookupsTeacherIsTheSessions_data()
    {
        QTest::addColumn<int>("session");    // 0: no session
        QTest::addColumn<QString>("js_id");  // appended as sent; empty: none
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");  // its start
        // A found reply starts with the ids, '=', the image reference and another '='.
        const QString found = "1,1=1\\26010101_13.txt=";
        QTest::newRow("the leader, unnamed") << demo::kChenJing << "" << 200 << found;
        QTest::newRow("the leader, named") << demo::kChenJing << "&js_id=5" << 200 << found;
        QTest::newRow("a marker who leads nothing, unnamed")
            << demo::kZhangMing << "" << 200 << "查询失败：你没有查看和修改本科目成绩的权限。";
        // Naming a teacher other than the session's is refused as a lost login (403), not as a
        // missing right.
        QTest::newRow("another teacher named") << demo::kZhangMing << "&js_id=5" << 403 << "登录已失效";
        QTest::newRow("a teacher id that is no number")
            << demo::kChenJing << "&js_id=x" << 200 << "查询失败：js_id 应为编号。";
        QTest::newRow("an empty teacher id") << demo::kChenJing << "&js_id=" << 200 << "查询失败：js_id 应为编号。";
        // With no session cookie at all the reply is 401.
        QTest::newRow("no session") << 0 << "" << 401 << "登录已过期";
    }
    void theLookupsTeacherIsTheSessions()
    {
        QFETCH(int, session);
        QFETCH(QString, js_id);
        QFETCH(int, status);
        QFETCH(QString, reply);
        TestServer t;
        // login returns the session cookie for that teacher; session 0 sends none.
        const std::string cookie = session ? t.login(session) : std::string();
        const Fetched f
            = t.get_as("cj/net_get_st.asp?xx_id=1&ks_id=1&km_id=1&xs_kh=26010101&th=13" + js_id.toStdString(), cookie);
        QCOMPARE(f.status, status);
        QVERIFY2(f.text.startsWith(reply), qPrintable(f.text));
    }

    void theLookupNamesTheImageThePageServes()
    {
        TestServer t;
        // Candidate 26010203 sits in class 2, which the reference's leading number shows.
        const QString found = t.text(st_target(demo::kChenJing, "26010203", "15"));
        // The field between the first and second '=' is the image reference.
        const QString ref = found.section('=', 1, 1);
        QCOMPARE(ref, QString("2\\26010203_15.txt"));
        // The download page is asked with the reference exactly as the lookup returned it, proving
        // the two pages place images the same way.
        const QString image = t.text("cj/net_down_st.asp?xx_id=1&ks_id=1&km_id=1&img_txt=" + ref.toStdString());
        // The served text ends with ",,,,,", and "not find!" is what the page gives for a missing
        // file.
        QVERIFY(image.endsWith(",,,,,") && !image.contains("not find!"));
    }

    // Refused before the page runs: the access check cannot place it.
    void anImageReferenceOutsideTheStoreIsNotFound_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::newRow("parent folder") << "1\\..\\..\\marks.db";
        QTest::newRow("parent in the name") << "1\\..26010101_13.txt";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("slash inside") << "1\\a/26010101_13.txt";
    }
    void anImageReferenceOutsideTheStoreIsNotFound()
    {
        QFETCH(QString, ref);
        TestServer t;
        // enc keeps the backslashes, dots and slashes intact so the reference reaches the access
        // check as written.
        const Fetched image = t.get("cj/net_down_st.asp?xx_id=1&ks_id=1&km_id=1&img_txt=" + enc(ref));
        // 403 comes from the access check, which cannot parse the reference as a class and file
        // inside the store.
        QCOMPARE(image.status, 403);
        // Only the first 80 characters are printed on failure, enough to see whether image text
        // came back.
        QVERIFY2(!image.text.contains(",,,,,"), qPrintable(image.text.left(80)));
    }

    void theDemoCanComeWithScoresToCorrect()
    {
        TestServer t;
        // A demo started without demo_scores has nothing scored.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM scores"), 0);
        t.options().demo_scores = true;
        // The option is read at start, so the server restarts on the same database to seed scores.
        t.restart();
        const std::int64_t scored = t.server().query_int("SELECT COUNT(*) FROM scores");
        QVERIFY(scored > 50);
        // Every seeded score lies between 0 and its question's full mark.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM scores sc JOIN answers a ON a.id = sc.answer_id "
                                      "JOIN questions qu ON qu.id = a.question_id WHERE sc.score > qu.full_mark "
                                      "OR sc.score < 0"),
            0);
        // Question 16 of 高一(1) is scored by 赵强; question 13 is still open.
        const QString line = t.text(st_target(demo::kChenJing, "26010101", "16")).section('=', 2);
        // An empty score would show as "得分；" with nothing between the two.
        QVERIFY2(line.contains("阅卷人：赵强") && !line.contains("得分；"), qPrintable(line));
        // "尚未评分" marks a question the seeding left without a score.
        QVERIFY(t.text(st_target(demo::kChenJing, "26010101", "13")).contains("尚未评分"));
        // Once only.
        t.restart();
        // Restarting with the option still set must not seed a second time: the count stays the
        // same.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM scores"), scored);
    }
};

QTEST_GUILESS_MAIN(ServerCorrectionTest)
#include "test_correction.moc"
