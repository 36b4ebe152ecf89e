#pragma once
// The answer sheet's layout: where on each scanned page the registration
// marks, the candidate number, the objective blocks and the written answers
// lie, in pixels of the page at the layout's DPI. Written by the school as a
// JSON file (docs/intake.md shows one); checked here against the subject's
// questions before anything is stored. Pure: no store, no pixels.
//
//   {"dpi": 200, "page": {"width": 1654, "height": 2339}, "pages": 1,
//    "marks": [{"x": 90, "y": 90, "size": 60}, {"x": 1564, "y": 90, "size": 40}, ...],
//    "candidate": {"page": 1, "bubbles": {"x": 1000, "y": 220, "digits": 8,
//                  "pitch_x": 40, "pitch_y": 34, "size": 24}},
//       or      {"page": 1, "code": {"x1": .., "y1": .., "x2": .., "y2": ..}},
//    "objective": {"page": 1, "blocks": [{"x1": .., "y1": .., "x2": .., "y2": ..,
//                  "layout": 0, "questions": ["1", "2", "3", "4", "5"]}]},
//    "written": [{"question": "11", "page": 1, "x1": .., "y1": .., "x2": .., "y2": ..}]}

#include "domain/sheet_layout.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::intake {

// A rectangle on one page: x1, y1 inclusive to x2, y2 exclusive.
struct PageBox {
    int page = 1;  // 1-based within a student's sheet
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int width() const { return x2 - x1; }
    int height() const { return y2 - y1; }
};

// A black square printed on every page, by its centre and side.
struct Mark {
    double x = 0, y = 0;
    double size = 0;
};

// The candidate number as a grid of digit bubbles: one column per digit,
// rows 0 to 9 down it. (x, y) is the centre of digit 0 of the first column.
struct DigitGrid {
    double x = 0, y = 0;
    int digits = 0;
    double pitch_x = 0, pitch_y = 0;
    double size = 0;  // the side of a bubble's box
};

struct CandidateField {
    int page = 1;
    bool code = false;  // a printed barcode or QR code in `box`, else the grid
    DigitGrid grid;
    PageBox box;  // the code's rectangle; for the grid, the box around it
};

// One rectangle of a written question; a question may have several (taken
// in the file's order and joined one under the other).
struct WrittenPart {
    std::string question;
    PageBox box;
};

struct SheetLayout {
    int dpi = 0;
    int width = 0, height = 0;  // pixels of a page at `dpi`
    int pages = 1;              // pages per student
    std::vector<Mark> marks;
    CandidateField candidate;
    int objective_page = 1;
    // The objective blocks as the correction screen keeps them: corners and
    // the question numbers; kind, options and marks come from the questions.
    std::vector<SheetRegion> blocks;
    std::vector<WrittenPart> written;

    // The written questions in the order of their first rectangle.
    std::vector<std::string> written_questions() const;
};

// A question of the subject as the layout is checked against it.
struct LayoutQuestion {
    std::string number;
    bool objective = false;
};

struct LayoutRead {
    std::optional<SheetLayout> layout;
    std::string error;  // when no layout: what is wrong and where
};

// The JSON text read and checked: every field there and of the right type,
// every rectangle on its page, no two blocks or rectangles overlapping,
// every question named one of the subject's of the right kind, every
// question of the subject placed, and marks that tell an upside-down page
// from an upright one.
LayoutRead read_layout(const std::string& json, const std::vector<LayoutQuestion>& questions);

}  // namespace velmora::intake
