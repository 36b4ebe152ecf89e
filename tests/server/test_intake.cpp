// Exam intake through velmora-admin's commands, run in-process on the store
// of a running server: files read alike whatever their form, bad rows named
// and nothing of their file stored, loading again changing nothing, a
// loaded teacher logging in and finding the work, results written out.
#include "admin/commands.h"
#include "intake/people.h"
#include "intake/table.h"
#include "protocol/gbk.h"
#include "server_fixture.h"
#include "store/db.h"
#include "store/seed.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

#include <sstream>

using namespace velmora;

namespace {

// The exam name the template load stores; rows naming it pass the exam lookup, while the bad rows
// below show that a name the store lacks is refused.
const char* kExam = "2026年春季期中考试";

// Writes the bytes exactly as given, replacing any earlier file. A failed QVERIFY here returns
// only from this helper, so the test records the failure and carries on.
void write_file(const QString& path, const std::string& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), qint64(bytes.size()));
}

// An .xlsx as a spreadsheet program writes it: numbers as numbers (a cell
// "=7.5" is the number 7.5), strings shared, or inline ones when `inline_strings`.
void write_xlsx(const QString& path, const std::vector<std::vector<std::string>>& rows, bool inline_strings)
{
    // libxlsxwriter's constant_memory mode writes strings inline instead of into the
    // shared-strings table, so the reader is exercised on both layouts.
    lxw_workbook_options options {};
    options.constant_memory = inline_strings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(path.toUtf8().constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    // Sheet row r is file row r+1 for the reader: the header is row 1 and an empty inner vector
    // leaves a wholly blank row, which the reader skips.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const std::string& v = rows[r][c];
            // "=26010101" becomes the numeric cell 26010101, which read_table must give back as
            // "26010101", with no decimal point or exponent.
            if (v.starts_with("="))
                worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), std::stod(v.substr(1)), nullptr);
            else if (!v.empty())
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), v.c_str(), nullptr);
        }
    // Closing is what writes the file to disk; a failure here means the reader would see no file
    // or a partial one.
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
}

// The exit code and the captured output and error text of one admin command.
struct Ran {
    int code = 0;
    QString out, err;
};

// The counts of every table the intake writes: equal before and after a
// load that must store nothing.
QString counts(Store& store)
{
    // One connection serves all ten counts, and the result reads like "schools=2 classes=4 …", so
    // a single string comparison catches a change in any table.
    auto db = store.acquire();
    QStringList parts;
    for (const char* t : {"schools", "classes", "students", "teachers", "exams", "subjects", "questions",
             "subject_leaders", "exam_schools", "assignments"})
        parts << QString("%1=%2").arg(t).arg(db->count(std::string("SELECT COUNT(*) FROM ") + t));
    return parts.join(' ');
}

}  // namespace

// Every test function gets a fresh server and store from init, with the template files already
// loaded.
class IntakeTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> server;
    // A second store on the server's database path, on which the admin commands run, as
    // velmora-admin does beside a running server. cleanup resets it before the server.
    std::unique_ptr<Store> store;
    // A QTemporaryDir member, so it outlives each test function; files left in it by one test are
    // still there for the next.
    QTemporaryDir dir;
    // The folder run_template writes into, inside the temporary directory.
    QString templates;

    // A command as velmora-admin runs it, on the running server's database.
    Ran admin(AdminCommand command, std::vector<std::string> args)
    {
        // The command writes to these streams, not to the console, so tests can search its report
        // and its error messages.
        std::ostringstream out, err;
        AdminContext ctx {store.get(), server->options().images_dir, out, err};
        Ran r;
        r.code = command(ctx, std::move(args));
        r.out = QString::fromStdString(out.str());
        r.err = QString::fromStdString(err.str());
        return r;
    }
    // The full path of a file in the temporary directory, as run_load takes it.
    std::string file(const QString& name) const { return (dir.path() + "/" + name).toStdString(); }
    // The four template files, passed out of dependency order, so run_load has to order them
    // itself.
    std::vector<std::string> template_files() const
    {
        std::vector<std::string> out;
        for (const char* n : {"分配.xlsx", "教师.xlsx", "试题.xlsx", "学生.xlsx"})  // any order
            out.push_back((templates + "/" + n).toStdString());
        return out;
    }
    std::int64_t teacher_id(const std::string& name)
    {
        auto db = store->acquire();
        // count returns the query's single integer, which here is the teacher's id rather than a
        // count.
        return db->count("SELECT id FROM teachers WHERE name = ?", name);
    }

