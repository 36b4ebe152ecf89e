#pragma once
// The demo school's pictures, drawn on first use: answer strips written by
// hand and pencil-marked objective sheets (answer_images.h, bubble_sheets.h).

#include "images/image_store.h"

namespace velmora {

class DemoDrawer final : public ImageDrawer {
public:
    bool draw_answer(const std::filesystem::path& file, std::int64_t subject, const std::string& kh,
        const std::string& th, double full_mark) const override;
    bool draw_sheet(const std::filesystem::path& file, std::int64_t subject, const std::string& kh,
        const std::vector<SheetRegion>& regions, const kgt::Answers& answers) const override;
    std::vector<int> blank_brightness(const std::vector<SheetRegion>& regions) const override;
};

}  // namespace velmora
