// The report pages' figures as pure functions: ranks and ties, bands and
// their bounds, the upper and lower groups, rates at their thresholds, the
// words for difficulty and discrimination, answer counts.
#include "domain/report_stats.h"
#include "figure_lists.h"

#include <QStringList>
#include <QTest>

#include <cmath>

using namespace velmora::report;

namespace {

}  // namespace

class ReportStatsTest : public QObject {
    Q_OBJECT

private slots:
    // Empty input gives zeros throughout. For "four", the squared deviations 2.25, 0.25, 0.25 and
    // 2.25 sum to 5, and 5 / 4 gives the variance 1.25.
    void spreadOfScores_data()
    {
        QTest::addColumn<QString>("scores");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("sd");  // over n, not n - 1
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::newRow("none: all 0") << "" << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("one") << "7.5" << 7.5 << 0.0 << 7.5 << 7.5;
        QTest::newRow("two") << "4,2" << 3.0 << 1.0 << 4.0 << 2.0;
        QTest::newRow("four") << "1,2,3,4" << 2.5 << std::sqrt(1.25) << 4.0 << 1.0;
    }
    void spreadOfScores()
    {
        QFETCH(QString, scores);
        const Spread s = spread(numbers(scores));
        QCOMPARE(s.n, numbers(scores).size());
        QTEST(s.mean, "mean");
        QTEST(s.sd, "sd");
        QTEST(s.top, "top");
        QTEST(s.bottom, "bottom");
    }

    // Ranks use competition style, where tied values share a rank and the next rank is skipped.
    // The order column lists indices from highest to lowest, keeping the given order among ties.
    void ranksShareTies_data()
    {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("ranks");
        QTest::addColumn<QString>("order");
        QTest::newRow("a tie skips the next rank") << "10,9,9,8"
                                                   << "1,2,2,4"
                                                   << "0,1,2,3";
        QTest::newRow("given lowest first") << "1,3,2"
                                            << "3,1,2"
                                            << "1,2,0";
        QTest::newRow("all equal") << "5,5,5"
                                   << "1,1,1"
                                   << "0,1,2";
        QTest::newRow("none") << ""
                              << ""
                              << "";
        // 0.1 + 0.2 is not 0.3 in binary, and still the same score.
        QTest::newRow("equal within rounding") << QString::number(0.1 + 0.2, 'g', 17) + ",0.3,0"
                                               << "1,1,3"
                                               << "0,1,2";
    }
    void ranksShareTies()
    {
        QFETCH(QString, values);
        QTEST(joined(ranks(numbers(values))), "ranks");
        QTEST(joined(by_descending(numbers(values))), "order");
    }

