/*
 * Imports a folder of scanned answer sheets into one subject. import_folder builds a SheetReader
 * from the stored layout, checks that every file is a picture, may measure unmarked-box brightness
 * from the first sheets, and groups files into sheets. Worker threads then hash, decode and read
 * sheets into a shared vector under one mutex, staying at most four sheets per worker ahead, while
 * the calling thread stores them strictly in order, either as an imported sheet with its cut
 * images or as a problem with copies of its pages. Sheets whose page hashes are all stored already
 * are skipped.
 */
#include "intake/import.h"

#include "images/image_store.h"
#include "store/db.h"
#include "store/directory.h"
#include "store/intake_sheets.h"
#include "store/sheets.h"

#include <QCryptographicHash>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <mutex>
#include <thread>

namespace velmora::intake {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Names compared with runs of digits as numbers.
bool natural_less(const std::string& a, const std::string& b)
{
    // Digit runs compare by value: leading zeros are stripped, a shorter run is smaller, and runs
    // of equal length compare as text, so page2 sorts before page10. Runs of equal value move each
    // index past its own run, whose lengths may differ.
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
            size_t ie = i, je = j;
            while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])))
                ++ie;
            while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])))
                ++je;
            std::string x = a.substr(i, ie - i), y = b.substr(j, je - j);
            x.erase(0, std::min(x.find_first_not_of('0'), x.size()));
            y.erase(0, std::min(y.find_first_not_of('0'), y.size()));
            if (x.size() != y.size())
                return x.size() < y.size();
            if (x != y)
                return x < y;
            i = ie;
            j = je;
        } else {
            if (a[i] != b[j])
                return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // Once one name is used up, the one with fewer characters left comes first; equal remainders
    // fall back to plain text order, so p07 against p7 reaches the end of both and p07 comes first
    // since 0 precedes 7.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

// A picture by its first bytes: JPEG, PNG or TIFF.
bool looks_like_picture(const std::string& head)
{
    // The TIFF signatures contain a NUL byte, so they are built with an explicit length of four; a
    // view made from the plain literal would stop at the NUL.
    auto starts
        = [&](std::string_view sig) { return head.size() >= sig.size() && head.compare(0, sig.size(), sig) == 0; };
    return starts("\xFF\xD8\xFF") || starts("\x89PNG\r\n\x1A\n") || starts(std::string_view("II*\0", 4))
        || starts(std::string_view("MM\0*", 4));
}

bool read_file(const fs::path& file, std::string& out)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only badbit counts as failure; an empty file reads as success with an empty out.
    return !in.bad();
}

std::string sha256(const std::string& bytes)
{
    // Lowercase hex of the SHA-256, 64 characters; it is a page's identity in the store, and its
    // first 8 or 16 characters name image files and problem folders below.
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

struct Page {
    fs::path file;
    std::string bytes, hash;
};

// One sheet as the workers hand it to the storing thread.
struct Work {
    std::vector<Page> pages;
    bool skip = false;  // every page taken in before
    SheetScan scan;
    std::string error;  // the worker failed: the import stops here
};

std::string names_of(const std::vector<Page>& pages)
{
    std::string out;
    for (const Page& p : pages)
        out += (out.empty() ? "" : ", ") + p.file.filename().string();
    return out;
}

}  // namespace

int ImportSummary::problem_count() const
{
    int n = 0;
    // Adds the counts of every problem kind, giving the number of sheets filed as problems.
    for (const auto& [p, count] : problems)
        n += count;
    return n;
}

std::vector<fs::path> page_files(const fs::path& folder)
{
    std::vector<fs::path> out;
    // directory_iterator throws filesystem_error when the folder cannot be listed, which
    // import_folder catches. Only regular files with one of five picture extensions, in any letter
    // case, are kept, then sorted by natural_less on their names.
    for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file())
            continue;
        const std::string ext = lower(e.path().extension().string());
        if (ext == ".jpg" || ext == ".jpeg" || ext == ".png" || ext == ".tif" || ext == ".tiff")
            out.push_back(e.path());
    }
    std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
        return natural_less(a.filename().string(), b.filename().string());
    });
    return out;
}

