#pragma once
#include "correction/queue_rules.h"

#include <QGroupBox>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace correction {

// The leader's queues (leaderQueue), beside the question list: "待仲裁 (N)"
// (arbitrationQueue, F7) and "问题卷 (N)" (problemQueue, F8) take the next
// answer of their queue; its summary (queueItem), the final score
// (queueScore, Enter or "确定" queueConfirm gives it and takes the next),
// for a problem paper "退回" (queueReturn, F9) and "空白卷" (queueBlank, F10,
// with the reason queueReason; Enter there closes it blank), and the
// refusal of a bad entry (queueMessage). Esc leaves the queue. Beside the
// queues "评卷设置" (settingsOpen, F11) opens the marking settings.
//
// The room checks what is keyed and says what the leader chose; the form
// sends it and answers with showItem, showEmpty or showCounts. Between a
// choice and that answer the room takes no second one, so one answer is
// never resolved twice.
class LeaderQueue final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LeaderQueue)
public:
    explicit LeaderQueue(QWidget* parent = nullptr);

    // The answer being resolved, if any.
    const std::optional<QueueItem>& item() const { return item_; }
    bool waiting() const { return waiting_; }

public slots:
    void showCounts(const QueueCounts& counts);
    // The next answer of a queue: the summary, an empty score box with the
    // focus, the problem paper's actions when it is one.
    void showItem(const QueueItem& item);
    // The queue has nothing more: the work row goes.
    void showEmpty(QueueKind kind);
    // The leader went on to something else (a lookup): the item is let go.
    void leave();
    // The form could not send or the server refused: the item stays, the
    // leader may try again.
    void resolveFailed(const QString& message);

signals:
    void queueChosen(QueueKind kind);
    void scoreGiven(const QueueItem& item, const QString& score);
    void sentBack(const QueueItem& item);
    void closedBlank(const QueueItem& item, const QString& reason);
    void left();
    void settingsChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(QueueKind kind);
    void confirm();
    void sendBack();
    void closeBlank();
    void refuse(const QString& message, QWidget* focus);
    void setWorking(bool working);
    void setWaiting(bool waiting);

    QPushButton* arbitration_;
    QPushButton* problem_;
    QPushButton* settings_;
    QWidget* work_;
    QLabel* summary_;
    QLineEdit* score_;
    QPushButton* confirm_;
    QPushButton* return_;
    QPushButton* blank_;
    QLabel* reasonLabel_;
    QLineEdit* reason_;
    QLabel* message_;
    std::optional<QueueItem> item_;
    bool waiting_ = false;
};

}  // namespace correction
