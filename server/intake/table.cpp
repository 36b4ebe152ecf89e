/*
 * Reads an uploaded .csv or .xlsx table into a Table of text cells whose header is the first
 * non-blank row. read_table picks the reader by the file's extension. read_csv decodes the bytes
 * with text_of (UTF-8, with or without a BOM, else GBK) and splits cells and quotes by hand.
 * read_xlsx opens the zip through minizip, loads the shared strings, finds the first sheet through
 * the workbook and its relations, then walks that sheet's XML cell by cell. Both readers end in
 * make_table, and every failure is thrown as a FileError whose message starts with the file's
 * name.
 */
#include "intake/table.h"

#include "protocol/gbk.h"

#include <QByteArray>
#include <QFile>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace velmora::intake {

namespace {

bool ends_with_ci(const std::string& s, const std::string& tail)
{
    // Only `s` is lowered, so `tail` must be given in lower case: "ROSTER.XLSX" matches ".xlsx",
    // but a tail of ".XLSX" would never match.
    if (s.size() < tail.size())
        return false;
    return std::equal(tail.rbegin(), tail.rend(), s.rbegin(),
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string base_name(const std::string& path)
{
    // Only '/' separates: "a/b/c.csv" gives "c.csv", while a path written with backslashes is
    // returned whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Spaces a spreadsheet leaves around a value, the full-width one included.
QString trimmed(const QString& s)
{
    qsizetype b = 0, e = s.size();
    // The ideographic space (U+3000) and a stray byte-order mark (U+FEFF) count as blanks as well
    // as ordinary whitespace.
    auto blank = [](QChar c) { return c.isSpace() || c == QChar(0x3000) || c == QChar(0xFEFF); };
    while (b < e && blank(s.at(b)))
        ++b;
    while (e > b && blank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

bool all_empty(const std::vector<std::string>& cells)
{
    return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

// Rows of cells (header first) into a table: blank rows dropped, every row
// as wide as the header.
Table make_table(const std::string& file, std::vector<TableRow> rows)
{
    Table t;
    t.file = file;
    // Leading blank rows are skipped, and header_row keeps the header's own row number so messages
    // can point at the right line.
    auto it = std::find_if(rows.begin(), rows.end(), [](const TableRow& r) { return !all_empty(r.cells); });
    if (it == rows.end())
        throw FileError(file + "：文件是空的，没有列名行");
    t.header_row = it->number;
    t.header = it->cells;
    // Trailing empty header cells are dropped, so the table is as wide as its last named column.
    while (!t.header.empty() && t.header.back().empty())
        t.header.pop_back();
    for (++it; it != rows.end(); ++it) {
        if (all_empty(it->cells))
            continue;
        // Longer rows lose their cells past the header, and shorter ones are padded with empty
        // strings.
        it->cells.resize(t.header.size());
        t.rows.push_back(std::move(*it));
    }
    return t;
}

// A number as a spreadsheet stores it ("2.6010101E7", "7.5000000000000002")
// as the text a person typed.
std::string number_text(const QString& v)
{
    const QByteArray raw = v.toUtf8();
    char* end = nullptr;
    const double d = std::strtod(raw.constData(), &end);
    // Empty text is checked first because strtod reads "" as 0 with nothing left over. Text that
    // is only partly a number, such as "12a", stops strtod at 'a' and is returned unchanged.
    if (raw.isEmpty() || *end)
        return raw.toStdString();
    char buf[40];
    // Fifteen significant digits undo the stored binary noise: "2.6010101E7" becomes "26010101"
    // and "7.5000000000000002" becomes "7.5".
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

// An .xlsx read through minizip, the zip library the .xlsx writer
// (libxlsxwriter) loads anyway: one copy of its symbols in the process.
class Zip {
public:
    // The archive is opened here and closed in the destructor. Copying is deleted so that only one
    // object ever closes the handle.
    Zip(const std::string& path, const std::string& name) : zip_(unzOpen64(path.c_str())), name_(name)
    {
        if (!zip_)
            throw FileError(name_ + "：不是 .xlsx 文件（无法作为 zip 打开）");
    }
    ~Zip() { unzClose(zip_); }
    Zip(const Zip&) = delete;
    // Locating an entry also makes it minizip's current file, which read relies on before it
    // queries the size and opens the entry.
    bool has(const QString& entry) { return unzLocateFile(zip_, entry.toUtf8().constData(), 1) == UNZ_OK; }
    QByteArray read(const QString& entry)
    {
        const std::string what = entry.toStdString();
        if (!has(entry))
            throw FileError(name_ + "：.xlsx 文件缺少 " + what);
        unz_file_info64 info {};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw FileError(name_ + "：无法读取 " + what);
        // A sheet of a school's roster is a few MB; a much larger entry is
        // a damaged or hostile file, not a roster.
        if (info.uncompressed_size > (ZPOS64_T(256) << 20))
            throw FileError(name_ + "：" + what + " 太大");
        if (unzOpenCurrentFile(zip_) != UNZ_OK)
            throw FileError(name_ + "：无法读取 " + what);
        QByteArray data;
        char buf[65536];
        int n = 0;
        // Reading stops once the data passes 256 MB even if the header understated the size, and
        // the check below then rejects the entry.
        while ((n = unzReadCurrentFile(zip_, buf, sizeof buf)) > 0) {
            data.append(buf, n);
            if (data.size() > (qsizetype(256) << 20))
                break;
        }
        const int closed = unzCloseCurrentFile(zip_);  // checks the CRC
        // A negative `n` is a read error from minizip; a bad CRC shows up in `closed`.
        if (n < 0 || closed != UNZ_OK || data.size() > (qsizetype(256) << 20))
            throw FileError(name_ + "：" + what + " 已损坏");
        return data;
    }

private:
    unzFile zip_;
    std::string name_;
};

void check_xml(const QXmlStreamReader& x, const std::string& name, const QString& entry)
{
    // This runs after a reader's loop has ended, so a parse error found anywhere in the entry
    // becomes one FileError that names the entry.
    if (x.hasError())
        throw FileError(name + "：" + entry.toStdString() + " 不是完好的 XML（" + x.errorString().toStdString() + "）");
}

QString attribute(const QXmlStreamReader& x, QStringView local)
{
    // Only the local name is compared, so the namespaced "r:id" on a <sheet> matches "id".
    for (const auto& a : x.attributes())
        if (a.name() == local)
            return a.value().toString();
    return {};
}

std::vector<QString> shared_strings(Zip& zip, const std::string& name)
{
    // Strings are kept in the order of their <si> elements, because cells of type "s" refer to
    // them by that position. A workbook with no shared strings gives an empty list.
    std::vector<QString> out;
    const QString entry = "xl/sharedStrings.xml";
    if (!zip.has(entry))
        return out;
    QXmlStreamReader x(zip.read(entry));
    QString current;
    int phonetic = 0;  // inside <rPh>: a reading aid, not the cell's text
    bool in_si = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == u"si") {
                in_si = true;
                current.clear();
            } else if (x.name() == u"rPh")
                ++phonetic;
            else if (x.name() == u"t" && in_si && !phonetic)
                current += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == u"si") {
                out.push_back(current);
                in_si = false;
            } else if (x.name() == u"rPh")
                --phonetic;
        }
    }
    check_xml(x, name, entry);
    return out;
}

// The first sheet's part, as the workbook and its relations name it.
QString first_sheet(Zip& zip, const std::string& name)
{
    QString rid;
    {
        const QString entry = "xl/workbook.xml";
        QXmlStreamReader x(zip.read(entry));
        // The loop stops at the first <sheet>, so later sheets of the workbook are never read.
        while (!x.atEnd() && rid.isEmpty()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"sheet")
                rid = attribute(x, u"id");
        }
        check_xml(x, name, entry);
    }
    const QString rels = "xl/_rels/workbook.xml.rels";
    if (!rid.isEmpty() && zip.has(rels)) {
        QXmlStreamReader x(zip.read(rels));
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"Relationship" && attribute(x, u"Id") == rid) {
                QString target = attribute(x, u"Target");
                // A target that starts with '/' is relative to the package root; any other target
                // is relative to "xl/".
                if (target.startsWith('/'))
                    return target.mid(1);
                return "xl/" + target;
            }
        }
        check_xml(x, name, rels);
    }
    // This default is used when the sheet has no id, the relations part is missing, or no
    // Relationship carries that id.
    return "xl/worksheets/sheet1.xml";
}

// "BC12" -> 54 (0-based column); -1 when it names none.
int column_of(const QString& ref)
{
    int col = 0;
    qsizetype i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i) {
        // Letters are read in base 26 with A=1: for "BC", B gives 2, then C gives 2*26+3=55, which
        // is column 54 from 0. The first digit ends the loop.
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        // Anything past 16384, the last column a sheet can have, is refused before `col` can grow
        // further.
        if (col > 16384)
            return -1;
    }
    return i == 0 ? -1 : col - 1;
}

}  // namespace

