// Marking quality: a teacher passes an answer to the subject leader; the
// leader's queues (arbitration, problem papers), their resolution, and the
// settings of the subject's written questions.
#include "pages/pages.h"

namespace velmora {

namespace {

Reply not_yet(const char* what)
{
    return Reply::text(std::string("参数错误（") + marker::runtime_error + "）：" + what + "尚未开放。", 400);
}

}  // namespace

Reply page_pass(Context&, const Query&) { return not_yet("提交组长"); }
Reply page_zg_queue(Context&, const Query&) { return not_yet("组长队列"); }
Reply page_zg_resolve(Context&, const Query&) { return not_yet("组长处理"); }
Reply page_zg_settings(Context&, const Query&) { return not_yet("评卷设置"); }

}  // namespace velmora
