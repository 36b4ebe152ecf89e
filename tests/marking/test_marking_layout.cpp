// The marking screen on a 1366×768 screen, the smallest a staff-room
// computer has: it opens fitting the screen, and every control a teacher
// needs is on it, with ten rows of the batch in view.
#include "marking_fixture.h"

#include "shell/ui_font.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>

using markingtest::answer;
using markingtest::batch;
using markingtest::Fixture;

namespace {

void openWithTwentyAnswers(Fixture& f)
{
    QStringList answers;
    for (int i = 0; i < 20; ++i)
        answers << answer(41 + i, 9 + i, "3", QString::number(1001 + i));
    f.openWith("th,3,", batch(answers));
    QTRY_COMPARE(f.form->bufferList().rows(), 20);
}

// Whole rows of the buffer list in view.
int visibleRows(QTableView* list) { return list->viewport()->height() / list->rowHeight(0); }

}  // namespace

class MarkingLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<net::PageResult>();
        QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768));
    }

    // Opened, the window is within the screen: the size it asks for
    // before it is shown fits (a window system that does not maximise
    // shows that size), and shown it is maximised.
    void opensFittingTheScreen()
    {
        Fixture f;
        openWithTwentyAnswers(f);
        const QRect avail = f.form->screen()->availableGeometry();
        QVERIFY2(f.form->width() <= avail.width() && f.form->height() <= avail.height(),
            qPrintable(QStringLiteral("%1×%2").arg(f.form->width()).arg(f.form->height())));
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        QVERIFY(f.form->isMaximized());
        QVERIFY(avail.contains(f.form->frameGeometry()));
    }

    // At the room a maximised window has on 1366×768 (a task bar and a
    // title bar taken off), every control is inside the window and ten
    // buffer rows show.
    void everythingInViewAt1366x768()
    {
        Fixture f;
        openWithTwentyAnswers(f);
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        f.form->showNormal();
        f.form->resize(1366, 768 - 40 - 30);
        QCOMPARE(f.form->size(), QSize(1366, 698));
        const QRect window = f.form->rect();
        for (const char* name : {"Frame13", "Command7", "Frame12", "zt_msg", "Command4", "Command2", "Command3",
                 "Command1", "Frame2", "Frame1", "ListView1", "Frame7", "Frame8"}) {
            auto* w = f.find<QWidget>(QString::fromLatin1(name));
            QVERIFY2(w, name);
            const QRect r(w->mapTo(f.form.get(), QPoint(0, 0)), w->size());
            QVERIFY2(window.contains(r),
                qPrintable(QStringLiteral("%1 at %2,%3 %4×%5")
                               .arg(QLatin1String(name))
                               .arg(r.x())
                               .arg(r.y())
                               .arg(r.width())
                               .arg(r.height())));
        }
        QVERIFY2(visibleRows(f.find<QTableView>("ListView1")) >= 10,
            qPrintable(QString::number(visibleRows(f.find<QTableView>("ListView1")))));
    }
};

// The offscreen screen is 800×600 unless told otherwise.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(R"({"screens": [{"name": "staffroom", "x": 0, "y": 0, "width": 1366, "height": 768,
                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    shell::prefer_cjk_ui_font(app);  // the program's face, and so its row heights
    MarkingLayoutTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_marking_layout.moc"
