/*
 * Builds the report screen: fourteen buttons in a row over a page view, each button but the export
 * opening one server report in that view, and a status box centred over the window while pages
 * load. When the view finishes a page, onView1 either hides the status box or, for an answer-sheet
 * reply carrying "Student_DTK", starts an AnswerSheet. apply then carries out each of its steps:
 * markup goes to the view, messages are shown, and the next piece is asked for over the second
 * channel. onView2 hands each piece's reply back to the sheet, which gives the next step. The
 * export button reads the shown page into a table, adds a title row and writes an .xlsx file, with
 * progress in the status box.
 */
#include "reports/report_form.h"

#include "app/app_paths.h"
#include "app/dialogs.h"
#include "app/services.h"
#include "app/session.h"
#include "app/subject_cache.h"
#include "net/page_channel.h"
#include "reports/export_model.h"
#include "reports/requests.h"
#include "reports/xlsx_writer.h"
#include "ui/status_box.h"
#include "ui/web_page_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace reports {

namespace {

using protocol::Page;

// A button's caption and the report it opens; Unknown marks the export button, which the
// constructor wires to Command8_Click instead of openReport.
struct Button {
    const char16_t* caption;
    Page page;
};

// Command1..Command14 in order; Command8 is the export. The marking-quality
// report comes after the thirteen of old, so their numbers stay.
constexpr Button kButtons[] = {
    {u"答题情况", Page::CjAnswer},
    {u"试卷图片", Page::CjScore},
    {u"考试进度", Page::CjWorking},
    {u"得分情况", Page::CjShitifs},
    {u"优秀答题卡", Page::CjYxdtk},
    {u"考生答题卡", Page::CjXsdtk},
    {u"试题难度", Page::CjStnd},
    {u"保存到Excel", Page::Unknown},
    {u"成绩名次表", Page::CjMc},
    {u"成绩分数段", Page::CjFsd},
    {u"试卷分析", Page::CjSjfx},
    {u"试题区分度", Page::CjStqfd},
    {u"成绩分析表", Page::CjFx},
    {u"评卷质量", Page::CjPjzl},
};
// 14 entries, addressed 1..14 by pageOfButton and buttonCaption.
constexpr int kButtonCount = int(std::size(kButtons));

constexpr int kButtonWidth = 96;
constexpr int kButtonHeight = 30;
constexpr int kMargin = 6;
// The view starts below the button row with a margin above and below it: 30 + 2 × 6 = 42 pixels.
constexpr int kViewTop = kButtonHeight + 2 * kMargin;
constexpr int kShadowOffset = 15;

const QString kWaiting = QStringLiteral("正在读取数据，请等待...");

}  // namespace

QString ReportForm::caption(const QString& version)
{
    return QStringLiteral("Velmora—《查询客观题答题情况》 【Ver：") + version + QStringLiteral("】");
}

protocol::Page ReportForm::pageOfButton(int index)
{
    // Indexes are 1-based like Command1..Command14; anything outside 1..14 gives Unknown, the same
    // value the export button carries.
    return index >= 1 && index <= kButtonCount ? kButtons[index - 1].page : Page::Unknown;
}

QString ReportForm::buttonCaption(int index)
{
    return index >= 1 && index <= kButtonCount ? QString::fromUtf16(kButtons[index - 1].caption) : QString();
}

ReportForm::ReportForm(app::Services& services, QWidget* parent)
    : ui::WorkScreen(services, caption(app::session().Tavix_Ver), kWaiting, QStringLiteral(" 系统状态 "), parent),
      view1_(new ui::WebPageView(services.network, this)),
      view2_(new net::PageChannel(services.network, this))
{
    setObjectName(QStringLiteral("Form5"));
    view1_->setObjectName(QStringLiteral("WebBrowser1"));
    view2_->setObjectName(QStringLiteral("WebBrowser2"));
    for (int i = 1; i <= kButtonCount; ++i) {
        auto* b = new QPushButton(buttonCaption(i), this);
        b->setObjectName(QStringLiteral("Command%1").arg(i));
        // Buttons stand 100 pixels apart (96 wide plus a 4-pixel gap) from x = 6, so Command3 sits
        // at x = 206.
        b->setGeometry(kMargin + (i - 1) * (kButtonWidth + 4), kMargin, kButtonWidth, kButtonHeight);
        const Page page = pageOfButton(i);
        if (page == Page::Unknown)
            connect(b, &QPushButton::clicked, this, &ReportForm::Command8_Click);
        else
            connect(b, &QPushButton::clicked, this, [this, page] { openReport(page); });
        buttons_ << b;
    }
    view1_->move(0, kViewTop);
    connect(view1_, &ui::WebPageView::completed, this, &ReportForm::onView1);
    connect(view2_, &net::PageChannel::completed, this, &ReportForm::onView2);
    // Just wide enough for the whole row: 2 × 6 + 14 × 100 = 1412 pixels.
    resize(kMargin * 2 + kButtonCount * (kButtonWidth + 4), 760);
}

