#pragma once
#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace marking {

struct MarkingContext;
class ScoreOptionsBox;
struct ScoreOutcome;
enum class RowMove;

// The score panel: the score box Text1 with its save button and keypad
// (Frame3), the score options (Frame2, a room of its own), and the message under the image
// (Label4, placed by the form). Every change of the box is normalised and
// checked by the rules of score_input.h and stored on the open buffer row;
// Enter moves to the next row. What it asks of the rest of the screen
// (store a score, open a row, save) it reports by a signal.
class ScorePanel final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScorePanel)
public:
    explicit ScorePanel(MarkingContext& ctx, QWidget* parent = nullptr);

    // Label4, for the form to place under the image view.
    QLabel* messageLabel() const { return label4_; }

    QString boxText() const;
    ScoreOptionsBox& options() const { return *options_; }

public slots:
    // The box shows a text, caret at the end.
    void showScore(const QString& score);
    // The box shows the score of the row just opened, selected: the first
    // key typed replaces it.
    void showRowScore(const QString& score);
    // The caption names the question of a group the box is for (empty: a
    // single answer).
    void setScoredQuestion(const QString& question);
    // Label4 is emptied and hidden.
    void clearMessage();
    // Empties the box without its change handling: the open row keeps the
    // score keyed on it.
    void clearBox();
    // The box takes the focus (back from a panel over the image).
    void takeFocus();

    // A score key typed elsewhere (the buffer list): the box takes the
    // focus and the key, as if it had been typed there.
    void typeIntoBox(int key, Qt::KeyboardModifiers modifiers, const QString& text);

    void Text1_Change();
    bool Text1_KeyDown(int key);  // true: the box must not act on the key
    void Number_Click(int index);
    void commit_and_next();

signals:
    // A score for this buffer row, to be stored (and journalled).
    void scoreKeyed(int row, const QString& score, bool markUnsaved);
    // The row's score is unsaved again, though unchanged: journal it.
    void rowMarkedUnsaved(int row);
    // The open row moved (cur_row): its answer is to be shown.
    void openRequested();
    // The buffer list is to select this row.
    void rowSelectionRequested(int row);
    // The manual save (Command1, Enter on the last row).
    void saveRequested();
    // A score changed the batch's progress.
    void progressChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildScoreBox();
    void applyScoreOutcome(const ScoreOutcome& outcome);
    bool refuseEnter(const QString& boxText);
    void moveRow(int delta);
    void applyMove(RowMove move);
    void finishCaret();

    MarkingContext& ctx_;
    bool muteChange_ = false;

    QGroupBox* frame3_ = nullptr;
    QLineEdit* text1_ = nullptr;
    ScoreOptionsBox* options_ = nullptr;
    QPushButton* padPoint_ = nullptr;  // Number_10
    QLabel* label4_ = nullptr;
};

}  // namespace marking
