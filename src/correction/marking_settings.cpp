/*
 * Shows and edits how the subject's written questions are marked, as a panel that starts hidden
 * and is opened over the answer image. Reads and changes go out only as signals; the list comes
 * back through showSettings, and a refusal comes back through showRefusal. waiting_ is set when a
 * change goes out and is cleared by either reply, and while it is set no read or other change is
 * sent. selected_ is the row picked and requested_ is the question the last request named. The
 * control answers of a reply are listed only when the two agree; otherwise a read for the picked
 * question follows.
 */
#include "correction/marking_settings.h"

#include "correction/queue_rules.h"
#include "ui/widget_names.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace correction {

using ui::named;

namespace {

// The columns of the two lists, named once.
enum QuestionColumn { ColTh, ColFull, ColMode, ColTolerance, ColRate, ColControls, QuestionColumns };
// As with the questions' columns, the last entry is the count: 5 here, 6 there. ColOff is the
// column that holds each row's 取消 button.
enum ControlColumn { ColKh, ColScore, ColMarked, ColAgreed, ColOff, ControlColumns };

// Builds a flat list with no expand decoration, whose columns size to their contents and whose
// last column does not stretch to fill the width.
QTreeWidget* plain_list(QWidget* parent, const QStringList& headers)
{
    auto* list = new QTreeWidget(parent);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(headers);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(false);
    return list;
}

}  // namespace

MarkingSettings::MarkingSettings(QWidget* parent) : QGroupBox(QStringLiteral("评卷设置（F11 打开，Esc 关闭）"), parent)
{
    setObjectName(QStringLiteral("markingSettings"));
    setAutoFillBackground(true);  // it lies over the answer's image
    auto* lay = new QVBoxLayout(this);

    // The six headers follow the QuestionColumn order, so showSettings can write each cell by its
    // enum.
    list_ = named(plain_list(this,
                      {QStringLiteral("题号"), QStringLiteral("满分"), QStringLiteral("评卷方式"),
                          QStringLiteral("误差"), QStringLiteral("质检比例"), QStringLiteral("质检卷")}),
        "settingsList");
    list_->setAccessibleName(QStringLiteral("主观题评卷设置"));
    lay->addWidget(list_, 2);

    // The picked question's settings.
    auto* row = new QHBoxLayout;
    mode_ = named(new QComboBox(this), "settingsMode");
    // Each entry carries its mode number as data: apply sends currentData, and fillEdits relies on
    // mode 1 being index 0 and mode 2 being index 1.
    mode_->addItem(mode_caption(1), 1);
    mode_->addItem(mode_caption(2), 2);
    auto* modeLabel = new QLabel(QStringLiteral("方式："), this);
    modeLabel->setBuddy(mode_);
    tolerance_ = named(new QLineEdit(this), "settingsTolerance");
    tolerance_->setFixedWidth(60);
    tolerance_->setAccessibleName(QStringLiteral("误差"));
    auto* toleranceLabel = new QLabel(QStringLiteral("误差："), this);
    toleranceLabel->setBuddy(tolerance_);
    rate_ = named(new QLineEdit(this), "settingsRate");
    rate_->setFixedWidth(50);
    rate_->setAccessibleName(QStringLiteral("质检卷比例（%）"));
    auto* rateLabel = new QLabel(QStringLiteral("质检比例(%)："), this);
    rateLabel->setBuddy(rate_);
    apply_ = named(new QPushButton(QStringLiteral("应用"), this), "settingsApply");
    row->addWidget(modeLabel);
    row->addWidget(mode_);
    row->addWidget(toleranceLabel);
    row->addWidget(tolerance_);
    row->addWidget(rateLabel);
    row->addWidget(rate_);
    row->addWidget(apply_);
    row->addStretch(1);
    lay->addLayout(row);

    message_ = named(new QLabel(this), "settingsMessage");
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: rgb(180, 0, 0);"));
    // A line kept for it: the rows below stay put when a refusal comes and goes.
    message_->setMinimumHeight(message_->fontMetrics().lineSpacing() + 2);
    lay->addWidget(message_);

    // The answer on the screen made a control answer.
    auto* control = new QHBoxLayout;
    answer_ = named(new QLabel(this), "controlAnswer");
    answer_->setTextFormat(Qt::PlainText);
    score_ = named(new QLineEdit(this), "controlScore");
    score_->setFixedWidth(60);
    score_->setAccessibleName(QStringLiteral("质检卷定分"));
    auto* scoreLabel = new QLabel(QStringLiteral("定分："), this);
    scoreLabel->setBuddy(score_);
    set_ = named(new QPushButton(QStringLiteral("设为质检卷"), this), "controlSet");
    control->addWidget(answer_, 1);
    control->addWidget(scoreLabel);
    control->addWidget(score_);
    control->addWidget(set_);
    lay->addLayout(control);

    // Five headers in ControlColumn order; the last is empty because that column holds only the
    // row's 取消 button.
    controls_ = named(plain_list(this,
                          {QStringLiteral("质检卷考号"), QStringLiteral("定分"), QStringLiteral("评过"),
                              QStringLiteral("一致"), QString()}),
        "controlList");
    controls_->setAccessibleName(QStringLiteral("本题的质检卷（Delete 取消）"));
    lay->addWidget(controls_, 1);

    // This fires on every change of the current row, including changes made in code, so
    // showSettings and makeControl block it to keep their own row changes from counting as the
    // leader's pick.
    connect(list_, &QTreeWidget::currentItemChanged, this, &MarkingSettings::pick);
    connect(apply_, &QPushButton::clicked, this, &MarkingSettings::apply);
    connect(set_, &QPushButton::clicked, this, &MarkingSettings::makeControl);
    // Esc, Enter and Delete on these eight widgets reach eventFilter; the 取消 buttons inside the
    // control list are not among them.
    for (QWidget* w :
        std::initializer_list<QWidget*> {list_, mode_, tolerance_, rate_, score_, controls_, apply_, set_})
        w->installEventFilter(this);
    // The panel starts with no looked-up answer, so the score box and 设为质检卷 stay disabled until
    // setAnswer gives a work id above 0.
    showAnswer();
    hide();
}