StoredReader stored_reader(Store& store, std::int64_t subject, const std::optional<std::vector<int>>& blank)
{
    std::optional<std::string> json;
    std::vector<store::QuestionRow> questions;
    std::vector<SheetRegion> regions;
    {
        // All three reads share one read transaction, and the connection is given back before the
        // layout is parsed.
        auto db = store.acquire();
        Tx tx(*db, Tx::Read);
        json = store::stored_layout(*db, subject);
        questions = store::subject_questions(*db, subject);
        regions = load_sheet_regions(*db, subject);
    }
    if (!json)
        return {std::nullopt, "本科目还没有答题卡布局：先用 velmora-admin layout 给出布局"};
    std::vector<LayoutQuestion> known;
    for (const store::QuestionRow& q : questions)
        known.push_back({q.number, q.objective});
    LayoutRead read = read_layout(*json, known);
    if (!read.layout)
        return {std::nullopt, "本科目的答题卡布局与题目不再相符（" + read.error + "）：请重新给出布局"};
    // A brightness list passed in wins over one derived from the stored regions.
    std::vector<int> b = blank ? *blank : plain_paper_brightness(regions);
    return {SheetReader(std::move(*read.layout), std::move(regions), std::move(b)), {}};
}

ImportResult import_folder(Store& store, const ImportOptions& o)
{
    const Clock::time_point start = Clock::now();
    std::error_code ec;
    if (!fs::is_directory(o.folder, ec))
        return {std::nullopt, "文件夹 " + o.folder.string() + " 不存在"};
    StoredReader sr = stored_reader(store, o.subject, o.blank);
    if (!sr.reader)
        return {std::nullopt, sr.error};
    std::optional<SheetReader>& reader = sr.reader;
    const int per_sheet = reader->layout().pages;

    std::vector<fs::path> files;
    try {
        files = page_files(o.folder);
    } catch (const fs::filesystem_error& e) {
        return {std::nullopt, "文件夹 " + o.folder.string() + " 无法读取：" + e.code().message()};
    }
    if (files.empty())
        return {std::nullopt, "文件夹 " + o.folder.string() + " 中没有扫描页（.jpg、.png 或 .tif）"};
    // Every file opens and is a picture before anything is stored: a file of
    // another kind, or one that cannot be read, stops the import whole.
    for (const fs::path& f : files) {
        // Only the first eight bytes are read: a file shorter than that, or one that cannot be
        // opened, fails the check like a file of another kind.
        std::ifstream in(f, std::ios::binary);
        std::string head(8, '\0');
        if (!in || !in.read(head.data(), 8) || !looks_like_picture(head))
            return {std::nullopt, f.string() + " 不是可读的 JPEG、PNG 或 TIFF 图片：什么都没有导入"};
    }

    // The subject's first sheets say what an unmarked box reads on its paper
    // and print; kept, every later sheet and the correction screen read by it.
    const std::vector<SheetRegion>& regions = reader->regions();
    // Measured only when no brightness was passed in, every layout block has a region, and at
    // least one region has no positive brightness yet.
    if (!o.blank && regions.size() == reader->layout().blocks.size()
        && std::any_of(regions.begin(), regions.end(), [](const SheetRegion& r) { return r.blank <= 0; })) {
        std::vector<std::vector<int>> seen;
        // Up to five whole sheets are taken from the start of the sorted list, per_sheet files at
        // a time and before any grouping; a file that cannot be read adds an empty image, and a
        // measurement not covering every region is left out.
        for (size_t k = 0; k + size_t(per_sheet) <= files.size() && seen.size() < 5; k += size_t(per_sheet)) {
            std::vector<cv::Mat> pages;
            for (size_t j = k; j < k + size_t(per_sheet); ++j) {
                std::string bytes;
                pages.push_back(read_file(files[j], bytes) ? decode_page(bytes) : cv::Mat());
            }
            std::vector<int> v = reader->measure_blank(pages);
            if (v.size() == regions.size())
                seen.push_back(std::move(v));
        }
        if (!seen.empty()) {
            std::vector<SheetRegion> measured = regions;
            std::vector<int> blank;
            for (size_t b = 0; b < measured.size(); ++b) {
                std::vector<int> v;
                for (const std::vector<int>& one : seen)
                    v.push_back(one[b]);
                std::sort(v.begin(), v.end());
                // The median per block over the sheets seen: readings 180, 200 and 210 give 200;
                // with two readings the upper one is taken, as index 2/2 = 1.
                measured[b].blank = v[v.size() / 2];
                blank.push_back(measured[b].blank);
            }
            {
                auto db = store.acquire();
                Tx tx(*db, Tx::Write);
                store::set_blank_brightness(*db, o.subject, blank);
                tx.commit();
            }
            SheetLayout layout = reader->layout();
            // The reader is rebuilt in place with the measured regions, so grouping and the
            // workers read by the new values.
            reader.emplace(std::move(layout), std::move(measured), std::move(blank));
        }
    }

    std::vector<store::QuestionRow> questions;
    {
        auto db = store.acquire();
        Tx tx(*db, Tx::Read);
        questions = store::subject_questions(*db, o.subject);
    }
    // A linear search by question number; a number the subject lacks gives 0.
    auto question_id = [&](const std::string& number) -> std::int64_t {
        for (const store::QuestionRow& q : questions)
            if (q.number == number)
                return q.id;
        return 0;
    };

    // hardware_concurrency may report 0, hence the floor of one worker.
    const int workers = std::max(1, o.workers > 0 ? o.workers : int(std::thread::hardware_concurrency()));
    if (workers > 1)
        cv::setNumThreads(1);  // the workers are the parallelism; OpenCV's own would only contend

    // A student's pages: one file each for a one-page sheet. With more pages
    // a lost page would shift every later student's pages onto the one
    // before, so a sheet starts at each page that carries a candidate number
    // (read at half size first) and takes the pages after it up to its count.
    std::vector<std::pair<size_t, size_t>> groups;  // first file, files
    if (per_sheet == 1) {
        for (size_t k = 0; k < files.size(); ++k)
            groups.emplace_back(k, 1);
    } else {
        // Each flag is written only by the thread that claimed its index and read only after every
        // thread is joined.
        std::vector<char> first(files.size(), 0);
        std::atomic<size_t> at {0};
        std::vector<std::thread> pool;
        for (int t = 0; t < workers; ++t) {
            pool.emplace_back([&] {
                // Files are claimed through the atomic counter; a file that cannot be read, or
                // whose decode throws, keeps its flag at 0 and so joins the sheet before it.
                for (size_t k; (k = at.fetch_add(1)) < files.size();) {
                    std::string bytes;
                    if (!read_file(files[k], bytes))
                        continue;
                    try {
                        const cv::Mat raw(1, int(bytes.size()), CV_8U, bytes.data());
                        first[k] = reader->first_page(cv::imdecode(raw, cv::IMREAD_REDUCED_GRAYSCALE_2));
                    } catch (const cv::Exception&) {
                    }
                }
            });
        }
        for (std::thread& t : pool)
            t.join();
        // A group starts at file k whether flagged or not and grows while the next file is
        // unflagged and the count is under per_sheet. With per_sheet 2 and flags 1,0,1,1,0 the
        // groups are (0,2), (2,1) and (3,2): the sheet lacking its second page stays alone instead
        // of taking the next student's first page.
        for (size_t k = 0; k < files.size();) {
            size_t n = 1;
            while (k + n < files.size() && n < size_t(per_sheet) && !first[k + n])
                ++n;
            groups.emplace_back(k, n);
            k += n;
        }
    }

    const int sheets = int(groups.size());
    ImportSummary summary;
    summary.sheets = sheets;
    std::vector<Work> work(static_cast<size_t>(sheets));

    // Workers take sheets in order and stay a few ahead of the storing thread.
    const int ahead = 4 * workers;
    std::mutex m;
    std::condition_variable cv_ready, cv_room;
    // ready[i] becomes 1 once work[i] holds sheet i's result; both are touched only under m.
    std::vector<char> ready(size_t(sheets), 0);
    std::atomic<int> next {0};
    int stored_upto = 0;  // guarded by m
    bool stop = false;
    std::string fatal;
    StageTimes worker_times;

    auto work_on = [&] {
        StageTimes mine;
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= sheets)
                break;
            {
                std::unique_lock lock(m);
                // Sheet i waits until i < stored_upto + ahead: with two workers ahead is 8, so
                // sheet 10 waits until sheets 0 to 2 are stored. stop releases the wait once
                // storing has ended.
                cv_room.wait(lock, [&] { return stop || i < stored_upto + ahead; });
                if (stop)
                    break;
            }
            Work w;
            try {
                Clock::time_point t0 = Clock::now();
                std::vector<cv::Mat> decoded;
                bool unreadable = false;
                const auto [from, count] = groups[size_t(i)];
                for (size_t k = from; k < from + count; ++k) {
                    Page p;
                    p.file = files[k];
                    // A page that cannot be read is marked and still hashed; its sheet is then not
                    // passed to the reader.
                    if (!read_file(p.file, p.bytes))
                        unreadable = true;
                    p.hash = sha256(p.bytes);
                    w.pages.push_back(std::move(p));
                }
                {
                    auto db = store.acquire();
                    Tx tx(*db, Tx::Read);
                    std::vector<std::string> hashes;
                    for (const Page& p : w.pages)
                        hashes.push_back(p.hash);
                    // Skipped only when every page's hash is already stored for the subject, which
                    // lets a later import pass over sheets already taken in.
                    w.skip = store::known_pages(*db, o.subject, hashes).size() == hashes.size();
                }
                if (!w.skip) {
                    for (const Page& p : w.pages)
                        decoded.push_back(decode_page(p.bytes));
                    mine.decode += since(t0);
                    if (unreadable) {
                        w.scan.problem = Problem::UnreadableImage;
                        w.scan.detail = "页面文件无法读取";
                    } else {
                        w.scan = reader->read(decoded, &mine);
                    }
                }
            } catch (const std::exception& e) {
                // The exception travels to the storing thread as text and stops the import when
                // that thread reaches this sheet.
                w.error = e.what();
            }
            std::lock_guard lock(m);
            work[size_t(i)] = std::move(w);
            ready[size_t(i)] = 1;
            // The storing thread may be waiting for exactly this index.
            cv_ready.notify_all();
        }
        std::lock_guard lock(m);
        // Each worker adds its stage times once, under m, as it leaves.
        worker_times += mine;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < workers; ++t)
        threads.emplace_back(work_on);

    // Taken once, so every problem this import files carries the same time.
    const std::int64_t now = o.now ? o.now() : std::int64_t(std::time(nullptr));
    const fs::path images(o.images);
    double store_seconds = 0;
    try {
        for (int i = 0; i < sheets; ++i) {
            Work w;
            {
                std::unique_lock lock(m);
                // Sheets are stored strictly by index, whatever order the workers finish in.
                cv_ready.wait(lock, [&] { return ready[size_t(i)] != 0; });
                w = std::move(work[size_t(i)]);
            }
            // Rethrown so the catch below ends the loop and reports the worker's message.
            if (!w.error.empty())
                throw StoreError(w.error);
            const Clock::time_point t0 = Clock::now();
            std::vector<store::PageFile> page_rows;
            for (const Page& p : w.pages)
                page_rows.push_back({p.hash, p.file.filename().string()});
            if (!w.skip) {
                // A file stored since the worker looked (the same bytes twice
                // in the folder) is skipped like one of an earlier import.
                std::vector<std::string> hashes;
                for (const Page& p : w.pages)
                    hashes.push_back(p.hash);
                auto db = store.acquire();
                Tx tx(*db, Tx::Read);
                w.skip = store::known_pages(*db, o.subject, hashes).size() == hashes.size();
            }
            if (w.skip) {
                ++summary.skipped;
            } else {
                SheetScan& s = w.scan;
                std::optional<store::RosterStudent> student;
                if (s.problem == Problem::None) {
                    auto db = store.acquire();
                    Tx tx(*db, Tx::Read);
                    // A candidate number missing from the roster, or a student who already has a
                    // result in this subject, makes the sheet a problem instead of an import.
                    student = store::roster_student(*db, s.kh);
                    if (!student)
                        s.problem = Problem::NotOnRoster;
                    else if (store::has_result(*db, o.subject, student->student))
                        s.problem = Problem::AlreadyImported;
                }
                const std::string base = std::to_string(o.exam) + "/" + std::to_string(o.subject) + "/";
                bool in = false;
                if (s.problem == Problem::None) {
                    // The pictures first, under the names the rows will give;
                    // then the rows in one transaction.
                    // Named after the scan too: a second import of the student
                    // running at the same time never writes over this one's.
                    const std::string dir = base + std::to_string(student->class_id) + "/";
                    // Files go under exam/subject/class/, named by candidate number, question and
                    // the first 8 hash characters of the first page; the whole sheet image uses 00
                    // in place of a question.
                    const std::string scan = "_" + w.pages.front().hash.substr(0, 8);
                    store::SheetIn sheet;
                    sheet.subject = o.subject;
                    sheet.student = student->student;
                    sheet.objective_answers = s.objective_answers;
                    sheet.pages = page_rows;
                    bool written = true;
                    if (!s.sheet_jpeg.empty()) {
                        sheet.sheet_image = dir + s.kh + "_00" + scan + ".jpg";
                        written = write_image_file(images / sheet.sheet_image, s.sheet_jpeg);
                    }
                    for (const CutAnswer& a : s.answers) {
                        const std::string rel = dir + s.kh + "_" + a.question + scan + ".jpg";
                        // Once a write fails the rest are not attempted, and the throw below stops
                        // the import with no rows added for this sheet.
                        written = written && write_image_file(images / rel, a.jpeg);
                        sheet.answers.emplace_back(question_id(a.question), rel);
                    }
                    if (!written)
                        throw StoreError("图片库 " + images.string() + " 无法写入");
                    auto db = store.acquire();
                    Tx tx(*db, Tx::Write);
                    // Checked again inside the write transaction; when a result now exists the
                    // transaction is not committed, and the sheet goes to the problem path below
                    // with its images already written.
                    if (store::has_result(*db, o.subject, student->student)) {
                        s.problem = Problem::AlreadyImported;  // another import was quicker
                    } else {
                        store::add_scanned_sheet(*db, sheet);
                        tx.commit();
                        in = true;
                    }
                }
                if (!in) {
                    // Everything read is kept beside the page files, so the
                    // admin's decision needs no second reading.
                    const std::string dir = base + "problems/" + w.pages.front().hash.substr(0, 16) + "/";
                    // The problem folder is named by the first 16 hash characters of the first
                    // page; pages are copied as page1, page2 and so on with the extension
                    // lowercased, beside the sheet image as 00 and each cut answer under its
                    // question number.
                    store::ScanProblem p;
                    p.subject = o.subject;
                    p.reason = problem_code(s.problem);
                    p.detail = s.detail;
                    p.kh = s.kh;
                    p.objective_answers = s.objective_answers;
                    p.at = now;
                    bool written = true;
                    for (size_t k = 0; k < w.pages.size(); ++k) {
                        const std::string rel
                            = dir + "page" + std::to_string(k + 1) + lower(w.pages[k].file.extension().string());
                        p.files.push_back(w.pages[k].file.filename().string());
                        p.pages.push_back(rel);
                        written = written && write_image_file(images / rel, w.pages[k].bytes);
                    }
                    if (!s.sheet_jpeg.empty()) {
                        p.sheet_image = dir + "00.jpg";
                        written = written && write_image_file(images / p.sheet_image, s.sheet_jpeg);
                    }
                    for (const CutAnswer& a : s.answers) {
                        const std::string rel = dir + a.question + ".jpg";
                        written = written && write_image_file(images / rel, a.jpeg);
                        p.answers.emplace_back(a.question, rel);
                    }
                    if (!written)
                        throw StoreError("图片库 " + images.string() + " 无法写入");
                    auto db = store.acquire();
                    Tx tx(*db, Tx::Write);
                    store::add_scan_problem(*db, p, page_rows);
                    tx.commit();
                    ++summary.problems[s.problem];
                    // One line per problem sheet: the file names, the problem, then the candidate
                    // number and the detail when present.
                    std::string line = names_of(w.pages) + "：" + problem_text(s.problem);
                    if (!s.kh.empty())
                        line += "（考号 " + s.kh + "）";
                    if (!s.detail.empty())
                        line += "：" + s.detail;
                    summary.problem_lines.push_back(line);
                } else {
                    ++summary.in;
                }
            }
            store_seconds += since(t0);
            {
                std::lock_guard lock(m);
                // Storing sheet i gives room to one more sheet, so every worker waiting for room
                // is woken to check again.
                stored_upto = i + 1;
                cv_room.notify_all();
            }
            if (o.progress)
                o.progress({i + 1, sheets, since(start)});
        }
    } catch (const std::exception& e) {
        fatal = e.what();
    }
    {
        std::lock_guard lock(m);
        // Set after a normal end and after a failure alike, so a worker waiting for room leaves;
        // all workers are joined before either return.
        stop = true;
        cv_room.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    // The count covers sheets added and sheets filed as problems, not skipped ones; a new import
    // skips every sheet stored by hash before the stop.
    if (!fatal.empty()) {
        // What went in went in whole, sheet by sheet; an import again takes
        // up where this one stopped.
        return {std::nullopt,
            "导入了 " + std::to_string(summary.in + summary.problem_count()) + " 张答题卡后停止：" + fatal};
    }
    // Worker stage times are summed over all threads, so they may exceed the elapsed seconds.
    summary.times = worker_times;
    summary.times.store = store_seconds;
    summary.seconds = since(start);
    return {summary, {}};
}

}  // namespace velmora::intake
