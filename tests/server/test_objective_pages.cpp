// The objective sheet's pages: the blocks of option boxes and the reference
// brightness, the "00" lookup and its sheet, and the save of corrected
// answers (what it accepts, what it refuses, the history it keeps), and
// the item score as the lookup and the report give it.
#include "../protocol/objective_item_cases.h"
#include "demo/bubble_sheets.h"
#include "demo/demo_data.h"
#include "domain/kgt_answers.h"
#include "server_fixture.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace velmora;

namespace {

// 王欣怡 (26010101) in 数学: result 67, scanned answers worth 37.
constexpr int kResult = 67;
// The objective answers stored for result 67, one "T<number>-<letters>;" entry per question. Saves
// are checked against it as the answers before a correction, and a refused save must leave it
// stored unchanged.
const QString kScanned = "T1-A;T2-D;T3-A;T4-C;T5-A;T6-B;T7-AC;T8-BD;";

// The subject defaults to 数学. The teacher goes in as user_id, so the leader check on the block
// page is decided by this argument.
std::string box_target(int teacher, int subject = demo::kMath)
{
    return "cj/net_ks_box.asp?ks_id=1&km_id=" + std::to_string(subject) + "&xx_id=1&user_id=" + std::to_string(teacher);
}

// th=00 asks for the objective lookup rather than a single question. js_id is fixed at 5, the
// teacher whose corrections the save tests count by teacher_id = 5.
std::string st_target(const std::string& kh = "26010101")
{
    return "cj/net_get_st.asp?xx_id=1&ks_id=1&km_id=2&xs_kh=" + kh + "&th=00&js_id=5";
}

// kgt_str is appended without URL-encoding. Rows carrying quotes, commas or %20 therefore reach
// the server exactly as written in the data tables.
std::string save_target(int teacher, const QString& kgt_str)
{
    return "cj/net_save_kgt_fs.asp?ks_id=1&km_id=2&js_id=" + std::to_string(teacher)
        + "&kgt_str=" + kgt_str.toStdString();
}

// Returns a null image unless the reply decodes as a JPEG, so callers can test the result with
// isNull().
QImage sheet_of(TestServer& t, const std::string& ref)
{
    const QString reply = t.text("cj/net_down_st.asp?xx_id=1&ks_id=1&km_id=2&img_txt=" + ref);
    // Both a base64 sheet and the not-found text end with five commas. The not-found text passes
    // this check and yields a null image only when the JPEG decode fails.
    if (!reply.endsWith(",,,,,"))
        return {};
    // chopped(5) strips the comma tail before the base64 decode.
    return QImage::fromData(QByteArray::fromBase64(reply.chopped(5).toLatin1()), "JPG");
}

// The score between "，得分" and the next "；".
QString score_in(const QString& line)
{
    // "，得分" is three characters, so the score starts at a + 3. For "第13题，得分3；" the length is 1 and
    // the result is "3". Without a following "；" the length goes negative and mid returns the rest
    // of the line.
    const qsizetype a = line.indexOf("，得分");
    return a < 0 ? QString() : line.mid(a + 3, line.indexOf("；", a) - a - 3);
}

}  // namespace

