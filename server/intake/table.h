#pragma once
// An intake file read as a table of text cells: the first row that holds
// anything is the header, every later non-empty row a record. Rows keep the
// number the admin sees (the spreadsheet's row, the text file's line), so a
// message can point at the cell.
//
// .xlsx: the first sheet, its shared and inline strings and its numbers
// (a number as its shortest text: 26010101, 7.5). .csv: comma-separated,
// quotes as spreadsheets write them, UTF-8 (with or without BOM) or else
// GBK, told apart by whether the bytes are valid UTF-8.

#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::intake {

// A file that cannot be read as a table at all; the text names the file.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct TableRow {
    int number = 0;                  // 1-based, as the admin sees it
    std::vector<std::string> cells;  // UTF-8, trimmed, as many as the header has
};

struct Table {
    std::string file;  // the name messages use
    int header_row = 0;
    std::vector<std::string> header;  // trimmed names
    std::vector<TableRow> rows;

    // The index of a header, -1 when the table has none of that name.
    int column(const std::string& name) const;
};

// By the file's ending (.xlsx or .csv, any case); throws FileError.
Table read_table(const std::string& path);
// The same from bytes already read; `name` is what messages call the file.
Table read_csv(const std::string& name, const std::string& bytes);
Table read_xlsx(const std::string& path);

// A text file's bytes as UTF-8: UTF-8 when they are valid UTF-8 (a BOM
// dropped), else read as GBK.
std::string text_of(const std::string& bytes);

}  // namespace velmora::intake