    // Each band spans a tenth of the full total. A total equal to full joins band 9, a negative
    // total gives -1, and a full total of 0 puts every total in band 9.
    void bands_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("full");
        QTest::addColumn<int>("band");
        QTest::newRow("the full total is in the top band") << 100.0 << 100.0 << 9;
        QTest::newRow("the top band's lower bound") << 90.0 << 100.0 << 9;
        QTest::newRow("just under it") << 89.5 << 100.0 << 8;
        // Being 1e-12 short of 60 still reaches band 6, so the comparison tolerates rounding.
        QTest::newRow("a bound met within rounding") << 60.0 - 1e-12 << 100.0 << 6;
        QTest::newRow("zero") << 0.0 << 100.0 << 0;
        QTest::newRow("below zero: no band") << -1.0 << 100.0 << -1;
        // 13.5 is exactly 30% of 45, the lower bound of band 3.
        QTest::newRow("an odd full total") << 13.5 << 45.0 << 3;
        QTest::newRow("no full total: all at the top") << 0.0 << 0.0 << 9;
    }
    void bands()
    {
        QFETCH(double, total);
        QFETCH(double, full);
        QTEST(band_of(total, full), "band");
    }

    // Band k runs from k/10 to (k+1)/10 of full, closed only at the top band. Bounds are shown to
    // one decimal: with full 33.33, band 1 is 3.333 to 6.666, printed as 3.3 and 6.7.
    void bandLabels_data()
    {
        QTest::addColumn<double>("full");
        QTest::addColumn<int>("band");
        QTest::addColumn<QString>("label");
        QTest::newRow("top, closed") << 100.0 << 9 << "[90, 100]";
        QTest::newRow("bottom, open") << 100.0 << 0 << "[0, 10)";
        QTest::newRow("to one decimal") << 45.0 << 3 << "[13.5, 18)";
        QTest::newRow("rounded to one decimal") << 33.33 << 1 << "[3.3, 6.7)";
    }
    void bandLabels()
    {
        QFETCH(double, full);
        QFETCH(int, band);
        QTEST(QString::fromStdString(band_label(full, band)), "label");
    }

    // Of the students that count, the ceil(27%) highest and lowest.
    void upperAndLowerGroups_data()
    {
        QTest::addColumn<QString>("totals");
        QTest::addColumn<QString>("counting");  // 1: counts
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        // ceil(27% of 10) = 3. The groups hold indices, highest total first in both: upper 9, 1
        // and 5 (totals 10, 9, 8), lower 4, 6 and 2 (totals 3, 2, 1).
        QTest::newRow("ten: three each") << "5,9,1,7,3,8,2,6,4,10"
                                         << "1,1,1,1,1,1,1,1,1,1"
                                         << "9,1,5"
                                         << "4,6,2";
        QTest::newRow("ties keep the given order") << "5,5,5,5"
                                                   << "1,1,1,1"
                                                   << "0,1"
                                                   << "2,3";
        // Three students count, so ceil(0.81) = 1 each: index 1 (40) is upper and index 3 (20) is
        // lower. The uncounted 50 and 10 are ignored.
        QTest::newRow("only those that count") << "50,40,30,20,10"
                                               << "0,1,1,1,0"
                                               << "1"
                                               << "3";
        QTest::newRow("one: in both") << "50,40"
                                      << "0,1"
                                      << "1"
                                      << "1";
        QTest::newRow("none count: no groups") << "50,40"
                                               << "0,0"
                                               << ""
                                               << "";
    }
    void upperAndLowerGroups()
    {
        QFETCH(QString, totals);
        QFETCH(QString, counting);
        std::vector<bool> counts;
        for (double c : numbers(counting))
            counts.push_back(c != 0);
        const Groups g = groups(numbers(totals), counts);
        QTEST(joined(g.upper), "upper");
        QTEST(joined(g.lower), "lower");
    }

    void passAndExcellentRates_data()
    {
        QTest::addColumn<QString>("totals");
        QTest::addColumn<double>("pass");
        QTest::addColumn<double>("excellent");
        // Full total 40: pass at 24, excellent at 34.
        QTest::newRow("at the thresholds") << "24,34,23.5,40" << 0.75 << 0.5;
        QTest::newRow("a threshold met within rounding") << QString::number(24 - 1e-12, 'g', 17) << 1.0 << 0.0;
        QTest::newRow("nobody") << "" << 0.0 << 0.0;
    }
    void passAndExcellentRates()
    {
        QFETCH(QString, totals);
        const ClassFigures c = class_figures(numbers(totals), 40);
        QTEST(c.pass, "pass");
        QTEST(c.excellent, "excellent");
    }

    // The rows sit on and just below the word boundaries. For difficulty, 0.7 reads 容易 and 0.4
    // reads 中等, while 0.39 drops to 较难. For discrimination, 0.4 reads 很好, 0.3 reads 良好, 0.2 reads
    // 尚可, and 0.19 drops to 需改进.
    void words_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("difficulty");
        QTest::addColumn<QString>("discrimination");
        QTest::newRow("0.7") << 0.7 << "容易"
                             << "很好";
        QTest::newRow("0.4") << 0.4 << "中等"
                             << "很好";
        QTest::newRow("0.39") << 0.39 << "较难"
                              << "良好";
        QTest::newRow("0.3") << 0.3 << "较难"
                             << "良好";
        QTest::newRow("0.2") << 0.2 << "较难"
                             << "尚可";
        QTest::newRow("0.19") << 0.19 << "较难"
                              << "需改进";
        QTest::newRow("below 0") << -0.05 << "较难"
                                 << "需改进";
    }
    void words()
    {
        QFETCH(double, value);
        QTEST(QString::fromUtf8(difficulty_word(value)), "difficulty");
        QTEST(QString::fromUtf8(discrimination_word(value)), "discrimination");
    }

    void questionFiguresAndDiscrimination()
    {
        // Two full marks and one zero. The rate is mean over full: 2.5 / 4 = 0.625.
        const QuestionFigures f = question_figures({0, 4, 4, 2}, 4);
        QCOMPARE(f.full, 2);
        QCOMPARE(f.zero, 1);
        QCOMPARE(f.rate, 0.625);
        QCOMPARE(question_figures({}, 4).rate, 0.0);
        // The gap between upper and lower group means is divided by the full mark: (3.5 - 1.5) / 4
        // = 0.5. A full mark of 0 gives 0 rather than dividing.
        QCOMPARE(discrimination(3.5, 1.5, 4), 0.5);
        QCOMPARE(discrimination(3.5, 1.5, 0), 0.0);  // a question without a full mark
        QCOMPARE(rate(3, 0), 0.0);
    }

    void progressFigures()
    {
        QCOMPARE(done_rate(2, 66), 2.0 / 66);
        QCOMPARE(done_rate(0, 0), 0.0);
        // Thirty marks over a span of 3600 s gives 30 per hour. An empty span yields no speed at
        // all.
        QCOMPARE(marking_speed(30, 1000, 1000 + 3600).value_or(-1), 30.0);
        QVERIFY(!marking_speed(1, 1000, 1000));  // one mark has no span
    }

    // Letters as a set: a letter once per student, the key's letters in any
    // order count as right.
    void answerCounts()
    {
        // "AA" adds to A only once. The right answers are "AB" and "BA" but not "AA", so right is
        // 2. The empty answer counts as blank, while students counts all six.
        const AnswerCounts c = answer_counts({"A", "AB", "", "BA", "C", "AA"}, "AB");
        QCOMPARE(c.letter[0], 4);
        QCOMPARE(c.letter[1], 2);
        QCOMPARE(c.letter[2], 1);
        QCOMPARE(c.letter[3], 0);
        QCOMPARE(c.blank, 1);
        QCOMPARE(c.students, 6);
        QCOMPARE(c.right, 2);
    }
};

QTEST_APPLESS_MAIN(ReportStatsTest)
#include "test_report_stats.moc"