// Each slot builds its own TestServer, so a save in one test never shows up in another.
class ServerObjectivePagesTest : public QObject {
    Q_OBJECT

private slots:
    // Every objective question sits in exactly one block, with its kind,
    // options and marks; both layouts and both kinds occur; the CKK entry
    // closes the reply.
    void theBlocksCoverEveryObjectiveQuestion_data()
    {
        // Each row gives a subject and the number of objective questions its blocks must list.
        QTest::addColumn<int>("subject");
        QTest::addColumn<int>("questions");
        QTest::newRow("语文") << demo::kChinese << 12;
        QTest::newRow("数学") << demo::kMath << 8;
    }
    void theBlocksCoverEveryObjectiveQuestion()
    {
        QFETCH(int, subject);
        QFETCH(int, questions);
        TestServer t;
        // The reply holds the blocks, then the CKK entry, then the empty piece after the final
        // ";".
        const QStringList entries = t.text(box_target(demo::kChenJing, subject)).split(';');
        // At least one block, the CKK entry and the empty tail.
        QVERIFY(entries.size() >= 3);
        QCOMPARE(entries.last(), QString());  // ends with ";"
        QStringList numbers;
        QSet<QString> layouts, kinds;
        // mid(0, size - 2) leaves out the CKK entry and the empty tail.
        for (const QString& entry : entries.mid(0, entries.size() - 2)) {
            const QStringList f = entry.split(',');
            // A DAXT entry has 11 fields. Every other kind must have 12.
            const bool several = f[0] != "DAXT";
            QCOMPARE(f.size(), several ? 12 : 11);
            // f[5] is the question count q and f[6] the option count n. Fields 8 and 10 each carry
            // one '|'-separated item per question.
            const int q = f[5].toInt(), n = f[6].toInt();
            QCOMPARE(f[8].split('|').size(), q);
            QCOMPARE(f[9], QString("A|B|C|D"));
            QCOMPARE(n, 4);
            QCOMPARE(f[10].split('|').size(), q);
            // Cells of 40 by 26 along and across the layout.
            const int w = f[3].toInt() - f[1].toInt(), h = f[4].toInt() - f[2].toInt();
            // In layout "0" options run across and questions down. With 4 options and 5 questions
            // the block must be 160 wide and 130 high (160/4 = 40, 130/5 = 26). Layout "1" swaps
            // the two.
            QCOMPARE(f[7] == "0" ? QSize(w / n, h / q) : QSize(w / q, h / n), QSize(40, 26));
            numbers << f[8].split('|');
            layouts << f[7];
            kinds << f[0];
        }
        QCOMPARE(numbers.size(), questions);
        // Equal sizes mean no question number repeats, within a block or across blocks.
        QCOMPARE(QSet<QString>(numbers.begin(), numbers.end()).size(), questions);
        QCOMPARE(layouts, (QSet<QString> {"0", "1"}));
        // Only 数学 is required to show both kinds. 语文 is checked for both layouts only.
        if (subject == demo::kMath)
            QCOMPARE(kinds, (QSet<QString> {"DAXT", "DXDX"}));

        const QStringList ckk = entries[entries.size() - 2].split(',');
        QCOMPARE(ckk.first(), QString("CKK"));
        // The last field counts the reference values between "CKK" and itself, and its value is
        // not used as a reference.
        QCOMPARE(ckk.last().toInt(), ckk.size() - 2);  // the count, not read
        // Every reference brightness must lie strictly between 200 and 270.
        for (const QString& v : ckk.mid(1, ckk.size() - 2))
            QVERIFY2(v.toInt() > 200 && v.toInt() < 270, qPrintable(v));
    }

    // The crop and the blocks agree: on the served sheet, the darkest cell
    // of each one-answer question of a plainly marked student is the letter
    // recorded, and an unmarked cell reads about the reference brightness.
    void theBlocksLandOnTheBoxesOfTheServedSheet()
    {
        TestServer t;
        const QStringList entries = t.text(box_target(demo::kChenJing)).split(';');
        const QStringList ckk = entries[entries.size() - 2].split(',');
        // The first reference value is the grey an unmarked cell is expected to read.
        const int reference = ckk[1].toInt();
        const QString kh = "26010103";  // a sheet with neither faint nor rubbed-out marks
        // The lookup's five '='-separated fields: the result, the sheet reference, the score line,
        // the stored answers, and one more answer string.
        const QStringList lookup = t.text(st_target(kh.toStdString())).split('=');
        QCOMPARE(lookup.size(), 5);
        // The reference still carries its raw backslash, which the sheet page accepts just as it
        // accepts the escaped %5C.
        const QImage sheet = sheet_of(t, lookup[1].toStdString());
        QVERIFY(!sheet.isNull());
        // Block coordinates are for the whole page, so the corner is subtracted to land them in
        // the cropped picture.
        const QPoint corner(70, 230);                                             // 50 left of x 120, 40 above y 270
        // Here that means 1240 - 70 = 1170 wide and 394 + 40 - 230 = 204 high.
        QCOMPARE(sheet.size(), QSize(1240 - corner.x(), 394 + 40 - corner.y()));  // to 40 below the lowest block

        const kgt::Answers recorded = kgt::read_answer_list(lookup[3].toStdString());
        int unmarked = 0, checked = 0;
        for (const QString& entry : entries.mid(0, entries.size() - 2)) {
            const QStringList f = entry.split(',');
            // Only one-answer blocks are read, so the darkest cell can be taken as the marked
            // letter.
            if (f[0] != "DAXT")
                continue;
            const QStringList numbers = f[8].split('|');
            for (int k = 0; k < numbers.size(); ++k) {
                const std::string answer = recorded.at(numbers[k].toStdString());
                // 9999 is above any grey level, so the first cell always replaces it.
                int darkest = 9999;
                char letter = 0;
                for (int i = 0; i < 4; ++i) {
                    // The cell of question k, option i, in the picture.
                    const int x1 = f[1].toInt() - corner.x(), y1 = f[2].toInt() - corner.y();
                    // This follows the same layout rule as the first test: in layout "0" option i
                    // moves across by 40 and question k moves down by 26.
                    const QRect cell = f[7] == "0" ? QRect(x1 + i * 40, y1 + k * 26, 40, 26)
                                                   : QRect(x1 + k * 40, y1 + i * 26, 40, 26);
                    const int v = cell_grey(sheet, cell, 2);
                    if (v < darkest)
                        darkest = v, letter = char('A' + i);
                    // An option the student did not mark must read within 8 of the reference. With
                    // a reference of 235, anything from 227 to 243 passes.
                    if (answer.find(char('A' + i)) == std::string::npos) {
                        QVERIFY2(std::abs(v - reference) <= 8,
                            qPrintable(numbers[k] + QChar('A' + i) + " " + QString::number(v)));
                        ++unmarked;
                    }
                }
                // Blank and multi-letter answers are skipped here. Only a single recorded letter
                // can be matched against one darkest cell.
                if (answer.size() == 1) {
                    QCOMPARE(QString(QChar(letter)), QString::fromStdString(answer));
                    // The marked cell must be more than 30 darker than the reference.
                    QVERIFY(reference - darkest > 30);
                    ++checked;
                }
            }
        }
        // These lower bounds keep the test from passing when no blocks or answers are found at
        // all.
        QVERIFY(checked >= 5);
        QVERIFY(unmarked >= 18);
    }

