#include "store/quality.h"

#include "store/db.h"

#include <algorithm>
#include <cctype>

namespace velmora::store {

std::optional<ExamRef> find_exam(Db& db, const std::string& id_or_name)
{
    const bool number = !id_or_name.empty() && id_or_name.size() < 18
        && std::all_of(id_or_name.begin(), id_or_name.end(), [](char c) { return std::isdigit((unsigned char)c); });
    Stmt s
        = db.prepare(number ? "SELECT id, name FROM exams WHERE id = ?" : "SELECT id, name FROM exams WHERE name = ?");
    if (number)
        s.args(std::int64_t(std::stoll(id_or_name)));
    else
        s.args(id_or_name);
    std::vector<ExamRef> found;
    while (s.step())
        found.push_back({s.i64(0), s.text(1)});
    if (found.size() != 1)
        return std::nullopt;
    return found.front();
}

void set_names_hidden(Db& db, std::int64_t exam, bool hidden)
{
    db.run("UPDATE exams SET hide_name = ? WHERE id = ?", hidden ? 1 : 0, exam);
}

}  // namespace velmora::store
