// The correction screen's replies: question list, lookup, score line, the
// leader's queues, and the page an address answers.
#include "app/subject_cache.h"
#include "correction/queue_rules.h"
#include "correction/replies.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString reply = fuzz::text(data, size);
    (void)correction::correction_page(reply);
    const correction::QuestionList list = correction::parse_question_list(reply);
    for (const QString& n : list.numbers)
        (void)correction::question_caption(n);
    const correction::Lookup lookup = correction::parse_lookup(reply);
    if (lookup.found) {
        (void)correction::get_fs_text(lookup.fs_text);
        // The screen's own check: a cached file right in the subject's folder, or none.
        static const app::SubjectCache cache(QStringLiteral("/nonexistent"), QStringLiteral("7"), 2);
        const QString path = cache.path_of(lookup.img_file);
        FUZZ_CHECK(path.isEmpty() || path.section(u'/', 0, -2) == cache.folder());
    }
    (void)correction::get_fs_text(reply);
    const correction::QueueReply queue = correction::parse_queue(reply);
    if (queue.item) {
        FUZZ_CHECK(queue.item->work_id > 0);
        (void)correction::item_summary(*queue.item);
        // The item's full mark and step, whatever they are, only refuse or pass.
        (void)correction::final_score_refusal(QStringLiteral("7.5"), queue.item->fullMark, queue.item->step);
        static const app::SubjectCache cache(QStringLiteral("/nonexistent"), QStringLiteral("7"), 2);
        const QString path = cache.path_of(queue.item->img_file);
        FUZZ_CHECK(path.isEmpty() || path.section(u'/', 0, -2) == cache.folder());
    }
    (void)correction::parse_resolved(reply);
    (void)correction::final_score_refusal(reply, QStringLiteral("15"), QStringLiteral("0.5"));
    return 0;
}
