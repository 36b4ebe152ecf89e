/*
 * Builds the score box with its keypad and options box, and hands each edit, key press and keypad
 * click to a decision function of score_input. It then carries out the returned decision:
 * rewriting the box, emitting scoreKeyed, moving ctx_.state.cur_row, and asking for rows to be
 * opened, selected or saved. Buffer rows count from 1, and cur_row 0 means no row is open.
 * muteChange_ is set around programmatic writes of the box so Text1_Change does not take them for
 * typing. The state, buffer, image view and dialogs come from the shared MarkingContext.
 */
#include "marking/score_panel.h"

#include "app/dialogs.h"
#include "app/services.h"
#include "app/vbtext.h"
#include "marking/buffer_rules.h"
#include "marking/marking_context.h"
#include "marking/score_input.h"
#include "marking/score_options_box.h"
#include "ui/image_page_view.h"
#include "ui/widget_names.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace marking {

using ui::named;

ScorePanel::ScorePanel(MarkingContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    // buildScoreBox must run first, because it sets padPoint_, which the options box takes in its
    // constructor.
    lay->addWidget(buildScoreBox());
    options_ = new ScoreOptionsBox(padPoint_, this);
    lay->addWidget(options_);
    // Made without a parent; the form places it through messageLabel().
    label4_ = named(new QLabel(QStringLiteral("message")), "Label4");
    label4_->setStyleSheet(QStringLiteral("color: red;"));

    connect(text1_, &QLineEdit::textChanged, this, [this] { Text1_Change(); });
    // Key presses reach eventFilter before the line edit, and the result of Text1_KeyDown decides
    // whether the box still acts on them.
    text1_->installEventFilter(this);
}

QWidget* ScorePanel::buildScoreBox()
{
    auto* frame3 = frame3_ = named(new QGroupBox(QStringLiteral("分数输入面板"), this), "Frame3");
    auto* f3 = new QGridLayout(frame3);
    f3->setContentsMargins(6, 4, 6, 6);
    f3->setVerticalSpacing(4);
    auto* fsLabel = named(new QLabel(QStringLiteral("本题得分"), frame3), "FS_label");
    f3->addWidget(fsLabel, 0, 0, 1, 2);
    text1_ = named(new QLineEdit(frame3), "Text1");
    fsLabel->setBuddy(text1_);
    QFont big = text1_->font();
    big.setPointSize(16);
    text1_->setFont(big);
    f3->addWidget(text1_, 0, 2, 1, 2);
    auto* command1 = named(new QPushButton(QStringLiteral("保存"), frame3), "Command1");
    command1->setStyleSheet(QStringLiteral("QPushButton:pressed { background: rgb(255,0,0); }"));
    connect(command1, &QPushButton::clicked, this, [this] { emit saveRequested(); });
    f3->addWidget(command1, 0, 4);

    const QStringList pad {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
        QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
        QStringLiteral("9"), QStringLiteral("."), QStringLiteral("Enter"), QStringLiteral("上一题"),
        QStringLiteral("下一题"), QStringLiteral("Back")};
    // A calculator's keypad: 7 8 9 on top, Back and Enter on the right,
    // the two moves below.
    struct Place {
        int row, col, rows, cols;
    };
    // Entry i places key i of pad. For example, index 10, the point, sits in row 3 from column 1
    // across two columns, and index 11, Enter, fills column 3 of rows 2 and 3.
    const Place place[15] = {{3, 0, 1, 1}, {2, 0, 1, 1}, {2, 1, 1, 1}, {2, 2, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1},
        {1, 2, 1, 1}, {0, 0, 1, 1}, {0, 1, 1, 1}, {0, 2, 1, 1}, {3, 1, 1, 2}, {2, 3, 2, 1}, {4, 0, 1, 2}, {4, 2, 1, 2},
        {0, 3, 2, 1}};
    auto* padBox = new QWidget(frame3);
    auto* padLay = new QGridLayout(padBox);
    padLay->setContentsMargins(0, 0, 0, 0);
    // Keys low enough that the batch keeps ten rows in view on a 768-pixel
    // screen, still a comfortable target for the mouse.
    padLay->setSpacing(2);
    for (int i = 0; i < 15; ++i) {
        auto* b = new QPushButton(pad.at(i), padBox);
        b->setObjectName(QStringLiteral("Number_%1").arg(i));
        b->setMinimumHeight(24);
        // No focus, so a click leaves the focus, caret and selection in Text1.
        b->setFocusPolicy(Qt::NoFocus);
        b->setStyleSheet(QStringLiteral("QPushButton:pressed { background: rgb(255,0,255); }"));
        if (place[i].rows > 1)
            b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        padLay->addWidget(b, place[i].row, place[i].col, place[i].rows, place[i].cols);
        // The index is captured by value, and for a held row Number_Click maps 11, 12 and 13 to
        // Return, Up and Down.
        connect(b, &QPushButton::clicked, this, [this, i] { Number_Click(i); });
        if (i == 10)
            padPoint_ = b;
    }
    f3->addWidget(padBox, 1, 0, 1, 5);
    return frame3;
}

