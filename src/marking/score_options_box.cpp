/*
 * Builds the score-input options box: two check boxes, two line fields and a radio pair made
 * exclusive by a button group, with decimal scores chosen at start. Each user click and each focus
 * loss of a field ends in changed, after which the score panel rereads options(). setOptions
 * restores a stored set without emitting anything, because setChecked and setText raise neither
 * clicked nor a focus loss. Choosing a mode goes through score_mode_selected, which decides
 * whether the keypad point and the completion check are enabled and may rewrite the places field.
 */
#include "marking/score_options_box.h"

#include "marking/score_input.h"
#include "ui/widget_names.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace marking {

using ui::named;

ScoreOptionsBox::ScoreOptionsBox(QPushButton* padPoint, QWidget* parent)
    : QGroupBox(QStringLiteral("分数输入控制"), parent), padPoint_(padPoint)
{
    setObjectName(QStringLiteral("Frame2"));
    auto* f2 = new QGridLayout(this);
    f2->setContentsMargins(6, 2, 6, 4);
    f2->setVerticalSpacing(2);
    check1_ = named(new QCheckBox(QStringLiteral("智能换题"), this), "Check1");
    f2->addWidget(check1_, 0, 0);
    check2_ = named(new QCheckBox(QStringLiteral("小数点后自动补:"), this), "Check2");
    f2->addWidget(check2_, 0, 1);
    text3_ = named(new QLineEdit(QStringLiteral("5"), this), "Text3");
    text3_->setFixedWidth(36);
    text3_->setAccessibleName(QStringLiteral("小数点后自动补"));
    f2->addWidget(text3_, 0, 2);
    option1_ = named(new QRadioButton(QStringLiteral("整数分数"), this), "Option1");
    option2_ = named(new QRadioButton(QStringLiteral("小数分数小数位:"), this), "Option2");
    auto* options = new QButtonGroup(this);
    options->addButton(option1_);
    options->addButton(option2_);
    // The constructor does not run scoreModeSelected, so the keypad point and Check2 keep their
    // default enabled state until setOptions or a mode click.
    option2_->setChecked(true);
    f2->addWidget(option1_, 1, 0);
    f2->addWidget(option2_, 1, 1);
    text2_ = named(new QLineEdit(QStringLiteral("1"), this), "Text2");
    text2_->setFixedWidth(36);
    text2_->setAccessibleName(QStringLiteral("小数位"));
    f2->addWidget(text2_, 1, 2);

    text2_->installEventFilter(this);
    text3_->installEventFilter(this);
    connect(option1_, &QRadioButton::clicked, this, &ScoreOptionsBox::Option1_Click);
    connect(option2_, &QRadioButton::clicked, this, &ScoreOptionsBox::Option2_Click);
    connect(check1_, &QCheckBox::clicked, this, &ScoreOptionsBox::changed);
    connect(check2_, &QCheckBox::clicked, this, &ScoreOptionsBox::changed);
}

void ScoreOptionsBox::setOptions(const ScoreOptions& o)
{
    check1_->setChecked(o.check1);
    check2_->setChecked(o.check2);
    text3_->setText(o.text3);
    text2_->setText(o.text2);
    (o.option1 ? option1_ : option2_)->setChecked(true);
    // Only o.option1 picks the button, and the exclusive group unchecks the other one, so a stored
    // option2 flag has no effect. The mode controls are then applied as if clicked, but changed is
    // not emitted.
    scoreModeSelected(o.option1);
}

ScoreOptions ScoreOptionsBox::options() const
{
    ScoreOptions o;
    o.option1 = option1_->isChecked();
    o.option2 = option2_->isChecked();
    o.text2 = text2_->text();
    o.check2 = check2_->isChecked();
    o.text3 = text3_->text();
    o.check1 = check1_->isChecked();
    return o;
}

bool ScoreOptionsBox::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == text2_)
            Text2_LostFocus();
        else if (watched == text3_)
            Text3_LostFocus();
    }
    // The filter never consumes the event, so the line edit still handles its own focus loss after
    // the text has been normalised.
    return QGroupBox::eventFilter(watched, event);
}

void ScoreOptionsBox::scoreModeSelected(bool integer)
{
    // The current places text goes in and may come back rewritten for the chosen mode.
    const ModeControls m = score_mode_selected(integer, text2_->text());
    padPoint_->setEnabled(m.padPointEnabled);
    check2_->setEnabled(m.check2Enabled);
    text2_->setText(m.text2);
}

void ScoreOptionsBox::Option1_Click()
{
    scoreModeSelected(true);
    emit changed();
}

void ScoreOptionsBox::Option2_Click()
{
    scoreModeSelected(false);
    emit changed();
}

void ScoreOptionsBox::Text2_LostFocus()
{
    text2_->setText(text2_after_focus_out(text2_->text()));
    emit changed();
}

void ScoreOptionsBox::Text3_LostFocus()
{
    text3_->setText(text3_after_focus_out(text3_->text()));
    emit changed();
}

}  // namespace marking
