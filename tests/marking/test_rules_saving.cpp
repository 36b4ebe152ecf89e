// The score string of both saves, the closed-exam message, the saved_ids
// reply and the progress bar.
#include "app/session.h"
#include "marking/requests.h"
#include "marking/saving.h"

#include <QTest>

using namespace marking;

class SavingTest : public QObject {
    Q_OBJECT
private slots:
    void manualSave()
    {
        // Each row gives the full mark, the score text, the work id and whether it is saved
        // already.
        const QList<SaveRow> rows {
            {"10", "7.5", "41", false}, {"8", "8", "42", false}, {"8", "", "43", false},  // not scored
            {"8", "6", "44", true},                                                       // saved already
            {"8", "abc", "45", false},                                                    // not a number
        };
        // Rows with an empty score, already saved or with a non-numeric score are skipped without
        // an error, so badRow stays 0.
        const ManualSave m = build_manual_save(rows);
        QCOMPARE(m.badRow, 0);
        // The score string opens with "0,;" and adds one "id,score;" pair per stored row, in row
        // order.
        QCOMPARE(m.fs_str, QStringLiteral("0,;41,7.5;42,8;"));
        QCOMPARE(m.workIds, (QStringList {"41", "42"}));

        // Nothing scored: "0,;" alone still goes out (and the next batch follows).
        QCOMPARE(build_manual_save({{"8", "", "43", false}}).fs_str, QStringLiteral("0,;"));
        // The automatic save, unlike the manual one, has no "0,;" opener, so nothing scored leaves
        // it empty.
        QVERIFY(build_auto_save({{"8", "", "43", false}}).elements.isEmpty());
    }

    void overFullStopsOnlyTheManualSave()
    {
        // Row 2 scores 8.5 against a full mark of 8 and row 3 scores 9 against 8.
        const QList<SaveRow> rows {{"10", "7", "41", false}, {"8", "8.5", "42", false}, {"8", "9", "43", false}};
        const ManualSave m = build_manual_save(rows);
        // badRow counts rows from 1, and the first over-full row stops the whole manual save: its
        // score string and ids are cleared.
        QCOMPARE(m.badRow, 2);
        QCOMPARE(m.message, QStringLiteral("第 2 行试题得分输入错误！请更正....."));
        QVERIFY(m.fs_str.isEmpty() && m.workIds.isEmpty());

        // The automatic save takes every scored row, over-full ones included.
        const AutoSave a = build_auto_save(rows);
        QCOMPARE(a.elements, QStringLiteral("41,7;42,8.5;43,9;"));
        QCOMPARE(a.workIds, (QStringList {"41", "42", "43"}));
        // Single precision: 7.7 is within a full mark of 7.7.
        QCOMPARE(build_manual_save({{"7.7", "7.7", "1", false}}).badRow, 0);
    }

    void addressesAndTexts()
    {
        app::Session s;
        s.Server_URL = "http://127.0.0.1:9090/";
        s.ks_id = "K7";
        s.KM_id = 3;
        s.User_ID = 40001;
        s.JS_Name = "张 老师";
        // The name is percent-encoded with the blank written as "+", while fs_str is inserted as
        // given.
        QCOMPARE(manual_save_url(s, "0,;41,7.5;"),
            QStringLiteral("http://127.0.0.1:9090/cj/net_save_fs.asp?ks_id=K7&km_id=3&js_id=40001"
                           "&js_name=%D5%C5+%C0%CF%CA%A6&fs_str=0,;41,7.5;"));
        // The automatic address adds auto_save=1 first and puts "0,;" before the elements, so
        // "41,7.5;" goes out as "0,;41,7.5;".
        QCOMPARE(auto_save_url(s, "41,7.5;"),
            QStringLiteral("http://127.0.0.1:9090/cj/net_save_fs.asp?auto_save=1&ks_id=K7&km_id=3&js_id=40001"
                           "&js_name=%D5%C5+%C0%CF%CA%A6&fs_str=0,;41,7.5;"));
        // The message lines are separated by "\r\r".
        QCOMPARE(closed_exam_message(),
            QStringLiteral("    本考试阅卷已经完成，对学生试题得分的修改不能保存！\r\r"
                           "    若需修改试题得分，请通知此次考试创建人开通阅卷功能。    "));
    }