// Each opening asks for the list afresh, for the question picked last time; on the first opening
// selected_ is empty, so the read names no question.
void MarkingSettings::open()
{
    show();
    raise();
    list_->setFocus();
    ask(selected_);
}

void MarkingSettings::dismiss() { hide(); }

void MarkingSettings::toggle()
{
    if (isVisible())
        dismiss();
    else
        open();
}

// Every read goes through here and records what it named in requested_, so showSettings can tell
// whose control answers the reply carries.
void MarkingSettings::ask(const QString& th)
{
    if (waiting_)
        return;  // the change's answer brings the list anyway
    requested_ = th;
    emit refreshWanted(th);
}

// Any reply ends a change in flight. questions_ is replaced whole, so pointers taken from
// setting() before the reply no longer hold.
void MarkingSettings::showSettings(const SettingsReply& reply)
{
    if (waiting_)
        message_->clear();  // the change went through
    waiting_ = false;
    questions_ = reply.questions;
    listed_ = true;
    // The question this reply answers for, compared below with the row that ends up picked.
    const QString answered = requested_;
    {
        // Filling the list is no pick of the leader's.
        const QSignalBlocker block(list_);
        list_->clear();
        for (const QuestionSetting& q : questions_) {
            auto* item = new QTreeWidgetItem(list_);
            item->setText(ColTh, q.th);
            item->setText(ColFull, q.fullMark);
            item->setText(ColMode, mode_caption(q.mode));
            item->setText(ColTolerance, q.tolerance);
            item->setText(ColRate, rate_caption(q.controlRate));
            item->setText(ColControls, QString::number(q.controls));
            // The leader's earlier pick survives the refresh when its question is still listed.
            if (q.th == selected_)
                list_->setCurrentItem(item);
        }
        // None picked yet: the question of the answer on display, else the first.
        for (int i = 0; !list_->currentItem() && i < list_->topLevelItemCount(); ++i)
            if (list_->topLevelItem(i)->text(ColTh) == answerTh_)
                list_->setCurrentItem(list_->topLevelItem(i));
        if (!list_->currentItem() && list_->topLevelItemCount() > 0)
            list_->setCurrentItem(list_->topLevelItem(0));
    }
    // Empty when the reply listed no questions; fillEdits then blanks the edits and no read
    // follows.
    selected_ = list_->currentItem() ? list_->currentItem()->text(ColTh) : QString();
    fillEdits();

    controls_->clear();
    // Example: the first reply answers a read of "" and lists questions 13 and 14, with no answer
    // on screen. Row 13 is picked; since "" differs from "13", the control list stays empty and a
    // read for 13 goes out, and its reply fills the list.
    if (selected_.isEmpty() || answered != selected_) {
        // The reply named another question (or none): the picked one's
        // control answers are asked for.
        if (!selected_.isEmpty())
            ask(selected_);
        return;
    }
    // Each row keeps its work id under Qt::UserRole in the 考号 column, where the Delete key reads
    // it back.
    for (const ControlAnswer& c : reply.controls) {
        auto* item = new QTreeWidgetItem(controls_);
        item->setText(ColKh, c.xs_kh);
        item->setText(ColScore, c.score);
        item->setText(ColMarked, QString::number(c.marked));
        item->setText(ColAgreed, QString::number(c.agreed));
        item->setData(ColKh, Qt::UserRole, c.work_id);
        item->setToolTip(ColKh, control_caption(c));
        // Made without a parent: setItemWidget gives the tree ownership of it.
        auto* off = named(new QPushButton(QStringLiteral("取消")), "controlOff");
        off->setAccessibleName(QStringLiteral("取消质检卷 ") + c.xs_kh);
        const qint32 id = c.work_id;
        // The work id is captured by value, so the button ends the right control answer after
        // reply is gone.
        connect(off, &QPushButton::clicked, this, [this, id] { endControl(id); });
        controls_->setItemWidget(item, ColOff, off);
    }
}

