#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace net {
struct PageResult;
}

namespace marking {

struct MarkingContext;

// The bottom row: the help button (Frame13) and the status bar (Frame12)
// with the marking clock and the server's status message (zt_msg) and the
// activity text (Label3). Timer2 runs the clock and every 31 ticks asks
// the server for its status message; an accepted reply is the moment of
// the automatic save (autoSaveDue).
class StatusBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBar)
public:
    explicit StatusBar(MarkingContext& ctx, QWidget* parent = nullptr);

    QTimer& timer2() const { return *timer2_; }
    QWidget* statusFrame() const { return frame12_; }
    int ztmsg_ticks() const { return ztmsg_ticks_; }

    // A reply of WebBrowser1 that the status poll asked for: handled here
    // (true), whatever became of it. Other replies: false.
    bool statusPage(const net::PageResult& result);

public slots:
    void setActivity(const QString& text);
    void clearActivity();
    void resetClock();

    // A status reply the poll did not ask for, accepted or not.
    void statusReply(const QString& reply);
    void statusPollFailed();

    void Command7_Click();
    void Timer2_Timer();

signals:
    void statusRequested(bool show, const QString& text);
    // The server accepted a status poll: unsaved scores go out now.
    void autoSaveDue();

private:
    MarkingContext& ctx_;
    QTimer* timer2_;
    QWidget* frame12_;
    QLabel* zt_msg_;
    QLabel* label3_;
    int ztmsg_ticks_ = 0;
    QString statusUrl_;
    bool statusErrorOpen_ = false;
};

}  // namespace marking
