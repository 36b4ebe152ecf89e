#pragma once
// The image store: answer images and scanned sheets as files under one
// folder, read whole, written whole (never half a file for a reader), and
// their replies kept encoded. What the store lacks may be drawn by an
// ImageDrawer: the demo school's pictures are drawn on first use; a real
// exam's scans never are, so a server without a drawer says "not found".

#include "domain/kgt_answers.h"
#include "domain/sheet_layout.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// Writes image bytes under a temporary name and renames (folders created);
// false for no bytes.
bool write_image_file(const std::filesystem::path& file, const std::string& bytes);
// The whole file into `out`; false when it cannot be opened.
bool read_image_file(const std::filesystem::path& file, std::string& out);
// Whether `p` lies within `root`, links and ".." resolved.
bool inside(const std::filesystem::path& root, const std::filesystem::path& p);
// The file of an image path the database recorded: a plain relative path
// that stays within `root`, links and ".." resolved; nullopt for any other.
std::optional<std::filesystem::path> stored_file(const std::filesystem::path& root, const std::string& rel);

// Image replies encoded once: the reply text of an answer image file (its
// base64 and the end marker) is kept while the file keeps its size and
// modification time, up to about 64 MB in all, the least used going first.
// Encoding a picture again for every request cost more than all the SQL.
std::optional<std::string> cached_image_reply(const std::filesystem::path& file);
void keep_image_reply(const std::filesystem::path& file, const std::string& text);

class ImageDrawer {
public:
    virtual ~ImageDrawer() = default;
    // The answer of candidate `kh` to question `th`, into `file`.
    virtual bool draw_answer(const std::filesystem::path& file, std::int64_t subject, const std::string& kh,
        const std::string& th, double full_mark) const = 0;
    // The student's objective sheet with the answers first recorded, into `file`.
    virtual bool draw_sheet(const std::filesystem::path& file, std::int64_t subject, const std::string& kh,
        const std::vector<SheetRegion>& regions, const kgt::Answers& answers) const = 0;
    // The brightness of an unmarked option box of each block on the sheets
    // this drawer draws.
    virtual std::vector<int> blank_brightness(const std::vector<SheetRegion>& regions) const = 0;
};

}  // namespace velmora