private slots:
    void init()
    {
        server = std::make_unique<TestServer>(false);
        store = open_store(server->options().db_path, 2);
        templates = dir.path() + "/templates";
        // The directory survives between test functions, and run_template refuses to write over
        // existing files, so the templates from the previous test are removed first.
        QDir(templates).removeRecursively();
        const Ran t = admin(run_template, {templates.toStdString()});
        QVERIFY2(t.code == 0, qPrintable(t.err));
        // Loading the fresh templates gives every test the template's exam, schools, teachers,
        // questions and assignments.
        const Ran loaded = admin(run_load, template_files());
        QVERIFY2(loaded.code == 0, qPrintable(loaded.err));
    }
    void cleanup()
    {
        // The admin's store goes first, while the server's database is still in place.
        store.reset();
        server.reset();
    }

    void readsXlsxAndCsvAlike_data()
    {
        // The same table in five encodings and layouts must read back identically.
        QTest::addColumn<QString>("form");
        QTest::newRow("xlsx, shared strings") << "xlsx";
        QTest::newRow("xlsx, inline strings") << "xlsx-inline";
        QTest::newRow("csv, UTF-8 with BOM") << "utf8-bom";
        QTest::newRow("csv, UTF-8") << "utf8";
        QTest::newRow("csv, GBK") << "gbk";
    }
    void readsXlsxAndCsvAlike()
    {
        QFETCH(QString, form);
        // Row 3 is blank and skipped; numbers read as typed; a quoted cell
        // keeps its comma and quote.
        const std::string csv = "考号,姓名,班级,学校\r\n26010101,张明,高一(1)班, 第一中学 \r\n,,,\r\n"
                                "26010102,\"李\"\"华\"\",小\",高一(1),第一中学\r\n";
        // The file's ending decides which reader read_table uses.
        QString path = dir.path() + "/t." + (form.startsWith("xlsx") ? "xlsx" : "csv");
        if (form.startsWith("xlsx"))
            write_xlsx(path,
                {{"考号", "姓名", "班级", "学校"}, {"=26010101", "张明", "高一(1)班", " 第一中学 "}, {},
                    {"=26010102", "李\"华\",小", "高一(1)", "第一中学"}},
                form == "xlsx-inline");
        else if (form == "gbk")
            write_file(path, protocol::gbk_bytes(QString::fromStdString(csv)).toStdString());
        else
            write_file(path, (form == "utf8-bom" ? "\xEF\xBB\xBF" : "") + csv);

        const intake::Table t = intake::read_table(path.toStdString());
        QCOMPARE(t.header, (std::vector<std::string> {"考号", "姓名", "班级", "学校"}));
        QCOMPARE(t.rows.size(), std::size_t(2));
        QCOMPARE(t.rows[0].number, 2);
        QCOMPARE(t.rows[0].cells, (std::vector<std::string> {"26010101", "张明", "高一(1)班", "第一中学"}));
        QCOMPARE(t.rows[1].number, 4);
        QCOMPARE(t.rows[1].cells, (std::vector<std::string> {"26010102", "李\"华\",小", "高一(1)", "第一中学"}));
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Each message begins with the file name, then a full-width colon and the reason.
        QTest::newRow("not a zip") << "a.xlsx" << QByteArray("考号,姓名") << "a.xlsx：不是 .xlsx 文件";
        QTest::newRow("other ending") << "a.txt" << QByteArray("x") << "a.txt：只能读取 .xlsx 或 .csv 文件";
        // FF FE is the UTF-16 little-endian byte-order mark.
        QTest::newRow("UTF-16") << "a.csv" << QByteArray("\xFF\xFE\x03\x80", 4) << "a.csv：是 UTF-16 的文本文件";
        // A file of nothing but blank lines is reported as empty.
        QTest::newRow("empty") << "a.csv" << QByteArray("\r\n\r\n") << "a.csv：文件是空的";
        QTest::newRow("open quote") << "a.csv" << QByteArray("考号,姓名\r\n\"1,x\r\n") << "a.csv：第2行的引号没有结束";
        QTest::newRow("headers of no kind")
            << "a.csv" << QByteArray("甲,乙\r\n1,2\r\n") << "a.csv 第1行：看不出是哪一种文件";
        // An empty name writes no file, so the load is given a path that does not exist.
        QTest::newRow("missing") << "" << QByteArray() << "none.csv：文件不存在";
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // startsWith allows the command to add detail after the expected message.
        if (!name.isEmpty())
            write_file(dir.path() + "/" + name, bytes.toStdString());
        const QString before = counts(*store);
        const Ran r = admin(run_load, {file(name.isEmpty() ? "none.csv" : name)});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        // The unchanged counts show that a refused file leaves every table as it was.
        QCOMPARE(counts(*store), before);
    }

    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        // Initials are the first pinyin letter of each character, lower-case; for Latin names, the
        // first letter of each word with its accent dropped; digits stay as they are.
        QTest::newRow("teacher") << "张明"
                                 << "zm";
        QTest::newRow("school") << "第一中学"
                                << "dyzx";
        QTest::newRow("three characters") << "欧阳修"
                                          << "oyx";
        QTest::newRow("digits stay") << "第1中学"
                                     << "d1zx";
        QTest::newRow("latin name") << "Anna Lee"
                                    << "al";
        QTest::newRow("accented latin") << "Émile Zola"
                                        << "ez";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(QString::fromStdString(intake::initials_of(name.toStdString())), initials);
    }

    // Each bad file against the loaded template: its message, nothing stored.
    void badRowsStoreNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("message");
        // Messages follow the pattern "file 第N行“column”列：reason", where N is the file line,
        // counting the header as 1.
        const QString e = kExam;
        QTest::newRow("duplicate candidate number")
            << "学生.csv"
            << "考号,姓名,班级,学校\n2701,甲,高一(1),第一中学\n2702,乙,高一(1),第一中学\n2701,丙,高一(2),第一中学\n"
            << "学生.csv 第4行“考号”列：考号 2701 重复：第2行已有";
        QTest::newRow("class missing") << "学生.csv"
                                       << "考号,姓名,班级,学校\n2701,甲,高一(1),第一中学\n2702,乙,,第一中学\n"
                                       << "学生.csv 第3行“班级”列：不能为空";
        QTest::newRow("column missing") << "学生.csv"
                                        << "考号,姓名,学校\n2701,甲,第一中学\n"
                                        << "学生.csv 第1行“班级”列：缺少这一列";
        QTest::newRow("column twice") << "学生.csv"
                                      << "考号,姓名,班级,学校,姓名\n2701,甲,高一(1),第一中学,乙\n"
                                      << "学生.csv 第1行“姓名”列：这一列出现了两次";
        QTest::newRow("full mark not a number")
            << "试题.csv"
            << "考试,科目,题号,满分,题型\n" + e + ",数学,6,8,主观\n" + e + ",数学,7,八,主观\n"
            << "试题.csv 第3行“满分”列：满分“八”不是数字";
        // 7.5 is not a whole number of steps of 1, although it would be with a step of 0.5.
        QTest::newRow("full mark off the step") << "试题.csv"
                                                << "考试,科目,题号,满分,题型,给分步长\n" + e + ",数学,6,7.5,主观,1\n"
                                                << "试题.csv 第2行“满分”列：满分 7.5 不是给分步长 1 的整数倍";
        QTest::newRow("key not an option") << "试题.csv"
                                           << "考试,科目,题号,满分,题型,选项,答案\n" + e + ",数学,6,5,单选,ABCD,E\n"
                                           << "试题.csv 第2行“答案”列：答案“E”应为选项 ABCD 中的字母";
        QTest::newRow("two answers to a single choice") << "试题.csv"
                                                        << "考试,科目,题号,满分,题型,答案\n" + e + ",数学,6,5,单选,AB\n"
                                                        << "试题.csv 第2行“答案”列：单选题的答案只能有一个字母";
        QTest::newRow("double marking without tolerance")
            << "试题.csv"
            << "考试,科目,题号,满分,题型,评卷方式\n" + e + ",数学,6,10,主观,双评\n"
            << "试题.csv 第2行“误差”列：双评的题要写明误差";
        // Relies on the score of 3 on question 4 that badRowsStoreNothing adds before loading.
        QTest::newRow("full mark below a score given")
            << "试题.csv"
            << "考试,科目,题号,满分,题型\n" + e + ",数学,4,2,主观\n"
            << "试题.csv 第2行“满分”列：第4题已有 3 分的给分，满分不能改小到 2";
        // The same seeded score makes question 4 count as marked, which blocks any change of its
        // marking mode.
        QTest::newRow("marking mode changed once marked")
            << "试题.csv"
            << "考试,科目,题号,满分,题型,评卷方式,误差\n" + e + ",数学,4,8,主观,双评,1\n"
            << "试题.csv 第2行“评卷方式”列：第4题已有评分，不能再改评卷方式";
        QTest::newRow("unknown school") << "教师.csv"
                                        << "姓名,学校\n马可,第九中学\n"
                                        << "教师.csv 第2行“学校”列：没有学校“第九中学”";
        QTest::newRow("unknown exam") << "教师.csv"
                                      << "姓名,学校,考试,科目\n马可,第一中学,期末考试,数学\n"
                                      << "教师.csv 第2行“考试”列：没有考试“期末考试”";
        QTest::newRow("leader of nothing") << "教师.csv"
                                           << "姓名,学校,组长\n马可,第一中学,是\n"
                                           << "教师.csv 第2行“科目”列：组长要写明是哪一科的组长";
        QTest::newRow("unknown subject") << "分配.csv"
                                         << "考试,科目,教师,学校,题号\n" + e + ",数学,刘洋,第一中学,4\n" + e
                + ",物理,刘洋,第一中学,1\n"
                                         << "分配.csv 第3行“科目”列：考试“" + e + "”没有科目“物理”";
        // "、" separates question numbers in one cell; 4 exists and 99 does not.
        QTest::newRow("question that does not exist")
            << "分配.csv"
            << "考试,科目,教师,学校,题号\n" + e + ",数学,刘洋,第一中学,4、99\n"
            << "分配.csv 第2行“题号”列：数学没有第99题";
        QTest::newRow("objective question assigned") << "分配.csv"
                                                     << "考试,科目,教师,学校,题号\n" + e + ",数学,刘洋,第一中学,1\n"
                                                     << "分配.csv 第2行“题号”列：数学第1题是客观题";
        QTest::newRow("unknown teacher") << "分配.csv"
                                         << "考试,科目,教师,学校,题号\n" + e + ",数学,马可,第一中学,4\n"
                                         << "分配.csv 第2行“教师”列：第一中学没有教师“马可”";
        QTest::newRow("class of another school") << "分配.csv"
                                                 << "考试,科目,教师,学校,班级\n" + e + ",数学,孙丽,实验中学,高一(2)\n"
                                                 << "分配.csv 第2行“班级”列：实验中学没有班级“高一(2)”";
        // A row may assign either questions or a class, not both.
        QTest::newRow("question and class") << "分配.csv"
                                            << "考试,科目,教师,学校,题号,班级\n" + e + ",数学,刘洋,第一中学,4,高一(1)\n"
                                            << "分配.csv 第2行“班级”列：题号和班级只填一个";
    }
    void badRowsStoreNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, message);
        {
            // A score of 3 on 数学 4, for the full mark that would fall below it.
            auto db = store->acquire();
            // The write transaction makes the seeded score visible to the load, which runs on
            // other connections, only after commit.
            Tx tx(*db, Tx::Write);
            const auto st = store::seed::students(*db).front();
            const auto subject = *db->one_int("SELECT id FROM subjects WHERE name = '数学'");
            const auto result = store::seed::add_result(*db, subject, st.id, "");
            const auto q4 = *store::seed::question_id(*db, subject, "4");
            store::seed::add_answer(*db, result, q4, "a.jpg");
            // The answer looked up is taken to be the one just added, and 刘洋 is the teacher who
            // gives the score.
            store::seed::add_score(*db, *db->one_int("SELECT id FROM answers"), teacher_id("刘洋"), 3, 1000);
            tx.commit();
        }
        write_file(dir.path() + "/" + name, content.toStdString());
        // Counting after the seeding keeps the seeded rows out of the comparison.
        const QString before = counts(*store);
        const Ran r = admin(run_load, {file(name)});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        // Besides the specific message, the command must say that none of the file was loaded.
        QVERIFY(r.err.contains("这个文件的内容都没有载入"));
        QCOMPARE(counts(*store), before);
    }

    // Loading the same files again adds nothing; an assignment file is the
    // whole assignment of its subject and school.
    void loadingAgainUpdatesInPlace()
    {
        {
            // The template's double-marked question, as a leader's settings would hold it.
            auto db = store->acquire();
            // Question 5 is the template's double-marked one, with step 0.5, mode 2 and tolerance
            // 2, so a reload that changed nothing would also have to leave such settings alone.
            Stmt q = db->prepare("SELECT score_step, marking_mode, tolerance FROM questions WHERE number = '5'");
            QVERIFY(q.step());
            QCOMPARE(q.real(0), 0.5);
            QCOMPARE(q.i64(1), std::int64_t(2));
            QCOMPARE(q.real(2), 2.0);
        }
        const QString before = counts(*store);
        const Ran again = admin(run_load, template_files());
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QCOMPARE(counts(*store), before);
        // Each of the four files reports its own "added 0, updated 0" line exactly once.
        QCOMPARE(again.out.count("新增 0，更新 0，"), 4);  // a given password checked, not set again
        QVERIFY2(!again.out.contains("新教师的密码"), qPrintable(again.out));

        // A new assignment file for 第一中学 数学 gives both questions to 吴刚 and so replaces that
        // school's existing assignments for the subject.
        write_file(
            dir.path() + "/分配.csv", std::string("考试,科目,教师,学校,题号\n") + kExam + ",数学,吴刚,第一中学,4、5\n");
        const Ran moved = admin(run_load, {file("分配.csv")});
        QVERIFY2(moved.code == 0, qPrintable(moved.err));
        QVERIFY2(moved.out.contains("新增 1，更新 0，不变 1，删去 2"), qPrintable(moved.out));
        auto db = store->acquire();
        // 刘洋's assignments are removed, because the file no longer lists him.
        QCOMPARE(db->count("SELECT COUNT(*) FROM assignments WHERE teacher_id = ?", teacher_id("刘洋")), 0);
        // Another school's assignment is not that file's business.
        QCOMPARE(db->count("SELECT COUNT(*) FROM assignments WHERE teacher_id = ?", teacher_id("孙丽")), 1);
        // 孙丽 from marking a class to question 4: the double-marked 5 is left with one teacher.
        write_file(
            dir.path() + "/分配.csv", std::string("考试,科目,教师,学校,题号\n") + kExam + ",数学,孙丽,实验中学,4\n");
        // 孙丽 moves from a class to question 4. Question 5, being double-marked, then has only one
        // marker; this is reported as a notice, not refused.
        const Ran lone = admin(run_load, {file("分配.csv")});
        QVERIFY2(lone.out.contains("新增 1，更新 0，不变 0，删去 1"), qPrintable(lone.out));
        QVERIFY2(lone.out.contains("注意：数学第5题是双评，但只有 1 位教师可评"), qPrintable(lone.out));

        // "高一(2)班" is matched to the stored class "高一(2)", and the existing candidate number is
        // updated in place instead of added.
        write_file(dir.path() + "/学生.csv", "考号,姓名,班级,学校\n26010101,王小明,高一(2)班,第一中学\n");
        const Ran student = admin(run_load, {file("学生.csv")});
        QVERIFY2(student.out.contains("新增 0，更新 1"), qPrintable(student.out));
        QCOMPARE(db->count("SELECT COUNT(*) FROM students st JOIN classes c ON c.id = st.class_id "
                           "WHERE st.kh = '26010101' AND c.name = '高一(2)'"),
            1);

        // A candidate number with results given to another name is stored,
        // and said out loud: the earlier results go with it.
        db->run("INSERT INTO results(subject_id, student_id) SELECT s.id, st.id FROM subjects s, students st "
                "WHERE st.kh = '26010101'");
        // Same candidate number, different name: the load still succeeds, but it prints a notice
        // of the change.
        write_file(dir.path() + "/学生.csv", "考号,姓名,班级,学校\n26010101,王晓明,高一(2),第一中学\n");
        const Ran renamed = admin(run_load, {file("学生.csv")});
        QVERIFY2(renamed.out.contains("注意：考号 26010101 的姓名由“王小明”改为“王晓明”"), qPrintable(renamed.out));
    }

    // The whole road for a teacher: loaded with a printed password, found by
    // the lookup pages, logged in, and the exam and the work are there.
    void loadedTeacherLogsInAndFindsTheWork()
    {
        write_file(dir.path() + "/教师.csv", std::string("姓名,学校,考试,科目\n张明,第一中学,") + kExam + ",数学\n");
        write_file(dir.path() + "/分配.csv",
            std::string("考试,科目,教师,学校,题号\n") + kExam + ",数学,张明,第一中学,4\n" + kExam
                + ",数学,刘洋,第一中学,4、5\n" + kExam + ",数学,吴刚,第一中学,5\n");
        // Passed in one call, assignment file first; run_load has to store the new teacher before
        // the assignment can name him.
        const Ran r = admin(run_load, {file("分配.csv"), file("教师.csv")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = r.out.split('\n');
        const auto line = std::find_if(
            lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("第一中学\t张明\t"); });
        QVERIFY2(line != lines.end(), qPrintable(r.out));
        // Each new teacher is printed as "school⇥name⇥password"; section from field 2 onward takes
        // the password.
        const std::string password = line->section('\t', 2).toStdString();
        QCOMPARE(password.size(), std::size_t(10));

        const std::int64_t id = teacher_id("张明");
        // A wrong password yields no cookie.
        QVERIFY(server->login(id, "wrong-password").empty());
        const std::string cookie = server->login(id, password);
        QVERIFY(!cookie.empty());
        auto db = store->acquire();
        const auto exam = *db->one_int("SELECT id FROM exams WHERE name = ?", kExam);
        const auto subject = *db->one_int("SELECT id FROM subjects WHERE name = '数学'");
        const std::string ids
            = "ks_id=" + std::to_string(exam) + "&km_id=" + std::to_string(subject) + "&js_id=" + std::to_string(id);
        // The exam list begins "id,name,1," for this exam.
        QVERIFY(server->get_as("cj/net_ks_list.asp?user_id=" + std::to_string(id) + "&user_lb=0", cookie)
                    .text.startsWith(QString("%1,%2,1,").arg(exam).arg(kExam)));
        // 张明 was assigned only question 4, so his work list is "th,4,".
        QCOMPARE(server->get_as("cj/net_get_work.asp?" + ids, cookie).text, QString("th,4,"));
    }

    void resultsExport()
    {
        {
            // Two students of 数学: objective answers read, written scores
            // given to some answers.
            auto db = store->acquire();
            // Two students' results are seeded in one transaction, with scores for three of their
            // four written answers.
            Tx tx(*db, Tx::Write);
            const auto subject = *db->one_int("SELECT id FROM subjects WHERE name = '数学'");
            const auto q4 = *store::seed::question_id(*db, subject, "4");
            const auto q5 = *store::seed::question_id(*db, subject, "5");
            const auto marker = teacher_id("刘洋");
            const auto st = store::seed::students(*db);
            auto student = [&](const char* kh) {
                return std::find_if(st.begin(), st.end(), [&](const auto& s) { return s.kh == kh; })->id;
            };
            // The strings are the students' objective answers per question, which the export marks
            // itself.
            const auto a = store::seed::add_result(*db, subject, student("26010101"), "T1-B;T2-A;T3-A;");
            const auto b = store::seed::add_result(*db, subject, student("26010102"), "T1-B;T2-D;T3-AC;");
            store::seed::add_answer(*db, a, q4, "a4.jpg");
            store::seed::add_answer(*db, a, q5, "a5.jpg");
            store::seed::add_answer(*db, b, q4, "b4.jpg");
            store::seed::add_answer(*db, b, q5, "b5.jpg");
            auto answer = [&](std::int64_t result, std::int64_t q) {
                return *db->one_int("SELECT id FROM answers WHERE result_id = ? AND question_id = ?", result, q);
            };
            store::seed::add_score(*db, answer(a, q4), marker, 7, 1000);
            store::seed::add_score(*db, answer(a, q5), marker, 9.5, 1000);
            store::seed::add_score(*db, answer(b, q4), marker, 3, 1000);
            tx.commit();
        }
        // Worked rows: 26010101 has objective 5+0+2=7 and written 7+9.5=16.5, so 23.5 in total.
        // 26010102 has 5+5+6=16 and 3, so 19, with question 5 unscored and therefore blank and
        // counted as 1 unmarked.
        const std::vector<std::string> expected = {
            "学校,班级,考号,姓名,总分,客观题,主观题,未评题数,第1题,第2题,第3题,第4题,第5题",
            "第一中学,高一(1),26010101,王小明,23.5,7,16.5,0,5,0,2,7,9.5",
            "第一中学,高一(1),26010102,李小红,19,16,3,1,5,5,6,3,",
        };
        // Joins cells with plain commas, so the CSV and XLSX exports are checked against one list;
        // no expected cell contains a comma.
        auto lines = [](const intake::Table& t) {
            std::vector<std::string> out;
            auto join = [](const std::vector<std::string>& cells) {
                std::string s;
                for (const std::string& c : cells)
                    s += (s.empty() ? "" : ",") + c;
                return s;
            };
            out.push_back(join(t.header));
            for (const auto& r : t.rows)
                out.push_back(join(r.cells));
            return out;
        };
        for (const char* name : {"成绩.csv", "成绩.xlsx"}) {
            // Each export is read back through read_table, so both formats must round-trip to the
            // same table.
            const Ran r = admin(run_results, {"--exam", kExam, "--subject", "数学", "--out", file(name)});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QCOMPARE(lines(intake::read_table(file(name))), expected);
        }
        QFile csv(dir.path() + "/成绩.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The CSV starts with a UTF-8 byte-order mark.
        QVERIFY(csv.readAll().startsWith("\xEF\xBB\xBF学校,"));

        // An unknown subject fails with code 1 and leaves no output file behind.
        const Ran unknown = admin(run_results, {"--exam", kExam, "--subject", "物理", "--out", file("x.csv")});
        QCOMPARE(unknown.code, 1);
        QVERIFY(unknown.err.contains("没有科目“物理”"));
        QVERIFY(!QFile::exists(dir.path() + "/x.csv"));
    }

    void templateNeverWritesOverAFile()
    {
        // init has already filled the template folder, so running the command a second time must
        // refuse.
        const Ran r = admin(run_template, {templates.toStdString()});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("is there already"));
    }

    // The admin opens the running server's store without counting its
    // tallies afresh, which holds every writer back on a large store; only a
    // store of another version is brought up to date and counted.
    void openingBesideTheServerCountsNothing()
    {
        // Counts the tally row planted for a teacher id no teacher has; a recount would drop it.
        auto bogus = [&] {
            auto db = store->acquire();
            return db->count("SELECT COUNT(*) FROM teacher_tally WHERE teacher_id = 999999");
        };
        {
            auto db = store->acquire();
            db->run("INSERT INTO teacher_tally(teacher_id, subject_id, scored) "
                    "SELECT 999999, id, 7 FROM subjects ORDER BY id LIMIT 1");
        }
        QCOMPARE(bogus(), 1);
        const std::string where = server->options().db_path;
        // The temporary store opens at the current schema version, so update_schema leaves the
        // planted row alone. The store is closed at the end of the statement.
        open_store(where, 2)->update_schema();
        QCOMPARE(bogus(), 1);
        {
            auto db = store->acquire();
            // Marking the schema as another version makes the next update_schema upgrade and
            // recount, which removes the planted row.
            db->run("UPDATE meta SET value = 'an older version' WHERE key = 'schema'");
        }
        open_store(where, 2)->update_schema();
        QCOMPARE(bogus(), 0);
    }

    // A database file nothing has written yet gets its tables and takes a load.
    void freshFile()
    {
        if (on_postgres())
            QSKIP("a database file");
        const QString path = dir.path() + "/fresh.sqlite";
        write_file(path, "");
        // Replaces the fixture's store; cleanup still resets it first.
        store = open_store(path.toStdString(), 2);
        store->update_schema();
        // A store whose file was just created, with tables but no rows, reports empty until the
        // templates are loaded.
        QVERIFY(store->empty());
        const Ran loaded = admin(run_load, template_files());
        QVERIFY2(loaded.code == 0, qPrintable(loaded.err));
        QVERIFY(!store->empty());
        auto db = store->acquire();
        QVERIFY(db->count("SELECT COUNT(*) FROM students") > 0);
    }
};

QTEST_GUILESS_MAIN(IntakeTest)
#include "test_intake.moc"
