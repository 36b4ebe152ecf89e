#pragma once
// A table written for a spreadsheet: .xlsx (libxlsxwriter; numbers as
// numbers, the header row bold and kept in view) or .csv (UTF-8 with a BOM,
// which spreadsheets need to read Chinese right; CRLF; quoted where needed).
// The file appears whole or not at all.

#include "intake/table.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora::intake {

struct OutCell {
    std::string text;
    std::optional<double> number;  // written as a number when set
    OutCell(std::string t = {}) : text(std::move(t)) {}
    OutCell(const char* t) : text(t) {}
    OutCell(double v);
};
using OutRow = std::vector<OutCell>;

// By the ending of `path` (.xlsx or .csv); the first row is the header.
// Throws FileError.
void write_table(
    const std::string& path, const std::string& sheet, const std::vector<OutRow>& rows, int frozen_columns = 0);

}  // namespace velmora::intake
