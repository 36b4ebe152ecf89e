// The marking screen against the reference server started in-process with
// its demo data: the first question's batch arrives, the prefetch fills the
// cache, and every cached image decodes.
#include "app/session.h"
#include "app/velmora_server.h"
#include "marking/answer_lists.h"
#include "marking/feedback.h"
#include "marking/feedback_panel.h"
#include "marking/image_fetcher.h"
#include "marking/marking_form.h"
#include "marking/marking_state.h"
#include "marking/progress_panel.h"
#include "marking/score_panel.h"
#include "marking/score_saver.h"
#include "marking/selector_bar.h"
#include "marking/status_bar.h"
#include "marking_rooms.h"
#include "net/page_channel.h"
#include "recorders.h"
#include "server_login.h"
#include "ui/image_page_view.h"

#include <QDir>
#include <QImageReader>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The reference server with its demo data, a demo teacher whose work is
// assigned by question logged in, and the marking screen open on it.
struct OnServer {
    QTemporaryDir dbDir;
    std::unique_ptr<velmora::Server> server;
    testsupport::TestServices t;
    marking::MarkingState memory;
    std::unique_ptr<marking::MarkingForm> form;

    bool open()
    {
        ui::ImagePageView::setWebContentEnabled(false);
        velmora::ServerOptions o;
        o.db_path = (dbDir.path() + "/marks.db").toStdString();
        o.port = 0;
        o.demo = true;
        server = std::make_unique<velmora::Server>(o);
        server->start();
        const auto teacher
            = server->query_int("SELECT teacher_id FROM assignments WHERE question_id IS NOT NULL ORDER BY id LIMIT 1");
        const auto subject
            = server->query_int("SELECT subject_id FROM assignments WHERE question_id IS NOT NULL AND teacher_id = "
                + std::to_string(teacher) + " ORDER BY id LIMIT 1");
        const auto exam = server->query_int("SELECT exam_id FROM subjects WHERE id = " + std::to_string(subject));
        if (teacher <= 0 || subject <= 0 || exam <= 0)
            return false;
        app::reset_session();
        app::Session& s = app::session();
        s.Server_URL = QString::fromStdString(server->base_url());
        s.ks_id = QString::number(exam);
        s.KM_id = int(subject);
        s.User_ID = int(teacher);
        s.School_ID = int(server->query_int("SELECT school_id FROM teachers WHERE id = " + std::to_string(teacher)));
        s.JS_Name = QStringLiteral("demo");
        if (!testsupport::logIn(t.network, s.Server_URL, s.School_ID, teacher))
            return false;
        form = std::make_unique<marking::MarkingForm>(t.services, memory);
        return true;
    }

    // Drives the prefetch tick as fast as the downloads complete.
    bool allCached()
    {
        auto& list = form->bufferList();
        if (!form->webBrowser3().busy())
            markingtest::fetcher(*form).Timer1_Timer();
        for (int r = 1; r <= list.rows(); ++r) {
            if (list.text(r, marking::Col::Downed) != "1")
                return false;
        }
        return true;
    }
};

}  // namespace

