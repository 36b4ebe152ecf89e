/*
 * Finds where one candidate's uploaded answer image is stored, with the question's full mark,
 * optionally only within one class.
 */
#include "store/answers.h"

#include "store/db.h"

namespace velmora::store {

std::optional<AnswerImage> answer_image(Db& db, std::int64_t exam, std::int64_t subject,
    std::optional<std::int64_t> class_id, const std::string& kh, const std::string& th)
{
    // r.subject_id = sub.id: found from the student by index, not among
    // every answer to the question.
    static const std::string base
        = "SELECT a.image, qu.full_mark FROM answers a JOIN results r ON r.id = a.result_id "
          "JOIN students st ON st.id = r.student_id JOIN questions qu ON qu.id = a.question_id "
          "JOIN subjects sub ON sub.id = qu.subject_id "
          "WHERE sub.exam_id = ?1 AND sub.id = ?2 AND r.subject_id = sub.id AND st.kh = ?3 AND qu.number = ?4 "
          "AND a.uploaded = 1";
    // Both texts are built once; the class filter adds a fifth placeholder, bound after the four
    // shared args so it lands on ?5.
    static const std::string of_class = base + " AND st.class_id = ?5";
    Stmt s = db.prepare(class_id ? of_class : base);
    s.args(exam, subject, kh, th);
    if (class_id)
        s.bind(*class_id);
    // Only rows with uploaded = 1 match, so an answer not yet uploaded gives nullopt.
    if (!s.step())
        return std::nullopt;
    return AnswerImage {s.text(0), s.real(1)};
}

}  // namespace velmora::store
