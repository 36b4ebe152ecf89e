#pragma once
#include <QString>

namespace net {

// The explanation of a server error page, or empty text when the page is an
// ordinary reply. Six kinds are told apart by phrases in the page; the
// first phrase found decides.
QString page_error_message(const QString& url, const QString& text);

// What a completed page is to the screen that asked for it. The screen
// shows the message (one box), if any; the network layer shows nothing.
struct PageCheck {
    bool ok = false;  // the page may be parsed
    QString message;  // why not, for an error page; empty otherwise
};

// Not ok for an empty address, a local address ("///") or an error page;
// only the error page carries a message.
PageCheck check_page_err(const QString& url, const QString& text);

}  // namespace net
