// The server's pure rules, each read the same by every page and by the
// access check.
#include "domain/double_marking.h"
#include "domain/image_ref.h"
#include "domain/text.h"

#include <QTest>

using namespace velmora::domain;

class ServerDomainTest : public QObject {
    Q_OBJECT

private slots:
    // Double marking: what the marks given so far make of an answer.
    void markDecisions_data()
    {
        QTest::addColumn<QList<double>>("marks");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<double>("step");
        QTest::addColumn<bool>("third");  // a third teacher may mark it
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("final");
        using D = MarkDecision;
        // A single mark is never final; the expected score is ignored unless the kind is Final.
        QTest::newRow("one mark waits") << QList<double> {5} << 2.0 << 1.0 << true << int(D::NeedMore) << 0.0;
        QTest::newRow("equal") << QList<double> {5, 5} << 0.0 << 1.0 << true << int(D::Final) << 5.0;
        // The mean 3.5 with step 1 rounds half up to 4.
        QTest::newRow("mean, half up to the step")
            << QList<double> {3, 4} << 1.0 << 1.0 << true << int(D::Final) << 4.0;
        // The mean 3.25 lies halfway between 3 and 3.5 on the 0.5 step and rounds up to 3.5.
        QTest::newRow("half points: 3.25 up to 3.5")
            << QList<double> {3, 3.5} << 1.0 << 0.5 << true << int(D::Final) << 3.5;
        QTest::newRow("half points: a whole mean stays")
            << QList<double> {3, 5} << 2.0 << 0.5 << true << int(D::Final) << 4.0;
        // The gap 5 − 2 = 3 equals the tolerance, which still counts as agreement; the mean 3.5
        // rounds to 4.
        QTest::newRow("exactly the tolerance agrees")
            << QList<double> {2, 5} << 3.0 << 1.0 << true << int(D::Final) << 4.0;
        // 0.1 + 0.2 is not exactly 0.3 as a double; the gap to 0.6 must still count as within 0.3
        // and the mean 0.45 must still round half up to 0.5.
        QTest::newRow("decimal noise is no disagreement")
            << QList<double> {0.1 + 0.2, 0.6} << 0.3 << 0.1 << true << int(D::Final) << 0.5;
        // A gap of 7 exceeds 3, so a third mark is needed while a third teacher may give it.
        QTest::newRow("beyond: a third teacher")
            << QList<double> {2, 9} << 3.0 << 1.0 << true << int(D::NeedMore) << 0.0;
        // The same gap with no third teacher goes straight to the leader.
        QTest::newRow("beyond, no third teacher: the leader")
            << QList<double> {2, 9} << 3.0 << 1.0 << false << int(D::Arbitrate) << 0.0;
        // The gaps are 7, 6 and 1; 9 and 8 are closest, and their mean 8.5 rounds up to 9.
        QTest::newRow("third: the closest pair")
            << QList<double> {2, 9, 8} << 3.0 << 1.0 << true << int(D::Final) << 9.0;  // 8.5 up
        // The gaps 2–5 and 8–5 tie at 3; the higher mean, 6.5, wins over 3.5 and rounds up to 7.
        QTest::newRow("third: a tie goes to the higher mean")
            << QList<double> {2, 8, 5} << 3.0 << 1.0 << true << int(D::Final) << 7.0;  // 6.5 over 3.5
        // The gaps are 10, 5 and 5, none within 2, so the leader decides.
        QTest::newRow("third: no pair within")
            << QList<double> {0, 10, 5} << 2.0 << 1.0 << true << int(D::Arbitrate) << 0.0;
    }
    void markDecisions()
    {
        QFETCH(QList<double>, marks);
        QFETCH(double, tolerance);
        QFETCH(double, step);
        QFETCH(bool, third);
        QFETCH(int, kind);
        QFETCH(double, final);
        const MarkDecision d = decide_marks(std::vector<double>(marks.begin(), marks.end()), tolerance, step, third);
        QCOMPARE(int(d.kind), kind);
        // The score only means something when the decision is Final.
        if (d.kind == MarkDecision::Final)
            QCOMPARE(d.score, final);
    }

    // A score on the question's step, read as the decimal it spells.
    void scoresOnTheStep_data()
    {
        QTest::addColumn<QString>("score");
        QTest::addColumn<double>("step");
        QTest::addColumn<bool>("on");
        QTest::newRow("whole on 1") << "7" << 1.0 << true;
        QTest::newRow("trailing zeros") << "7.00" << 1.0 << true;
        QTest::newRow("half on 1") << "7.5" << 1.0 << false;
        QTest::newRow("half on 0.5") << "7.50" << 0.5 << true;
        // ".5" with no whole part is accepted as a half.
        QTest::newRow("no whole part") << ".5" << 0.5 << true;
        QTest::newRow("zero") << "0" << 0.5 << true;
        QTest::newRow("quarter on 0.5") << "3.25" << 0.5 << false;
        // The score is judged as the decimal it spells, so a tiny tail off the step is refused
        // instead of being lost to rounding.
        QTest::newRow("a hair off") << "3.0000000001" << 1.0 << false;
        QTest::newRow("quarters") << "12.75" << 0.25 << true;
        QTest::newRow("off the quarters") << "12.7" << 0.25 << false;
        // A step of 0 puts no limit on the score.
        QTest::newRow("no step") << "3.125" << 0.0 << true;
    }
    void scoresOnTheStep()
    {
        QFETCH(QString, score);
        QFETCH(double, step);
        QFETCH(bool, on);
        // score_on_step sits in the velmora namespace, not in domain.
        QCOMPARE(velmora::score_on_step(score.toStdString(), step), on);
    }

