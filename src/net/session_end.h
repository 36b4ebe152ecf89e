#pragma once
#include <QObject>

namespace app {
struct Session;
}

namespace net {

class Network;
class PageChannel;
struct PageResult;

// Ends the login's session on the server when the teacher leaves it, so a
// cookie left on a shared computer, or copied from it, opens nothing. Best
// effort: the server also ends a session it did not hear of after its idle
// time, so nothing here stops the teacher or the program.
class SessionEnd final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionEnd)
public:
    explicit SessionEnd(Network& network, QObject* parent = nullptr);

    // Back to the login screen: asks the server to end the session, and
    // does not wait.
    void send(const app::Session& s);
    // The program ends: a session still held (no logout got through) is
    // ended, or the logout under way finished, waiting `waitMs` at most so
    // that an unreachable server does not hold the program.
    void atProgramEnd(const app::Session& s, int waitMs);

    // A session cookie of the server is still in the jar.
    bool holdsSession(const app::Session& s) const;

signals:
    // The logout's reply came; `ended` when the server said so.
    void replied(bool ended);

private:
    void onPage(const PageResult& r);

    Network& network_;
    PageChannel* channel_;
};

}  // namespace net
