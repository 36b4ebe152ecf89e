#include "demo/demo_data.h"

#include "auth/passwords.h"
#include "demo/answer_content.h"
#include "store/db.h"
#include "store/leader.h"
#include "store/seed.h"

#include <algorithm>
#include <future>
#include <string>
#include <tuple>
#include <vector>

namespace velmora {

namespace {

struct QuestionDef {
    const char* number;
    double full;
    bool objective;
    const char* kind;
    const char* key;
    double partial;
};

const std::vector<QuestionDef> kChineseQuestions = {
    {"1", 3, true, "DAXT", "A", 0},
    {"2", 3, true, "DAXT", "C", 0},
    {"3", 3, true, "DAXT", "B", 0},
    {"4", 3, true, "DAXT", "D", 0},
    {"5", 3, true, "DAXT", "B", 0},
    {"6", 3, true, "DAXT", "A", 0},
    {"7", 3, true, "DAXT", "C", 0},
    {"8", 3, true, "DAXT", "D", 0},
    {"9", 3, true, "DAXT", "A", 0},
    {"10", 3, true, "DAXT", "B", 0},
    {"11", 3, true, "DAXT", "C", 0},
    {"12", 3, true, "DAXT", "D", 0},
    {"13", 4, false, "", "", 0},
    {"14", 6, false, "", "", 0},
    {"15", 7.5, false, "", "", 0},
    {"16", 10, false, "", "", 0},
    {"17", 15, false, "", "", 0},
};

const std::vector<QuestionDef> kMathQuestions = {
    {"1", 5, true, "DAXT", "B", 0},
    {"2", 5, true, "DAXT", "D", 0},
    {"3", 5, true, "DAXT", "A", 0},
    {"4", 5, true, "DAXT", "C", 0},
    {"5", 5, true, "DAXT", "A", 0},
    {"6", 5, true, "DAXT", "B", 0},
    {"7", 6, true, "DXDX", "AC", 2},
    {"8", 6, true, "DXDX", "BD", 2},
    {"9", 2, false, "", "", 0},
    {"10", 5, false, "", "", 0},
    {"11", 8, false, "", "", 0},
    {"12", 12, false, "", "", 0},
    {"13", 14, false, "", "", 0},
};

// What student n marked for the k-th objective question. Most are right;
// some picked another option; a few left a question blank, marked two
// boxes of a one-answer question, or one box too many of a several-answer
// one. (The first question is never blank or doubled: the answer report's
// demo counts every student there once.)
std::string demo_pick(const QuestionDef& q, int n, int k)
{
    const std::string kind = q.kind;
    if (k > 0 && (n * 7 + k * 3) % 41 == 5)
        return "";
    std::string pick = q.key;
    if ((n * 31 + k * 17) % 5 == 0)
        pick = std::string(1, char('A' + (n + k) % 4));
    if (kind == "DAXT" && k > 1 && (n * 11 + k * 5) % 53 == 7) {
        const char other = char('A' + (pick[0] - 'A' + 1 + n % 3) % 4);
        pick = std::string(1, std::min(pick[0], other)) + std::max(pick[0], other);
    }
    if (kind != "DAXT" && (n + k) % 7 == 3) {
        // One box too many, kept in option order.
        for (char c = 'A'; c <= 'D'; ++c)
            if (pick.find(c) == std::string::npos) {
                pick += c;
                break;
            }
        std::sort(pick.begin(), pick.end());
    }
    return pick;
}

// The blocks of option boxes on each subject's sheet (full-sheet pixels,
// cells of 40 by 26): a block of rows and a block of columns each.
struct RegionDef {
    int subject, x1, y1, x2, y2, layout;
    const char* numbers;
};
const RegionDef kRegions[] = {
    {1, 120, 270, 280, 426, 0, "1|2|3|4|5|6"},                                     // 6 rows of A B C D
    {1, 400, 290, 640, 394, 1, "7|8|9|10|11|12"},                                  // 6 columns of A..D stacked
    {2, 120, 290, 360, 394, 1, "1|2|3|4|5|6"}, {2, 480, 270, 640, 322, 0, "7|8"},  // the several-answer questions
};

const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
    "郭", "何", "高", "林", "罗", "郑", "梁"};
const char* kGiven[] = {"子涵", "欣怡", "浩然", "梓轩", "雨桐", "宇航", "思远", "佳怡", "一鸣", "若曦", "俊杰", "诗琪",
    "天佑", "可馨", "博文", "语嫣", "晨阳", "婉清", "志强", "晓雪", "明轩", "嘉怡"};

}  // namespace

