#pragma once
// The SQLite engine: one database file in WAL mode, one connection per
// worker with its statements cached, writers queued fairly on one lock and
// their commits synced together (group commit).

#include "store/db.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

namespace velmora {

// The writers' lock, served first come, first served. A plain mutex lets a
// thread that has just released it take it again ahead of those waiting:
// under load some saves waited seconds.
class FairMutex {
public:
    void lock();
    void unlock();

private:
    struct Waiter {
        std::condition_variable cv;
        bool ready = false;
    };
    std::mutex mu_;
    bool held_ = false;
    std::deque<Waiter*> queue_;
};

// Group commit. A write transaction commits without a sync of its own
// (synchronous=NORMAL) and then waits, before its page answers, until a
// sync of the log covers its commit. The first to wait syncs for every
// commit so far; those who commit meanwhile wait for the next sync, so
// under load several teachers' saves share one.
class Durability {
public:
    // The log is copied into the database once it holds `kCopyFrames`
    // pages, without stopping anyone. Writers that never pause can keep it
    // from being written from its start again; at `kRestartFrames` the
    // copying waits for its turn among the writers, finishes and lets the
    // next writer start the log anew, so the log stays bounded.
    static constexpr int kCopyFrames = 1000;
    static constexpr int kRestartFrames = 4000;

    Durability(std::string path, FairMutex& writers);
    ~Durability();

    void committing();                   // just before COMMIT, under the writers' lock
    std::uint64_t committed(bool done);  // just after; the commit's number
    // The number of the last commit a reader starting now may see (one
    // still under way included).
    std::uint64_t visible();
    // Returns once commit `n` and all before it are on disk.
    void wait(std::uint64_t n);
    // After a commit: the log holds `frames` pages. A long log is copied
    // into the database by a thread of its own, not by the committing
    // writer under the writers' lock (SQLite's automatic checkpoint).
    void log_grew(int frames);

private:
    void sync_log();
    void checkpoints();
    void copy_log(sqlite3* db);

    std::string path_;
    FairMutex& writers_;
    sqlite3* db_ = nullptr;  // used by the syncing thread only
    std::mutex mu_;
    std::condition_variable cv_;
    std::uint64_t committed_ = 0, synced_ = 0;
    bool in_commit_ = false, syncing_ = false;
    bool checkpoint_due_ = false, stopping_ = false;
    int restart_at_ = kRestartFrames;  // log length for the next RESTART (copying thread only)
    std::condition_variable checkpoint_cv_;
    std::thread checkpointer_;
};

struct WriteGate {
    explicit WriteGate(std::string path) : durability(std::move(path), writers) {}
    FairMutex writers;
    Durability durability;
};

class SqliteStore final : public Store {
public:
    SqliteStore(std::string path, int max_connections);
    ~SqliteStore() override;

    Engine engine() const override { return Engine::Sqlite; }
    void wait_durable_reads() override;

    WriteGate& gate() { return gate_; }

protected:
    void build_schema() override;
    std::unique_ptr<Db> connect() override;

private:
    std::string path_;
    WriteGate gate_;
};

}  // namespace velmora
