/*
 * Builds the feedback box with its report and pass buttons, plus panels that float over the
 * screen: the fault options (Frame10 over the grey Frame11) and the pass-reason editor. A request
 * is sent through ctx_.web1 after the status box is asked to show; its reply arrives in
 * feedback_reply, passReply or passFailed, which clear the status and, on success, mark the
 * matching buffer row as held. Between send and reply the pending work id waits in faultWorkId_ or
 * passWorkId_, so each reply handler relies on the matching send having run first.
 */
#include "marking/feedback_panel.h"

#include "app/dialogs.h"
#include "app/services.h"
#include "app/session.h"
#include "app/vbtext.h"
#include "marking/feedback.h"
#include "marking/marking_context.h"
#include "marking/requests.h"
#include "net/page_channel.h"
#include "ui/image_page_view.h"
#include "ui/widget_names.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <utility>

namespace marking {

using ui::named;

// With auto-exclusivity on, the checked button of the group cannot be unchecked; switching it off
// for the call leaves none of the three options checked, so the panel opens clean next time.
void unselect(QRadioButton* b)
{
    b->setAutoExclusive(false);
    b->setChecked(false);
    b->setAutoExclusive(true);
}

FeedbackPanel::FeedbackPanel(MarkingContext& ctx, QWidget* screen)
    : QGroupBox(QStringLiteral("反馈"), screen), ctx_(ctx)
{
    setObjectName(QStringLiteral("Frame9"));
    auto* f9 = new QHBoxLayout(this);
    auto* command2 = named(new QPushButton(QStringLiteral("异常试题"), this), "Command2");
    auto* command3 = named(new QPushButton(QStringLiteral("优秀解答"), this), "Command3");
    f9->addWidget(command2);
    f9->addWidget(command3);
    connect(command2, &QPushButton::clicked, this, &FeedbackPanel::Command2_Click);
    connect(command3, &QPushButton::clicked, this, &FeedbackPanel::Command3_Click);
    auto* pass = named(new QPushButton(QStringLiteral("提交组长"), this), "passToLeader");
    // Beside the button, not on it: a button's own shortcut clicks only
    // after its pressed look has shown.
    connect(new QShortcut(QKeySequence(Qt::Key_F9), pass), &QShortcut::activated, pass, &QPushButton::click);
    pass->setToolTip(QStringLiteral("提交组长 (F9)：无法判分的试题交给学科组长处理"));
    f9->addWidget(pass);
    connect(pass, &QPushButton::clicked, this, &FeedbackPanel::passClicked);

    // Frame11, Frame10 and the pass panel are children of the screen, not of this box, so they can
    // float over the image view; each starts hidden.
    frame11_ = named(new QFrame(screen), "Frame11");
    frame11_->setStyleSheet(QStringLiteral("QFrame#Frame11 { background: rgb(192,192,192); }"));
    frame11_->resize(200, 120);
    frame11_->hide();
    frame10_ = named(new QGroupBox(QStringLiteral("反馈异常试题"), screen), "Frame10");
    frame10_->setAutoFillBackground(true);
    auto* f10 = new QVBoxLayout(frame10_);
    option3_ = named(new QRadioButton(QStringLiteral("试题图像错误"), frame10_), "Option3");
    option4_ = named(new QRadioButton(QStringLiteral("试题满分不正确"), frame10_), "Option4");
    option5_ = named(new QRadioButton(QStringLiteral("重新下载本题图片"), frame10_), "Option5");
    f10->addWidget(option3_);
    f10->addWidget(option4_);
    f10->addWidget(option5_);
    frame10_->resize(190, 110);
    frame10_->hide();
    connect(option3_, &QRadioButton::clicked, this, &FeedbackPanel::Option3_Click);
    connect(option4_, &QRadioButton::clicked, this, &FeedbackPanel::Option4_Click);
    connect(option5_, &QRadioButton::clicked, this, &FeedbackPanel::Option5_Click);

    passPanel_ = named(new QGroupBox(QStringLiteral("提交组长"), screen), "passPanel");
    passPanel_->setAutoFillBackground(true);
    auto* pl = new QHBoxLayout(passPanel_);
    auto* why = new QLabel(QStringLiteral("原因："), passPanel_);
    passReason_ = named(new QLineEdit(passPanel_), "passReason");
    passReason_->setMaxLength(100);
    passReason_->setPlaceholderText(QStringLiteral("可不填，如：字迹无法辨认"));
    why->setBuddy(passReason_);
    auto* sendButton = named(new QPushButton(QStringLiteral("提交"), passPanel_), "passSend");
    pl->addWidget(why);
    pl->addWidget(passReason_, 1);
    pl->addWidget(sendButton);
    passPanel_->resize(360, 60);
    passPanel_->hide();
    connect(passReason_, &QLineEdit::returnPressed, this, &FeedbackPanel::sendPass);
    connect(sendButton, &QPushButton::clicked, this, &FeedbackPanel::sendPass);
    // Both need the filter: Esc reaches the editor while it has the focus, and the panel itself
    // otherwise.
    passPanel_->installEventFilter(this);
    passReason_->installEventFilter(this);
}

bool FeedbackPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Esc takes the pass panel away without sending.
    if ((watched == passReason_ || watched == passPanel_) && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        hidePassPanel();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

void FeedbackPanel::place(const QRect& v)
{
    // Frame10 (190x110) and Frame11 (200x120) share their left edge, e.g. x 580 when v.right() is
    // 800, and Frame11 starts 10 px lower; stacked under, its grey shows 10 px on the right and 20
    // px below.
    frame10_->move(v.right() - frame10_->width() - 30, v.top() + 10);
    frame11_->move(v.right() - frame11_->width() - 20, v.top() + 20);
    frame11_->stackUnder(frame10_);
    // Same corner as Frame10; passClicked hides the fault panels before showing this one.
    passPanel_->move(v.right() - passPanel_->width() - 30, v.top() + 10);
}

void FeedbackPanel::hideFaultPanel()
{
    frame10_->hide();
    frame11_->hide();
}

int FeedbackPanel::reportedRow() const
{
    // selectedRow_ 0 means nothing selected; otherwise that row's rowNo is the row reported, and a
    // rowNo outside 1..rows() yields 0 so no request goes out.
    if (selectedRow_ == 0)
        return 0;
    const int row = ctx_.buffer.row(selectedRow_).rowNo;
    return row >= 1 && row <= ctx_.buffer.rows() ? row : 0;
}

bool FeedbackPanel::reportedAnswer(ReportedAnswer& a) const
{
    const int row = reportedRow();
    if (row == 0)
        return false;
    a.cj_id = app::to_int(ctx_.buffer.row(row).cjId);
    a.bj_id = app::to_int(ctx_.buffer.row(row).bjId);
    a.cur_gif = ctx_.state.cur_gif;
    return true;
}

void FeedbackPanel::send(const QString& url)
{
    emit statusRequested(true, report_status_text());
    ctx_.web1->navigate(url);
}

void FeedbackPanel::Command2_Click()
{
    if (frame10_->isVisible()) {
        hideFaultPanel();
        return;
    }
    place(ctx_.view->geometry());
    frame11_->show();
    frame10_->show();
    frame11_->raise();
    frame10_->raise();
}

// A faulty image or a wrong full mark: the fault panel closes either way.
void FeedbackPanel::report(QRadioButton* option, bool faultyImage)
{
    // Checked before the row, so the refusal shows even with no row selected.
    if (faultyImage && fault_report_refused(ctx_.state.cur_gif)) {
        ctx_.services.dialogs.message(fault_refused_message());
        hideFaultPanel();
        unselect(option);
        return;
    }
    ReportedAnswer a;
    if (!reportedAnswer(a)) {
        unselect(option);
        return;
    }
    const app::Session& s = app::session();
    // Kept so feedback_reply can mark this row held; only image faults are held.
    if (faultyImage)
        faultWorkId_ = ctx_.buffer.row(reportedRow()).workId;
    send(faultyImage ? fault_image_url(s, a) : wrong_full_mark_url(s, a));
    hideFaultPanel();
    unselect(option);
}

void FeedbackPanel::Option3_Click() { report(option3_, true); }

void FeedbackPanel::Option4_Click() { report(option4_, false); }

void FeedbackPanel::Option5_Click()
{
    // The row open in the view (cur_row), not the selected row the reports use.
    const int row = ctx_.state.cur_row;
    emit redownloadAsked(row);
    unselect(option5_);
    hideFaultPanel();
    ctx_.services.dialogs.message(QStringLiteral("此道试题已经重新下载，请点击左侧《当前缓冲试题列表》中第 ")
        + QString::number(row) + QStringLiteral(" 行，刷新......"));
}

void FeedbackPanel::Command3_Click()
{
    if (ctx_.buffer.rows() == 0)
        return;
    ReportedAnswer a;
    if (reportedAnswer(a))
        send(excellent_url(app::session(), a));
}

void FeedbackPanel::feedback_reply(const QString& reply)
{
    const FeedbackReply f = marking::feedback_reply(reply);
    emit statusRequested(false, QStringLiteral(" "));
    if (!f.deleteFile.isEmpty()) {
        const QString path = ctx_.cache.path_of(f.deleteFile);
        // An empty path or a file no longer present is skipped.
        if (!path.isEmpty() && QFile::exists(path))
            QFile::remove(path);
    }
    // The reported answer is with the leader now: the teacher moves on from it.
    if (f.kind == FeedbackReply::Kind::ImageFault)
        hold(std::exchange(faultWorkId_, QString()), Held::FaultyImage, QStringLiteral("试题图像错误"));
    ctx_.services.dialogs.message(f.message);
    if (!f.warning.isEmpty())
        ctx_.services.dialogs.message(f.warning);
    // Loaded last, after the messages have been dismissed.
    if (f.blankView)
        ctx_.view->showPage(QStringLiteral("about:blank"));
}

// The buffer row of this work id is marked as held by the leader; the
// score box waits for the key that moves on.
void FeedbackPanel::hold(const QString& workId, Held held, const QString& reason)
{
    // An empty id marks nothing; only the first row with the id is held.
    if (workId.isEmpty())
        return;
    for (int r = 1; r <= ctx_.buffer.rows(); ++r) {
        if (ctx_.buffer.row(r).workId == workId) {
            ctx_.buffer.setHeld(r, held, reason);
            emit answerHeld(r);
            return;
        }
    }
}

void FeedbackPanel::passClicked()
{
    if (passPanel_->isVisible()) {
        hidePassPanel();
        return;
    }
    hideFaultPanel();
    place(ctx_.view->geometry());
    passReason_->clear();
    passPanel_->show();
    passPanel_->raise();
    passReason_->setFocus();
}

void FeedbackPanel::hidePassPanel()
{
    // Closing a panel that was already hidden emits nothing.
    const bool had = passPanel_->isVisible();
    passPanel_->hide();
    // Back to the score box, where the next key is a score or a move.
    if (had)
        emit passPanelClosed();
}

void FeedbackPanel::sendPass()
{
    const int row = reportedRow();
    // The reason is read before the panel hides, and the panel hides even when nothing is sent.
    const QString reason = app::trim(passReason_->text());
    hidePassPanel();
    if (row == 0)
        return;
    const AnswerRow& a = ctx_.buffer.row(row);
    const QString refusal = pass_refusal(a);
    if (!refusal.isEmpty()) {
        ctx_.services.dialogs.message(refusal);
        return;
    }
    // Kept for passReply: the reply may omit the work id, and the caption needs the reason.
    passWorkId_ = a.workId;
    passWhy_ = reason;
    send(pass_url(app::session(), a.workId, reason));
}

void FeedbackPanel::passReply(const QString& reply)
{
    emit statusRequested(false, QStringLiteral(" "));
    const PassReply p = pass_reply(reply);
    if (!p.ok) {
        ctx_.services.dialogs.message(QStringLiteral("  操作失败！                   \r\r") + reply);
        return;
    }
    // The server's id wins; the one sent is used only when the reply names none.
    const QString workId = p.workId.isEmpty() ? passWorkId_ : p.workId;
    hold(workId, Held::Passed, pass_caption(passWhy_));
    passWorkId_.clear();
    ctx_.services.dialogs.message(pass_done_message());
}

void FeedbackPanel::passFailed()
{
    // Clearing the pending id keeps a late reply from holding this row; passWhy_ is replaced by
    // the next sendPass.
    passWorkId_.clear();
    emit statusRequested(false, QStringLiteral(" "));
}

}  // namespace marking
