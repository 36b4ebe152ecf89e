/*
 * A group box through which the leader works the arbitration and problem queues. Buttons and keys
 * emit requests (queueChosen, scoreGiven, sentBack, closedBlank, settingsChosen, left), and the
 * form answers through showItem, showEmpty, resolveFailed or leave. Two pieces of state tie these
 * together: item_, the answer on show, and waiting_, which is set when a request goes out. Only
 * those four calls clear waiting_, so the form must answer each request with one of them, or the
 * panel keeps ignoring input.
 */
#include "correction/leader_queue.h"

#include "ui/widget_names.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace correction {

using ui::named;

LeaderQueue::LeaderQueue(QWidget* parent) : QGroupBox(QStringLiteral("组长处理："), parent)
{
    setObjectName(QStringLiteral("leaderQueue"));
    auto* lay = new QVBoxLayout(this);

    // The queues, and beside them why an entry was refused.
    auto* top = new QHBoxLayout;
    // The captions show a count of 0 until the form calls showCounts with the real numbers.
    arbitration_ = named(new QPushButton(queue_caption(QueueKind::Arbitration, 0), this), "arbitrationQueue");
    problem_ = named(new QPushButton(queue_caption(QueueKind::Problem, 0), this), "problemQueue");
    arbitration_->setToolTip(QStringLiteral("取下一份待仲裁的答卷（F7）"));
    problem_->setToolTip(QStringLiteral("取下一份问题卷（F8）"));
    message_ = named(new QLabel(this), "queueMessage");
    message_->setTextFormat(Qt::PlainText);
    message_->setStyleSheet(QStringLiteral("color: rgb(180, 0, 0);"));
    top->addWidget(arbitration_);
    top->addWidget(problem_);
    settings_ = named(new QPushButton(QStringLiteral("评卷设置"), this), "settingsOpen");
    settings_->setToolTip(QStringLiteral("各题的评卷方式、误差、质检卷（F11）"));
    top->addWidget(settings_);
    top->addSpacing(12);
    top->addWidget(message_, 1);
    lay->addLayout(top);

    // What the leader decides on, two lines kept for it so that the rows
    // below stay put from one answer to the next.
    summary_ = named(new QLabel(this), "queueItem");
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A minimum of two lines, so a one-line summary does not let the rows below move up.
    summary_->setMinimumHeight(2 * summary_->fontMetrics().lineSpacing() + 2);
    lay->addWidget(summary_);

    // The row of the answer being resolved; hidden while there is none.
    work_ = new QWidget(this);
    // Keeping the size while hidden stops the panel from reflowing each time setWorking hides or
    // shows the row.
    QSizePolicy keep = work_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    work_->setSizePolicy(keep);
    auto* row = new QHBoxLayout(work_);
    row->setContentsMargins(0, 0, 0, 0);
    auto* scoreLabel = new QLabel(QStringLiteral("最终得分："), work_);
    score_ = named(new QLineEdit(work_), "queueScore");
    score_->setFixedWidth(70);
    scoreLabel->setBuddy(score_);
    score_->setAccessibleName(QStringLiteral("最终得分"));
    confirm_ = named(new QPushButton(QStringLiteral("确定"), work_), "queueConfirm");
    return_ = named(new QPushButton(QStringLiteral("退回"), work_), "queueReturn");
    return_->setToolTip(QStringLiteral("退回阅卷，由教师重新评分（F9）"));
    blank_ = named(new QPushButton(QStringLiteral("空白卷"), work_), "queueBlank");
    blank_->setToolTip(QStringLiteral("按空白卷处理，得 0 分，须填写理由（F10）"));
    reasonLabel_ = new QLabel(QStringLiteral("理由："), work_);
    reason_ = named(new QLineEdit(work_), "queueReason");
    reason_->setFixedWidth(140);
    reason_->setAccessibleName(QStringLiteral("空白卷理由"));
    reasonLabel_->setBuddy(reason_);
    row->addWidget(scoreLabel);
    row->addWidget(score_);
    row->addWidget(confirm_);
    row->addSpacing(12);
    row->addWidget(return_);
    row->addWidget(blank_);
    row->addWidget(reasonLabel_);
    row->addWidget(reason_);
    row->addStretch(1);
    lay->addWidget(work_);
    // The panel starts with no item: the work row is hidden and the message is cleared.
    setWorking(false);

    connect(arbitration_, &QPushButton::clicked, this, [this] { choose(QueueKind::Arbitration); });
    connect(problem_, &QPushButton::clicked, this, [this] { choose(QueueKind::Problem); });
    connect(settings_, &QPushButton::clicked, this, &LeaderQueue::settingsChosen);
    connect(confirm_, &QPushButton::clicked, this, &LeaderQueue::confirm);
    connect(return_, &QPushButton::clicked, this, &LeaderQueue::sendBack);
    connect(blank_, &QPushButton::clicked, this, &LeaderQueue::closeBlank);
    // The keys live beside the buttons, not on them: a button's own
    // shortcut goes whenever its caption changes, and the counts do.
    for (const auto& [button, key] : {std::pair {arbitration_, Qt::Key_F7}, std::pair {problem_, Qt::Key_F8},
             std::pair {settings_, Qt::Key_F11}, std::pair {return_, Qt::Key_F9}, std::pair {blank_, Qt::Key_F10}}) {
        // Each shortcut is parented to its button and only calls click(). The button therefore
        // runs the same guarded slot whether it is clicked or reached by its key.
        auto* shortcut = new QShortcut(QKeySequence(key), button);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    // These filters turn Enter and Escape in the two edits into confirm, closeBlank or leave; see
    // eventFilter.
    score_->installEventFilter(this);
    reason_->installEventFilter(this);
}

void LeaderQueue::showCounts(const QueueCounts& counts)
{
    arbitration_->setText(queue_caption(QueueKind::Arbitration, counts.arbitration));
    problem_->setText(queue_caption(QueueKind::Problem, counts.problem));
}

void LeaderQueue::showItem(const QueueItem& item)
{
    // The item is kept so that the later signals can hand it back to the form.
    item_ = item;
    summary_->setText(item_summary(item));
    score_->clear();
    reason_->clear();
    message_->clear();
    // An arbitration item shows only the score and Confirm. Send-back and blank apply to problem
    // items alone.
    const bool problem = item.kind == QueueKind::Problem;
    return_->setVisible(problem);
    blank_->setVisible(problem);
    reasonLabel_->setVisible(problem);
    reason_->setVisible(problem);
    // This ends the wait that choose began, and the inputs become editable again.
    setWaiting(false);
    setWorking(true);
    score_->setFocus();
}

void LeaderQueue::showEmpty(QueueKind kind)
{
    // With no item held, confirm, sendBack and closeBlank all return at once.
    item_.reset();
    setWaiting(false);
    setWorking(false);
    summary_->setText(queue_empty_text(kind));
}

void LeaderQueue::leave()
{
    item_.reset();
    setWaiting(false);
    setWorking(false);
    summary_->clear();
}

void LeaderQueue::resolveFailed(const QString& message)
{
    // The item and the typed values stay, so the leader can correct them and confirm again.
    setWaiting(false);
    message_->setText(message);
    score_->setFocus();
}

void LeaderQueue::choose(QueueKind kind)
{
    // While a request is out, a second click or F7/F8 sends nothing.
    if (waiting_)
        return;
    message_->clear();
    setWaiting(true);
    emit queueChosen(kind);
}

void LeaderQueue::confirm()
{
    if (!item_ || waiting_)
        return;
    // The check returns a message when the typed score is refused, judged against the item's full
    // mark and step. A refusal keeps the panel editable and sends nothing.
    if (const auto why = final_score_refusal(score_->text(), item_->fullMark, item_->step)) {
        refuse(*why, score_);
        return;
    }
    setWaiting(true);
    // The form receives the score as final_score_text shapes it, not the raw text of the box.
    emit scoreGiven(*item_, final_score_text(score_->text()));
}

void LeaderQueue::sendBack()
{
    // The kind is checked here as well as by hiding the buttons, so a non-problem item is never
    // sent back through this slot.
    if (!item_ || waiting_ || item_->kind != QueueKind::Problem)
        return;
    setWaiting(true);
    emit sentBack(*item_);
}

void LeaderQueue::closeBlank()
{
    if (!item_ || waiting_ || item_->kind != QueueKind::Problem)
        return;
    // The reason is trimmed before it is checked, and the trimmed text is what gets sent.
    const QString reason = reason_->text().trimmed();
    if (const auto why = blank_reason_refusal(reason)) {
        refuse(*why, reason_);
        return;
    }
    setWaiting(true);
    emit closedBlank(*item_, reason);
}

void LeaderQueue::refuse(const QString& message, QWidget* focus)
{
    message_->setText(message);
    focus->setFocus();
    // The text is selected so that retyping replaces the refused value.
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        edit->selectAll();
}

void LeaderQueue::setWorking(bool working)
{
    work_->setVisible(working);
    // Only hiding clears the message. Showing keeps a message that was set before.
    if (!working)
        message_->clear();
}

// While the form's request is out the inputs stay as they are but take
// nothing: a second Enter would resolve the same answer again.
void LeaderQueue::setWaiting(bool waiting)
{
    waiting_ = waiting;
    // Read-only rather than disabled: focus and the typed text stay where they are while the form
    // waits.
    score_->setReadOnly(waiting);
    reason_->setReadOnly(waiting);
}

bool LeaderQueue::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter in the reason box closes the answer as blank; Enter in the score box confirms. The key
    // is consumed either way.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (watched == reason_)
            closeBlank();
        else
            confirm();
        return true;
    }
    if (key == Qt::Key_Escape) {
        // The panel is cleared first, then left tells the form that the leader gave up this item.
        leave();
        emit left();
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace correction
