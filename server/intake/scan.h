#pragma once
// One student's scanned pages read against the sheet's layout: each page
// found by its registration marks and turned into the layout's pixels
// (shifted, turned a few degrees, scanned at another DPI or upside down),
// the candidate number read, every written question cut into its answer
// image, the objective part kept as the sheet the correction screen shows
// and its answers read by the client's recognition rule. Pure: pixels in,
// bytes and texts out; nothing is stored here.

#include "domain/sheet_layout.h"
#include "intake/layout.h"

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace recognition {
struct BoxReply;
}

namespace velmora::intake {

// Why a sheet could not go in by itself. The reader finds the first four;
// the import adds the others when it meets the roster and the store.
enum class Problem {
    None,
    UnreadableImage,   // a page file that does not decode
    MissingPage,       // fewer pages than the layout's
    MarksNotFound,     // a page whose registration marks were not found
    UnreadableNumber,  // the candidate number could not be read
    NotOnRoster,       // read, but no student has it
    AlreadyImported,   // the student's sheet of this subject is in already
};
// The reason as the problem list shows it.
std::string problem_text(Problem p);
// Its stored code ("unreadable_number", ...), and back.
std::string problem_code(Problem p);
Problem problem_of_code(const std::string& code);

// Seconds spent in each stage, added up over sheets.
struct StageTimes {
    double decode = 0, align = 0, read = 0, cut = 0, encode = 0, store = 0;
    StageTimes& operator+=(const StageTimes& o);
};

struct CutAnswer {
    std::string question;
    std::string jpeg;
};

struct SheetScan {
    Problem problem = Problem::None;
    std::string detail;              // for the admin: which page, which digit
    std::string kh;                  // the candidate number read
    std::string objective_answers;   // "T1-A;T2-BD;", as recognition reads the sheet
    std::string sheet_jpeg;          // the objective part; empty when the layout has no blocks
    std::vector<CutAnswer> answers;  // every written question, in the layout's order
};

// A page file's bytes decoded to grey; empty when they are no picture.
cv::Mat decode_page(const std::string& bytes);

// JPEG bytes of a grey picture, as the image store keeps answers.
std::string encode_jpeg(const cv::Mat& grey);

// Where a scanned page lies: the map from its pixels to the layout's.
struct Placement {
    cv::Mat source;  // the scanned page
    cv::Mat map;     // 2x3 affine, or 3x3 with `perspective`
    bool perspective = false;
    bool placed() const { return !map.empty(); }
    // A rectangle of the layout cut from the page, in the layout's pixels.
    cv::Mat cut(const cv::Rect& r) const;
};

class SheetReader {
public:
    // `regions`: the layout's blocks as the store gives them back, with each
    // question's kind, options and marks; `blank`: the brightness of an
    // unmarked box per block, the value the correction screen is sent.
    SheetReader(SheetLayout layout, std::vector<SheetRegion> regions, std::vector<int> blank);

    // The student's pages in order, decoded (an empty picture is a page
    // that did not decode). Every stage's time is added to `times`.
    SheetScan read(const std::vector<cv::Mat>& pages, StageTimes* times = nullptr) const;

    // Whether a page is the sheet's candidate page: placed by its marks, with
    // a code that reads, or at least half the digits of its grid clearly
    // marked (a smudged digit still makes a first page; writing rarely
    // marks half the columns of a grid). Any scale of the page will do.
    bool first_page(const cv::Mat& grey) const;

    // The brightness of an unmarked box of each block on this sheet (the
    // upper quartile of its boxes); empty when the sheet cannot be placed.
    // A subject's first sheets give the value every sheet is then read with.
    std::vector<int> measure_blank(const std::vector<cv::Mat>& pages) const;

    const SheetLayout& layout() const { return layout_; }
    const std::vector<SheetRegion>& regions() const { return regions_; }

private:
    Placement place(const cv::Mat& grey, std::string* why) const;
    cv::Rect objective_part(const recognition::BoxReply& box) const;

    SheetLayout layout_;
    std::vector<SheetRegion> regions_;
    std::string region_reply_;  // what the correction screen reads its items from
};

}  // namespace velmora::intake
