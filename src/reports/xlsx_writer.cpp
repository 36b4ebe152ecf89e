/*
 * Writes an ExportTable to an .xlsx file with libxlsxwriter. The last text written to a cell
 * stands; numeric texts become numbers, and rates become numbers with a percent format of the same
 * decimals. Of overlapping merges the first is kept, and each kept merge is written centred with
 * the text of its top-left cell. Column widths follow the widest unmerged text, wide characters
 * counting as two. The workbook goes to a dot-named temporary file beside the target and is
 * renamed over it, so a failed write leaves any earlier file untouched.
 */
#include "reports/xlsx_writer.h"

#include "app/vbtext.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace reports {

namespace {

// Code points in these ranges count as two columns wide in text_width; all others count as one.
bool isWide(char32_t u)
{
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3)
        || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
        || (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x20000 && u <= 0x3FFFD);
}

// A text the sheet should hold as a number: numeric and written plainly,
// without a leading zero that a number would lose.
bool asNumber(const QString& text, double* value)
{
    // Texts with blanks around them stay text, as does anything is_numeric rejects.
    if (text.isEmpty() || text != text.trimmed() || !app::is_numeric(text))
        return false;
    QStringView digits(text);
    if (digits.startsWith(u'-') || digits.startsWith(u'+'))
        digits = digits.mid(1);
    // "007" stays text; "0", "0.5" and "-0.5" become numbers.
    if (digits.size() > 1 && digits.at(0) == u'0' && digits.at(1) != u'.')
        return false;
    // More than 15 characters after the sign, the dot included, stay text, so long numbers are not
    // rounded by a double.
    if (digits.size() > 15)
        return false;
    *value = app::to_double(text);
    return true;
}

// A rate as the reports write it ("94.44%"): its value as a fraction and
// the decimals it was shown with, so the sheet shows it the same way.
bool asPercent(const QString& text, double* value, int* decimals)
{
    if (!text.endsWith(u'%'))
        return false;
    const QString number = text.chopped(1);
    double v = 0;
    if (!asNumber(number, &v))
        return false;
    // Parsed as written with the exponent moved, so 94.44% is exactly the
    // double nearest 0.9444, not 94.44 / 100.
    *value = app::to_double(number + QStringLiteral("e-2"));
    const qsizetype dot = number.indexOf(u'.');
    *decimals = dot < 0 ? 0 : int(number.size() - dot - 1);
    return true;
}

bool overlaps(const Merge& a, const Merge& b)
{
    // Inclusive ranges overlap only when both their rows and their columns meet; sharing one
    // corner cell is enough.
    return a.firstRow <= b.lastRow && b.firstRow <= a.lastRow && a.firstCol <= b.lastCol && b.firstCol <= a.lastCol;
}

QByteArray utf8(const QString& text)
{
    // The most a cell holds.
    return text.left(32767).toUtf8();
}

}  // namespace

int text_width(const QString& text)
{
    // "语文A" counts 2 + 2 + 1 = 5.
    int w = 0;
    for (char32_t u : text.toUcs4())
        w += isWide(u) ? 2 : 1;
    return w;
}

QList<double> column_widths(const ExportTable& table)
{
    QList<int> widest(table.columnCount(), 0);
    auto spansColumns = [&table](int row, int col) {
        return std::any_of(table.merges.cbegin(), table.merges.cend(), [&](const Merge& m) {
            // Only merges over more than one column are left out; a cell merged down a single
            // column still widens it.
            return m.firstCol != m.lastCol && row >= m.firstRow && row <= m.lastRow && col >= m.firstCol
                && col <= m.lastCol;
        });
    };
    for (const Cell& c : table.cells) {
        if (c.col < 1 || c.text.isEmpty() || spansColumns(c.row, c.col))
            continue;
        widest[c.col - 1] = std::max(widest[c.col - 1], text_width(c.text));
    }
    QList<double> widths;
    widths.reserve(widest.size());
    for (int w : std::as_const(widest))
        widths << std::clamp(w + 2.0, 6.0, 100.0);
    return widths;
}

