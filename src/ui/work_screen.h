#pragma once
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

namespace app {
struct Services;
}
namespace net {
struct PageResult;
}

namespace ui {

class StatusBox;

// What the three work screens (marking, reports, correction) share: the
// window's title, the status box over the screen's main view (with its
// caption), the check of every completed page, and the way back: a close
// ends on the exam list, created anew by the program flow.
class WorkScreen : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkScreen)
public:
    ~WorkScreen() override;

    StatusBox& statusBox() const { return *status_; }

protected:
    // `statusText` is the box's first text; no caption when `statusCaption`
    // is empty.
    WorkScreen(app::Services& services, const QString& title, const QString& statusText,
        const QString& statusCaption = QString(), QWidget* parent = nullptr);

    // Shows or hides the status box, with that text, over statusArea().
    void show_status(bool show, const QString& text);
    // Where the box goes over: the screen's main view. The whole window
    // unless a screen says otherwise.
    virtual QRect statusArea() const { return rect(); }

    // True when a completed page may be parsed. An error page is explained
    // in one message box; an empty or local address is passed over quietly.
    bool pageReadable(const net::PageResult& r);

    // What a screen finishes before its window goes (timers, unsaved
    // scores). The close itself is never refused.
    virtual void closing() {}
    void closeEvent(QCloseEvent* event) final;

    app::Services& services_;

private:
    std::unique_ptr<StatusBox> status_;
};

}  // namespace ui