    void onlyALeaderReadsTheBlocks()
    {
        TestServer t;
        // 张明 is not a subject leader, yet the refusal still comes back with status 200.
        const Fetched f = t.get(box_target(demo::kZhangMing));
        QCOMPARE(f.status, 200);
        // No ";": the client takes nothing for a block; the error phrase
        // makes it show the text.
        QVERIFY2(!f.text.contains(';') && f.text.contains("运行时错误"), qPrintable(f.text));
        // With the regions of subject 2 deleted, the leader's reply has no blocks and no error
        // phrase, so an empty layout is not reported as a fault.
        t.server().exec_sql("DELETE FROM sheet_regions WHERE subject_id = 2");
        const QString none = t.text(box_target(demo::kChenJing));
        QVERIFY2(!none.contains(';') && !none.contains("运行时错误"), qPrintable(none));
    }

    void theLookupOfTheObjectiveQuestionsHasFiveFields()
    {
        TestServer t;
        const QStringList f = t.text(st_target()).split('=');
        QCOMPARE(f.size(), 5);
        // The result id 67 comes first, then the second field, "1".
        QCOMPARE(f[0], QString("67,1"));
        QCOMPARE(f[1], QString("1\\26010101_00.txt"));
        QCOMPARE(score_in(f[2]), QString("37"));
        QCOMPARE(f[3], kScanned);
        QCOMPARE(f[4], QString("T1-B;T2-D;T3-A;T4-C;T5-A;T6-B;T7-AC;T8-BD;"));
        // A blank answer stays a row of its own.
        t.server().exec_sql("UPDATE results SET objective_answers = 'T1-B;T3-;' WHERE id = 67");
        QCOMPARE(t.text(st_target()).split('=').value(3), QString("T1-B;T2-;T3-;T4-;T5-;T6-;T7-;T8-;"));
    }

