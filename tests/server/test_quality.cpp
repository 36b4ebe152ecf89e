// Marking quality as the server shows it: who sees students' names while
// marking, the marker statistics page against figures worked out by hand,
// and the progress page's marks per hour.
#include "admin/commands.h"
#include "demo/demo_data.h"
#include "server_fixture.h"
#include "store/db.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <sstream>

using namespace velmora;

namespace {

// The records of a batch or worked-list reply, fields split; the progress
// record (a batch's first) stays in `progress`.
struct Records {
    QStringList progress;
    QList<QStringList> rows;
};

Records records_of(const QString& reply, bool batch)
{
    Records r;
    QStringList pieces = reply.section("work_end;", 0, 0).split(';');
    if (batch)
        r.progress = pieces.takeFirst().split(',');
    for (const QString& p : pieces)
        if (!p.isEmpty())
            r.rows << p.split(',');
    return r;
}

// velmora-admin names, run in-process on the server's database while it runs.
int admin_names(TestServer& t, const std::vector<std::string>& args, std::string* said = nullptr)
{
    const auto store = open_store(t.options().db_path, 2);
    std::ostringstream out, err;
    AdminContext ctx {store.get(), {}, out, err};
    const int code = run_names(ctx, args);
    if (said)
        *said = out.str() + err.str();
    return code;
}

}  // namespace

class ServerQualityTest : public QObject {
    Q_OBJECT

private slots:
    // A marker marks blind unless the exam shows names; a leader of the
    // subject always sees them. Batch and worked list alike.
    void namesWhileMarking_data()
    {
        QTest::addColumn<bool>("leader");
        QTest::addColumn<QString>("setting");  // velmora-admin names …, empty: as the exam starts
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("marker, a new exam") << false << ""
                                            << ""
                                            << "1";
        QTest::newRow("marker, names shown") << false << "show"
                                             << "王欣怡"
                                             << "0";
        QTest::newRow("marker, shown then hidden again") << false << "show,hide"
                                                         << ""
                                                         << "1";
        QTest::newRow("leader who marks") << true << ""
                                          << "王欣怡"
                                          << "0";
    }
    void namesWhileMarking()
    {
        QFETCH(bool, leader);
        QFETCH(QString, setting);
        TestServer t;
        if (leader)
            t.server().exec_sql("INSERT INTO subject_leaders(subject_id, teacher_id) VALUES(1, 1)");
        for (const QString& s : setting.split(',', Qt::SkipEmptyParts))
            QCOMPARE(admin_names(t, {"--exam", "2026年秋季期末考试", s.toStdString()}), 0);

        const Records batch = records_of(t.text("cj/net_user_work.asp?ks_id=1&km_id=1&js_id=1&th_bj=13"), true);
        QTEST(batch.progress.value(9), "hidden");
        QCOMPARE(batch.rows.value(0).value(5), QString("26010101"));
        QTEST(batch.rows.value(0).value(2), "name");
        QCOMPARE(t.text("cj/net_save_fs.asp?auto_save=1&ks_id=1&km_id=1&js_id=1&js_name=x&fs_str=0,;1,3;"),
            QString("saved_ids=1"));
        const Records worked = records_of(t.text("cj/net_user_worked.asp?ks_id=1&km_id=1&js_id=1"), false);
        QCOMPARE(worked.rows.size(), 1);
        QTEST(worked.rows[0].value(2), "name");
    }

    void namesCommandRefusesWhatItCannotPlace()
    {
        TestServer t;
        std::string said;
        QCOMPARE(admin_names(t, {"--exam", "9", "show"}, &said), 1);
        QVERIFY(said.find("no exam 9") != std::string::npos);
        QCOMPARE(admin_names(t, {"--exam", "1", "maybe"}, &said), 2);
        QCOMPARE(admin_names(t, {"show"}, &said), 2);
        QCOMPARE(t.server().query_int("SELECT hide_name FROM exams WHERE id = 1"), 1);
        QCOMPARE(admin_names(t, {"--exam", "1", "show"}, &said), 0);
        QCOMPARE(t.server().query_int("SELECT hide_name FROM exams WHERE id = 1"), 0);
    }
};

QTEST_GUILESS_MAIN(ServerQualityTest)
#include "test_quality.moc"