bool write_xlsx(const ExportTable& table, const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo target(path);
    // Beside the target, so the rename below stays on one file system.
    QTemporaryFile part(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(target.fileName())));
    if (!part.open())
        return fail(QStringLiteral("无法在 %1 中建立文件：%2").arg(target.absolutePath(), part.errorString()));
    const QByteArray partName = QFile::encodeName(part.fileName());
    // Closed so libxlsxwriter can write it by name; the object still removes the file on every
    // early return.
    part.close();

    lxw_workbook* wb = workbook_new(partName.constData());
    if (!wb)
        return fail(QStringLiteral("无法建立工作簿"));
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* centred = workbook_add_format(wb);
    format_set_align(centred, LXW_ALIGN_CENTER);
    format_set_align(centred, LXW_ALIGN_VERTICAL_CENTER);

    // A spreadsheet cannot hold two merges over one cell; the first stands.
    QList<Merge> merges;
    for (const Merge& m : table.merges) {
        // A merge is kept only if it overlaps none kept before, so earlier merges in the list win.
        if (std::none_of(merges.cbegin(), merges.cend(), [&m](const Merge& k) { return overlaps(k, m); }))
            merges << m;
    }
    auto covered = [&merges](int row, int col) {
        return std::any_of(merges.cbegin(), merges.cend(), [&](const Merge& m) {
            return row >= m.firstRow && row <= m.lastRow && col >= m.firstCol && col <= m.lastCol;
        });
    };

    // Percent formats by decimals, plain and centred.
    QHash<int, lxw_format*> percent[2];
    auto percentFormat = [&](int decimals, bool isCentred) {
        // percent[0] holds plain formats and percent[1] centred ones, each made once per count of
        // decimals: 2 gives "0.00%".
        lxw_format*& f = percent[isCentred][decimals];
        if (!f) {
            f = workbook_add_format(wb);
            const QString code
                = decimals == 0 ? QStringLiteral("0%") : QStringLiteral("0.") + QString(decimals, u'0') + u'%';
            format_set_num_format(f, code.toLatin1().constData());
            if (isCentred) {
                format_set_align(f, LXW_ALIGN_CENTER);
                format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            }
        }
        return f;
    };

    lxw_error err = LXW_NO_ERROR;
    auto put = [&](int row, int col, const QString& text, lxw_format* fmt) {
        double v = 0;
        int decimals = 0;
        lxw_error e = LXW_NO_ERROR;
        // Numbers are tried before rates, and anything else is written as text.
        if (asNumber(text, &v))
            e = worksheet_write_number(ws, row - 1, col - 1, v, fmt);
        else if (asPercent(text, &v, &decimals))
            e = worksheet_write_number(ws, row - 1, col - 1, v, percentFormat(decimals, fmt == centred));
        else
            e = worksheet_write_string(ws, row - 1, col - 1, utf8(text).constData(), fmt);
        // Only the first error is kept; writing goes on so the rest of the sheet is attempted.
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
    };
    // The last text written to each cell stands, as on a sheet.
    QHash<qint64, qsizetype> last;
    last.reserve(table.cells.size());
    // Row in the high 32 bits, column in the low: row 3, column 5 gives 0x0000000300000005.
    auto key = [](int row, int col) { return (qint64(row) << 32) | quint32(col); };
    for (qsizetype i = 0; i < table.cells.size(); ++i)
        last.insert(key(table.cells.at(i).row, table.cells.at(i).col), i);
    auto textAt = [&](int row, int col) {
        const auto it = last.constFind(key(row, col));
        return it == last.cend() ? QString() : table.cells.at(*it).text;
    };
    for (qsizetype i = 0; i < table.cells.size(); ++i) {
        const Cell& c = table.cells.at(i);
        // Skipped: cells off the sheet, empty texts, writes not the last of their cell (so an
        // empty last write leaves the cell blank), and cells in a kept merge, which the merge
        // writes below.
        if (c.row < 1 || c.col < 1 || c.text.isEmpty() || last.value(key(c.row, c.col)) != i || covered(c.row, c.col))
            continue;
        put(c.row, c.col, c.text, nullptr);
    }
    for (const Merge& m : merges) {
        lxw_error e
            = worksheet_merge_range(ws, m.firstRow - 1, m.firstCol - 1, m.lastRow - 1, m.lastCol - 1, "", centred);
        if (e != LXW_NO_ERROR && err == LXW_NO_ERROR)
            err = e;
        // Only the top-left cell's last text shows; texts of the other cells the merge covers are
        // dropped.
        const QString text = textAt(m.firstRow, m.firstCol);
        if (!text.isEmpty())
            put(m.firstRow, m.firstCol, text, centred);
    }
    const QList<double> widths = column_widths(table);
    for (int i = 0; i < widths.size(); ++i)
        worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), widths.at(i), nullptr);

    // The file is written here; its error counts only when nothing failed before.
    const lxw_error closed = workbook_close(wb);
    if (err == LXW_NO_ERROR)
        err = closed;
    if (err != LXW_NO_ERROR)
        return fail(QString::fromUtf8(lxw_strerror(err)));

    // A temporary file is private to its owner; the export is an ordinary file.
    part.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Renaming replaces the chosen file in one step.
    std::error_code ec;
    // The rename replaces an existing file at the chosen path.
    std::filesystem::rename(std::filesystem::path(partName.toStdString()),
        std::filesystem::path(QFile::encodeName(target.absoluteFilePath()).toStdString()), ec);
    if (ec)
        return fail(QString::fromStdString(ec.message()));
    // The temporary name is gone now, so the destructor must not try to remove it.
    part.setAutoRemove(false);
    return true;
}

}  // namespace reports