int Table::column(const std::string& name) const
{
    // The first header cell equal to `name` wins, and -1 means no column has that name.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name)
            return int(i);
    return -1;
}

std::string text_of(const std::string& bytes)
{
    std::string_view v(bytes);
    // A UTF-8 byte-order mark is removed before decoding.
    if (v.starts_with("\xEF\xBB\xBF"))
        v.remove_prefix(3);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(QByteArrayView(v.data(), qsizetype(v.size())));
    // Text that decodes as UTF-8 without error is returned as it is. Any other text is taken as
    // GBK and converted to UTF-8.
    if (!utf8.hasError())
        return std::string(v);
    return protocol::from_gbk(QByteArrayView(bytes.data(), qsizetype(bytes.size()))).toStdString();
}

Table read_csv(const std::string& name, const std::string& bytes)
{
    // What a spreadsheet saves as "Unicode text": tab-separated UTF-16.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        throw FileError(name + "：是 UTF-16 的文本文件，请在表格软件中另存为“CSV UTF-8”或 .xlsx");
    const QString text = QString::fromStdString(text_of(bytes));
    std::vector<TableRow> rows;
    TableRow row;
    QString cell;
    int line = 1;
    // `line` counts the file's physical lines, while row.number is the line on which the current
    // row began.
    row.number = 1;
    bool quoted = false;
    bool was_quoted = false;
    auto end_cell = [&] {
        // A quoted cell keeps its spaces exactly; an unquoted cell is trimmed.
        row.cells.push_back((was_quoted ? cell : trimmed(cell)).toStdString());
        cell.clear();
        was_quoted = false;
    };
    auto end_row = [&] {
        end_cell();
        rows.push_back(std::move(row));
        row = TableRow {};
        row.number = line;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote.
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                cell += '"';
                ++i;
            } else if (c == '"')
                quoted = false;
            else {
                // Line breaks inside a quoted cell still advance `line`, so later rows keep the
                // file's own line numbers.
                if (c == '\n')
                    ++line;
                cell += c;
            }
        } else if (c == '"' && trimmed(cell).isEmpty()) {
            // A quote opens a quoted cell only when nothing but blanks comes before it in the
            // cell; anywhere else it is an ordinary character.
            quoted = was_quoted = true;
            cell.clear();
        } else if (c == ',')
            end_cell();
        else if (c == '\r' || c == '\n') {
            // A CR followed by LF counts as a single line end.
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
            ++line;
            end_row();
        } else if (!was_quoted)
            cell += c;
    }
    // A quote still open at the end of the text is reported at the row where that quote began.
    if (quoted)
        throw FileError(name + "：第" + std::to_string(row.number) + "行的引号没有结束");
    // A last line with no newline after it is still kept, while a final newline adds no extra
    // empty row.
    if (!cell.isEmpty() || !row.cells.empty())
        end_row();
    return make_table(name, std::move(rows));
}

