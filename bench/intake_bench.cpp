// The scan intake on this machine: A4 sheets at 200 dpi, grey JPEG, 10
// written questions and 40 objective items each, generated and imported
// into a throw-away SQLite store; sheets per minute and each stage's time,
// beside a plain JPEG decode of the same files (one thread and all).
//
//   bench_intake [SHEETS] [WORKERS]
#include "auth/passwords.h"
#include "demo/scan_pages.h"
#include "intake/import.h"
#include "store/db.h"

#include <QTemporaryDir>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <thread>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// CPU seconds this process has used: the figure a machine shared with
// other work still gives honestly.
double cpu_seconds()
{
    // User and system time each come as seconds plus microseconds; both are summed so time spent
    // in the kernel for this process counts as well.
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Uses the monotonic clock, so a change of the wall clock during a run does not skew the figure.
double seconds_since(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Every file decoded to grey, by `threads` threads: seconds.
double plain_decode(const std::vector<std::string>& files, int threads)
{
    // Keeps OpenCV from spreading a single decode over its own threads, so the `threads` argument
    // alone sets how many cores are used.
    cv::setNumThreads(1);
    std::atomic<size_t> next {0};
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            // Each thread takes the next index from the shared counter until it passes the end, so
            // every file is decoded once whatever the thread count: 300 files on 4 threads hand
            // out 0..299, and a fetch that returns 300 or more ends that thread.
            for (size_t i; (i = next.fetch_add(1)) < files.size();) {
                // `files` holds the encoded bytes in memory, not paths, so no disk read is inside
                // the timed loop.
                std::vector<uchar> bytes(files[i].begin(), files[i].end());
                const cv::Mat m = cv::imdecode(bytes, cv::IMREAD_GRAYSCALE);
                // A failed decode is only reported; its time still counts.
                if (m.empty())
                    std::fprintf(stderr, "decode failed\n");
            }
        });
    }
    for (std::thread& t : pool)
        t.join();
    return seconds_since(t0);
}

