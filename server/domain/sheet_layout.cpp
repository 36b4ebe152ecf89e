/*
 * Writes the objective blocks as one reply text: each block as a record of its kind, corners,
 * counts, layout, numbers, letters and marks, then a CKK record carrying the blank brightnesses.
 */
#include "domain/sheet_layout.h"

#include "domain/text.h"

namespace velmora {

std::string region_reply(const std::vector<SheetRegion>& regions, const std::vector<int>& blank)
{
    // Joins each value's text with "|", so an empty list gives an empty field and a single value
    // has no separator.
    auto joined = [](const auto& values, auto text) {
        std::string out;
        for (const auto& v : values)
            out += (out.empty() ? "" : "|") + text(v);
        return out;
    };
    // Question numbers go through field, so a separator inside one cannot split the record.
    auto same = [](const std::string& s) { return field(s); };
    std::string out;
    for (const SheetRegion& r : regions) {
        std::string letters;
        for (char c : r.options)
            letters += (letters.empty() ? "" : "|") + std::string(1, c);
        out += field(r.kind) + "," + std::to_string(r.x1) + "," + std::to_string(r.y1) + "," + std::to_string(r.x2)
            + "," + std::to_string(r.y2) + "," + std::to_string(r.numbers.size()) + ","
            + std::to_string(r.options.size()) + "," + std::to_string(r.layout) + "," + joined(r.numbers, same) + ","
            + field(letters) + "," + joined(r.full, mark_text);
        // DAXT blocks have no partial-mark field, so their record is one field shorter.
        if (r.kind != "DAXT")
            out += "," + joined(r.partial, mark_text);
        out += ";";
    }
    // The last field (the number of values) is not read.
    out += "CKK";
    for (int v : blank)
        out += "," + std::to_string(v);
    // Blanks {235, 240} end the reply with "CKK,235,240,2;".
    return out + "," + std::to_string(blank.size()) + ";";
}

}  // namespace velmora
