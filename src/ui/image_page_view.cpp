/*
 * Shows an answer in one of three ways: as scanned images stacked in a scroll area, as a web page
 * in a browser view made the first time one is needed, or as a notice label. A stacked layout
 * picks which one is visible. Images are decoded at the current zoom, either on the spot or from
 * decodes begun ahead on background threads. Those decodes are matched by path, zoom, size and
 * modification time, so a changed file or zoom is decoded again. Each change of images, footer or
 * zoom goes through rebuild(), which makes the whole content widget anew and puts the mark frame
 * back.
 */
#include "ui/image_page_view.h"

#include "app/vbtext.h"
#include "app/web_engine_env.h"

#include <QFileInfo>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

#ifdef TAVIX_HAVE_WEBENGINE
#include <QWebEnginePage>
#include <QWebEngineView>
#endif

namespace ui {

namespace {
// Shared by every view. When false, showPage never makes a browser view and shows the address as a
// link instead.
bool g_webEnabled = true;
}

void ImagePageView::setWebContentEnabled(bool enabled) { g_webEnabled = enabled; }

ImagePageView::ImagePageView(QWidget* parent)
    : QWidget(parent), stack_(new QStackedLayout(this)), scroll_(new QScrollArea(this)), blank_(new QLabel(this))
{
    setObjectName(QStringLiteral("WebBrowser2"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::StyledPanel);
    scroll_->setBackgroundRole(QPalette::Base);
    blank_->setAutoFillBackground(true);
    blank_->setBackgroundRole(QPalette::Base);
    blank_->setAlignment(Qt::AlignCenter);
    blank_->setWordWrap(true);
    blank_->setObjectName(QStringLiteral("pageNotice"));
    stack_->addWidget(scroll_);
    stack_->addWidget(blank_);
    // The view starts on the empty notice until images or a page are shown.
    stack_->setCurrentWidget(blank_);
}

ImagePageView::~ImagePageView() = default;

QSize ImagePageView::zoomed(const QSize& size, int pct)
{
    // At 150 % a 1000 x 701 image becomes 1500 x 1052: 1051.5 halves to the even 1052.
    return {int(app::round_half_even(double(pct) * size.width() / 100.0)),
        int(app::round_half_even(double(pct) * size.height() / 100.0))};
}

void ImagePageView::clearContent()
{
    // The labels are children of the old content widget, so the list is emptied before that widget
    // goes.
    imageLabels_.clear();
    // Deleted now, not later: the pixels of the last answer go with it.
    delete content_;
    // The new widget has no parent until rebuild or showPage hands it to the scroll area.
    content_ = new QWidget;
    content_->setBackgroundRole(QPalette::Base);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(8, 8, 8, 8);
    contentLayout_->setSpacing(6);
    contentLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
}

namespace {

// Decodes straight to the zoomed size when the reader knows the natural size. Otherwise, or at 100
// %, it decodes at natural size. A failed read gives a null image.
QImage decoded(const QString& path, int zoom)
{
    QImageReader reader(path);
    const QSize natural = reader.size();
    if (natural.isValid() && zoom != 100)
        reader.setScaledSize(ImagePageView::zoomed(natural, zoom));
    return reader.read();
}

}  // namespace

void ImagePageView::decodeAhead(const QStringList& paths)
{
    // Begun once the screen is idle: the answer on screen is painted first,
    // and the next one is decoded while the teacher reads it.
    const bool scheduled = aheadWanted_.has_value();
    // A later call before the timer fires only replaces the list, so each idle moment runs one
    // pass with the newest paths.
    aheadWanted_ = paths;
    if (!scheduled)
        QTimer::singleShot(0, this, &ImagePageView::startDecodingAhead);
}

void ImagePageView::startDecodingAhead()
{
    // Takes the wanted list and clears it, so the next decodeAhead schedules a new pass.
    const QStringList paths = aheadWanted_.value_or(QStringList());
    aheadWanted_.reset();
    std::vector<Ahead> kept;
    // Missing files are skipped. A decode already begun for the same file state and zoom is kept,
    // and every other path gets a new background decode.
    for (const QString& path : paths) {
        const QFileInfo file(path);
        if (!file.exists())
            continue;
        const auto same = decodedAhead(file);
        if (same != ahead_.end()) {
            kept.push_back(std::move(*same));
            continue;
        }
        kept.push_back({path, zoom_, file.size(), file.lastModified(),
            std::async(std::launch::async, decoded, path, zoom_).share()});
    }
    // Entries left out of the new list are destroyed here. If one is still decoding, destroying
    // the last copy of its std::async result waits for that thread to end.
    ahead_ = std::move(kept);
}

// The decoding begun for this file as it is now, at the present zoom.
std::vector<ImagePageView::Ahead>::iterator ImagePageView::decodedAhead(const QFileInfo& file)
{
    // A file rewritten between scheduling and showing has a new size or time, so its old decode is
    // not taken.
    return std::find_if(ahead_.begin(), ahead_.end(), [&](const Ahead& a) {
        return a.path == file.filePath() && a.zoom == zoom_ && a.size == file.size()
            && a.modified == file.lastModified();
    });
}

// The paths whose decodes are kept or running, in the order they were asked for.
QStringList ImagePageView::decodingAhead() const
{
    QStringList paths;
    for (const Ahead& a : ahead_)
        paths << a.path;
    return paths;
}

QLabel* ImagePageView::imageLabel(const QString& path)
{
    auto* label = new QLabel(content_);
    QImage img;
    const QFileInfo file(path);
    const auto ahead = decodedAhead(file);
    if (ahead != ahead_.end()) {
        img = ahead->image.get();  // at most the rest of a decode under way
        // Each decode is used once. Showing the file again decodes it anew unless it was scheduled
        // again.
        ahead_.erase(ahead);
        ++aheadUsed_;
    } else {
        img = decoded(path, zoom_);
    }
    // A null image means the file is missing or could not be read. The notice gives only the
    // file's name.
    if (img.isNull()) {
        label->setText(QFileInfo::exists(path)
                ? QStringLiteral("（图片无法显示：%1）").arg(QFileInfo(path).fileName())
                : QStringLiteral("（图片文件不存在：%1）").arg(QFileInfo(path).fileName()));
    } else {
        label->setPixmap(QPixmap::fromImage(img));
    }
    // Kept in showing order, so index i in setMarked and shownSize is the i-th path.
    imageLabels_ << label;
    return label;
}

void ImagePageView::rebuild()
{
    // Taken out of the scroll area first, so clearContent alone deletes the old widget.
    scroll_->takeWidget();
    clearContent();
    // With two or more images, each one is followed by a sunken rule, the last one included.
    const bool group = paths_.size() > 1;
    for (const QString& p : paths_) {
        contentLayout_->addWidget(imageLabel(p));
        if (group) {
            auto* rule = new QFrame(content_);
            rule->setFrameShape(QFrame::HLine);
            rule->setFrameShadow(QFrame::Sunken);
            contentLayout_->addWidget(rule);
        }
    }
    // Markup alone adds only the rule: footerMarkup_ goes into text(), not onto the screen.
    if (!footerMarkup_.isEmpty() || !footerPicture_.isNull()) {
        // A group already ends in a rule, so a single image gets one of its own before the footer.
        if (!group) {
            auto* rule = new QFrame(content_);
            rule->setFrameShape(QFrame::HLine);
            contentLayout_->addWidget(rule);
        }
        if (!footerPicture_.isNull()) {
            auto* pic = new QLabel(content_);
            pic->setObjectName(QStringLiteral("footerPicture"));
            // The footer picture follows the zoom with the same rounding as the images, stretched
            // without keeping its aspect.
            const QSize s = zoomed(footerPicture_.size(), zoom_);
            pic->setPixmap(QPixmap::fromImage(footerPicture_.scaled(s, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
            contentLayout_->addWidget(pic, 0, Qt::AlignHCenter);
        }
        if (!footerCaption_.isEmpty()) {
            auto* cap = new QLabel(footerCaption_, content_);
            cap->setObjectName(QStringLiteral("footerCaption"));
            contentLayout_->addWidget(cap, 0, Qt::AlignHCenter);
        }
    }
    // The kept mark index is applied to the new labels.
    applyMark();
    scroll_->setWidget(content_);
    stack_->setCurrentWidget(scroll_);
}

void ImagePageView::setMarked(int index)
{
    if (index == marked_)
        return;
    marked_ = index;
    applyMark();
}

// Every image of a group has a frame of the same width, so the marked one
// does not shift the others.
void ImagePageView::applyMark()
{
    // A single image, or none, gets no frame at all.
    if (imageLabels_.size() < 2)
        return;
    for (int i = 0; i < imageLabels_.size(); ++i) {
        // The marked image gets an orange 3-pixel border and the others a transparent one.
        imageLabels_.at(i)->setStyleSheet(i == marked_ ? QStringLiteral("QLabel { border: 3px solid rgb(230,90,0); }")
                                                       : QStringLiteral("QLabel { border: 3px solid transparent; }"));
    }
}

void ImagePageView::showImages(const QStringList& paths)
{
    // Cleared so that a late render-process crash, whose handler checks web_, puts no problem
    // notice over the images.
    web_ = false;
    paths_ = paths;
    // url_ is the first path, or empty when there are no paths.
    url_ = paths.value(0);
    // A new set of images starts with nothing marked.
    marked_ = -1;
    rebuild();
    emit pageLoaded(url_);
}

void ImagePageView::showPage(const QString& url)
{
    paths_.clear();
    url_ = url;
    scroll_->takeWidget();
    // The image content is cleared for a page as well, so the last answer's pixels are freed.
    clearContent();
    scroll_->setWidget(content_);
    web_ = false;
    if (url.isEmpty() || url == QLatin1String("about:blank")) {
        blank_->clear();
        stack_->setCurrentWidget(blank_);
    } else {
        QString problem;
#ifdef TAVIX_HAVE_WEBENGINE
        // The environment is checked only while no browser view exists. Once made, the view is
        // reused for every page.
        if (g_webEnabled && !webView_)
            problem = app::engine_problem(app::EngineEnvironment::current());
        if (g_webEnabled && problem.isEmpty()) {
            if (!webView_) {
                auto* view = new QWebEngineView(this);
                view->setObjectName(QStringLiteral("WebPage"));
                connect(view, &QWebEngineView::renderProcessTerminated, this,
                    [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                        // A render process that ends abnormally while a page is shown puts the
                        // notice in its place. After showImages, web_ is false and the signal is
                        // ignored.
                        if (status != QWebEnginePage::NormalTerminationStatus && web_)
                            showEngineProblem(QStringLiteral("浏览器组件的页面进程意外结束"));
                    });
                webView_ = view;
                stack_->addWidget(view);
            }
            static_cast<QWebEngineView*>(webView_)->load(QUrl(url));
            stack_->setCurrentWidget(webView_);
            web_ = true;
        }
#endif
        // With the view disabled or not built in, problem stays empty and web_ false, so the
        // address is shown as a link.
        if (!problem.isEmpty()) {
            showEngineProblem(problem);
        } else if (!web_) {
            blank_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
            stack_->setCurrentWidget(blank_);
        }
    }
    emit pageLoaded(url_);
}

void ImagePageView::showEngineProblem(const QString& reason)
{
    web_ = false;
    // The reason and the address are HTML-escaped before they go into the rich-text notice.
    blank_->setText(QStringLiteral("<p>此网页无法显示：%1。</p><p>阅卷、保存等其他功能照常使用。</p>"
                                   "<p>网页地址：<a href=\"%2\">%2</a></p>")
                        .arg(reason.toHtmlEscaped(), url_.toHtmlEscaped()));
    stack_->setCurrentWidget(blank_);
}

QString ImagePageView::text() const
{
    // Empty while no images are shown, even when a footer is set.
    if (paths_.isEmpty())
        return {};
    QString t;
    const bool group = paths_.size() > 1;
    for (const QString& p : paths_) {
        // For paths a and b this gives "<IMG src=a><br><hr><IMG src=b><br><hr>" followed by the
        // footer markup.
        t += QStringLiteral("<IMG src=") + p + u'>';
        if (group)
            t += QStringLiteral("<br><hr>");
    }
    return t + footerMarkup_;
}

void ImagePageView::setFooter(const QString& markup, const QImage& picture, const QString& caption)
{
    footerMarkup_ = markup;
    footerPicture_ = picture;
    footerCaption_ = caption;
    // While no images are shown, the footer is kept and drawn by the next rebuild.
    if (!paths_.isEmpty())
        rebuild();
}

void ImagePageView::clearFooter() { setFooter({}, {}, {}); }

void ImagePageView::setZoomPercent(int pct)
{
    // A zoom below 1 % is ignored, as is an unchanged one.
    if (pct < 1 || pct == zoom_)
        return;
    zoom_ = pct;
    if (!paths_.isEmpty())
        rebuild();
}

QSize ImagePageView::shownSize(int i) const
{
    // Gives the pixmap size as shown, already zoomed. It is empty for an index out of range or an
    // image that could not be shown.
    if (i < 0 || i >= imageLabels_.size())
        return {};
    const QLabel* l = imageLabels_.at(i);
    return l->pixmap().isNull() ? QSize() : l->pixmap().size();
}

}  // namespace ui