bool ScorePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text1_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // A modifier alone (an input-method switch) is no key press of a score.
        if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta)
            return false;
        return Text1_KeyDown(key);
    }
    if (watched == text1_ && event->type() == QEvent::FocusIn) {
        // Deferred with a zero timer so it runs after the line edit has handled the focus-in
        // itself, and the line edit's own caret placement does not undo this one.
        QTimer::singleShot(0, text1_, [this] {
            // Coming back to an opened row's score keeps it ready to be replaced.
            const MarkingState& st = ctx_.state;
            const QString score = ctx_.buffer.row(st.cur_row).score;
            // Otherwise the caret goes after the trimmed text, so for "5 " it lands at position 1.
            if (!score.isEmpty() && text1_->text() == score)
                text1_->selectAll();
            else
                text1_->setCursorPosition(int(text1_->text().trimmed().size()));
        });
    }
    return QWidget::eventFilter(watched, event);
}

QString ScorePanel::boxText() const { return text1_->text(); }

void ScorePanel::showScore(const QString& score)
{
    text1_->setText(score);
    finishCaret();
}

void ScorePanel::showRowScore(const QString& score)
{
    text1_->setText(score);
    if (score.isEmpty())
        finishCaret();
    else
        text1_->selectAll();
}

void ScorePanel::setScoredQuestion(const QString& question)
{
    frame3_->setTitle(question.isEmpty() ? QStringLiteral("分数输入面板")
                                         : QStringLiteral("分数输入面板：第") + question + QStringLiteral("题"));
}

void ScorePanel::clearMessage()
{
    label4_->clear();
    label4_->hide();
}

void ScorePanel::clearBox()
{
    muteChange_ = true;
    text1_->clear();
    muteChange_ = false;
}

void ScorePanel::takeFocus() { text1_->setFocus(); }

void ScorePanel::finishCaret() { text1_->setCursorPosition(int(text1_->text().size())); }

void ScorePanel::Text1_Change()
{
    if (muteChange_)
        return;
    MarkingState& st = ctx_.state;
    AnswerListModel& buffer = ctx_.buffer;
    const int n = buffer.rows();
    // An empty buffer has no row to store on, so the typed text is left unhandled.
    if (n == 0)
        return;
    // Row 1's image only matters while no answer is open: once one is, a
    // first image the server lacks must not switch off the checks of the
    // scores keyed on the other rows.
    if (st.cur_row == 0) {
        // With no row open, typing opens row 1 if its image is downloaded; otherwise the change is
        // ignored and the box keeps the text.
        if (!buffer.row(1).downed)
            return;
        st.cur_row = 1;
        emit openRequested();
    }
    if (st.cur_row < 1 || st.cur_row > n)
        return;
    const QString box = text1_->text();
    // Text equal to the stored score is nothing new, which also lets a row's score be shown
    // without being stored again.
    if (box == buffer.row(st.cur_row).score)
        return;
    if (buffer.row(st.cur_row).held != Held::No) {
        // With the subject leader: a key typed on it stores nothing.
        clearBox();
        return;
    }
    // When the image view does not show this row's answer, the teacher is told and nothing is
    // stored; the box keeps what was typed.
    if (!answer_shown(ctx_.buffer, st.cur_row, ctx_.view->text())) {
        ctx_.services.dialogs.message(wrong_image_message(st.cur_row));
        return;
    }
    emit rowSelectionRequested(st.cur_row);
    label4_->clear();
    label4_->show();
    // The last field counts the rows after the open one, so row 7 of 10 gives 3.
    const ScoreChange change {box, buffer.row(st.cur_row).score, buffer.row(st.cur_row).fullMark, n - st.cur_row};
    applyScoreOutcome(score_text_changed(change, options_->options()));
}