    // An image reference is placed the same way everywhere: a candidate
    // number may hold "_", the question is what follows the last one.
    void imageReferences_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("cls");
        QTest::addColumn<QString>("kh");
        QTest::addColumn<QString>("th");
        // A reference is "class\\candidate_question.txt", split at the last underscore.
        QTest::newRow("plain") << "12\\26010101_13.txt" << true << 12 << "26010101"
                               << "13";
        QTest::newRow("the objective sheet") << "1\\26010101_00.txt" << true << 1 << "26010101"
                                             << "00";
        // Only the last underscore separates the question, so the candidate keeps its own.
        QTest::newRow("underscore in the candidate") << "3\\2026_0101_16.txt" << true << 3 << "2026_0101"
                                                     << "16";
        QTest::newRow("letters and dashes") << "3\\A-17b_16-1.txt" << true << 3 << "A-17b"
                                            << "16-1";
        QTest::newRow("no class") << "\\26010101_13.txt" << false << 0 << ""
                                  << "";
        QTest::newRow("class zero") << "0\\26010101_13.txt" << false << 0 << ""
                                    << "";
        QTest::newRow("class not a number") << "x\\26010101_13.txt" << false << 0 << ""
                                            << "";
        QTest::newRow("no question") << "1\\26010101_.txt" << false << 0 << ""
                                     << "";
        QTest::newRow("no candidate") << "1\\_13.txt" << false << 0 << ""
                                      << "";
        QTest::newRow("no underscore") << "1\\2601010113.txt" << false << 0 << ""
                                       << "";
        QTest::newRow("not .txt") << "1\\26010101_13.jpg" << false << 0 << ""
                                  << "";
        QTest::newRow("a parent folder") << "1\\..\\26010101_13.txt" << false << 0 << ""
                                         << "";
        QTest::newRow("two dots") << "1\\a..b_13.txt" << false << 0 << ""
                                  << "";
        QTest::newRow("a slash") << "1\\a/b_13.txt" << false << 0 << ""
                                 << "";
        // Exactly one backslash, after the class, is allowed.
        QTest::newRow("a second backslash") << "1\\2\\26010101_13.txt" << false << 0 << ""
                                            << "";
        QTest::newRow("a blank") << "1\\2601 0101_13.txt" << false << 0 << ""
                                 << "";
        QTest::newRow("a colon") << "1\\C:x_13.txt" << false << 0 << ""
                                 << "";
        // The accepted rows use only ASCII letters, digits, '-' and '_'; a blank, a colon or
        // Chinese characters are refused.
        QTest::newRow("a Chinese name") << "1\\王欣怡_13.txt" << false << 0 << ""
                                        << "";
    }
    void imageReferences()
    {
        QFETCH(QString, ref);
        QFETCH(bool, ok);
        const auto r = parse_image_ref(ref.toStdString());
        QCOMPARE(r.has_value(), ok);
        if (!ok)
            return;
        // The expected parts are only fetched for rows that should parse.
        QFETCH(int, cls);
        QFETCH(QString, kh);
        QFETCH(QString, th);
        QCOMPARE(r->class_id, cls);
        QCOMPARE(QString::fromStdString(r->file.kh), kh);
        QCOMPARE(QString::fromStdString(r->file.th), th);
        // What the writer makes, the reader reads back.
        QCOMPARE(QString::fromStdString(image_ref(r->class_id, r->file.kh, r->file.th)), ref);
    }

    void pieceReferences_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("kh");
        // A record's first comma field is a path under "D:\\web\\cj\\ks_img\\" with an
        // "exam_subject" folder and a "candidate_question.txt" file.
        QTest::newRow("plain") << "D:\\web\\cj\\ks_img\\1_2\\26010101_13.txt,13,1,x,1," << true << "26010101";
        QTest::newRow("underscore in the candidate")
            << "D:\\web\\cj\\ks_img\\1_2\\26_010101_13.txt,13," << true << "26_010101";
        QTest::newRow("parent folders") << "D:\\web\\cj\\ks_img\\1_1\\..\\..\\26010101_13.txt,13," << false << "";
        QTest::newRow("no exam and subject") << "D:\\web\\cj\\ks_img\\x\\26010101_13.txt,13," << false << "";
        // A path under any other root is refused even with a valid folder and file.
        QTest::newRow("another folder") << "C:\\other\\1_2\\26010101_13.txt,13," << false << "";
        QTest::newRow("too short") << "26010101_13.txt" << false << "";
    }
    void pieceReferences()
    {
        QFETCH(QString, record);
        QFETCH(bool, ok);
        const auto r = parse_piece_ref(record.toStdString());
        QCOMPARE(r.has_value(), ok);
        if (!ok)
            return;
        QFETCH(QString, kh);
        QCOMPARE(QString::fromStdString(r->file.kh), kh);
        // piece_ref must rebuild the record's first field exactly from the parsed exam, subject,
        // candidate and question.
        QCOMPARE(
            QString::fromStdString(piece_ref(r->exam, r->subject, r->file.kh, r->file.th)), record.section(',', 0, 0));
    }
};

// These rules are pure functions, so the test runs without a Qt application object.
QTEST_APPLESS_MAIN(ServerDomainTest)
#include "test_domain.moc"
