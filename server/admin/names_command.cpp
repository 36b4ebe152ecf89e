// velmora-admin names: whether an exam's markers see the students' names.
// Exams start anonymous; a school that marks with names turns them on here.
#include "admin/commands.h"
#include "store/db.h"
#include "store/quality.h"

#include <ostream>

namespace velmora {

int run_names(AdminContext& ctx, std::vector<std::string> args)
{
    std::string exam, what;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--exam" && i + 1 < args.size())
            exam = args[++i];
        else if (what.empty())
            what = args[i];
        else
            what = "?";
    }
    if (exam.empty() || (what != "show" && what != "hide")) {
        ctx.err << "velmora-admin: names --exam EXAM show|hide (EXAM: the exam's id or name)\n";
        return 2;
    }
    auto db = ctx.store->acquire();
    Tx tx(*db, Tx::Write);
    const auto found = store::find_exam(*db, exam);
    if (!found) {
        ctx.err << "velmora-admin: names: no exam " << exam << " (give its id or its full name)\n";
        return 1;
    }
    store::set_names_hidden(*db, found->id, what == "hide");
    tx.commit();
    ctx.out << found->name << ": "
            << (what == "hide" ? "markers see no student names (the subject leaders do)"
                               : "markers see the student names")
            << '\n';
    return 0;
}

}  // namespace velmora