void ScorePanel::applyScoreOutcome(const ScoreOutcome& o)
{
    if (!o.errorMessage.isEmpty()) {
        ctx_.services.dialogs.message(o.errorMessage);
        return;
    }
    const int row = ctx_.state.cur_row;
    // Muted so that writing the normalised text back does not re-enter this handling.
    muteChange_ = true;
    // Written only when different, so an unchanged box keeps its caret.
    if (text1_->text() != o.boxText)
        text1_->setText(o.boxText);
    muteChange_ = false;
    // Without a score, only the saved flag changes, and it is set directly on the buffer.
    if (o.score)
        emit scoreKeyed(row, *o.score, o.markUnsaved);
    else if (o.markUnsaved && row >= 1 && row <= ctx_.buffer.rows())
        ctx_.buffer.setSaved(row, false);
    if (o.label4Text)
        label4_->setText(*o.label4Text);
    if (o.label4 == Visibility::Show)
        label4_->show();
    else if (o.label4 == Visibility::Hide)
        label4_->hide();
    if (o.caretToEnd)
        finishCaret();
    if (o.showProgress)
        emit progressChanged();
    // Committing comes last because commit_and_next reads the box text just rewritten.
    if (o.commit)
        commit_and_next();
}

// Enter on a box text that is no score for the row (a paste the change
// handling could not read): say why and store nothing.
bool ScorePanel::refuseEnter(const QString& boxText)
{
    // The refusal is judged against the open row's full mark.
    const std::optional<QString> why = enter_refusal(boxText, ctx_.buffer.row(ctx_.state.cur_row).fullMark);
    if (!why)
        return false;
    label4_->setText(*why);
    label4_->show();
    return true;
}

void ScorePanel::commit_and_next()
{
    MarkingState& st = ctx_.state;
    const QString box = text1_->text();
    const CommitMove m = commit_and_next_move(box, st.cur_row, ctx_.buffer.rows());
    if (m == CommitMove::Nothing)
        return;
    // The score is stored on the row being left, marked unsaved, before cur_row moves.
    emit scoreKeyed(st.cur_row, box, true);
    if (m == CommitMove::Next) {
        st.cur_row += 1;
        emit openRequested();
        showRowScore(ctx_.buffer.row(st.cur_row).score);
    } else {
        // Any move other than Nothing or Next ends in the manual save instead of a step.
        emit saveRequested();
    }
    emit rowSelectionRequested(st.cur_row);
}

void ScorePanel::moveRow(int delta)
{
    MarkingState& st = ctx_.state;
    st.cur_row += delta;
    if (delta < 0) {
        showRowScore(ctx_.buffer.row(st.cur_row).score);
        emit openRequested();
    } else {
        emit openRequested();
        showRowScore(ctx_.buffer.row(st.cur_row).score);
    }
}

void ScorePanel::applyMove(RowMove move)
{
    switch (move) {
    case RowMove::Next:
        moveRow(+1);
        break;
    case RowMove::Previous:
        moveRow(-1);
        break;
    case RowMove::Save:
        emit saveRequested();
        break;
    case RowMove::None:
        break;
    }
}

