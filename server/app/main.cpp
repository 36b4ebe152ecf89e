// velmora-server --db FILE [--port 9090] [--bind 127.0.0.1] [--demo] [--demo-scores]
//                [--images DIR] [--downloads DIR] [--batch N] [--lease SECONDS]
#include "app/velmora_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage()
{
    std::fprintf(stderr,
        "usage: velmora-server --db FILE [--port 9090] [--bind 127.0.0.1] [--demo] [--demo-scores]\n"
        "                      [--images DIR] [--downloads DIR] [--batch 20] [--lease 600] [--log]\n"
        "                      [--demo-marked PERCENT] [--demo-students N] [--proxy ADDRESS]\n"
        "       velmora-server --db FILE --end-sessions TEACHER_ID\n"
        "       velmora-server --db FILE --copy-to postgresql://USER@HOST:PORT/DB\n"
        "  --port 0 picks a free port; the address is printed on the first line.\n"
        "  --demo-scores: the demo with a share of its answers scored (to try corrections).\n"
        "  --demo-marked: this share of the demo's answers comes marked (for the reports).\n"
        "  --demo-students: the larger demo, N more students of ten written answers each.\n"
        "  --end-sessions: ends every session of the teacher (also while the server runs) and exits.\n"
        "  --copy-to: copies the database into an empty PostgreSQL database and exits; answer images\n"
        "             stay in their folder (give it to every server with --images).\n"
        "  --db postgresql://USER@HOST:PORT/DB serves a PostgreSQL database; --images is then needed.\n"
        "  --proxy: the load balancer's address; its requests name the teacher in X-Forwarded-For.\n"
        "An exam's students, teachers, questions and scanned sheets go in with velmora-admin (velmora-admin --help).\n");
}

// Accepts only a whole decimal string from 0 to 1,000,000 with nothing after it. For example "600"
// sets out to 600. An empty string, "12x" or "-1" returns false and leaves out unchanged.
bool to_int(const char* s, int& out)
{
    char* end = nullptr;
    const long v = std::strtol(s, &end, 10);
    if (!*s || *end || v < 0 || v > 1'000'000)
        return false;
    // The upper bound of 1,000,000 keeps this cast within int.
    out = int(v);
    return true;
}

}  // namespace

// Reads the flags into ServerOptions, then runs one mode: copying the database, ending a teacher's
// sessions, or serving until SIGINT or SIGTERM arrives.
int main(int argc, char** argv)
{
    velmora::ServerOptions o;
    // Stays -1 unless --end-sessions is given. to_int only accepts non-negative ids, so teacher 0
    // and up selects the mode checked further down.
    int end_sessions_of = -1;
    std::string copy_to;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A flag that needs a value but comes last falls through to the bad-argument branch. For
        // example, a trailing "--db" exits with status 2.
        const bool has_value = i + 1 < argc;
        // Value flags advance i only after their value parses and passes its range check. So
        // "--port 70000", "--batch 0" or "--demo-marked 150" is reported as a bad argument, not
        // clamped.
        if (a == "--demo")
            o.demo = true;
        else if (a == "--demo-scores")
            o.demo = o.demo_scores = true;
        else if (a == "--log")
            o.log_requests = true;
        else if (a == "--db" && has_value)
            o.db_path = argv[++i];
        else if (a == "--bind" && has_value)
            o.bind = argv[++i];
        else if (a == "--images" && has_value)
            o.images_dir = argv[++i];
        else if (a == "--downloads" && has_value)
            o.downloads_dir = argv[++i];
        else if (a == "--port" && has_value && to_int(argv[i + 1], o.port) && o.port <= 65535)
            ++i;
        else if (a == "--batch" && has_value && to_int(argv[i + 1], o.batch_size) && o.batch_size > 0)
            ++i;
        else if (a == "--lease" && has_value && to_int(argv[i + 1], o.lease_seconds))
            ++i;
        else if (a == "--copy-to" && has_value)
            copy_to = argv[++i];
        else if (a == "--proxy" && has_value)
            o.proxy = argv[++i];
        else if (a == "--end-sessions" && has_value && to_int(argv[i + 1], end_sessions_of))
            ++i;
        else if (a == "--demo-students" && has_value && to_int(argv[i + 1], o.demo_students))
            ++i;
        else if (a == "--demo-marked" && has_value && to_int(argv[i + 1], o.demo_marked_percent)
            && o.demo_marked_percent <= 100)
            ++i;
        else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "velmora-server: bad argument %s\n", a.c_str());
            usage();
            return 2;
        }
    }
    // --db is required in every mode, including --copy-to and --end-sessions.
    if (o.db_path.empty()) {
        usage();
        return 2;
    }

    // The copy is checked first, so if both --copy-to and --end-sessions are given, only the copy
    // runs.
    if (!copy_to.empty()) {
        try {
            // Prints a line per table to stdout. A row-count mismatch or any store error surfaces
            // as an exception and gives exit status 1.
            velmora::copy_database(o.db_path, copy_to, stdout);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora-server: %s\n", e.what());
            return 1;
        }
    }
    if (end_sessions_of >= 0) {
        try {
            // Works beside a running server, since the count comes straight from the shared store.
            const int n = velmora::end_teacher_sessions(o.db_path, end_sessions_of);
            std::printf("velmora-server: ended %d session(s) of teacher %d\n", n, end_sessions_of);
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora-server: %s\n", e.what());
            return 1;
        }
    }

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t stop_signals;
    // New threads inherit this mask, so the signals stay pending for sigwait here instead of
    // ending the process or landing on a pool thread.
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    velmora::Server server(o);
    try {
        // With --port 0 this returns the port that was actually bound. The flush makes the address
        // line visible at once to a process reading stdout through a pipe.
        const int port = server.start();
        std::printf("velmora-server listening on http://%s:%d/\n", o.bind.c_str(), port);
        std::fflush(stdout);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-server: %s\n", e.what());
        return 1;
    }
    int sig = 0;
    // Either signal ends the wait the same way; sig is not inspected.
    sigwait(&stop_signals, &sig);
    // Lets running pages finish while queued ones are dropped. ~Server calls stop again, which
    // returns at once because started is now false.
    server.stop();
    return 0;
}