double load_average()
{
    double l[1] = {0};
    // One-minute load average, or 0 when getloadavg cannot give it.
    return getloadavg(l, 1) == 1 ? l[0] : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and max raises that, or a negative count, to 1.
    const int sheets = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    const int workers = argc > 2 ? std::max(1, std::atoi(argv[2])) : int(std::thread::hardware_concurrency());
    QTemporaryDir dir;
    const fs::path root = dir.path().toStdString();
    const fs::path scans = root / "scans";
    fs::create_directories(scans);

    const scans::ExampleSheet ex = scans::example_sheet(200, 10, 40);
    std::vector<std::string> khs;
    // The same candidate numbers are drawn onto the sheets and seeded into the exam below.
    for (int i = 0; i < sheets; ++i)
        khs.push_back(std::to_string(20260000 + i));

    // The sheets: a few different students' pages, each scanned a little
    // differently (drawing thousands of pages would take longer than the
    // import); every file's bytes differ, so none is skipped.
    std::printf("drawing %d sheets...\n", sheets);
    std::fflush(stdout);
    std::vector<std::string> files;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1, 1);
    long long bytes = 0;
    for (int i = 0; i < sheets; ++i) {
        scans::SheetContent c;
        c.kh = khs[size_t(i)];
        c.seed = unsigned(i);
        int k = 0;
        // k runs on across all regions, so answers cycle A to D over every objective item, shifted
        // by the sheet index: sheet 0 starts A, B, C, D, and sheet 1 starts B, C, D, A.
        for (const SheetRegion& r : ex.regions)
            for (const std::string& n : r.numbers)
                c.objective[n] = std::string(1, char('A' + (i + k++) % 4));
        const cv::Mat page = scans::draw_sheet(ex.layout, ex.regions, c).front();
        // Offsets come from the fixed-seed generator (within ±30 and ±2), the flag is set on
        // sheets 3, 10, 17 and so on, and the sheet index is passed last.
        const cv::Mat scanned = scans::scan(
            page, ex.layout, {30 * u(rng), 30 * u(rng), 2 * u(rng), i % 7 == 3, 1.0, 3.0, false, -1, unsigned(i)});
        files.push_back(scans::page_file(scanned, ".jpg"));
        bytes += (long long)files.back().size();
        char name[32];
        // Zero-padded names such as 00001.jpg list in sheet order.
        std::snprintf(name, sizeof name, "%05d.jpg", i + 1);
        std::ofstream(scans / name, std::ios::binary) << files.back();
    }

    auto store = open_store((root / "intake.db").string(), 4);
    store->create_schema();
    scans::SeededExam e;
    {
        auto db = store->acquire();
        Tx tx(*db, Tx::Write);
        e = scans::seed_exam(*db, ex, khs, hash_password("bench", 1000));
        tx.commit();
    }

    // Single-thread decode CPU is the base of the printed ratio of intake CPU to plain decode CPU.
    const double decode_cpu0 = cpu_seconds();
    const double one = plain_decode(files, 1);
    const double decode_cpu = cpu_seconds() - decode_cpu0;
    const double all = plain_decode(files, workers);

    intake::ImportOptions o;
    o.exam = e.exam;
    o.subject = e.subject;
    o.folder = scans;
    o.images = root / "images";
    o.workers = workers;
    // RUSAGE_SELF sums every thread of the process, so this covers all import workers.
    const double cpu0 = cpu_seconds();
    const intake::ImportResult r = intake::import_folder(*store, o);
    const double cpu = cpu_seconds() - cpu0;
    if (!r.summary) {
        std::fprintf(stderr, "import failed: %s\n", r.error.c_str());
        return 1;
    }
    const intake::ImportSummary& s = *r.summary;
    // Milliseconds per sheet: 45 s summed over 300 sheets gives 150 ms.
    auto per_sheet = [&](double sec) { return 1000 * sec / sheets; };
    std::printf("%d sheets, A4 200 dpi grey JPEG (%.0f KB a page), 10 written + 40 objective; %d workers, %u cores\n",
        sheets, double(bytes) / sheets / 1024, workers, std::thread::hardware_concurrency());
    std::printf("in %d, problems %d\n", s.in, s.problem_count());
    std::printf("intake:        %7.0f sheets/minute (%.1f s)\n", sheets / s.seconds * 60, s.seconds);
    // CPU-based rate scaled to every core: 300 sheets using 60 s of CPU give 300 a minute on one
    // core, so 2,400 on 8 cores.
    std::printf("               %7.0f sheets/minute on %u free cores (%.0f ms CPU a sheet; load average now %.1f)\n",
        sheets / cpu * 60 * std::thread::hardware_concurrency(), std::thread::hardware_concurrency(),
        1000 * cpu / sheets, load_average());
    std::printf(
        "plain decode:  %7.0f sheets/minute on 1 thread, %.0f on %d\n", sheets / one * 60, sheets / all * 60, workers);
    std::printf("               %7.0f sheets/minute on %u free cores (%.0f ms CPU a sheet): the intake takes %.1fx "
                "a plain decode's CPU\n",
        sheets / decode_cpu * 60 * std::thread::hardware_concurrency(), std::thread::hardware_concurrency(),
        1000 * decode_cpu / sheets, cpu / decode_cpu);
    std::printf(
        "stage times, ms per sheet (worker stages summed over the workers; store on the one storing thread):\n");
    std::printf("  decode %.1f  align %.1f  read %.1f  cut %.1f  encode %.1f  store %.1f\n", per_sheet(s.times.decode),
        per_sheet(s.times.align), per_sheet(s.times.read), per_sheet(s.times.cut), per_sheet(s.times.encode),
        per_sheet(s.times.store));
    std::printf("  plain decode alone %.1f\n", per_sheet(one));
    return 0;
}
