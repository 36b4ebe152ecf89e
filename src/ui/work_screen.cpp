/*
 * Shared base of the work screens: it owns a status box placed over statusArea(), checks each
 * completed page and shows at most one message box for it, and closes through closing() on the way
 * to the exam list.
 */
#include "ui/work_screen.h"

#include "app/dialogs.h"
#include "app/services.h"
#include "net/page_channel.h"
#include "net/page_errors.h"
#include "ui/status_box.h"

#include <QCloseEvent>

namespace ui {

WorkScreen::WorkScreen(app::Services& services, const QString& title, const QString& statusText,
    const QString& statusCaption, QWidget* parent)
    : QWidget(parent), services_(services), status_(std::make_unique<StatusBox>(this, statusText))
{
    setWindowTitle(title);
    if (!statusCaption.isEmpty())
        status_->setCaption(statusCaption);
}

WorkScreen::~WorkScreen() = default;

void WorkScreen::show_status(bool show, const QString& text) { status_->show_status(show, text, statusArea()); }

bool WorkScreen::pageReadable(const net::PageResult& r)
{
    const net::PageCheck check = net::check_page_err(r.url, r.text);
    if (!check.message.isEmpty())
        services_.dialogs.message(check.message);
    return check.ok;
}

void WorkScreen::closeEvent(QCloseEvent* event)
{
    // The subclass hook runs first, while the screen still exists; the exam list is asked for only
    // after the close is accepted.
    closing();
    event->accept();
    services_.flow.showExamList();
}

}  // namespace ui
