#include "store/copy.h"

#include "store/seed.h"

#include <algorithm>

namespace velmora {

namespace {

// In the order their references need; the kept counts and open answers are
// not copied but counted afresh.
const char* const kTables[] = {
    "meta",
    "schools",
    "teachers",
    "exams",
    "subjects",
    "exam_schools",
    "subject_leaders",
    "questions",
    "classes",
    "students",
    "results",
    "answers",
    "assignments",
    "handouts",
    "scores",
    "marks",
    "score_log",
    "corrections",
    "sheet_regions",
    "sheet_layouts",
    "scan_problems",
    "scan_pages",
    "objective_corrections",
    "feedback",
    "problems",
    "control_answers",
    "control_marks",
    "sessions",
};

std::vector<std::string> columns_of(Db& db, const std::string& table)
{
    std::vector<std::string> out;
    if (db.engine() == Engine::Sqlite) {
        Stmt s = db.prepare("SELECT name FROM pragma_table_info(?) ORDER BY cid");
        s.args(table);
        while (s.step())
            out.push_back(s.text(0));
    } else {
        Stmt s = db.prepare("SELECT column_name FROM information_schema.columns WHERE table_schema = current_schema() "
                            "AND table_name = ? ORDER BY ordinal_position");
        s.args(table);
        while (s.step())
            out.push_back(s.text(0));
    }
    return out;
}

// Which rows of a table are copied: all but the store's note of its own
// schema, which each engine keeps for itself (and which alone does not
// make a store hold data).
std::string copied_rows(const std::string& table) { return table == "meta" ? " WHERE key <> 'schema'" : ""; }

}  // namespace

std::vector<CopiedTable> copy_store(Store& from, Store& to)
{
    from.create_schema();  // an older file gains what it lacks
    to.create_schema();
    auto src = from.acquire();
    auto dst = to.acquire();
    Tx read(*src, Tx::Read);
    Tx write(*dst, Tx::Write);
    if (dst->count("SELECT COUNT(*) FROM schools") > 0
        || dst->count("SELECT COUNT(*) FROM meta" + copied_rows("meta")) > 0)
        throw StoreError("the database to copy into holds data already; copy into an empty one");
    std::vector<CopiedTable> copied;
    // The tallies' triggers stay off for the copy and the tallies are
    // counted once at its end: a copy of a whole exam in one transaction.
    store::seed::bulk(*dst, [&] {
        for (const char* table : kTables) {
            const std::vector<std::string> cols = columns_of(*src, table);
            const std::vector<std::string> theirs = columns_of(*dst, table);
            std::string list, marks;
            std::vector<std::string> both;
            for (const std::string& c : cols) {
                if (std::find(theirs.begin(), theirs.end(), c) == theirs.end())
                    continue;
                both.push_back(c);
                list += (list.empty() ? "" : ", ") + c;
                marks += std::string(marks.empty() ? "" : ", ") + "?";
            }
            CopiedTable t {table, 0, 0};
            Stmt rows = src->prepare("SELECT " + list + " FROM " + table + copied_rows(table));
            const std::string insert = "INSERT INTO " + std::string(table) + "(" + list + ") VALUES(" + marks + ")";
            while (rows.step()) {
                Stmt in = dst->prepare(insert);
                for (int i = 0; i < int(both.size()); ++i) {
                    if (rows.is_null(i)) {
                        in.bind(Null {});
                    } else {
                        const std::string v = rows.text(i);
                        in.bind(Literal {v});
                    }
                }
                in.run();
                ++t.rows;
            }
            copied.push_back(t);
        }
        // Ids given by the copy: the next new row continues after them.
        if (dst->engine() == Engine::Postgres)
            for (const char* table : kTables)
                if (dst->count("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = current_schema() "
                               "AND table_name = ? AND column_name = 'id' AND is_identity = 'YES'",
                        std::string(table))
                    > 0)
                    dst->exec(std::string("SELECT setval(pg_get_serial_sequence('") + table
                        + "', 'id'), "
                          "GREATEST(COALESCE(MAX(id), 0), 1), MAX(id) IS NOT NULL) FROM "
                        + table);
    });
    for (CopiedTable& t : copied)
        t.there = dst->count("SELECT COUNT(*) FROM " + t.name + copied_rows(t.name));
    write.commit();
    return copied;
}

}  // namespace velmora
