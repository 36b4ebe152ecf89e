/*
 * One check and one write for teachers' reports: result_in_subject confirms, by joining results to
 * subjects, that a result, a subject and an exam belong together, and add_feedback stores a
 * FeedbackRow as one feedback record, column for column.
 */
#include "store/feedback.h"

#include "store/db.h"

namespace velmora::store {

bool result_in_subject(Db& db, std::int64_t exam, std::int64_t subject, std::int64_t result)
{
    return db.count("SELECT COUNT(*) FROM results r JOIN subjects sub ON sub.id = r.subject_id "
                    "WHERE r.id = ? AND sub.id = ? AND sub.exam_id = ?",
               result, subject, exam)
        > 0;
}

void add_feedback(Db& db, const FeedbackRow& r)
{
    db.run(
        "INSERT INTO feedback(kind, exam_id, subject_id, class_id, result_id, teacher_id, teacher_name, img_str, at) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
        r.kind, r.exam, r.subject, r.class_id, r.result, r.teacher, r.teacher_name, r.img_str, r.at);
}

}  // namespace velmora::store