bool seed_demo(Store& store, std::int64_t now)
{
    auto db = store.acquire();
    Tx tx(*db, Tx::Write);
    namespace seed = store::seed;
    if (seed::any_school(*db))
        return false;

    for (auto [name, initials] : {std::pair {"第一中学", "dyzx"}, {"实验中学", "syzx"}, {"育才中学", "yczx"}})
        seed::add_school(*db, name, initials);

    struct TeacherDef {
        int school;
        const char* name;
        const char* initials;
    };
    const std::vector<TeacherDef> teachers = {{1, "张明", "zm"}, {1, "李华", "lh"}, {1, "王芳", "wf"},
        {1, "赵强", "zq"}, {1, "陈静", "cj"}, {2, "孙丽", "sl"}, {1, "周婷", "zt"}, {1, "吴磊", "wl"}};
    // Each digest has its own salt and takes a while: compute them side by side.
    std::vector<std::future<std::string>> digests;
    for (size_t i = 0; i < teachers.size(); ++i)
        digests.push_back(std::async(std::launch::async, [] { return hash_password(demo::kPassword); }));
    for (size_t i = 0; i < teachers.size(); ++i)
        seed::add_teacher(*db, teachers[i].school, teachers[i].name, teachers[i].initials, digests[i].get());

    // The ids come out as demo_data.h names them: the tables are empty.
    // Anonymous marking, as every exam starts: markers see no names.
    seed::add_exam(*db, "2026年秋季期末考试", 1, true, now);
    seed::add_exam_school(*db, demo::kExam, 1);
    seed::add_subject(*db, demo::kExam, "语文", 1);
    seed::add_subject(*db, demo::kExam, "数学", 2);
    for (int leader_of : {demo::kChinese, demo::kMath})
        seed::add_leader(*db, leader_of, demo::kChenJing);

    int sort = 0;
    for (const RegionDef& r : kRegions)
        seed::add_sheet_region(*db, {r.subject, r.x1, r.y1, r.x2, r.y2, r.layout, r.numbers, ++sort});

    // question number -> id, per subject. Written answers are scored in
    // half points, as their pictures deserve (answer_content.h).
    auto add_questions = [&](int subject, const std::vector<QuestionDef>& defs) {
        int sort = 0;
        for (const QuestionDef& q : defs)
            seed::add_question(*db,
                {subject, q.number, q.full, q.objective, q.kind, q.objective ? "ABCD" : "", q.key, q.partial, ++sort,
                    q.objective ? 1.0 : 0.5});
    };
    add_questions(demo::kChinese, kChineseQuestions);
    add_questions(demo::kMath, kMathQuestions);
    auto question_id = [&](int subject, const char* number) { return *seed::question_id(*db, subject, number); };

    for (const char* c : {"高一(1)", "高一(2)", "高一(3)"})
        seed::add_class(*db, 1, c);
    for (int c = 1; c <= 3; ++c)
        for (int seat = 1; seat <= demo::kStudentsPerClass; ++seat) {
            char kh[16];
            std::snprintf(kh, sizeof kh, "2601%02d%02d", c, seat);
            const int n = (c - 1) * demo::kStudentsPerClass + seat - 1;
            const std::string name = std::string(kSurnames[(n * 7) % 22]) + kGiven[(n * 5 + c) % 22];
            seed::add_student(*db, c, kh, name);
        }

    // Results and answers: every student sat both subjects; every
    // subjective answer has its image in the store (drawn on first use).
    for (auto [subject, defs] : {std::pair {demo::kChinese, &kChineseQuestions}, {demo::kMath, &kMathQuestions}}) {
        int n = 0;
        for (const auto& [student, cls, kh] : seed::students(*db)) {
            std::string objective;
            int k = 0;
            for (const QuestionDef& q : *defs) {
                if (!q.objective)
                    continue;
                objective += "T" + std::string(q.number) + "-" + demo_pick(q, n, k) + ";";
                ++k;
            }
            ++n;
            // The scanned sheet is drawn on first use (bubble_sheets.h).
            const std::string sheet = "1/" + std::to_string(subject) + "/" + std::to_string(cls) + "/" + kh + "_00.jpg";
            const std::int64_t result = seed::add_result(*db, subject, student, objective, sheet);
            for (const QuestionDef& q : *defs) {
                if (q.objective)
                    continue;
                const std::string image
                    = "1/" + std::to_string(subject) + "/" + std::to_string(cls) + "/" + kh + "_" + q.number + ".jpg";
                seed::add_answer(*db, result, question_id(subject, q.number), image);
            }
        }
    }

    auto by_question = [&](int teacher, int subject, const char* number) {
        seed::assign_question(*db, subject, teacher, question_id(subject, number));
    };
    auto by_class = [&](int teacher, int subject, int cls) { seed::assign_class(*db, subject, teacher, cls); };
    by_question(demo::kZhangMing, demo::kChinese, "13");
    by_question(demo::kZhangMing, demo::kChinese, "14");
    by_question(demo::kLiHua, demo::kChinese, "14");
    by_question(demo::kLiHua, demo::kChinese, "15");
    by_question(demo::kZhaoQiang, demo::kChinese, "16");
    by_question(demo::kZhaoQiang, demo::kChinese, "17");
    by_class(demo::kWangFang, demo::kMath, demo::kClass1);
    by_class(demo::kWangFang, demo::kMath, demo::kClass2);
    by_class(demo::kZhaoQiang, demo::kMath, demo::kClass3);
    // One double-marked question per subject, with a third marker on hand:
    // 语文 17 by 赵强, 周婷 and 吴磊; 数学 13 by its class's teacher, 周婷 and 吴磊.
    for (auto [subject, number] : {std::pair {demo::kChinese, "17"}, {demo::kMath, "13"}}) {
        for (int teacher : {demo::kZhouTing, demo::kWuLei})
            by_question(teacher, subject, number);
        store::set_marking_mode(*db, question_id(subject, number), 2);
        store::set_tolerance(*db, question_id(subject, number), 3);
    }

    seed::set_meta(*db, "demo_images", "1");
    seed::set_meta(*db, "demo_seeded", std::to_string(now));
    tx.commit();
    return true;
}

bool seed_demo_scores(Store& store, std::int64_t now)
{
    auto db = store.acquire();
    Tx tx(*db, Tx::Write);
    namespace seed = store::seed;
    if (!seed::has_meta(*db, "demo_seeded") || seed::has_meta(*db, "demo_scores"))
        return false;
    // Chinese 16 and 17 of the first two classes, and the first eleven
    // students of the third class in mathematics.
    int n = 0;
    for (const seed::AnswerRow& a : seed::answers(*db)) {
        const bool chinese = a.subject == demo::kChinese && (a.number == "16" || a.number == "17")
            && (a.class_id == demo::kClass1 || a.class_id == demo::kClass2);
        const bool math = a.subject == demo::kMath && a.class_id == demo::kClass3 && a.kh <= "26010311";
        if (!chinese && !math)
            continue;
        // What the answer on the picture deserves, as a marker scores it.
        seed::add_score(
            *db, a.answer, demo::kZhaoQiang, demo_answer(a.subject, a.kh, a.number, a.full).marked, now - 3600 + n);
        ++n;
    }
    seed::set_meta(*db, "demo_scores", std::to_string(n));
    tx.commit();
    return n > 0;
}

}  // namespace velmora
