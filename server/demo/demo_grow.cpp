/*
 * Adds extra demo students once. Each new student copies the results of a "twin", a demo student
 * in the same class. Results are first grouped by candidate number. The students and their copied
 * results are then inserted in one bulk step, and a meta key is recorded so that later calls do
 * nothing.
 */
#include "demo/demo_grow.h"

#include "demo/demo_data.h"
#include "store/db.h"
#include "store/seed.h"

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace velmora {

bool seed_demo_students(Store& store, int students)
{
    if (students <= 0)
        return false;
    auto db = store.acquire();
    Tx tx(*db, Tx::Write);
    namespace seed = store::seed;
    // Runs only after seed_demo and only once; both early returns leave the transaction
    // uncommitted.
    if (!seed::has_meta(*db, "demo_seeded") || seed::has_meta(*db, "demo_students"))
        return false;

    // The demo students' results (subject, objective answers, result id),
    // by candidate number.
    std::map<std::string, std::vector<std::tuple<std::int64_t, std::string, std::int64_t>>> twins;
    for (const seed::ResultRow& r : seed::results(*db))
        twins[r.kh].emplace_back(r.subject, r.objective_answers, r.result);
    seed::bulk(*db, [&] {
        // The twin: the demo student of the same class, the seat taken round
        // the demo's 22.
        std::vector<seed::StudentSeed> added;
        std::vector<std::string> twin_of;
        for (int n = 0; n < students; ++n) {
            // Example: n = 0, 1, 2 take seat 1 of classes 1, 2, 3; n = 3 takes class 1 seat 2; n =
            // 66 wraps back to class 1 seat 1.
            const int cls = 1 + n % 3;
            const int seat = 1 + (n / 3) % demo::kStudentsPerClass;
            char twin[16], kh[16];
            std::snprintf(twin, sizeof twin, "2601%02d%02d", cls, seat);
            // Example: n = 4 in class 2 gives 2702000005, which has a different prefix from the
            // demo's 2601 numbers.
            std::snprintf(kh, sizeof kh, "27%02d%06d", cls, n + 1);
            added.push_back({cls, kh, "考生" + std::to_string(n + 1)});
            twin_of.push_back(twin);
        }
        const std::map<std::string, std::int64_t> ids = seed::add_students(*db, added);
        std::vector<seed::ResultSeed> results;
        for (size_t n = 0; n < added.size(); ++n)
            for (const auto& [subject, objective, twin_result] : twins[twin_of[n]])
                results.push_back({subject, ids.at(added[n].kh), objective, twin_result});
        seed::add_results_like(*db, results);
    });
    // Stores the count asked for; its presence is what the guard above checks.
    seed::set_meta(*db, "demo_students", std::to_string(students));
    tx.commit();
    return true;
}

}  // namespace velmora
