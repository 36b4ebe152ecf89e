// The marking screen's pure rules: reply parsing, the list model, image
// names and replies, answer groups, the status box position.
#include "app/session.h"
#include "app/subject_cache.h"
#include "marking/answer_list_model.h"
#include "marking/buffer_rules.h"
#include "marking/feedback.h"
#include "marking/image_cache.h"
#include "marking/requests.h"
#include "marking/saving.h"
#include "marking/work_assignment.h"
#include "protocol_examples.h"
#include "ui/status_box.h"

#include <QFile>
#include <QFrame>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace marking;

namespace {

// The texts a list shows for one row.
QStringList shown(const AnswerRow& row, ListKind kind)
{
    // Each call builds a fresh model of the given kind and appends one row, so that row is always
    // row 1. Row numbers here start at 1: in the list tests, asking for row 2 after one append
    // gives empty text.
    AnswerListModel m(kind);
    m.appendRow(row);
    return m.rowTexts(1);
}

}  // namespace

// Each private slot is one test case. A slot named X_data adds the columns and rows that X reads
// back with QFETCH, and X runs once per row.
class MarkingRepliesTest : public QObject {
    Q_OBJECT
private slots:
    void assignment_data()
    {
        // The kind column holds an int, not the enum, so the test compares int(a.kind) against it.
        // The tags and captions are compared as whole lists, so their order counts too.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QStringList>("captions");
        // When both markers appear, the expected kind is NoSet, so the parser must look for no_set
        // before it settles on no_work.
        QTest::newRow("both markers: no_set wins")
            << "no_work no_set" << int(Assignment::NoSet) << QStringList() << QStringList();
        QTest::newRow("no_work") << "no_work" << int(Assignment::NoWork) << QStringList() << QStringList();
        // The "th," prefix gives ByQuestion. Each comma item becomes a tag, and its caption wraps
        // the number, so "3" gets the caption 第3题.
        QTest::newRow("questions") << "th,3,5," << int(Assignment::ByQuestion) << QStringList {"3", "5"}
                                   << QStringList {"第3题", "第5题"};
        // Text after the first '|' in a question item is dropped from both the tag and the
        // caption.
        QTest::newRow("question with |") << "th,3|x|y," << int(Assignment::ByQuestion) << QStringList {"3"}
                                         << QStringList {"第3题"};
        // In a "bj" item, the part before '|' is the tag and the part after it leads the caption.
        // For example, "12|A" gives the tag "12" and the caption "A班".
        QTest::newRow("classes") << "bj,12|A,13|B," << int(Assignment::ByClass) << QStringList {"12", "13"}
                                 << QStringList {"A班", "B班"};
        // The prefix match is case-sensitive: "TH" is not "th", and an unrecognised prefix is read
        // as by-class.
        QTest::newRow("unknown kind is by class")
            << "TH,12|A," << int(Assignment::ByClass) << QStringList {"12"} << QStringList {"A班"};
        // With no '|', the caption is just the suffix, with no class name in front.
        QTest::newRow("class without a name")
            << "bj,12," << int(Assignment::ByClass) << QStringList {"12"} << QStringList {"班"};
        // An empty reply gets the same ByClass default as an unknown prefix, with no items.
        QTest::newRow("empty") << "" << int(Assignment::ByClass) << QStringList() << QStringList();
        // Empty items, blank items and items whose id part before '|' is empty are all skipped.
        // That leaves exactly 3 and 5 here.
        QTest::newRow("empty items are no selectors") << "th,3,,|x, ,5,," << int(Assignment::ByQuestion)
                                                      << QStringList {"3", "5"} << QStringList {"第3题", "第5题"};
        // An item with a name but no id is dropped, and the items after it are still read.
        QTest::newRow("class without an id")
            << "bj,|A,13|B," << int(Assignment::ByClass) << QStringList {"13"} << QStringList {"B班"};
    }
    void assignment()
    {
        QFETCH(QString, reply);
        QFETCH(int, kind);
        QFETCH(QStringList, tags);
        QFETCH(QStringList, captions);
        const Assignment a = parse_assignment(reply);
        QCOMPARE(int(a.kind), kind);
        QStringList gotTags, gotCaptions;
        for (const auto& s : a.items) {
            gotTags << s.tag;
            gotCaptions << s.caption;
        }
        QCOMPARE(gotTags, tags);
        QCOMPARE(gotCaptions, captions);
    }

