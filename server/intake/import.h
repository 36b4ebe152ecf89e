#pragma once
// A folder of scanned pages into a subject: a student's pages in order,
// read by a few workers (decode, align, read, cut, encode), stored by one
// (each sheet in one transaction, its pictures in the image store first).
// A sheet that cannot go in by itself is kept in the problem list with its
// reason and pictures; a page file taken in before is skipped.

#include "intake/scan.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {
class Store;
}

namespace velmora::intake {

struct ImportProgress {
    int done = 0, total = 0;  // sheets
    double seconds = 0;       // since the start
};

struct ImportOptions {
    std::int64_t exam = 0, subject = 0;
    std::filesystem::path folder;
    std::filesystem::path images;  // the image store
    int workers = 0;               // 0: one per core
    // The brightness of an unmarked box per block, as the correction screen
    // is sent it; plain paper when not given.
    std::optional<std::vector<int>> blank;
    std::function<void(const ImportProgress&)> progress;  // after each sheet, from the storing thread
    std::function<std::int64_t()> now;                    // seconds since the epoch
};

struct ImportSummary {
    int sheets = 0;   // sheets in the folder
    int in = 0;       // stored
    int skipped = 0;  // taken in before
    std::map<Problem, int> problems;
    std::vector<std::string> problem_lines;  // "0007.jpg: the candidate number cannot be read (digit 3 ...)"
    StageTimes times;                        // summed over the workers
    double seconds = 0;                      // the whole import
    int problem_count() const;
};

struct ImportResult {
    std::optional<ImportSummary> summary;
    std::string error;  // when nothing was done: why
};

// The page files of a folder in scanning order: JPEG, PNG and TIFF by their
// names' endings, numbers within names compared as numbers ("p2" before
// "p10").
std::vector<std::filesystem::path> page_files(const std::filesystem::path& folder);

ImportResult import_folder(Store& store, const ImportOptions& options);

// A subject's layout and blocks from the store, ready to read sheets; the
// error says what is missing.
struct StoredReader {
    std::optional<SheetReader> reader;
    std::string error;
};
StoredReader stored_reader(Store& store, std::int64_t subject, const std::optional<std::vector<int>>& blank);

}  // namespace velmora::intake
