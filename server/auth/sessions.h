#pragma once
// Who is asking: the session a login starts (an HttpOnly cookie, kept in the
// store only as its SHA-256), the pace of password guesses, and the table of
// pages that need a live session and which query field names its teacher.

#include "store/login_pace.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace velmora {

class Query;
class Store;
struct Reply;

inline constexpr char kSessionCookie[] = "velmora_session";
// A session unused for a working day ends, and one in use ends after a
// marking day: a stolen cookie does not last.
inline constexpr std::int64_t kSessionIdleSeconds = 10 * 3600;
inline constexpr std::int64_t kSessionLifetimeSeconds = 16 * 3600;
// Live sessions of one teacher; a new login ends the oldest beyond them.
inline constexpr int kSessionsPerTeacher = 4;

struct SessionUser {
    std::int64_t teacher = 0;
    std::int64_t school = 0;
};

class Sessions {
public:
    explicit Sessions(Store& store) : store_(store) {}

    // A new session for the teacher: the cookie value to hand out.
    std::string open(std::int64_t teacher, std::int64_t now);
    // The live session of a cookie value, used again now.
    std::optional<SessionUser> find(const std::string& token, std::int64_t now);
    // Ends the session of a cookie value (nothing when there is none).
    void close(const std::string& token);
    // Ends every session of a teacher: how many there were.
    int close_all(std::int64_t teacher);

private:
    Store& store_;
};

// The session cookie's value in a Cookie header, or empty.
std::string session_token(const std::string& cookie_header);
// The Set-Cookie value that hands `token` to the client.
std::string session_cookie(const std::string& token);

// Password guessing is slowed, never locked. Wrong passwords for one
// teacher from one address, and wrong passwords from one address for
// anyone, each earn a delay before the next try from there once a few were
// free; the delay doubles with each further wrong try up to a ceiling, and
// the count of wrong tries decays with quiet time. A right password from an
// address that has not been guessing logs in at once, so nobody can keep a
// teacher out from elsewhere. A name that is no teacher counts like a wrong
// password, so refusals never tell the two apart.
class LoginGuard {
public:
    // With a store the counts live in its database (every server process
    // over it sees them); without one, in this object only.
    explicit LoginGuard(Store* store = nullptr) : store_(store) {}

    struct Pace {
        int free;              // wrong tries without a delay
        std::int64_t first;    // the delay after the first try beyond them, seconds
        std::int64_t longest;  // the ceiling of the delay
        std::int64_t forgive;  // quiet seconds that forget one wrong try
    };
    // One teacher from one address: a teacher's own typos cost a few
    // seconds; a guesser gets a few tries an hour.
    static constexpr Pace kPair {4, 2, 900, 600};
    // One address for anyone: a school's computers often reach us through
    // one address, so it allows many typos and never waits long.
    static constexpr Pace kAddress {30, 1, 300, 60};

    // 0 when a try may go ahead (it is then counted as running), else the
    // seconds to wait.
    std::int64_t admit(const std::string& teacher_key, const std::string& address, std::int64_t now);
    // The outcome of an admitted try.
    void done(const std::string& teacher_key, const std::string& address, bool right, std::int64_t now);

private:
    struct Entry {
        double wrong = 0;  // wrong tries, less those forgiven
        int running = 0;   // admitted tries not yet done
        std::int64_t until = 0;
        std::int64_t last = 0;  // when `wrong` was last brought up to date
    };
    using Map = std::unordered_map<std::string, Entry>;
    static void forgive(Entry& e, const Pace& pace, std::int64_t now);
    static std::int64_t wait_of(Entry& e, const Pace& pace, std::int64_t now);
    static void wrong(Entry& e, const Pace& pace, std::int64_t now);
    void prune(Map& m, std::int64_t now);
    // The stored counts of a key into an entry (its running tries stay
    // this process's own).
    static void take(Entry& e, const std::optional<store::PaceRow>& row);
    void save_wrong(const std::string& pair, const std::string& address, std::int64_t now);

    Store* store_;
    std::mutex mu_;
    Map pairs_, addresses_;
};

// At most `limit` events of one key in any minute (feedback per teacher).
class PerMinute {
public:
    explicit PerMinute(int limit) : limit_(limit) {}
    // Whether one more event may happen now (it is then counted).
    bool admit(std::int64_t key, std::int64_t now);

private:
    const int limit_;
    std::mutex mu_;
    std::unordered_map<std::int64_t, std::deque<std::int64_t>> seen_;
};

// The refusal text of a login that must wait.
std::string login_wait_text(std::int64_t seconds);

// The refusal of a page that needs a session: nullopt when the request may
// go on. Lookups, the login and the help page are open; a page not known
// here needs a session (a new page is closed until listed).
// `who`, if given, gets the session's teacher and school: the pages take
// the teacher a request does not name from there.
std::optional<Reply> check_session(Store& store, Sessions& sessions, const std::string& page, const Query& q,
    const std::string& cookie_header, std::int64_t now, SessionUser* who = nullptr);

// For tests: whether a page name needs a session.
bool page_needs_session(const std::string& page);

}  // namespace velmora