ReportForm::~ReportForm() = default;

void ReportForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Form_Load runs on the first show only; later shows leave the page as it is.
    if (!loaded_) {
        loaded_ = true;
        Form_Load();
    }
}

void ReportForm::Form_Load()
{
    // The screen opens on the progress page, whose address carries no xx_id.
    view1_->navigate(report_url(app::session(), Page::CjWorking));
    setWindowState(windowState() | Qt::WindowMaximized);
}

void ReportForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The view fills the window from its top-left corner; a size is applied only where it is
    // positive, so a window smaller than the view's offset keeps the old extent along that axis.
    const int w = width() - view1_->x();
    const int h = height() - view1_->y();
    if (w > 0 && h > 0)
        view1_->resize(w, h);
    else if (w > 0)
        view1_->resize(w, view1_->height());
    else if (h > 0)
        view1_->resize(view1_->width(), h);
    placeStatus();
}

// Centred in the window, its shadow 15 pixels right of and below it.
void ReportForm::placeStatus()
{
    QFrame* box = statusBox().frame();
    box->move((width() - box->width()) / 2, (height() - box->height()) / 2);
    // The shadow takes the box's size, so only its position differs.
    statusBox().shadow()->resize(box->size());
    statusBox().shadow()->move(box->pos() + QPoint(kShadowOffset, kShadowOffset));
}

void ReportForm::show_status(bool show, const QString& text)
{
    // A null text keeps the box's current text, while an empty non-null string clears it; the box
    // is re-centred each time.
    WorkScreen::show_status(show, text.isNull() ? statusBox().text() : text);
    placeStatus();
}

void ReportForm::openReport(Page page)
{
    // The old sheet is dropped before the new page is asked for, so the new page starts with no
    // sheet state.
    sheet_ = AnswerSheet();
    show_status(true, kWaiting);
    view1_->navigate(report_url(app::session(), page));
}

void ReportForm::onView1(const net::PageResult& r)
{
    if (r.url.isEmpty() || r.replaced)
        return;
    if (!pageReadable(r))
        return;  // the status box stays: the message said why
    // Only a student answer-sheet page whose text carries the "Student_DTK" marker is assembled;
    // other replies of that page fall through below.
    if (protocol::pages_in(r.url).contains(Page::CjXsdtk) && r.text.contains(QStringLiteral("Student_DTK"))) {
        const app::SubjectCache cache = app::SubjectCache::of(services_.paths, app::session());
        // The cache folder is named after the exam id; when that cannot serve, the user is told
        // and the status box hidden.
        if (!cache.valid()) {
            services_.dialogs.message(QStringLiteral("考试编号不能用作缓存文件夹名：") + app::session().ks_id);
            show_status(false);
            return;
        }
        sheet_ = AnswerSheet(cache.folder());
        // The view gets the sheet's cache folder as its local base.
        view1_->setLocalBase(cache.folder());
        const AnswerSheet::Step step = sheet_.begin(r.text);
        // The top of the sheet replaces the page, even when it is empty.
        view1_->write(QString());
        // The box stays up, with its current text, while the pieces come.
        show_status(true);
        apply(step);
        return;
    }
    // The page itself is the result (a sheet reply without its marker is
    // a notice of the server's and shows as it came).
    show_status(false);
}