class MarkingServerTest : public QObject {
    Q_OBJECT
private slots:
    void batchPrefetchAndOpen()
    {
        OnServer x;
        QVERIFY(x.open());
        marking::MarkingForm& form = *x.form;
        QTRY_VERIFY_WITH_TIMEOUT(form.bufferList().rows() > 0, 15000);
        QCOMPARE(form.state().task_type, QString("TH"));
        QVERIFY(!form.state().th_bj.isEmpty());
        auto& list = form.bufferList();
        QTRY_VERIFY_WITH_TIMEOUT(x.allCached(), 60000);
        QVERIFY2(x.t.dialogs.messages.isEmpty(), qPrintable(x.t.dialogs.messages.join(" | ")));
        // A marker marks blind: the names come blank and their column is hidden.
        QCOMPARE(form.state().hide_name, 1);
        for (int r = 1; r <= list.rows(); ++r)
            QVERIFY(list.row(r).name.isEmpty() && !list.row(r).candidate.isEmpty());
        QVERIFY(form.findChild<QTableView*>("ListView1")->isColumnHidden(list.column(marking::Col::Name) - 1));

        for (int r = 1; r <= qMin(3, list.rows()); ++r) {
            form.ListView1_ItemClick(r);
            QVERIFY(form.imageView().showsImages());
            QVERIFY(form.imageView().text().contains(
                list.text(r, marking::Col::Candidate) + "_" + list.text(r, marking::Col::Question)));
            QVERIFY(form.imageView().shownSize(0).isValid());
        }

        const QDir cache(form.cache().folder());
        const QStringList files = cache.entryList(QDir::Files);
        QCOMPARE(files.size(), list.rows());
        for (const QString& name : files) {
            QImageReader reader(cache.filePath(name));
            QVERIFY2(!reader.read().isNull(), qPrintable(name + ": " + reader.errorString()));
        }
    }

    // A faulty-image report and a pass to the leader, from the screen to the
    // server and back: both rows are held and passed over, the leader's
    // problem queue has both, and the next batch brings neither back.
    void problemPapersLeaveTheBatch()
    {
        OnServer x;
        QVERIFY(x.open());
        marking::MarkingForm& form = *x.form;
        auto& list = form.bufferList();
        QTRY_VERIFY_WITH_TIMEOUT(list.rows() >= 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(x.allCached(), 60000);
        QTRY_VERIFY(!form.webBrowser1().busy());
        const QString faulty = list.row(1).workId, passed = list.row(2).workId;

        form.ListView1_ItemClick(1);
        markingtest::feedback(form).Option3_Click();
        QTRY_COMPARE_WITH_TIMEOUT(list.row(1).held, marking::Held::FaultyImage, 15000);
        form.ListView1_ItemClick(2);
        markingtest::feedback(form).passClicked();
        form.findChild<QLineEdit*>("passReason")->insert("字迹无法辨认");
        markingtest::feedback(form).sendPass();
        QTRY_COMPARE_WITH_TIMEOUT(list.row(2).held, marking::Held::Passed, 15000);
        QCOMPARE(x.t.dialogs.messages.size(), 2);
        QCOMPARE(x.t.dialogs.messages.last(), marking::pass_done_message());
        QCOMPARE(x.server->query_int("SELECT COUNT(*) FROM problems WHERE answer_id IN (" + faulty.toStdString() + ","
                     + passed.toStdString() + ") AND resolution IS NULL"),
            2);

        // The rest scored and saved: no refusal, and the next batch is new.
        QStringList scored;
        for (int r = 3; r <= list.rows(); ++r) {
            markingtest::saver(form).storeScore(r, "0", true);
            scored << list.row(r).workId;
        }
        markingtest::saver(form).save_scores();
        const auto nextBatch = [&] {
            if (form.webBrowser1().busy())
                return false;
            for (int r = 1; r <= list.rows(); ++r) {
                if (scored.contains(list.row(r).workId))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(nextBatch(), 15000);
        for (int r = 1; r <= list.rows(); ++r) {
            QVERIFY(list.row(r).workId != faulty && list.row(r).workId != passed);
            QCOMPARE(list.row(r).held, marking::Held::No);
        }
        QCOMPARE(x.t.dialogs.messages.size(), 2);

        // The worked list of a blind marker: scores and numbers, no names.
        markingtest::workedPanel(form).Command4_Click();
        auto& worked = form.workedList();
        QTRY_VERIFY_WITH_TIMEOUT(worked.rows() >= scored.size(), 15000);
        for (int r = 1; r <= worked.rows(); ++r)
            QVERIFY(worked.row(r).name.isEmpty() && !worked.row(r).score.isEmpty());
        QVERIFY(form.findChild<QTableView*>("ListView2")->isColumnHidden(worked.column(marking::Col::Name) - 1));
    }
};

QTEST_MAIN(MarkingServerTest)
#include "test_marking_server.moc"
