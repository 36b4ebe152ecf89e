/*
 * Writes rows of cells to a spreadsheet file, .xlsx or .csv by the path's ending. write_table
 * checks the ending and the folder, has write_xlsx or write_csv fill a hidden part file beside the
 * target named with the process id, then renames it over the target; any failure removes the part
 * file. A cell with a number goes out as a number in .xlsx and as its number_text in .csv.
 */
#include "intake/table_out.h"

#include <QString>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace velmora::intake {

namespace {

// Up to 15 significant digits, trailing zeros dropped: 7.5 gives "7.5", 26010101 gives "26010101".
std::string number_text(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

std::string csv_cell(const std::string& s)
{
    // Quoted only when it holds a comma, quote, CR or LF; each quote inside is doubled, so a"b
    // becomes "a""b".
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

// A column wide enough for its longest text (a Chinese character counts two).
double display_width(const std::string& s)
{
    double w = 0;
    // QString walks UTF-16 units, so a character outside the basic plane counts as two units of
    // two.
    for (const QChar c : QString::fromStdString(s))
        w += c.unicode() >= 0x2E80 ? 2 : 1;
    return w;
}

void write_xlsx(const std::string& part, const std::string& sheet, const std::vector<OutRow>& rows, int frozen)
{
    lxw_workbook* wb = workbook_new(part.c_str());
    if (!wb)
        throw FileError("无法建立文件 " + part);
    lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.c_str());
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* text = workbook_add_format(wb);
    format_set_num_format(text, "@");  // candidate numbers stay text, their leading zeros kept
    // Keeps the first failing write; later cells are still written and do not overwrite it.
    lxw_error err = LXW_NO_ERROR;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            const OutCell& cell = rows[r][c];
            lxw_error e = LXW_NO_ERROR;
            // A cell with neither number nor text is left unwritten.
            if (cell.number)
                e = worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), *cell.number, r == 0 ? bold : nullptr);
            else if (!cell.text.empty())
                e = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cell.text.c_str(), r == 0 ? bold : text);
            if (err == LXW_NO_ERROR)
                err = e;
        }
    std::size_t columns = 0;
    for (const OutRow& r : rows)
        columns = std::max(columns, r.size());
    for (std::size_t c = 0; c < columns; ++c) {
        // At least 4, plus 2 of margin, at most 60: a 10-wide longest text gives 12.
        double w = 4;
        for (const OutRow& r : rows)
            if (c < r.size())
                w = std::max(w, display_width(r[c].text));
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::min(w + 2, 60.0), nullptr);
    }
    // Keeps the header row and the first `frozen` columns in view.
    worksheet_freeze_panes(ws, 1, lxw_col_t(frozen));
    // The file is only written out here; its error counts only when no cell failed before.
    const lxw_error closed = workbook_close(wb);
    if (err == LXW_NO_ERROR)
        err = closed;
    if (err != LXW_NO_ERROR)
        throw FileError(std::string("无法写入 .xlsx 文件：") + lxw_strerror(err));
}

void write_csv(const std::string& part, const std::vector<OutRow>& rows)
{
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    // UTF-8 BOM.
    out << "\xEF\xBB\xBF";
    for (const OutRow& r : rows) {
        for (std::size_t c = 0; c < r.size(); ++c) {
            if (c)
                out << ',';
            out << csv_cell(r[c].number ? number_text(*r[c].number) : r[c].text);
        }
        out << "\r\n";
    }
    out.flush();
    if (!out)
        throw FileError("无法写入 " + part);
}

bool ends_with(const std::string& s, const std::string& tail)
{
    if (s.size() < tail.size())
        return false;
    // Compares from the last character backward, lowering only the characters of `tail`.
    return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

// The text is filled too, so display_width sizes the column by the number's text.
OutCell::OutCell(double v) : text(number_text(v)), number(v) {}

void write_table(const std::string& path, const std::string& sheet, const std::vector<OutRow>& rows, int frozen_columns)
{
    namespace fs = std::filesystem;
    const bool xlsx = ends_with(path, ".xlsx");
    if (!xlsx && !ends_with(path, ".csv"))
        throw FileError(path + "：只能写 .xlsx 或 .csv 文件");
    const fs::path target(path);
    // A bare file name is written in the current folder.
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        throw FileError(path + "：没有文件夹 " + dir.string());
    // Written beside the target under another name, then renamed over it:
    // a reader never sees half a file, a failure leaves the old one.
    const fs::path part = dir / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".part");
    try {
        if (xlsx)
            write_xlsx(part.string(), sheet, rows, frozen_columns);
        else
            write_csv(part.string(), rows);
        fs::rename(part, target);
    } catch (const fs::filesystem_error& e) {
        // The error_code form, so a failed cleanup does not replace the error being thrown.
        fs::remove(part, ec);
        throw FileError(path + "：" + e.what());
    } catch (...) {
        fs::remove(part, ec);
        throw;
    }
}

}  // namespace velmora::intake
