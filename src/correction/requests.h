#pragma once
#include <QString>

namespace app {
struct Session;
}

// Every request of the correction screen, one builder each: the address
// goes to the server exactly as built. The typed exam number and the
// teacher's name are form-encoded; ids, question numbers, the server's
// image reference, the score string and the answer string go as they are.
namespace correction {

// The subject's questions the leader may correct (net_get_th.asp).
QString question_list_url(const app::Session& s);
// One student's answer to question `th` (net_get_st.asp). The teacher goes
// along so that the server can refuse someone who is not a leader.
QString lookup_url(const app::Session& s, const QString& examNumber, const QString& th);
// The looked-up answer's image (net_down_st.asp); `schoolId` and `ref` are
// those of the lookup reply.
QString image_url(const app::Session& s, qint32 schoolId, const QString& ref);
// The corrected score (net_save_fs.asp?modi_fs=1).
QString modi_save_url(const app::Session& s, const QString& fs_str);
// The subject's answer regions of the objective sheet (net_ks_box.asp).
QString box_url(const app::Session& s);
// The objective answers (net_save_kgt_fs.asp); `kgt_str` is the answer
// string, "T1='A',T2='BD';5312".
QString kgt_save_url(const app::Session& s, const QString& kgt_str);

// The leader's queues (zg_queue.asp): the counts alone, or with the next
// item of the arbitration or the problem queue.
QString queue_counts_url(const app::Session& s);
QString queue_next_url(const app::Session& s, bool arbitration);
// The resolutions of an item (zg_resolve.asp): the final score as keyed,
// back to marking, or blank (0) with the reason, form-encoded.
QString resolve_score_url(const app::Session& s, qint32 work_id, const QString& score);
QString resolve_back_url(const app::Session& s, qint32 work_id);
QString resolve_blank_url(const app::Session& s, qint32 work_id, const QString& reason);

// How the subject's written questions are marked (zg_settings.asp): the
// list alone, or with the control answers of question `th`.
QString settings_url(const app::Session& s, const QString& th = QString());
// Question `th`'s mode (1 once, 2 twice), tolerance and control rate, as
// checked (plain digits, sent as they are); the reply is the list with
// th's control answers.
QString settings_change_url(
    const app::Session& s, const QString& th, int mode, const QString& tolerance, const QString& controlRate);
// Answer `work_id` of question `th` made a control answer with the
// definitive score (a checked plain decimal); and a control answer ended.
QString control_on_url(const app::Session& s, const QString& th, qint32 work_id, const QString& score);
QString control_off_url(const app::Session& s, const QString& th, qint32 work_id);

// "0,0;" + fs_id + "," + score + ";": 5312 and 7.5 give "0,0;5312,7.5;".
QString modi_score_string(qint32 fs_id, const QString& score);

}  // namespace correction
