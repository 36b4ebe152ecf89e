/*
 * Builds the top-row progress widget: a progress bar with a percentage label, and two group boxes
 * holding two count labels each, made by counts_panel and each closed by its own button. list_zt
 * takes the panel texts computed by marking::list_zt and shows both boxes. It sets only the labels
 * that are supplied and copies done_count and hide_name into the shared MarkingState.
 * showDoneCount adds the batch's scored rows to state_.done_count for Label8. Only while the bar
 * is visible does it also recompute the bar and percentage against state_.work_count, which is why
 * show_progress makes the bar visible before calling it.
 */
#include "marking/progress_panel.h"

#include "marking/buffer_rules.h"
#include "marking/marking_state.h"
#include "marking/progress.h"
#include "marking/saving.h"
#include "ui/widget_names.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace marking {

using ui::named;

namespace {

// A panel of two count lines and a close button.
QGroupBox* counts_panel(QWidget* parent, const char* name, const QString& caption, const char* label1,
    const char* label2, const char* close, QLabel** first, QLabel** second)
{
    // The labels and button are parented to the frame. The close button's name must match the
    // string the constructor later passes to findChild, or its click is never connected.
    auto* frame = named(new QGroupBox(caption, parent), name);
    auto* lay = new QGridLayout(frame);
    *first = named(new QLabel(frame), label1);
    *second = named(new QLabel(frame), label2);
    auto* button = named(new QPushButton(QStringLiteral("×"), frame), close);
    button->setFixedSize(18, 18);
    button->setToolTip(QStringLiteral("关闭"));
    button->setAccessibleName(QStringLiteral("关闭") + caption);
    lay->addWidget(*first, 0, 0);
    lay->addWidget(*second, 1, 0);
    // The close button sits in row 0, column 1, aligned to the top, so both count lines keep the
    // left column.
    lay->addWidget(button, 0, 1, Qt::AlignTop);
    return frame;
}

}  // namespace

// state_ is a reference, so the MarkingState must outlive the panel.
ProgressPanel::ProgressPanel(MarkingState& state, QWidget* parent) : QWidget(parent), state_(state)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    progress1_ = named(new QProgressBar(this), "ProgressBar1");
    // The range starts at 1, matching marking::show_progress, which never yields a bar value below
    // 1.
    progress1_->setRange(1, 100);
    progress1_->setFixedWidth(200);
    progress1_->setTextVisible(false);
    lay->addWidget(progress1_);
    label5_ = named(new QLabel(QStringLiteral("工作进度"), this), "Label5");
    lay->addWidget(label5_);
    // The stretch pushes the two count boxes to the right end of the row.
    lay->addStretch(1);
    frame8_ = counts_panel(
        this, "Frame8", QStringLiteral("学科试题量"), "Label9", "Label10", "Command5", &label9_, &label10_);
    lay->addWidget(frame8_);
    frame7_ = counts_panel(
        this, "Frame7", QStringLiteral("阅卷任务情况"), "Label7", "Label8", "Command6", &label7_, &label8_);
    lay->addWidget(frame7_);
    connect(frame8_->findChild<QPushButton*>(QStringLiteral("Command5")), &QPushButton::clicked, this,
        &ProgressPanel::Command5_Click);
    connect(frame7_->findChild<QPushButton*>(QStringLiteral("Command6")), &QPushButton::clicked, this,
        &ProgressPanel::Command6_Click);
}

void ProgressPanel::hideAll()
{
    frame7_->hide();
    frame8_->hide();
    progress1_->hide();
}

void ProgressPanel::hideProgress()
{
    progress1_->hide();
    label5_->hide();
}

void ProgressPanel::list_zt(const QString& zt_str, const QString& JS_Name, const QString& KM_Name)
{
    // Each optional field left empty keeps the label's current text or the state's current value.
    const ProgressPanels p = marking::list_zt(zt_str, JS_Name, KM_Name);
    frame7_->show();
    frame8_->show();
    frame7_->setTitle(p.frame7Caption);
    frame8_->setTitle(p.frame8Caption);
    if (p.label7)
        label7_->setText(*p.label7);
    if (p.label8)
        label8_->setText(*p.label8);
    if (p.label9)
        label9_->setText(*p.label9);
    if (p.label10)
        label10_->setText(*p.label10);
    if (p.done_count)
        state_.done_count = *p.done_count;
    if (p.hide_name)
        state_.hide_name = *p.hide_name;
}

void ProgressPanel::show_progress(int scoredRows)
{
    progress1_->show();
    label5_->show();
    showDoneCount(scoredRows);
}

void ProgressPanel::showDoneCount(int scoredRows)
{
    // For example, a done_count of 40 plus 5 scored rows gives 45. Against a work_count of 120
    // that is 37.50%, and the bar is floored to 37.
    const int completed = state_.done_count + scoredRows;
    // The new Label8 text is derived from its current text and the completed count.
    label8_->setText(done_label(label8_->text(), completed));
    // isVisibleTo asks about the bar's own visibility within the panel, so after hideAll or
    // hideProgress only Label8 changes.
    if (!progress1_->isVisibleTo(this))
        return;
    // The result is nullopt when work_count is below 1; the label and bar then keep their last
    // values.
    if (const std::optional<ProgressValue> v = marking::show_progress(completed, state_.work_count)) {
        label5_->setText(v->label5);
        progress1_->setValue(v->bar);
    }
}

// Each button hides only its own box; the next list_zt shows both boxes again.
void ProgressPanel::Command5_Click() { frame8_->hide(); }

void ProgressPanel::Command6_Click() { frame7_->hide(); }

}  // namespace marking