void ReportForm::onView2(const net::PageResult& r)
{
    if (r.url.isEmpty() || r.replaced)
        return;
    if (!pageReadable(r))
        return;
    // A piece that comes back after the view went on to another page
    // belongs to no sheet any more.
    if (protocol::pages_in(r.url).contains(Page::CjDtk) && view1_->showsWritten())
        apply(sheet_.imageReply(r.text));
}

void ReportForm::apply(const AnswerSheet::Step& step)
{
    // A step is taken in order: markup to the view, then messages, then at most one piece asked
    // for over view2_. Its reply comes back through onView2, which keeps the loop going until a
    // step is done; a done step refreshes the view and hides the box.
    if (!step.markup.isEmpty())
        view1_->write(step.markup);
    for (const QString& m : step.messages)
        services_.dialogs.message(m);
    if (!step.fetch.isEmpty())
        view2_->navigate(answer_piece_url(app::session(), step.fetch));
    if (step.done) {
        view1_->refresh();
        show_status(false);
    }
}

QString ReportForm::reportName() const
{
    const Page page = protocol::page_of(view1_->currentUrl());
    for (int i = 1; i <= kButtonCount; ++i) {
        // The first button with the shown page gives the name; Unknown never matches, since it
        // would hit the export button, so unknown pages are called "报表".
        if (pageOfButton(i) == page && page != Page::Unknown)
            return buttonCaption(i);
    }
    return QStringLiteral("报表");
}

QString ReportForm::suggestedFileName() const
{
    const app::Session& s = app::session();
    QString name = QStringList {reportName(), s.KS_Name, s.KM_Name}.join(u'_');
    static const QRegularExpression bad(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
    // Each run of characters a file name cannot hold, and of blanks, becomes one underscore:
    // "成绩名次表_期中 考试_数学" gives "成绩名次表_期中_考试_数学.xlsx".
    name.replace(bad, QStringLiteral("_"));
    return name + QStringLiteral(".xlsx");
}

void ReportForm::Command8_Click()
{
    const QString url = view1_->currentUrl();
    // The answer-sheet pages are pictures, not tables.
    const Page page = protocol::page_of(url);
    // The three answer-sheet pages are refused with a message.
    if (page == Page::CjYxdtk || page == Page::CjXsdtk || page == Page::CjDtk) {
        services_.dialogs.message(QStringLiteral("答题卡图片不方便导入到 Excel 中！"));
        return;
    }
    QString path = services_.dialogs.saveFileName(
        QStringLiteral("保存到Excel"), suggestedFileName(), QStringLiteral("电子表格 (*.xlsx)"));
    // An empty path means the dialog was cancelled; nothing is shown.
    if (path.isEmpty())
        return;
    // The test ignores case, so "a.XLSX" keeps its name.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");

    show_status(true, QStringLiteral("正在生成电子表格文件......"));
    const ExportTable table = export_table(url, view1_->innerHtml(), [this](int pct) {
        statusBox().label()->setText(QStringLiteral("正在写入Excel，完成 %1%").arg(pct));
        // Events other than user input are handled between rows, so the label repaints while
        // clicks and keys wait until the export ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    const QString failed = QStringLiteral("数据导入到 Excel 文档时出错！\r\r");
    // A page without a table would make an empty workbook that looks saved.
    if (table.cells.isEmpty()) {
        show_status(false);
        services_.dialogs.message(failed + QStringLiteral("这一页没有表格数据。"));
        return;
    }
    const app::Session& s = app::session();
    // The parts are joined with an ideographic space (U+3000).
    const QString title = QStringList {s.KS_Name, s.KM_Name, reportName()}.join(QStringLiteral("　"));
    QString error;
    // with_title moves everything one row down; on failure write_xlsx puts its reason into error.
    const bool written = write_xlsx(with_title(table, title), path, &error);
    // The box goes before any message appears.
    show_status(false);
    if (!written) {
        services_.dialogs.message(failed + error);
        return;
    }
    // With no program for the file the leader still learns where it is.
    if (!services_.dialogs.openUrl(QUrl::fromLocalFile(path)))
        services_.dialogs.message(QStringLiteral("文件已保存到 ") + QDir::toNativeSeparators(path));
}

}  // namespace reports