void MarkingSettings::showRefusal(const QString& text)
{
    // Clearing waiting_ lets the leader try again; the edits keep what was keyed and the focus is
    // not moved.
    waiting_ = false;
    say(text);
}

void MarkingSettings::setAnswer(qint32 work_id, const QString& th, const QString& xs_kh)
{
    answerId_ = work_id;
    // A work id of 0 or less means no answer, so the question and exam number are dropped and
    // nothing stale picks a row or shows.
    answerTh_ = work_id > 0 ? th : QString();
    answerKh_ = work_id > 0 ? xs_kh : QString();
    showAnswer();
}

void MarkingSettings::showAnswer()
{
    const bool some = answerId_ > 0;
    answer_->setText(some
            ? QStringLiteral("当前答卷：") + answerKh_ + QStringLiteral(" 第") + answerTh_ + QStringLiteral("题")
            : QStringLiteral("按考号查出一份主观题答卷，可设为质检卷。"));
    score_->setEnabled(some);
    set_->setEnabled(some);
    if (!some)
        score_->clear();
}

// A linear search by question number. The pointer points into questions_ and holds only until the
// next showSettings; it is null when the question is not listed or nothing has been listed yet.
const QuestionSetting* MarkingSettings::setting(const QString& th) const
{
    for (const QuestionSetting& q : questions_)
        if (q.th == th)
            return &q;
    return nullptr;
}

void MarkingSettings::pick()
{
    // Reached through currentItemChanged when the leader picks a row: the old question's control
    // answers go at once and a read for the new question follows. If a change is still out, ask
    // sends nothing; the change's reply then names another question, and that triggers the read.
    selected_ = list_->currentItem() ? list_->currentItem()->text(ColTh) : QString();
    message_->clear();
    fillEdits();
    controls_->clear();
    if (!selected_.isEmpty())
        ask(selected_);
}

void MarkingSettings::fillEdits()
{
    const QuestionSetting* q = setting(selected_);
    // Mode 2 picks index 1; mode 1, any other mode, or no question leaves index 0.
    mode_->setCurrentIndex(q && q->mode == 2 ? 1 : 0);
    tolerance_->setText(q ? q->tolerance : QString());
    rate_->setText(q ? QString::number(q->controlRate) : QString());
}

