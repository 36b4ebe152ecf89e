#pragma once
// The objective part of a subject's answer sheet: blocks of printed option
// boxes in full-sheet pixels, in the region model the correction screen
// drags and the recognition reads.

#include <string>
#include <vector>

namespace velmora {

// One block of option boxes, full-sheet pixels.
struct SheetRegion {
    std::string kind;  // DAXT one answer; DXDX, DUXT several
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int layout = 0;                     // 0: a question per row, options side by side;
                                        // else a question per column, options stacked
    std::vector<std::string> numbers;   // question numbers in layout order
    std::string options;                // "ABCD"
    std::vector<double> full, partial;  // per question, in `numbers`' order
    int blank = 0;                      // an unmarked box's brightness on the subject's scans; 0: not measured
};

// The brightness of an unmarked box on the recognition's scale, per block:
// as measured on the subject's scans when they came in through the intake,
// else what a printed box on white paper, scanned in grey, reads about.
inline std::vector<int> plain_paper_brightness(const std::vector<SheetRegion>& regions)
{
    std::vector<int> out;
    for (const SheetRegion& r : regions)
        out.push_back(r.blank > 0 ? r.blank : 235);
    return out;
}

// The region reply of net_ks_box.asp: each block as
// "kind,x1,y1,x2,y2,q,n,layout,numbers,letters,full[,partial];", then
// "CKK,v1,...,count;" with one blank brightness per block. The scan intake
// reads its sheets from this same text, as the correction screen does.
std::string region_reply(const std::vector<SheetRegion>& regions, const std::vector<int>& blank);

}  // namespace velmora