    // A save changes the answers it names, scores them again by the item
    // rules, and keeps the history; the next lookup shows it all.
    void aSaveStoresTheAnswersAndScoresThemAgain_data()
    {
        // Each row gives the save string, the stored answers the next lookup must show, and the
        // objective total the save must report.
        QTest::addColumn<QString>("kgt_str");
        QTest::addColumn<QString>("answers");
        QTest::addColumn<QString>("score");
        // Scanned: T1 wrong (0), T2-T6 right (25), T7 AC and T8 BD right (12).
        QTest::newRow("T1 put right") << "T1='B'"
                                      << "T1-B;T2-D;T3-A;T4-C;T5-A;T6-B;T7-AC;T8-BD;"
                                      << "42";
        // "CA" is stored as "AC", so the answers equal the scan and nothing counts as changed.
        QTest::newRow("letters in any order") << "T7='CA'" << kScanned << "37";
        // T7 is worth 6 in the scan. One right letter earns the partial 2, so 37 - 6 + 2 = 33.
        QTest::newRow("a partly right answer") << "T7='A'"
                                               << "T1-A;T2-D;T3-A;T4-C;T5-A;T6-B;T7-A;T8-BD;"
                                               << "33";
        // An extra letter or a wrong one scores 0 on T8: 37 - 6 = 31.
        QTest::newRow("one too many") << "T8='BCD'"
                                      << "T1-A;T2-D;T3-A;T4-C;T5-A;T6-B;T7-AC;T8-BCD;"
                                      << "31";
        QTest::newRow("a wrong letter") << "T8='BC'"
                                        << "T1-A;T2-D;T3-A;T4-C;T5-A;T6-B;T7-AC;T8-BC;"
                                        << "31";
        // Blanking T2 (5) and T7 (6) leaves 37 - 11 = 26.
        QTest::newRow("blanks") << "T2='',T7=''"
                                << "T1-A;T2-;T3-A;T4-C;T5-A;T6-B;T7-;T8-BD;"
                                << "26";
        // "DB" is stored as "BD". With T1 now right, T1 to T8 score 5 × 6 + 12 = 42.
        QTest::newRow("every question") << "T1='B',T2='D',T3='A',T4='C',T5='A',T6='B',T7='AC',T8='DB'"
                                        << "T1-B;T2-D;T3-A;T4-C;T5-A;T6-B;T7-AC;T8-BD;"
                                        << "42";
    }
    void aSaveStoresTheAnswersAndScoresThemAgain()
    {
        QFETCH(QString, kgt_str);
        QFETCH(QString, answers);
        QFETCH(QString, score);
        TestServer t;
        // The record number 67 follows the answers after a single ";".
        const QString reply = t.text(save_target(demo::kChenJing, kgt_str + ";67"));
        // The score only has to appear somewhere in the reply after the success marker.
        QVERIFY2(reply.startsWith("modify_kgt_ok") && reply.contains(score), qPrintable(reply));
        const QStringList f = t.text(st_target()).split('=');
        QCOMPARE(f.value(3), answers);
        QCOMPARE(score_in(f.value(2)), score);
        // For the "letters in any order" row the answers match the scan, so no editor is named and
        // no history row is written.
        const bool changed = answers != kScanned;
        QCOMPARE(f.value(2).contains("修改人：陈静"), changed);
        // When something changed there is exactly one history row, by teacher 5, going from the
        // scanned answers to the new ones at the new score. When nothing changed there are none.
        QCOMPARE(
            t.server().query_int("SELECT COUNT(*) FROM objective_corrections WHERE result_id = 67 AND teacher_id = 5 "
                                 "AND old_answers = '"
                + kScanned.toStdString() + "' AND new_answers = '" + answers.toStdString()
                + "' AND new_score = " + score.toStdString()),
            changed ? 1 : 0);
    }