    // recs is a progress record followed by one answer record. rest is expected to be everything
    // before "work_end", so the batch parser can still read those records.
    void workEnd_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("taskType");
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("rest");
        const QString recs = "0,8,45,12,540,300,2,16,3,0;41,9,张三,3,10,1001,0.001,0,1,12;";
        // With two selections in the trailer, the status says they cannot be marked together.
        // Whether any records came before does not matter.
        QTest::newRow("two questions") << recs + "work_end;3,5"
                                       << "TH"
                                       << "3,5"
                                       << "无法同时批阅 3,5题了，请单独批阅某试题。" << recs;
        QTest::newRow("one question done") << recs + "work_end;3"
                                           << "TH"
                                           << "3"
                                           << "第3题已上传的试题已批阅完成。" << recs;
        // For task type BJ, the status names the class with the text passed to work_end_status
        // ("A班"), not the id "12".
        QTest::newRow("class done") << recs + "work_end;12"
                                    << "BJ"
                                    << "12"
                                    << "A班已上传的试题已批阅完成。" << recs;
        // When nothing comes before work_end, rest is empty. The status then says the images are
        // not uploaded yet, instead of "done".
        QTest::newRow("nothing uploaded yet") << "work_end;3"
                                              << "TH"
                                              << "3"
                                              << "第3题图片还没有上传，请等待。"
                                              << "";
        QTest::newRow("class not uploaded") << "work_end;12"
                                            << "BJ"
                                            << "12"
                                            << "A班图片还没有上传，请等待。"
                                            << "";
        // Blanks around the selection are trimmed, so " 3 " is read as "3".
        QTest::newRow("blanks around the selection") << recs + "work_end; 3 "
                                                     << "TH"
                                                     << "3"
                                                     << "第3题已上传的试题已批阅完成。" << recs;
        // A trailer with no ';' and no selection falls back to the current selection handed to
        // parse_work_end, here "7".
        QTest::newRow("work_end without ;") << recs + "work_end"
                                            << "TH"
                                            << "7"
                                            << "第7题已上传的试题已批阅完成。" << recs;
        // Nothing left to hand out, but others still mark some of it.
        QTest::newRow("others still marking") << recs + "work_end;14;held=17"
                                              << "TH"
                                              << "14"
                                              << "第14题已上传的试题都已分发，其余 17 道正由其他老师批阅。" << recs;
        // A trailing ';' after the held count is tolerated.
        QTest::newRow("class, others still marking") << recs + "work_end;12;held=3;"
                                                     << "BJ"
                                                     << "12"
                                                     << "A班已上传的试题都已分发，其余 3 道正由其他老师批阅。" << recs;
        // held=0 counts as nobody else marking, so the plain "done" status comes back.
        QTest::newRow("none held") << recs + "work_end;14;held=0"
                                   << "TH"
                                   << "14"
                                   << "第14题已上传的试题已批阅完成。" << recs;
    }
    void workEnd()
    {
        QFETCH(QString, reply);
        QFETCH(QString, taskType);
        QFETCH(QString, selection);
        QFETCH(QString, status);
        QFETCH(QString, rest);
        // "7" is the screen's current selection, named when the trailer has none.
        const WorkEnd e = parse_work_end(reply, "7");
        // Every row has work_end in it, so present must be true in each case.
        QVERIFY(e.present);
        QCOMPARE(e.finished, selection);
        QCOMPARE(work_end_status(e, taskType, "A班"), status);
        QCOMPARE(e.rest, rest);
    }

    void batchRows()
    {
        // The first record is the progress line and is kept whole as a string. Each later record
        // becomes one row.
        const Batch b = parse_batch("0,8,45,12,540,300,2,16,3,1;"
                                    "41,9,张三,3,10,1001,0.001,0,1,12;"
                                    "42,9,张三,5,8,1001,0,1,1,12;"
                                    "43,10,李四,3,10,1002,abc,0;");
        QVERIFY(b.hasProgress);
        QCOMPARE(b.progress, QString("0,8,45,12,540,300,2,16,3,1"));
        QCOMPARE(b.rows.size(), 3);
        QCOMPARE(shown(b.rows.at(0), ListKind::Buffer),
            (QStringList {"1", "3", "10", "", "张三", "1001", "41", "0", "9", "0", "1", "12"}));
        // A plain "0" is a real score of zero, unlike "0.001". Its flag of 1 makes the row saved.
        QCOMPARE(b.rows.at(1).score, QString("0"));
        QVERIFY(b.rows.at(1).saved);
        QCOMPARE(b.rows.at(2).score, QString("abc"));  // not a number: shown as it stands
        QCOMPARE(b.rows.at(2).xxId, QString(""));      // short record: missing fields empty
        // The short record's flag is "0", so it is unsaved. Its missing downed field reads as
        // false.
        QVERIFY(!b.rows.at(2).saved && !b.rows.at(2).downed);
        // A reply that holds only the progress record has progress but no rows.
        QVERIFY(parse_batch("0,8,45,12,540,300,2,16,3,0;").rows.isEmpty());
        QVERIFY(!parse_batch("").hasProgress);
        // Text that does not read as a progress record leaves hasProgress false.
        QVERIFY(!parse_batch("garbage").hasProgress);
    }

    void workedRows()
    {
        const auto rows = parse_worked("41,9,张三,3,10,1001,7.5,1,2026-12-10 08:00,1,12;");
        QCOMPARE(rows.size(), 1);
        // The worked kind places its columns its own way: the candidate number comes before the
        // name, and the marking time sits in column 7.
        QCOMPARE(shown(rows.at(0), ListKind::Worked),
            (QStringList {"1", "3", "10", "7.5", "1001", "张三", "2026-12-10 08:00", "1", "9", "41", "1", "12"}));
        QVERIFY(parse_worked("no records").isEmpty());
    }

    // "提交组长": the request, what the reply settles, which rows may go.
    void passToTheLeader()
    {
        app::Session s;
        s.Server_URL = "http://h/";
        s.ks_id = "7";
        s.KM_id = 2;
        s.User_ID = 5;
        // The query fields come from the session in a fixed order: ks_id, km_id, js_id, then
        // work_id and reason. The reason is percent-encoded, and its blank is written as '+'.
        QCOMPARE(pass_url(s, "41", "字迹 无法辨认"),
            QString(
                "http://h/cj/net_pass.asp?ks_id=7&km_id=2&js_id=5&work_id=41&reason=%D7%D6%BC%A3+%CE%DE%B7%A8%B1%E6%C8%CF"));
        // An empty reason still sends the reason= key, with no value.
        QCOMPARE(pass_url(s, "41", ""), QString("http://h/cj/net_pass.asp?ks_id=7&km_id=2&js_id=5&work_id=41&reason="));

        // A reply starting "pass_ok;" is ok, and the work id is the text after the ';'.
        QCOMPARE(pass_reply("pass_ok;5").workId, QString("5"));
        QVERIFY(pass_reply("pass_ok;5").ok);
        // Any other text is not ok, including an error page and an empty reply.
        QVERIFY(!pass_reply("提交失败（运行时错误）：这份答卷没有分给你，或已经评完。").ok);
        QVERIFY(!pass_reply("").ok);

        // An empty refusal means the row may be passed. A row that already has a score, or is
        // already held, gets a refusal text.
        QVERIFY(pass_refusal({.workId = "41"}).isEmpty());
        QVERIFY(!pass_refusal({.score = "4", .workId = "41"}).isEmpty());
        QVERIFY(!pass_refusal({.workId = "41", .held = Held::FaultyImage}).isEmpty());
        // With no reason, the caption is just the button text. With a reason, the reason follows a
        // full-width colon.
        QCOMPARE(pass_caption(""), QString("提交组长"));
        QCOMPARE(pass_caption("字迹无法辨认"), QString("提交组长：字迹无法辨认"));
    }

    // A held answer shows "问题卷" and its reason, and keeps no score.
    void heldRowsShown()
    {
        AnswerListModel m(ListKind::Buffer);
        m.appendRow({.rowNo = 1, .question = "3", .workId = "41"});
        // The spy is attached after appendRow, so only the change made by setHeld is counted.
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        m.setHeld(1, Held::Passed, "提交组长：字迹无法辨认");
        QCOMPARE(changed.size(), 1);
        // The score cell shows 问题卷 while the row's stored score stays empty.
        QCOMPARE(m.text(1, Col::Score), QString("问题卷"));
        QVERIFY(m.row(1).score.isEmpty());
        // column() counts from 1 but model indexes count from 0, hence the -1. The held reason
        // appears as the score cell's tool tip.
        const QModelIndex score = m.index(0, m.column(Col::Score) - 1);
        QCOMPARE(m.data(score, Qt::ToolTipRole).toString(), QString("提交组长：字迹无法辨认"));
        QVERIFY(m.data(score, Qt::ForegroundRole).isValid());
        // A held row also gets a foreground colour in its first cell, not only in the score cell.
        QVERIFY(!m.data(m.index(0, 0), Qt::ForegroundRole).isNull());
    }

    // Only a flag that reads as the number 0 is a score the server lacks.
    void flags()
    {
        // Only text that reads as the number zero is unsaved: "0", " 0", "0.0" and "-0" all
        // qualify. "0x" does not read as a number, so it counts as saved, as do empty and
        // non-numeric text.
        for (const char* unsaved : {"0", " 0", "0.0", "-0"})
            QVERIFY2(!flag_saved(unsaved), unsaved);
        for (const char* saved : {"1", "2", "", "x", "0x"})
            QVERIFY2(flag_saved(saved), saved);
    }

    void listModel()
    {
        AnswerListModel m(ListKind::Buffer);
        // The buffer kind has 12 columns. column() returns a 1-based position, or 0 for a column
        // this kind lacks.
        QCOMPARE(m.columns(), 12);
        QCOMPARE(m.column(Col::Score), 4);
        QCOMPARE(m.column(Col::MarkedAt), 0);  // the buffer list has no marking time
        // The worked list spells and places the same columns its own way.
        AnswerListModel w(ListKind::Worked);
        // The same logical column gets a different header per kind, and the candidate column sits
        // one place further left in the worked list.
        QCOMPARE(w.header(w.column(Col::CjId)), QString("CJ_ID"));
        QCOMPARE(m.header(m.column(Col::CjId)), QString("cj_id"));
        QCOMPARE(w.column(Col::Candidate), 5);
        QCOMPARE(m.column(Col::Candidate), 6);
        m.appendRow({.rowNo = 1, .question = "3"});
        // The downed state shows as "0" or "1".
        QCOMPARE(m.text(1, marking::Col::Downed), QString("0"));
        m.setDowned(1, true);
        QCOMPARE(m.text(1, marking::Col::Downed), QString("1"));
        QCOMPARE(m.text(1, marking::Col::Question), QString("3"));
        // A row number past the end gives empty text and a default row instead of failing.
        QCOMPARE(m.text(2, marking::Col::Question), QString());  // no such row
        QVERIFY(!m.row(2).downed && m.row(2).question.isEmpty());
        // Setting downed on a row past the end changes nothing.
        m.setDowned(5, true);  // ignored
        // Widths and hidden flags are looked up by 1-based column. For the buffer kind, column 7,
        // which holds the work id, is hidden.
        QCOMPARE(m.width(5), 1000);
        QCOMPARE(m.hidden(7), true);
    }

    // Many rows marked at once are one change to the views, spanning only
    // the rows that changed; rows out of range are passed over.
    void listModelManyRows()
    {
        AnswerListModel m(ListKind::Buffer);
        for (int i = 0; i < 5; ++i)
            m.appendRow({.rowNo = i + 1});
        // Row 2 is downed before the spy starts, so the batch call below only changes rows 3 and
        // 4.
        m.setDowned(2, true);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        // Rows 9 and 0 are out of range and skipped. The single dataChanged covers rows 3 to 4,
        // which are model rows 2 to 3.
        m.setDowned({2, 3, 4, 9, 0}, true);
        QCOMPARE(changed.size(), 1);
        const int col = m.column(Col::Downed) - 1;
        QCOMPARE(changed.at(0).at(0).toModelIndex(), m.index(2, col));
        QCOMPARE(changed.at(0).at(1).toModelIndex(), m.index(3, col));
        for (int row = 1; row <= 5; ++row)
            QCOMPARE(m.row(row).downed, row >= 2 && row <= 4);
        // Rows that already have the value produce no signal at all.
        m.setDowned({2, 3}, true);  // nothing new: no change told
        QCOMPARE(changed.size(), 1);
    }

    void imageNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("missing");
        // The missing name is the text between "img_txt_file:" and "not find!", with its trailing
        // blank kept.
        QTest::newRow("name and blank kept") << "img_txt_file:12\\1001_3.txt not find!"
                                             << "12\\1001_3.txt ";
        // Without "not find!", or without the marker, the result is the placeholder 未知文件.
        QTest::newRow("no not find!") << "img_txt_file:12\\1001_3.txt"
                                      << "未知文件";
        QTest::newRow("no marker") << "nothing here"
                                   << "未知文件";
        // The marker with nothing before "not find!" gives an empty name, not the placeholder.
        QTest::newRow("nothing between") << "img_txt_file not find!"
                                         << "";
    }
    void imageNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, missing);
        QCOMPARE(img_txt_missing(text), missing);
    }

    void imageReplyAndRefs()
    {
        // The separator is five commas, and data is the text before it. Four commas are not a
        // separator.
        const ImageReply r = parse_image_reply("TWFu,,,,,tail");
        QVERIFY(r.hasSeparator);
        QCOMPARE(r.data, QString("TWFu"));
        QVERIFY(!r.notFound);
        QVERIFY(!parse_image_reply("TWFu,,,,").hasSeparator);
        // notFound is set when the data holds the server's not-find text.
        QVERIFY(parse_image_reply("img_txt_file:x not find!,,,,,").notFound);
        // The server ref is class\candidate_question.txt, with a backslash. The image name keeps
        // the file part and swaps .txt for .gif.
        QCOMPARE(server_ref("12", "1001", "3"), QString("12\\1001_3.txt"));
        QCOMPARE(image_name_of_ref("12\\1001_3.txt"), QString("1001_3.gif"));
        // The message puts the name taken from the reply inside the brackets, with the blank
        // before "not find!" kept.
        QCOMPARE(not_found_message("img_txt_file:a not find!"),
            QString("在服务器中没有找到此试题的图片文件[Server img_txt_file: a ]"));
    }

    void cachePaths()
    {
        QTemporaryDir dir;
        app::SubjectCache c(dir.path(), "7", 2);
        QVERIFY(c.make_cache_dirs());
        // The cache folder is root/ks_data/<ks_id>/<km_id>.
        QCOMPARE(c.folder(), dir.path() + "/ks_data/7/2");
        QCOMPARE(c.path_of("1001_3.gif"), dir.path() + "/ks_data/7/2/1001_3.gif");
        // path_of returns empty for any name with "..", '/' or '\\', so a name can only point
        // straight into the folder.
        QCOMPARE(c.path_of("../1001_3.gif"), QString());
        QCOMPARE(c.path_of("a/b.gif"), QString());
        QCOMPARE(c.path_of("a\\b.gif"), QString());
        // A ks_id with ".." makes the whole cache invalid: no folders are made and no paths are
        // given.
        app::SubjectCache bad(dir.path(), "../x", 2);
        QVERIFY(!bad.valid());
        QVERIFY(!bad.make_cache_dirs());
        QCOMPARE(bad.path_of("1001_3.gif"), QString());
    }

    void usableFile_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<bool>("ok");
        // The threshold is 50 bytes. A file of 50 bytes or fewer counts as unusable and is fetched
        // again, while 51 bytes is enough.
        QTest::newRow("50 bytes: fetched again") << 50 << false;
        QTest::newRow("51 bytes: used") << 51 << true;
        QTest::newRow("missing") << -1 << false;
    }
    void usableFile()
    {
        QFETCH(int, bytes);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        const QString path = dir.filePath("a_1.gif");
        // A byte count of -1 means no file is written, which tests a missing file.
        if (bytes >= 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(bytes, 'x'));
        }
        QCOMPARE(img_file_ok(path), ok);
    }

    // The marking pages' examples, as the server writes them: the screen's
    // requests are built as the examples ask, and its parsers read the replies.
    void protocolExamples()
    {
        using testsupport::protocol_example;
        // Every session id is 1 so that each built URL equals the example's target exactly, after
        // the server address.
        app::Session s;
        s.Server_URL = QStringLiteral("http://h/");
        s.ks_id = QStringLiteral("1");
        s.KM_id = 1;
        s.User_ID = 1;
        QCOMPARE(get_work_url(s), "http://h/" + protocol_example("work by question").target());
        QCOMPARE(user_work_url(s, "13,14"), "http://h/" + protocol_example("batch").target());
        QCOMPARE(user_worked_url(s), "http://h/" + protocol_example("worked list").target());
        // The image request takes the question "1" and the server ref, with its backslash.
        QCOMPARE(down_st_url(s, "1", "1\\26010101_13.txt"), "http://h/" + protocol_example("image").target());

        const Assignment byQuestion = parse_assignment(protocol_example("work by question").reply);
        QCOMPARE(byQuestion.kind, Assignment::ByQuestion);
        QCOMPARE(byQuestion.items.size(), 2);
        QCOMPARE(byQuestion.items.at(1).caption, QString("第14题"));
        const Assignment byClass = parse_assignment(protocol_example("work by class").reply);
        QCOMPARE(byClass.kind, Assignment::ByClass);
        QCOMPARE(byClass.items.at(1).tag, QString("2"));
        QCOMPARE(parse_assignment(protocol_example("no work").reply).kind, Assignment::NoWork);
        QCOMPARE(parse_assignment(protocol_example("no work set").reply).kind, Assignment::NoSet);

        const Batch batch = parse_batch(protocol_example("batch").reply);
        QVERIFY(batch.hasProgress);
        QCOMPARE(batch.rows.size(), 20);
        AnswerListModel list(ListKind::Buffer);
        list.appendRow(batch.rows.first());
        // The first example row's fields land in their columns. Its score of 0.001 shows as empty.
        QCOMPARE(list.text(1, Col::Candidate), QString("26010101"));
        QCOMPARE(list.text(1, Col::Question), QString("13"));
        QCOMPARE(list.text(1, Col::FullMark), QString("4"));
        QCOMPARE(list.text(1, Col::Score), QString());  // "0.001": not scored yet
        QCOMPARE(list.text(1, Col::WorkId), QString("1"));
        const WorkEnd end = parse_work_end(protocol_example("batch last").reply, "15");
        // recordsBefore marks that answer records came before work_end. finished comes from the
        // trailer, not from the fallback "15".
        QVERIFY(end.present && end.recordsBefore);
        QCOMPARE(end.finished, QString("15"));
        // The records before the trailer still parse as a batch of 6 rows.
        QCOMPARE(parse_batch(end.rest).rows.size(), 6);

        QCOMPARE(parse_worked(protocol_example("worked list").reply).size(), 2);
        const ImageReply missing = parse_image_reply(protocol_example("image not found").reply);
        QVERIFY(missing.notFound);
        QCOMPARE(img_txt_missing(missing.data), QString("3\\26010101_13.txt "));  // up to "not find!"
        // The manual save and the automatic save examples both yield the saved ids 3 and 8,
        // through their separate readers.
        QCOMPARE(saved_ids_in(protocol_example("save").reply), std::optional<QStringList>(QStringList {"3", "8"}));
        QCOMPARE(marking::mark_saved(protocol_example("auto save").reply),
            std::optional<QStringList>(QStringList {"3", "8"}));
    }

    void groups()
    {
        AnswerListModel m(ListKind::Buffer);
        const auto row = [](int no, const char* question, const char* candidate) {
            // All rows are in class 12, so every ref starts with "12\".
            return AnswerRow {.rowNo = no, .question = question, .candidate = candidate, .bjId = "12"};
        };
        m.appendRow(row(1, "5", "1000"));  // group cut off at the top
        m.appendRow(row(2, "3", "1001"));
        m.appendRow(row(3, "5", "1001"));
        m.appendRow(row(4, "3", "1002"));  // cut short at the end

        // Clicking row 3 (candidate 1001, question 5) walks back to row 2, which holds question 3
        // for the same candidate. The group is rows 2–3, with refs and names in question order.
        const AnswerGroup g = group_for_click(m, 3, "3,5");
        QVERIFY(g.complete);
        QCOMPARE(g.first, 2);
        QCOMPARE(g.refs, (QStringList {"12\\1001_3.txt", "12\\1001_5.txt"}));
        QCOMPARE(g.names, (QStringList {"1001_3.gif", "1001_5.gif"}));
        // Row 1 has question 5, but there is no question-3 row for candidate 1000 above it.
        QVERIFY(!group_for_click(m, 1, "3,5").complete);  // no first question above
        // Row 4 has question 3, but no question-5 row follows it.
        QVERIFY(!group_for_click(m, 4, "3,5").complete);  // group cut short
        // group_at does not walk back: the row it is given must be the group's first row.
        QVERIFY(!group_at(m, 3, "3,5").complete);         // not the group's first row
        QVERIFY(group_at(m, 2, "3,5").complete);
        // With the single question "5", row 1 alone is a complete group of one.
        QCOMPARE(group_at(m, 1, "5").names, QStringList {"1000_5.gif"});
        // Row numbers 0 and 9 fall outside the list, so no group is formed.
        QVERIFY(!group_at(m, 0, "5").complete);
        QVERIFY(!group_at(m, 9, "5").complete);
    }

    void doneLabel()
    {
        // Only the number after 完成量: is replaced by the given count. Empty text stays empty.
        QCOMPARE(done_label("已传试题:16道；完成量:3道", 5), QString("已传试题:16道；完成量:5道"));
        QCOMPARE(done_label("", 5), QString(""));
    }

    void statusBoxPosition()
    {
        // position depends only on the rect and the box width, so it can be checked without a
        // widget. show_status then places the frame at the same point.
        QCOMPARE(ui::StatusBox::position(QRect(300, 50, 800, 600), 500), QPoint(400, 200));
        QWidget host;
        host.resize(1400, 900);
        ui::StatusBox box(&host);
        box.frame()->resize(500, 60);
        box.show_status(true, "正在读取", QRect(300, 50, 800, 600));
        QCOMPARE(box.frame()->pos(), QPoint(400, 200));
        // The shadow sits 10 pixels right of and below the frame, with the same size.
        QCOMPARE(box.shadow()->pos(), QPoint(410, 210));
        QCOMPARE(box.shadow()->size(), box.frame()->size());
        QVERIFY(box.isShown());
        QCOMPARE(box.text(), QString("正在读取"));
        // Hiding the status takes down both the frame and its shadow.
        box.show_status(false, " ", QRect(0, 0, 100, 100));
        QVERIFY(!box.isShown());
        QVERIFY(box.shadow()->isHidden());
    }
};

// QTEST_MAIN supplies main() and runs every slot in turn. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(MarkingRepliesTest)
#include "test_marking_replies.moc"
