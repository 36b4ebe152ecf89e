/*
 * Hands the image store's drawing requests to the demo drawing functions: an answer strip goes to
 * write_answer_image, and an objective sheet is rendered as JPEG bytes and then written to the
 * file.
 */
#include "demo/demo_drawer.h"

#include "demo/answer_images.h"
#include "demo/bubble_sheets.h"

namespace velmora {

bool DemoDrawer::draw_answer(const std::filesystem::path& file, std::int64_t subject, const std::string& kh,
    const std::string& th, double full_mark) const
{
    return write_answer_image(file, subject, kh, th, full_mark);
}

bool DemoDrawer::draw_sheet(const std::filesystem::path& file, std::int64_t subject, const std::string& kh,
    const std::vector<SheetRegion>& regions, const kgt::Answers& answers) const
{
    // With no blocks there is no sheet to cut, so the call returns false without rendering or
    // writing.
    return !regions.empty() && write_image_file(file, render_sheet_jpeg(subject, kh, regions, answers));
}

std::vector<int> DemoDrawer::blank_brightness(const std::vector<SheetRegion>& regions) const
{
    return blank_cell_brightness(regions);
}

}  // namespace velmora