    void markSaved_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QStringList>("ids");
        // A reply is used only when it carries "saved_ids="; an empty list after it still counts
        // as used.
        QTest::newRow("two ids") << "saved_ids=41,42" << true << QStringList {"41", "42"};
        QTest::newRow("none") << "saved_ids=" << true << QStringList {};
        QTest::newRow("other reply") << "error: not saved" << false << QStringList {};
        QTest::newRow("empty reply") << "" << false << QStringList {};
        // A trailing comma and the line end are dropped before the ids are read.
        QTest::newRow("trailing comma and line end") << "saved_ids=41,\r\n" << true << QStringList {"41"};
        // Ids are kept as text, so the leading zero of 041 survives.
        QTest::newRow("exact text, no number reading") << "saved_ids=041" << true << QStringList {"041"};
    }
    void markSaved()
    {
        QFETCH(QString, reply);
        QFETCH(bool, used);
        // No value means the reply was not a saved_ids reply at all, which differs from an empty
        // list.
        const std::optional<QStringList> ids = mark_saved(reply);
        QCOMPARE(ids.has_value(), used);
        if (used)
            QTEST(*ids, "ids");
    }

    // The manual save's reply of the reference server names what it stored.
    void savedIdsIn_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QStringList>("ids");
        // The list ends at the next ";", so refused_ids is not read as part of it.
        QTest::newRow("manual reply") << "save_ok;saved_ids=41,42;refused_ids=43;" << true << QStringList {"41", "42"};
        QTest::newRow("automatic reply") << "saved_ids=41" << true << QStringList {"41"};
        // An empty list is still a list: nothing was stored.
        QTest::newRow("none stored") << "save_ok;saved_ids=;refused_ids=41;" << true << QStringList {};
        QTest::newRow("no list") << "ok" << false << QStringList {};
    }
    void savedIdsIn()
    {
        QFETCH(QString, reply);
        QFETCH(bool, listed);
        const std::optional<QStringList> ids = saved_ids_in(reply);
        QCOMPARE(ids.has_value(), listed);
        if (listed)
            QTEST(*ids, "ids");
    }

    void progress_data()
    {
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("work");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("bar");
        // The label is done / work with two decimals: 3 / 8 is 37.50%, and the bar takes the
        // truncated whole percent, 37.
        QTest::newRow("3 of 8") << 3 << 8 << "37.50%" << 37;
        // With nothing done the bar shows 1, not 0, while the label reads 0.00%.
        QTest::newRow("none done: bar at its minimum") << 0 << 8 << "0.00%" << 1;
        QTest::newRow("all done") << 8 << 8 << "100.00%" << 100;
        // The workload is a rounded-up share: a teacher may mark past it.
        QTest::newRow("more than the work") << 12 << 8 << "100.00%" << 100;
        QTest::newRow("111 of a share of 99") << 111 << 99 << "100.00%" << 100;
        // 98 / 99 is 98.9899, giving the label 98.99% and the bar 98.
        QTest::newRow("98 of 99") << 98 << 99 << "98.99%" << 98;
        // Shares that single precision can't hold exactly: bar and label agree.
        QTest::newRow("29 of 100") << 29 << 100 << "29.00%" << 29;
        QTest::newRow("57 of 100") << 57 << 100 << "57.00%" << 57;
        // 1 / 3 is 33.333, so the label reads 33.33% and the bar 33.
        QTest::newRow("1 of 3") << 1 << 3 << "33.33%" << 33;
    }
    void progress()
    {
        QFETCH(int, done);
        QFETCH(int, work);
        const std::optional<ProgressValue> v = show_progress(done, work);
        QVERIFY(v);
        QTEST(v->label5, "label");
        QTEST(v->bar, "bar");
    }

    // A zero workload yields no value at all rather than a percentage.
    void progressWithoutWork() { QVERIFY(!show_progress(3, 0)); }
};

QTEST_GUILESS_MAIN(SavingTest)
#include "test_rules_saving.moc"