void MarkingSettings::apply()
{
    const QuestionSetting* q = setting(selected_);
    // Only one change is out at a time, and only for a question the list holds.
    if (waiting_ || !q)
        return;
    // The tolerance is judged against the question's full mark. On refusal nothing is sent, the
    // reason is shown, and the tolerance box gets the focus with its text selected.
    if (const auto why = tolerance_refusal(tolerance_->text(), q->fullMark)) {
        say(*why, tolerance_);
        return;
    }
    if (const auto why = rate_refusal(rate_->text())) {
        say(*why, rate_);
        return;
    }
    message_->clear();
    // The reply to this change then lists this question's control answers directly, without a
    // second read.
    requested_ = selected_;
    waiting_ = true;
    // Sent in plain decimals: "1." is 1, ".5" is 0.5, "05" is 5.
    emit changeWanted(selected_, mode_->currentData().toInt(), final_score_text(tolerance_->text().trimmed()),
        QString::number(rate_->text().trimmed().toInt()));
}

void MarkingSettings::makeControl()
{
    // Needs a looked-up answer with a work id above 0 and no change in flight.
    if (waiting_ || answerId_ <= 0)
        return;
    const QuestionSetting* q = setting(answerTh_);
    // Before any list has come, listed_ is false and the leader is asked to wait; after that, a
    // missing entry means the answer's question is not among the subject's written questions.
    if (!q) {
        say(listed_ ? QStringLiteral("第") + answerTh_ + QStringLiteral("题不在本科目的主观题中，不能设为质检卷。")
                    : QStringLiteral("评卷设置还没有读到，请稍候再设。"),
            score_);
        return;
    }
    // The definitive score is checked as the leader's final score is.
    if (const auto why = final_score_refusal(score_->text().trimmed(), q->fullMark, q->step)) {
        say(*why, score_);
        return;
    }
    message_->clear();
    // Its question's row shows the control answers the reply brings.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        if (list_->topLevelItem(i)->text(ColTh) == answerTh_) {
            // Blocked so that pick neither clears the control list nor sends a read ahead of the
            // control request; selected_ is set by hand below instead.
            const QSignalBlocker block(list_);
            list_->setCurrentItem(list_->topLevelItem(i));
        }
    }
    // Setting both to the answer's question makes the reply list its control answers under that
    // row, whichever question was picked before.
    selected_ = answerTh_;
    requested_ = answerTh_;
    waiting_ = true;
    emit controlWanted(answerTh_, answerId_, final_score_text(score_->text().trimmed()));
}

void MarkingSettings::endControl(qint32 work_id)
{
    // The control answer is ended for the question whose list is shown, which is selected_.
    if (waiting_ || selected_.isEmpty())
        return;
    message_->clear();
    requested_ = selected_;
    waiting_ = true;
    emit controlEndWanted(selected_, work_id);
}

void MarkingSettings::say(const QString& text, QWidget* focus)
{
    message_->setText(text);
    if (!focus)
        return;
    focus->setFocus();
    // The whole text is selected, so the next keystrokes replace the refused entry.
    if (auto* edit = qobject_cast<QLineEdit*>(focus))
        edit->selectAll();
}

bool MarkingSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QGroupBox::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Esc closes the panel from any of the filtered widgets and is consumed.
    if (key == Qt::Key_Escape) {
        dismiss();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Enter in the score box or on 设为质检卷 makes a control answer; in the settings edits, the
        // mode box or 应用 it applies. On the list with a row picked, it clears the message and
        // moves to the tolerance box; anywhere else it passes on.
        if (watched == score_ || watched == set_)
            makeControl();
        else if (watched == tolerance_ || watched == rate_ || watched == mode_ || watched == apply_)
            apply();
        else if (watched == list_ && list_->currentItem())
            say(QString(), tolerance_);  // on to the picked question's settings
        else
            return QGroupBox::eventFilter(watched, event);
        return true;
    }
    if (key == Qt::Key_Delete && watched == controls_ && controls_->currentItem()) {
        // The work id stored under Qt::UserRole when the row was filled.
        endControl(controls_->currentItem()->data(ColKh, Qt::UserRole).toInt());
        return true;
    }
    return QGroupBox::eventFilter(watched, event);
}

}  // namespace correction