Table read_xlsx(const std::string& path)
{
    const std::string name = base_name(path);
    if (!QFile::exists(QString::fromStdString(path)))
        throw FileError(name + "：文件不存在");
    Zip zip(path, name);
    const std::vector<QString> strings = shared_strings(zip, name);
    const QString entry = first_sheet(zip, name);
    QXmlStreamReader x(zip.read(entry));

    std::vector<TableRow> rows;
    TableRow row;
    int col = 0;
    QString type, value;
    bool in_row = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            const auto n = x.name();
            if (n == u"row") {
                row = TableRow {};
                const QString r = attribute(x, u"r");
                // A row without an "r" attribute takes the number after the previous row's, or 1
                // if it is the first row.
                row.number = r.isEmpty() ? (rows.empty() ? 1 : rows.back().number + 1) : r.toInt();
                in_row = true;
                col = 0;
            } else if (n == u"c" && in_row) {
                const QString ref = attribute(x, u"r");
                // A cell without a reference goes in the column after the previous cell.
                const int c = ref.isEmpty() ? col : column_of(ref);
                if (c < 0)
                    throw FileError(name + "：单元格名 " + ref.toStdString() + " 无法识别");
                col = c;
                type = attribute(x, u"t");
                value.clear();
            } else if (n == u"v")
                value = x.readElementText();
            else if (n == u"t" && type == u"inlineStr")
                value += x.readElementText();
        } else if (x.isEndElement()) {
            const auto n = x.name();
            if (n == u"c" && in_row) {
                std::string text;
                if (type == u"s") {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    // The cell's value is an index into the shared strings, and any index outside
                    // that list is rejected.
                    if (!ok || i < 0 || std::size_t(i) >= strings.size())
                        throw FileError(name + "：第" + std::to_string(row.number) + "行有一个无效的共享字符串");
                    text = trimmed(strings[std::size_t(i)]).toStdString();
                } else if (type == u"inlineStr" || type == u"str" || type == u"e")
                    text = trimmed(value).toStdString();
                else if (type == u"b")
                    text = value == u"1" ? "TRUE" : "FALSE";
                else
                    text = number_text(trimmed(value));
                // Gaps are filled with empty cells: a row holding only A1 and C1 becomes [A, "",
                // C].
                if (row.cells.size() <= std::size_t(col))
                    row.cells.resize(std::size_t(col) + 1);
                row.cells[std::size_t(col)] = std::move(text);
                ++col;
            } else if (n == u"row") {
                rows.push_back(std::move(row));
                in_row = false;
            }
        }
    }
    check_xml(x, name, entry);
    return make_table(name, std::move(rows));
}

Table read_table(const std::string& path)
{
    const std::string name = base_name(path);
    // The extension alone picks the reader, compared without regard to case. A .csv file is read
    // whole into memory first.
    if (ends_with_ci(path, ".xlsx"))
        return read_xlsx(path);
    if (!ends_with_ci(path, ".csv"))
        throw FileError(name + "：只能读取 .xlsx 或 .csv 文件");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(name + "：文件不存在或无法打开");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return read_csv(name, bytes.str());
}

}  // namespace velmora::intake
