#pragma once
#include "correction/settings_rules.h"

#include <QGroupBox>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace correction {

// How the subject's written questions are marked (markingSettings), over
// the page display while open (F11 or "评卷设置" beside the queues; Esc
// closes): the questions (settingsList: number, full mark, mode, tolerance,
// control rate, control answers); for the question picked, its mode
// (settingsMode), tolerance (settingsTolerance) and control rate
// (settingsRate), sent by "应用" (settingsApply) or Enter; its control
// answers (controlList), each ended by its "取消" (controlOff) or Delete;
// and the answer looked up on the screen (controlAnswer) made a control
// answer with the definitive score (controlScore, "设为质检卷" controlSet,
// or Enter). A refusal is said beside the controls (settingsMessage).
//
// The room checks what is keyed and says what the leader asks for; the
// form sends it and answers with showSettings or showRefusal. While a
// change is out the room sends no other, so a read never takes the place
// of a change whose answer is still to come.
class MarkingSettings final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkingSettings)
public:
    explicit MarkingSettings(QWidget* parent = nullptr);

    // The question picked in the list; empty before the list came.
    QString question() const { return selected_; }
    bool waiting() const { return waiting_; }

public slots:
    // Shown, the list read afresh, the focus on it.
    void open();
    void dismiss();
    void toggle();
    // The page's reply: the list, and the control answers of the question
    // the request named.
    void showSettings(const SettingsReply& reply);
    // The change was refused or could not be sent: said beside the
    // controls; what was keyed stays.
    void showRefusal(const QString& text);
    // The answer on the screen (a looked-up written answer); 0 for none.
    void setAnswer(qint32 work_id, const QString& th, const QString& xs_kh);

signals:
    void refreshWanted(const QString& th);
    void changeWanted(const QString& th, int mode, const QString& tolerance, const QString& controlRate);
    void controlWanted(const QString& th, qint32 work_id, const QString& score);
    void controlEndWanted(const QString& th, qint32 work_id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick();
    void fillEdits();
    void apply();
    void makeControl();
    void endControl(qint32 work_id);
    void ask(const QString& th);
    void say(const QString& text, QWidget* focus = nullptr);
    void showAnswer();
    const QuestionSetting* setting(const QString& th) const;

    QTreeWidget* list_;
    QComboBox* mode_;
    QLineEdit* tolerance_;
    QLineEdit* rate_;
    QPushButton* apply_;
    QLabel* message_;
    QTreeWidget* controls_;
    QLabel* answer_;
    QLineEdit* score_;
    QPushButton* set_;

    QList<QuestionSetting> questions_;
    QString selected_;   // the question picked
    QString requested_;  // the question the request out named
    bool listed_ = false;
    bool waiting_ = false;
    qint32 answerId_ = 0;
    QString answerTh_;
    QString answerKh_;
};

}  // namespace correction
