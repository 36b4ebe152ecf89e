// How texts read as numbers, and how replies are cut up.
#include "app/vbtext.h"

#include <QTest>

class VbTextTest : public QObject {
    Q_OBJECT
private slots:
    // The rows set what counts as a number. Blanks around it, a sign, a point at either end and an
    // exponent are allowed. A lone point, an inner blank, a second point or a letter are not, and
    // text that is not numeric converts to 0.
    void numeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<double>("value");
        QTest::newRow("int") << "12" << true << 12.0;
        QTest::newRow("decimal") << "7.5" << true << 7.5;
        QTest::newRow("trailing point") << "7." << true << 7.0;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("signs and blanks") << " -3 " << true << -3.0;
        QTest::newRow("exponent") << "1e2" << true << 100.0;
        QTest::newRow("point alone") << "." << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letter") << "a" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("inner blank") << "1 2" << false << 0.0;
    }
    void numeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(double, value);
        QCOMPARE(app::is_numeric(text), numeric);
        QCOMPARE(app::to_double(text), value);
    }

    void roundingAndFormats()
    {
        // Halves round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Text that is no
        // number gives 0, and so does a value beyond int such as 1e20.
        QCOMPARE(app::to_int("2.5"), 2);
        QCOMPARE(app::to_int("3.5"), 4);
        QCOMPARE(app::to_int("40000"), 40000);
        QCOMPARE(app::to_int("x"), 0);
        QCOMPARE(app::to_int("1e20"), 0);
        QCOMPARE(app::format_percent(3.0f / 8.0f), QStringLiteral("37.50%"));
        QCOMPARE(app::format_percent(0), QStringLiteral("0.00%"));
    }

    void splitting()
    {
        // An empty text splits into no pieces, not one empty piece, though empty pieces between
        // separators are kept. records returns nothing unless the text holds at least one ';'.
        QCOMPARE(app::split("", ";"), QStringList());
        QCOMPARE(app::split("a;;b", ";"), (QStringList {"a", "", "b"}));
        QCOMPARE(app::records("1,a;2,b;"), (QStringList {"1,a", "2,b"}));
        QCOMPARE(app::records("no separator"), QStringList());
        QCOMPARE(app::piece(QStringList {"a"}, 3), QString());
        // Only blanks are stripped: the tab before the last blank stays.
        QCOMPARE(app::trim("  a b \t "), QStringLiteral("a b \t"));
    }
};

QTEST_GUILESS_MAIN(VbTextTest)
#include "test_vbtext.moc"