    void eachSaveAddsToTheHistory()
    {
        TestServer t;
        // Making T1 right raises the total to 42. Changing it to 'C' makes it wrong again and
        // brings the total back to 37.
        QVERIFY(t.text(save_target(demo::kChenJing, "T1='B';67")).startsWith("modify_kgt_ok"));
        QVERIFY(t.text(save_target(demo::kChenJing, "T1='C';67")).startsWith("modify_kgt_ok"));
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM objective_corrections WHERE result_id = 67"), 2);
        // The second save's old answers and old score are the first save's new ones, so history is
        // chained rather than kept against the original scan.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM objective_corrections WHERE result_id = 67 "
                                      "AND old_answers LIKE 'T1-B;%' AND new_answers LIKE 'T1-C;%' AND old_score = 42 "
                                      "AND new_score = 37"),
            1);
    }

    // The sheet is the scan: a correction does not redraw it.
    void theSheetShowsTheAnswersAsScanned()
    {
        // Two separate stores, so the corrected sheet is compared against one that was never saved
        // to.
        TestServer plain;
        TestServer corrected;
        QVERIFY(corrected.text(save_target(demo::kChenJing, "T1='B',T7='C';67")).startsWith("modify_kgt_ok"));
        // The backslash is escaped as %5C here.
        const QString ref = "cj/net_down_st.asp?xx_id=1&ks_id=1&km_id=2&img_txt=1%5C26010101_00.txt";
        const QString before = plain.text(ref.toStdString());
        // The sheet comes back in base64 JPEG form with the five-comma tail.
        QVERIFY(before.startsWith("/9j/") && before.endsWith(",,,,,"));
        // The corrected server serves byte-for-byte the same sheet after changing T1 and T7.
        QCOMPARE(corrected.text(ref.toStdString()), before);
    }

    void aDemoResultWithoutASheetOfRecordGetsOneDrawn()
    {
        TestServer t;
        // Once result 67's stored sheet is cleared, the page still has to serve a picture rather
        // than a not-found reply.
        t.server().exec_sql("UPDATE results SET sheet_image = '' WHERE id = 67");
        QVERIFY(!sheet_of(t, "1%5C26010101_00.txt").isNull());
    }

    // The leader's reference that names no sheet is not found; one the
    // access check cannot place (or a subject she does not lead) is refused.
    void aSheetReferenceThatNamesNoSheetIsNotFound_data()
    {
        // "refused" rows must come back 403. All other rows must get the not-found text.
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("refused");
        // Class 2 and an unknown student pass the access check here and are only not found.
        QTest::newRow("another class") << "km_id=2&img_txt=2%5C26010101_00.txt" << false;
        QTest::newRow("no such student") << "km_id=2&img_txt=1%5C99999999_00.txt" << false;
        // An unknown subject, a parent folder or an empty class is refused outright.
        QTest::newRow("no such subject") << "km_id=9&img_txt=1%5C26010101_00.txt" << true;
        QTest::newRow("a parent folder") << "km_id=2&img_txt=1%5C..%5C26010101_00.txt" << true;
        QTest::newRow("no class") << "km_id=2&img_txt=%5C26010101_00.txt" << true;
    }
    void aSheetReferenceThatNamesNoSheetIsNotFound()
    {
        QFETCH(QString, query);
        QFETCH(bool, refused);
        TestServer t;
        const Fetched f = t.get("cj/net_down_st.asp?xx_id=1&ks_id=1&" + query.toStdString());
        if (refused) {
            QCOMPARE(f.status, 403);
            return;
        }
        QVERIFY2(f.text.startsWith("img_txt_file:") && f.text.endsWith(" not find!,,,,,"), qPrintable(f.text));
    }

    void aRefusedSaveStoresNothing_data()
    {
        QTest::addColumn<int>("teacher");
        QTest::addColumn<QString>("kgt_str");
        QTest::addColumn<QString>("why");
        // Every row but the first is sent by the leader, so each refusal comes from the string
        // itself.
        const int leader = demo::kChenJing;
        QTest::newRow("not a leader") << demo::kZhangMing << "T1='B';67"
                                      << "学科组长";
        // Question 9 exists but is not objective, and it gets the same reason as a question that
        // does not exist.
        QTest::newRow("a foreign key") << leader << "T99='B';67"
                                       << "没有第“99”题";
        QTest::newRow("a subjective question") << leader << "T9='B';67"
                                               << "没有第“9”题";
        QTest::newRow("a letter outside the options") << leader << "T1='E';67"
                                                      << "不是选项";
        QTest::newRow("a small letter") << leader << "T1='b';67"
                                        << "不是选项";
        // A repeated letter and a repeated question are refused with different phrases.
        QTest::newRow("a letter twice") << leader << "T7='AA';67"
                                        << "重复";
        QTest::newRow("a question twice") << leader << "T1='B',T1='C';67"
                                          << "两次";
        // An entry must be exactly T<n>='<letters>'. Missing quotes, a decoded blank or an empty
        // entry after a comma are each refused as a whole.
        QTest::newRow("no quotes") << leader << "T1=B;67"
                                   << "不是一道题的答案";
        QTest::newRow("a blank around") << leader << "T1='B'%20;67"
                                        << "不是一道题的答案";
        QTest::newRow("a trailing comma") << leader << "T1='B',;67"
                                          << "不是一道题的答案";
        // The record part must be exactly one number after one ";".
        QTest::newRow("no record") << leader << "T1='B'"
                                   << "答案串应为";
        QTest::newRow("two records") << leader << "T1='B';67;68"
                                     << "答案串应为";
        // Zero and negative record numbers are refused before any lookup.
        QTest::newRow("record 0") << leader << "T1='B';0"
                                  << "记录号";
        QTest::newRow("a negative record") << leader << "T1='B';-67"
                                           << "记录号";
        // Record 1 is not found among this subject's results, so it is refused as missing.
        QTest::newRow("another subject's record") << leader << "T1='B';1"
                                                  << "没有编号为 1 的成绩记录";
        QTest::newRow("no answers") << leader << ";67"
                                    << "没有任何试题";
        QTest::newRow("nothing") << leader << ""
                                 << "没有收到";
    }
    // Refusals still arrive with status 200. The error phrase and the row's reason are what mark
    // them.
    void aRefusedSaveStoresNothing()
    {
        QFETCH(int, teacher);
        QFETCH(QString, kgt_str);
        QFETCH(QString, why);
        TestServer t;
        const Fetched f = t.get(save_target(teacher, kgt_str));
        QCOMPARE(f.status, 200);
        QVERIFY2(!f.text.contains("modify_kgt_ok") && f.text.contains("运行时错误") && f.text.contains(why),
            qPrintable(f.text));
        // Nothing may be written: no history row, and result 67 keeps the scanned answers.
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM objective_corrections"), 0);
        QCOMPARE(t.server().query_int("SELECT COUNT(*) FROM results WHERE id = 67 AND objective_answers = '"
                     + kScanned.toStdString() + "'"),
            1);
    }

    // The shared cases of the item score, as the server's two readers of
    // stored answers give them: the lookup's objective total and the score
    // column of the report (question 8 of 数学 made multiple choice with
    // the case's key, full 4, partial 2; the student answers nothing else).
    void theItemRulesOnBothPages_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("score");
        // The rows come from the shared case table, each with an answer, a key and its expected
        // score.
        for (const auto& c : testsupport::kObjectiveItemCases)
            QTest::newRow(c.name) << QString::fromLatin1(c.answer) << QString::fromLatin1(c.key) << c.score;
    }
    void theItemRulesOnBothPages()
    {
        QFETCH(QString, answer);
        QFETCH(QString, key);
        QFETCH(double, score);
        TestServer t;
        // Question 8 is turned into a DXDX question with the case's key, full mark and partial
        // mark.
        t.server().exec_sql("UPDATE questions SET kind = 'DXDX', answer_key = '" + key.toStdString() + "', full_mark = "
            + std::to_string(testsupport::kCaseFull) + ", partial_mark = " + std::to_string(testsupport::kCasePartial)
            + " WHERE subject_id = 2 AND number = '8'");
        // Only T8 is stored, so every other question is blank and the objective total equals this
        // one item's score.
        t.server().exec_sql("UPDATE results SET objective_answers = 'T8-" + answer.toStdString()
            + ";' WHERE id = " + std::to_string(kResult));
        // QString::number writes 2.0 as "2", so both pages must print whole scores without a
        // decimal part.
        const QString expected = QString::number(score);

        const QStringList lookup = t.text(st_target()).split('=');
        QVERIFY2(lookup.size() >= 3, qPrintable(lookup.join('=')));
        QCOMPARE(score_in(lookup[2]), expected);

        const QString page = t.text("cj/cj_score.asp?ks_id=1&km_id=2&xx_id=1&u_id=" + std::to_string(demo::kChenJing));
        // The non-greedy capture takes each cell's content. Rows are found by splitting the page
        // on "<TR>".
        static const QRegularExpression cell(QStringLiteral("<TD[^>]*>(.*?)</TD>"));
        auto cells_of = [&](const QString& row) {
            QStringList out;
            for (auto m = cell.globalMatch(row); m.hasNext();)
                out << m.next().captured(1);
            return out;
        };
        const QStringList rows = page.split(QStringLiteral("<TR>"));
        qsizetype column = -1;
        QStringList student;
        for (const QString& row : rows) {
            const QStringList cells = cells_of(row);
            // The header row starting with 考号 gives the index of question 8's column.
            if (cells.value(0) == QStringLiteral("考号"))
                column = cells.indexOf(QStringLiteral("8"));
            if (cells.value(0) == QStringLiteral("26010101"))
                student = cells;
        }
        // The column must be above 0, because column 0 holds the 考号.
        QVERIFY2(column > 0 && !student.isEmpty(), qPrintable(page));
        QCOMPARE(student.value(column), expected);
    }
};

// Runs the slots without a GUI application. QImage decoding needs none.
QTEST_GUILESS_MAIN(ServerObjectivePagesTest)
#include "test_objective_pages.moc"
