// A report page's time on the reference server while 50 teachers mark, as
// the exam grows: 1,000, 10,000 and 100,000 written answers (students added
// to the demo, 60% of their answers marked as the demo marks them), on
// SQLite and on PostgreSQL (a throw-away cluster of the run's own,
// scripts/pg-cluster); how long each store took to fill goes to stderr.
// One reader asks for the ranking (every student a row) and the progress
// page, as a subject leader would, each request a query not asked before
// (the report cache would answer a repeat); prints p50 and p99 of each, the
// engines side by side.
// Figures, not a pass/fail test.
//
//   bench_report_load [seconds per page, default 3] [engines, default "sqlite,postgresql"]
//                     [sizes in written answers, default "1000,10000,100000"]
//                     [pages, default "cj_mc.asp,cj_working.asp"]
#include "app/velmora_server.h"
#include "bench_cluster.h"
#include "server_bench.h"

#include <httplib.h>

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The pages timed, in order (the fourth argument).
std::vector<std::string> pages_timed = {"cj_mc.asp", "cj_working.asp"};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

struct Figure {
    double p50 = 0, p99 = 0;
    size_t asked = 0;
};

// One engine (`db` empty: SQLite) at one size: the demo with `students`
// more students (five written answers of 语文 each), 60% of the answers
// marked; each page asked for `seconds` while 50 teachers mark.
std::map<std::string, Figure> measure(
    const std::string& db, const QTemporaryDir& images, int students, double seconds, long long& answers)
{
    QTemporaryDir dir;
    velmora::ServerOptions o = bench_server_options(dir);
    if (!db.empty())
        o.db_path = db;
    o.images_dir = QDir(images.path()).filePath("images").toStdString();
    o.demo_students = students;
    o.demo_marked_percent = 60;
    const auto seeding = Clock::now();
    velmora::Server server(o);
    const int port = server.start();
    std::fprintf(stderr, "%s, %d more students: seeded in %.1f s\n", db.empty() ? "sqlite" : "postgresql", students,
        std::chrono::duration<double>(Clock::now() - seeding).count());
    add_bench_teachers(server, 50);
    answers = server.query_int("SELECT COUNT(*) FROM answers a JOIN results r ON r.id = a.result_id "
                               "WHERE r.subject_id = 1");

    // 50 teachers: a batch and a save of it, over and over.
    std::atomic<bool> stop {false};
    std::vector<std::thread> markers;
    for (int t = 0; t < 50; ++t)
        markers.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_url_encode(false);
            c.set_keep_alive(true);
            c.set_default_headers({{"Cookie", bench_cookie(port, "bench" + std::to_string(t))}});
            const std::string id = std::to_string(100 + t), th = std::to_string(13 + t % 5);
            while (!stop) {
                auto r = c.Get(("/cj/net_user_work.asp?ks_id=1&km_id=1&js_id=" + id + "&th_bj=" + th).c_str());
                if (!r)
                    continue;
                const QStringList pieces = QString::fromLatin1(r->body.c_str()).section("work_end;", 0, 0).split(';');
                std::string fs = "0,;";
                for (int i = 1; i < pieces.size() - 1; ++i) {
                    const QStringList f = pieces[i].split(',');
                    if (f.size() >= 10)
                        fs += f[0].toStdString() + ",1;";
                }
                c.Get(("/cj/net_save_fs.asp?auto_save=1&ks_id=1&km_id=1&js_id=" + id + "&js_name=b&fs_str=" + fs)
                          .c_str());
            }
        });

    httplib::Client reader("127.0.0.1", port);
    reader.set_url_encode(false);
    reader.set_keep_alive(true);
    reader.set_read_timeout(60, 0);
    reader.set_default_headers({{"Cookie", bench_leader_login(port)}});
    std::map<std::string, Figure> out;
    long asked = 0;
    for (const std::string& page : pages_timed) {
        std::vector<double> ms;
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < until) {
            const auto start = Clock::now();
            // A query never asked before: the page computed, not its copy
            // of a few seconds ago.
            auto r = reader.Get(
                (std::string("/cj/") + page + "?ks_id=1&km_id=1&xx_id=1&u_id=5&fresh=" + std::to_string(++asked))
                    .c_str());
            if (r && r->status == 200)
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        out[page] = {percentile(ms, .5), percentile(ms, .99), ms.size()};
    }
    stop = true;
    for (auto& th : markers)
        th.join();
    server.stop();
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 3.0;
    const std::string engines = argc > 2 ? argv[2] : "sqlite,postgresql";
    const bool lite = engines.find("sqlite") != std::string::npos;
    const bool pg = engines.find("postgresql") != std::string::npos;
    if (argc > 4) {
        pages_timed.clear();
        for (const QString& p : QString::fromStdString(argv[4]).split(',', Qt::SkipEmptyParts))
            pages_timed.push_back(p.toStdString());
    }
    QTemporaryDir images;
    std::unique_ptr<BenchCluster> cluster;
    if (pg) {
        cluster = std::make_unique<BenchCluster>();
        if (cluster->admin.empty()) {
            std::printf("no PostgreSQL cluster could be started\n");
            return 1;
        }
    }
    std::printf("%9s  %-14s %18s %18s\n", "", "", lite ? "sqlite" : "", pg ? "postgresql" : "");
    std::printf("%9s  %-14s %9s %8s %9s %8s\n", "answers", "page", "p50 ms", "p99 ms", "p50 ms", "p99 ms");
    // The demo has 330 written answers of 语文; every new student brings five.
    std::vector<int> sizes;
    for (const QString& n : QString::fromStdString(argc > 3 ? argv[3] : "1000,10000,100000").split(','))
        if (n.toInt() > 330)
            sizes.push_back((n.toInt() - 330 + 4) / 5);
    for (int students : sizes) {
        long long answers = 0;
        std::map<std::string, Figure> a, b;
        if (lite)
            a = measure("", images, students, seconds, answers);
        if (pg)
            b = measure(cluster->database(), images, students, seconds, answers);
        for (const std::string& page : pages_timed) {
            std::printf("%9lld  %-14s %9.1f %8.1f %9.1f %8.1f\n", answers, page.c_str(), a[page].p50, a[page].p99,
                b[page].p50, b[page].p99);
            std::fflush(stdout);
        }
    }
    std::printf("target: p50 <= 50 ms at 100,000 answers on both engines\n");
    return 0;
}
