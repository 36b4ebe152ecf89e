/*
 * Assembles a student's answer-sheet page step by step. begin emits the reply text before the
 * marker and splits the rest into records. walk then shows each cached image with its score
 * overlay, pausing at the first image that is not yet cached. At that point the Step carries the
 * record to fetch and fetching_ is set; imageReply writes a base64 JPEG reply into the cache or
 * skips the record, and the walk resumes. current_ indexes the record being shown or fetched, and
 * top_ accumulates piece heights to place each overlay.
 */
#include "reports/answer_sheet.h"

#include "app/app_paths.h"
#include "app/vbtext.h"
#include "net/base64_decode.h"

#include <QDir>
#include <QFile>

namespace reports {

namespace {

const QString kMarker = QStringLiteral("Student_DTK");
// A reply must start with this prefix to be written as the piece's image.
const QString kJpeg = QStringLiteral("/9j/4AAQSkZ");
// The page closes differently when the walk ends on the page reply and on
// an image reply; both leave the same table closed.
const QString kCloseFromPage = QStringLiteral("</td></tr></TBODY></table>");
const QString kCloseFromImage = QStringLiteral("</td></tr></table>");

}  // namespace

// A missing field reads empty through value(), so a short record still parses.
SheetPiece parse_piece(const QString& record)
{
    const QStringList f = record.split(u',');
    SheetPiece p;
    p.path = f.value(0);
    p.question = f.value(1);
    p.height = app::to_int(f.value(2));
    p.marker = f.value(3);
    p.score = f.value(4);
    p.extra = f.value(5);
    return p;
}

QString piece_file_name(const QString& record)
{
    // A path such as "a\b\p1.txt" gives "p1.gif"; a name containing '/' is rejected because only
    // backslashes are split.
    QString name = parse_piece(record).path.split(u'\\').last();
    name.replace(QStringLiteral(".txt"), QStringLiteral(".gif"));
    return app::is_safe_file_name(name) && !name.contains(u'/') ? name : QString();
}

QString piece_markup(const SheetPiece& piece, const QString& localPath, int top)
{
    constexpr int left = 500;
    QString m = QStringLiteral("<IMG src=") + localPath + QStringLiteral("><br>\r");
    const bool objective = piece.question == u"00";
    const QString text = objective
        ? QStringLiteral("客观题得:") + piece.score + QStringLiteral(" 分，阅卷人:") + piece.marker
        : piece.question + QStringLiteral("小题得:") + piece.score + QStringLiteral(" 分，阅卷人:") + piece.marker;
    // The overlay sits 500 pixels from the left at the running top; the objective extra text sits
    // 70 pixels below it.
    m += QStringLiteral("<div style='position:absolute;top:%1;left:%2;z-index:10;font-size:36pt;color:red;"
                        "white-space:nowrap;'>")
             .arg(top)
             .arg(left)
        + text + QStringLiteral("</div>");
    if (objective && !piece.extra.isEmpty()) {
        m += QStringLiteral(
                 "<div style='position:absolute;top:%1;left:%2;z-index:10;font-size:16pt;white-space:nowrap;'>")
                 .arg(top + 70)
                 .arg(left)
            + piece.extra + QStringLiteral("</div>");
    }
    return m;
}

AnswerSheet::AnswerSheet(QString cacheDir) : cacheDir_(std::move(cacheDir)) {}

QString AnswerSheet::localPath(const QString& record) const
{
    const QString name = piece_file_name(record);
    return name.isEmpty() ? QString() : QDir(cacheDir_).filePath(name);
}

AnswerSheet::Step AnswerSheet::begin(const QString& reply, bool* started)
{
    Step step;
    top_ = 0;
    fetching_ = false;
    // The folder is created before any image can be written into it.
    QDir().mkpath(cacheDir_);
    const qsizetype at = reply.indexOf(kMarker);
    if (started)
        *started = at >= 0;
    if (at < 0)
        return step;
    const QString list = reply.mid(at + kMarker.size());
    // A trailing ";" leaves an empty last record, which has no ".txt", so the walk ends there.
    records_ = list.split(u';');
    current_ = 0;
    step.markup = reply.left(at);
    if (list.startsWith(QStringLiteral("No Record")))
        step.markup += kNothingMarked;
    walk(step, kCloseFromPage);
    return step;
}

AnswerSheet::Step AnswerSheet::imageReply(const QString& text)
{
    Step step;
    // Only a pending fetch is answered. fetching_ is cleared first, so a repeated reply changes
    // nothing.
    if (!fetching_)
        return step;
    fetching_ = false;
    const QString record = records_.value(current_);
    if (text.startsWith(kJpeg)) {
        const QString path = localPath(record);
        QFile::remove(path);
        if (!net::base64_decode(text, path))
            step.messages << QStringLiteral("生成本地文件：") + path + QStringLiteral(" 出错！");
        show(step, path);
    } else {
        // A skipped piece adds no markup and leaves top_ unchanged.
        ++current_;
    }
    walk(step, kCloseFromImage);
    return step;
}

void AnswerSheet::show(Step& step, const QString& path)
{
    const SheetPiece piece = parse_piece(records_.value(current_));
    // Each piece's height is added before it is placed, and the first is raised 40. Heights of 300
    // and 200 give tops of 260 and 460.
    top_ += piece.height;
    if (current_ == 0)
        top_ -= 40;
    step.markup += piece_markup(piece, path, top_);
    ++current_;
}

void AnswerSheet::walk(Step& step, const QString& closing)
{
    while (current_ < records_.size()) {
        const QString record = records_.at(current_);
        // The first record without ".txt", such as the empty trailing one, ends the list and
        // closes the page.
        if (!record.contains(QStringLiteral(".txt")))
            break;
        const QString path = localPath(record);
        if (path.isEmpty()) {
            // A name that could land outside the cache: nothing is written.
            step.messages << QStringLiteral("答题卡图片的文件名不可用：") + parse_piece(record).path;
            ++current_;
            continue;
        }
        // On a cache miss the walk returns without the closing, and imageReply resumes it.
        if (!QFile::exists(path)) {
            step.fetch = record;
            fetching_ = true;
            return;
        }
        show(step, path);
    }
    step.markup += closing;
    step.done = true;
}

}  // namespace reports
