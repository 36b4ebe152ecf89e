#pragma once
// Scanned answer sheets drawn from a layout, as a scanner would deliver
// them: the printed form (registration marks, candidate bubbles or a QR
// code, option boxes, answer rectangles), what the student wrote on it, and
// then the scan itself (shifted, turned, at another DPI, upside down, grey
// or colour, with noise, a mark covered). The demo's scans and the tests
// and benchmark of the scan intake are drawn here.

#include "domain/sheet_layout.h"
#include "intake/layout.h"

#include <opencv2/core.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora {
class Db;
}

namespace velmora::scans {

struct SheetContent {
    std::string kh;
    std::map<std::string, std::string> objective;  // number -> the letters filled in
    std::set<int> smudged_digits;                  // digit positions (0-based) rubbed out into a smudge
    // A written question's answer as a picture, drawn over its (first)
    // rectangle instead of the scribbles and the marker.
    std::map<std::string, cv::Mat> writing;
    unsigned seed = 1;  // the handwriting
    int print = 170;    // the grey of the form's printed lines
    int line = 1;       // their width
};

// A marker drawn in every written rectangle: a black disc this far across
// and down the rectangle (fractions), so a test finds where it was cut.
inline constexpr double kMarkerX = 0.75, kMarkerY = 0.5;

// The student's pages in the layout's pixels, grey. `regions` are the
// layout's blocks with their questions' options (the store's view).
std::vector<cv::Mat> draw_sheet(
    const intake::SheetLayout& layout, const std::vector<SheetRegion>& regions, const SheetContent& content);

struct ScanLook {
    double dx = 0, dy = 0;  // where the page lay on the glass, layout pixels
    double degrees = 0;     // turned on the glass
    bool upside_down = false;
    double scale = 1;  // the scan's DPI over the layout's
    double noise = 0;  // sigma of the grey noise
    bool colour = false;
    int lost_mark = -1;  // this mark covered (a fold, a sticker)
    unsigned seed = 1;
};
cv::Mat scan(const cv::Mat& page, const intake::SheetLayout& layout, const ScanLook& look);

// The scanned page as a file's bytes: ".jpg", ".png" or ".tif".
std::string page_file(const cv::Mat& scanned, const std::string& ext);

// An A4 sheet at `dpi` with `written` written questions (numbers after the
// objective ones, each a rectangle; the second of them spans two, the
// second one on page `pages`) and `objective` four-option items in blocks
// of five (the second block several-answer, DXDX), the candidate number as
// eight digit bubbles or a QR code.
struct ExampleSheet {
    std::string json;
    std::vector<intake::LayoutQuestion> questions;
    intake::SheetLayout layout;
    std::vector<SheetRegion> regions;  // the blocks with kind, options ABCD, 2 marks each (1 for part)
};
ExampleSheet example_sheet(int dpi, int written, int objective, bool code = false, int pages = 1);

// A sheet for a subject's questions as the store keeps them: the number as
// eight bubbles (a QR code with `code`), objective questions in blocks of up
// to five of one kind and options, a rectangle per written question; A4 at
// 200 dpi, one page. Nothing when they do not fit on one page (more than 60
// objective or 16 written questions).
std::optional<ExampleSheet> subject_sheet(
    const std::vector<SheetRegion>& objective_questions, const std::vector<std::string>& written_questions, bool code);

// An exam of one subject with the example sheet's questions (written ones
// worth 10; keys "A", "AB" in the several-answer block), its layout stored,
// one school and class of these students, a teacher assigned every written
// question and a subject leader (both with this password digest). Inside
// the caller's write transaction.
struct SeededExam {
    std::int64_t exam = 0, subject = 0, school = 0, class_id = 0, teacher = 0, leader = 0;
};
SeededExam seed_exam(
    Db& db, const ExampleSheet& sheet, const std::vector<std::string>& khs, const std::string& password_digest);

}  // namespace velmora::scans