void ScorePanel::typeIntoBox(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    if (!text1_->isEnabled())
        return;
    // sendEvent delivers at once and passes through eventFilter, so the key takes the same path
    // through Text1_KeyDown as a typed one.
    text1_->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(text1_, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(text1_, &release);
}

bool ScorePanel::Text1_KeyDown(int key)
{
    MarkingState& st = ctx_.state;
    const int n = ctx_.buffer.rows();
    ScoreKey k = ScoreKey::Other;
    // Return and the keypad's Enter count as the same key; every key not listed is Other.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        k = ScoreKey::Enter;
    else if (key == Qt::Key_Up)
        k = ScoreKey::Up;
    else if (key == Qt::Key_Down)
        k = ScoreKey::Down;
    else if (key == Qt::Key_Backspace)
        k = ScoreKey::Backspace;
    const bool open = st.cur_row >= 1 && st.cur_row <= n;
    // A row with the subject leader goes to held_row_key, which knows only moves. Otherwise
    // score_key_down gets row 0 when none is open, and the answer counts as shown only on an open
    // row.
    const KeyDecision d = open && ctx_.buffer.row(st.cur_row).held != Held::No
        ? held_row_key(k, {st.cur_row, n})
        : score_key_down(k, text1_->text(), {open ? st.cur_row : 0, n},
            open && answer_shown(ctx_.buffer, st.cur_row, ctx_.view->text()));
    // Unhandled keys go on to the line edit as usual.
    if (!d.handled)
        return false;
    if (d.showWrongImage) {
        ctx_.services.dialogs.message(wrong_image_message(st.cur_row));
        return true;
    }
    // A refused score stops everything else: nothing is stored and no move is made.
    if (d.score && refuseEnter(*d.score))
        return true;
    if (d.score)
        emit scoreKeyed(st.cur_row, *d.score, d.markUnsaved);
    // The move comes before the box text, so a boxText from the decision overrides the score that
    // moveRow shows.
    applyMove(d.move);
    if (d.boxText)
        showScore(*d.boxText);
    if (d.selectRow)
        emit rowSelectionRequested(st.cur_row);
    return d.suppressKey;
}

void ScorePanel::Number_Click(int index)
{
    MarkingState& st = ctx_.state;
    AnswerListModel& buffer = ctx_.buffer;
    text1_->setFocus();
    text1_->setCursorPosition(focus_caret(text1_->text()));
    const int n = buffer.rows();
    if (st.cur_row >= 1 && st.cur_row <= n && buffer.row(st.cur_row).held != Held::No) {
        // With the subject leader: only the moves act.
        const int key = index == 11 ? Qt::Key_Return : index == 12 ? Qt::Key_Up : index == 13 ? Qt::Key_Down : 0;
        if (key != 0)
            Text1_KeyDown(key);
        return;
    }
    const bool firstDownloaded = n > 0 && buffer.row(1).downed;
    const PadDecision d = pad_click(index, text1_->text(), {st.cur_row, n}, firstDownloaded);
    if (d.openFirstRow) {
        // Row 1 is opened before any score is stored, so a score from this click lands on it.
        st.cur_row = 1;
        emit openRequested();
    }
    if (d.score && refuseEnter(*d.score))
        return;
    if (d.score)
        emit scoreKeyed(st.cur_row, *d.score, false);
    applyMove(d.move);
    if (d.boxText)
        text1_->setText(*d.boxText);
    // Besides setting the flag, rowMarkedUnsaved is emitted so the unchanged score gets
    // journalled.
    if (d.markUnsaved && st.cur_row >= 1 && st.cur_row <= n) {
        buffer.setSaved(st.cur_row, false);
        emit rowMarkedUnsaved(st.cur_row);
    }
    if (d.label4Text)
        label4_->setText(*d.label4Text);
    if (d.showLabel4)
        label4_->show();
    if (d.finish) {
        if (st.cur_row == 0)
            st.cur_row = 1;
        emit rowSelectionRequested(st.cur_row);
        text1_->setFocus();
        finishCaret();
    }
    // Moved to another row: its score is ready to be replaced by a key.
    if ((d.move == RowMove::Next || d.move == RowMove::Previous) && !text1_->text().isEmpty())
        text1_->selectAll();
}

}  // namespace marking
