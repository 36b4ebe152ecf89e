// The marking-quality figures as pure functions: the safe score and its
// band, seconds per mark from save times, medians, histogram bins, the
// agreement of double marks and the hourly counts.
#include "domain/quality_stats.h"
#include "figure_lists.h"

#include <QStringList>
#include <QTest>

using namespace velmora::quality;

namespace {

// Prints each value as a number, or "-" for an empty optional, joined with commas, so that a whole
// list of results can be compared against one string column of a data row.
QString joined(const std::vector<std::optional<double>>& v)
{
    QStringList out;
    for (const auto& x : v)
        out << (x ? QString::number(*x) : QString("-"));
    return out.join(',');
}

}  // namespace

class QualityStatsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row's name gives 0.71 × full. The "near" column lists the scores on the step grid that
    // count as near that figure: normally the single nearest one, or both neighbours when the
    // figure lies exactly halfway, as 35.5 does between 35 and 36.
    void safeScore_data()
    {
        QTest::addColumn<double>("full");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("near");  // the scores from 0 to full by step that count
        QTest::newRow("10 by 1: 7.1") << 10.0 << 1.0 << "7";
        QTest::newRow("4 by 1: 2.84") << 4.0 << 1.0 << "3";
        QTest::newRow("15 by 1: 10.65") << 15.0 << 1.0 << "11";
        QTest::newRow("7.5 by 0.5: 5.325") << 7.5 << 0.5 << "5.5";
        QTest::newRow("6 by 0.5: 4.26") << 6.0 << 0.5 << "4.5";
        QTest::newRow("50 by 1: 35.5, halfway") << 50.0 << 1.0 << "35,36";
        // A step of 0 is treated as 1, so 7.1 still rounds to 7.
        QTest::newRow("no step given: 1") << 10.0 << 0.0 << "7";
    }
    void safeScore()
    {
        QFETCH(double, full);
        QFETCH(double, step);
        std::vector<double> near;
        // The 1e-9 lets the loop reach the full mark despite accumulated floating error. The loop
        // steps by 1 when no step is given, matching the last data row.
        for (double x = 0; x <= full + 1e-9; x += step > 0 ? step : 1)
            if (near_safe_score(x, full, step))
                near.push_back(x);
        QTEST(joined(near), "near");
        // With full 10 the safe score is 7.1, so 7 counts and two of the four marks give a share
        // of 0.5. No marks gives 0, not a division by zero.
        QCOMPARE(safe_share(numbers("7,7,3,10"), 10, 1), 0.5);
        QCOMPARE(safe_share({}, 10, 1), 0.0);
    }

    // A save's gap is measured from the previous distinct save time and split among the marks
    // saved together. In "any order", the sorted saves are 100, 130 (twice) and 160: the two marks
    // at 130 share 30 s as 15 each, the mark at 160 gets 30, and the first save has no time.
    void secondsPerMark_data()
    {
        QTest::addColumn<QString>("times");
        QTest::addColumn<QString>("seconds");  // per mark, in the order given; - for none
        QTest::newRow("one save: no time") << "100,100"
                                           << "-,-";
        QTest::newRow("a save's gap shared by its marks") << "100,130,130,130"
                                                          << "-,10,10,10";
        QTest::newRow("any order") << "130,100,160,130"
                                   << "15,-,30,15";
        // A gap over 600 s counts as a break and yields no time, but the next gap is measured from
        // the save after the break.
        QTest::newRow("a break over ten minutes") << "0,601,631"
                                                  << "-,-,30";
        QTest::newRow("ten minutes exactly still counts") << "0,600"
                                                          << "-,600";
        QTest::newRow("none") << ""
                              << "";
    }
    void secondsPerMark()
    {
        QFETCH(QString, times);
        std::vector<std::int64_t> t;
        // The list is parsed as doubles and truncated to whole seconds.
        for (double x : numbers(times))
            t.push_back(std::int64_t(x));
        QTEST(joined(seconds_per_mark(t)), "seconds");
    }

    void medians()
    {
        QCOMPARE(median({}), std::optional<double>());
        QCOMPARE(median(numbers("5")), std::optional<double>(5));
        QCOMPARE(median(numbers("9,1,5")), std::optional<double>(5));
        // An even count takes the mean of the middle two: sorted 1, 2, 4, 8 gives (2 + 4) / 2 = 3.
        QCOMPARE(median(numbers("8,1,4,2")), std::optional<double>(3));
    }

    void histogramBins_data()
    {
        QTest::addColumn<double>("full");
        QTest::addColumn<double>("step");
        QTest::addColumn<QString>("scores");
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("counts");
        QTest::newRow("a bin per score") << 4.0 << 1.0 << "0,3,3,4" << 1.0 << "1,0,0,2,1";
        QTest::newRow("half points") << 2.0 << 0.5 << "0.5,2,1.5" << 0.5 << "0,1,0,1,1";
        // 31 steps of 0.5 from 0 to 15: bins of two steps, the full mark in the last.
        QTest::newRow("wide: bins of two steps")
            << 15.0 << 0.5 << "0,0.5,1,14.5,15" << 1.0 << "2,1,0,0,0,0,0,0,0,0,0,0,0,0,1,1";
        // Scores outside 0 to full are clamped into the first or last bin rather than dropped.
        QTest::newRow("out of range kept at the ends") << 4.0 << 1.0 << "-1,5" << 1.0 << "1,0,0,0,1";
    }
    void histogramBins()
    {
        QFETCH(double, full);
        QFETCH(double, step);
        QFETCH(QString, scores);
        const Histogram h = histogram(numbers(scores), full, step);
        QTEST(h.width, "width");
        QTEST(joined(h.counts), "counts");
        QVERIFY(int(h.counts.size()) <= kMaxBins);
        // The same histogram is passed for both sides only to check that the output is one
        // complete svg element.
        const std::string svg = histogram_svg(h, h);
        QVERIFY(svg.starts_with("<svg") && svg.ends_with("</svg>"));
    }

    // Each pair of marks on an answer counts once for each teacher in it and once for the
    // question. For example, answer 2 gives teacher 1 two pairs, neither agreeing. first_pairs and
    // beyond look only at an answer's first two marks. A lone mark, as on answer 3, adds nothing.
    void doubleMarks()
    {
        // Tolerance 2. Answer 1: 5 and 6 agree. Answer 2: 1 and 8 do not; the
        // third teacher's 7 agrees with 8 only. Answer 3: one mark so far.
        std::map<std::int64_t, Agreement> t;
        Agreement q;
        add_double_marks({{1, 5}, {2, 6}}, 2, t, q);
        add_double_marks({{1, 1}, {2, 8}, {3, 7}}, 2, t, q);
        add_double_marks({{2, 4}}, 2, t, q);
        auto figures = [](const Agreement& a) { return QList<int> {a.pairs, a.agree, a.first_pairs, a.beyond}; };
        QCOMPARE(figures(t[1]), (QList<int> {3, 1, 2, 1}));
        QCOMPARE(figures(t[2]), (QList<int> {3, 2, 2, 1}));
        QCOMPARE(figures(t[3]), (QList<int> {2, 1, 0, 0}));
        QCOMPARE(figures(q), (QList<int> {4, 2, 2, 1}));
        // A difference of exactly the tolerance agrees.
        Agreement edge;
        // A fresh Agreement isolates the question totals, but the per-teacher map t keeps
        // accumulating from above.
        add_double_marks({{1, 3}, {2, 5}}, 2, t, edge);
        QCOMPARE(figures(edge), (QList<int> {1, 1, 1, 0}));
    }

    void hourlyCounts()
    {
        // The window covers hours 7 to 10. Hour 5 falls before it and hour 11 after now, so both
        // are dropped, and hours without marks read 0.
        const std::int64_t now = 10 * 3600 + 59;  // in hour 10
        const std::map<std::int64_t, std::int64_t> per_hour {{5, 9}, {8, 3}, {10, 4}, {11, 7}};
        QCOMPARE(joined(last_hours(per_hour, now, 4)), QString("0,3,0,4"));
        // The bar values and the hour labels both appear as svg text.
        const std::string svg = hourly_svg({0, 3, 0, 4}, {"07", "08", "09", "10"});
        QVERIFY(svg.find(">4</text>") != std::string::npos);
        QVERIFY(svg.find(">07</text>") != std::string::npos);
    }
};

QTEST_GUILESS_MAIN(QualityStatsTest)
#include "test_quality_stats.moc"
