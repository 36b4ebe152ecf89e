#pragma once

// The marker words of the replies: the server writes them, the client finds
// them by a case-sensitive substring test (the first match wins). UTF-8
// text, all ASCII but the Chinese phrases (status_text and the error
// phrases): the client wraps a marker in QLatin1String, a phrase in
// QString::fromUtf8; the server writes them as they are.
namespace protocol::marker {

// net_get_school.asp: the reply starts "School_Name8762349;"; the version
// the server expects follows "remote=" + a name + ";".
inline constexpr char school_list[] = "School_Name8762349";
inline constexpr char version_tag[] = "remote=";
// net_get_js.asp: directly followed by the records.
inline constexpr char teacher_list[] = "JS8762349";
// net_login.asp: an accepted login, "School_Name398685,id,name,".
inline constexpr char login_ok[] = "School_Name398685";
// A refused login is "login_failed：" + the reason. The reason of a refusal
// for too many tries holds `login_paced`; the client shows that reason as
// the server words it (the wait it names is the server's to know).
inline constexpr char login_failed[] = "login_failed：";
inline constexpr char login_paced[] = "登录失败的次数太多";
// net_logout.asp: the session of the request has ended (or there was none).
inline constexpr char logged_out[] = "Logout_OK";

// net_ks_list.asp: the trailer piece of a real exam list.
inline constexpr char exam_list[] = "ks_name";
// net_ks_km1.asp: the trailer piece of the subject list, "Studen_Number=66".
inline constexpr char subject_list[] = "Studen_Number";

// net_get_work.asp: nobody has work in the subject / this teacher has none;
// otherwise the kind of work ("th" by question, "bj" by class) comes first.
inline constexpr char no_set[] = "no_set";
inline constexpr char no_work[] = "no_work";
inline constexpr char by_question[] = "th";
inline constexpr char by_class[] = "bj";
// net_user_work.asp: nothing is left for the selection after this reply;
// "work_end;" is followed by the selection as it was asked for.
inline constexpr char work_end[] = "work_end";
// After the selection, ";held=N" when N answers of it are still handed to
// other teachers, unmarked: the teacher is told they are being marked.
inline constexpr char held_by_others[] = "held=";
// net_get_ztmsg.asp: a status text the client takes holds it.
inline constexpr char status_text[] = "满分";

// net_save_fs.asp: the manual save's reply "save_ok;saved_ids=...;refused_ids=...;",
// the automatic save's "saved_ids=...".
inline constexpr char save_ok[] = "save_ok";
inline constexpr char saved_ids[] = "saved_ids=";
inline constexpr char refused_ids[] = "refused_ids=";

// net_down_st.asp / net_down_sted.asp: the base64 text ends with five
// commas; an image the server lacks is "img_txt_file:" + the reference +
// " not find!" + the five commas.
inline constexpr char image_end[] = ",,,,,";
inline constexpr char image_missing[] = "img_txt_file";
inline constexpr char image_not_found[] = "not find!";

// net_post_err.asp: a faulty image ("report_" + the image name) or a wrong
// full mark; net_post_ok.asp: an excellent answer.
inline constexpr char fault_reported[] = "report_";
inline constexpr char full_mark_reported[] = "MF_Error";
inline constexpr char excellent_reported[] = "Post OK";

// net_get_th.asp: the teacher leads no subject of that name / the subject
// has no questions; otherwise a list in which "00" stands for all the
// objective questions together.
inline constexpr char no_qx[] = "no_qx";
inline constexpr char no_st[] = "no_st";
inline constexpr char objective_questions[] = "00";
// net_get_st.asp: the fields of a found answer are joined by "="; a reply
// without it is a message. The score line holds the score between
// "，得分" and the next "；".
inline constexpr char lookup_separator[] = "=";
inline constexpr char score_before[] = "，得分";
inline constexpr char score_after[] = "；";
// net_save_kgt_fs.asp: the objective answers were stored and rescored.
inline constexpr char objective_saved[] = "modify_kgt_ok";

// Marking quality. net_pass.asp: the answer went to the subject leader
// ("pass_ok;" + work_id). zg_queue.asp: "zg_queue,A,P;" (the counts of
// the two queues) and the next item of the kind asked, a record starting
// "arbit" (with one "mark" record per teacher's score) or "problem".
// zg_resolve.asp: "resolve_ok,A,P;" with the counts after it.
// zg_settings.asp: "zg_settings;" then one record per written question
// and, for the question asked about, one "control" record per control
// answer.
inline constexpr char passed[] = "pass_ok";
inline constexpr char leader_queue[] = "zg_queue";
inline constexpr char arbitration[] = "arbit";
inline constexpr char problem_paper[] = "problem";
inline constexpr char teacher_mark[] = "mark";
inline constexpr char resolved[] = "resolve_ok";
inline constexpr char question_settings[] = "zg_settings";
inline constexpr char control_answer[] = "control";

// Error pages: the phrase of a page's run-time error, which every failure
// text of the server holds, and the text of a missing page.
inline constexpr char runtime_error[] = "运行时错误";
inline constexpr char page_not_found[] = "无法找到该页";
// A page refused for want of a live login (run out, or another teacher's):
// the client tells the teacher to log in again.
inline constexpr char log_in_again[] = "请重新登录";

}  // namespace protocol::marker
