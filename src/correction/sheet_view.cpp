/*
 * Draws the answer-sheet picture at a chosen zoom, with overlays of option outlines, marked-option
 * boxes, ticks and framed items to check. Mouse presses, left-button drags and releases are
 * reported in picture pixels. Each setter stores its list, refreshes the accessible description
 * and schedules a repaint. paintEvent draws every overlay under one scale, so all rectangles stay
 * in picture coordinates. SheetView keeps the canvas at its fixed zoomed size inside a scroll
 * area.
 */
#include "correction/sheet_view.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace correction {

namespace {

// The tick: a green check on a white disc, legible on paper and on ink.
QImage tick_image()
{
    const int s = SheetCanvas::tickSize;
    QImage img(s, s, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 220));
    // The disc is inset half a pixel so its antialiased edge stays inside the tickSize square; the
    // image is transparent outside the disc.
    p.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
    QPainterPath check;
    check.moveTo(3.5, 8.5);
    check.lineTo(6.5, 12);
    check.lineTo(12.5, 4);
    p.setPen(QPen(QColor(0, 150, 0), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
    return img;
}

}  // namespace

// Widget coordinates are scaled back by the zoom: at 200%, a press at (300, 50) gives picture
// point (150, 25).
QPoint SheetCanvas::picture_point(const QMouseEvent* event) const
{
    // Picture coordinates as whole numbers, as a picture box reports them.
    return (event->position() * 100.0 / zoom_).toPoint();
}

SheetCanvas::SheetCanvas(QWidget* parent) : QWidget(parent), tick_(tick_image())
{
    setObjectName(QStringLiteral("Picture2"));
    setAccessibleName(QStringLiteral("答题卡图片"));
    // paintEvent fills every exposed rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(1, 1);
}

bool SheetCanvas::loadPicture(const QString& path)
{
    QImage img(path);
    if (img.isNull())
        return false;
    picture_ = img.convertToFormat(QImage::Format_RGB32);
    // The widget takes the new picture's size at the current zoom, and clearDrawing drops the
    // overlays placed on the previous picture.
    setZoom(zoom_);
    clearDrawing();
    return true;
}

void SheetCanvas::setZoom(int percent)
{
    // The zoom is at least 1%, so the scale and the division in picture_point never meet zero. A
    // 1000×1400 picture at 50% makes the widget 500×700.
    zoom_ = std::max(1, percent);
    setFixedSize(picture_.size() * zoom_ / 100);
    update();
}

void SheetCanvas::setChecks(const QList<QRect>& boxes)
{
    checks_ = boxes;
    describe();
    update();
}

void SheetCanvas::setOutlines(const QList<QRect>& cells)
{
    outlines_ = cells;
    describe();
    update();
}

void SheetCanvas::setMarks(const QList<QRect>& markers, const QList<QPoint>& ticks)
{
    markers_ = markers;
    ticks_ = ticks;
    describe();
    update();
}

void SheetCanvas::clearDrawing()
{
    outlines_.clear();
    markers_.clear();
    ticks_.clear();
    checks_.clear();
    describe();
    update();
}

void SheetCanvas::describe()
{
    setAccessibleDescription(QStringLiteral("%1个选项框，%2个已涂选项，%3道题与答案相同，%4处请核对")
                                 .arg(outlines_.size())
                                 .arg(markers_.size())
                                 .arg(ticks_.size())
                                 .arg(checks_.size()));
}

void SheetCanvas::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.fillRect(event->rect(), palette().window());
    p.scale(zoom_ / 100.0, zoom_ / 100.0);
    p.setRenderHint(QPainter::SmoothPixmapTransform, zoom_ < 100);
    if (!picture_.isNull())
        p.drawImage(0, 0, picture_);
    // A marked option: a translucent red box over the cell, the mark
    // still showing through it.
    p.setPen(QPen(QColor(220, 0, 0), 2));
    p.setBrush(QColor(255, 0, 0, 60));
    for (const QRect& r : markers_)
        p.drawRect(r.adjusted(1, 1, -1, -1));
    p.setPen(QPen(QColor(0, 0, 255), 1));
    p.setBrush(Qt::NoBrush);
    for (const QRect& r : outlines_)
        p.drawRect(r);
    for (const QPoint& t : ticks_)
        p.drawImage(t, tick_);
    drawChecks(p);
}

// A dashed orange frame round the item and "请核对" on a yellow tag beside
// it, where it covers no other question: right of a row of options (left
// when the picture ends there), below a column of them (above at the end).
void SheetCanvas::drawChecks(QPainter& p) const
{
    if (checks_.isEmpty())
        return;
    QFont font = p.font();
    // The pixel size is in picture pixels, so the tag grows and shrinks with the zoom.
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    const QString text = QStringLiteral("请核对");
    const QSize tag = QFontMetrics(font).size(0, text) + QSize(8, 4);
    for (const QRect& box : checks_) {
        p.setPen(QPen(QColor(255, 120, 0), 2, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.adjusted(-3, -3, 3, 3));
        QRect label(QPoint(), tag);
        // Taller than wide counts as a column: a box 20 wide and 80 high gets its tag centred 6
        // pixels below its bottom edge.
        if (box.height() > box.width()) {
            label.moveTopLeft(QPoint(box.center().x() - tag.width() / 2, box.bottom() + 6));
            if (label.bottom() > picture_.height() - 1)
                label.moveBottom(box.top() - 6);
        } else {
            label.moveTopLeft(QPoint(box.right() + 6, box.center().y() - tag.height() / 2));
            if (label.right() > picture_.width() - 1)
                label.moveRight(box.left() - 6);
        }
        p.setPen(QPen(QColor(255, 120, 0), 1));
        p.setBrush(QColor(255, 240, 120));
        p.drawRect(label);
        p.setPen(QColor(180, 0, 0));
        p.drawText(label, Qt::AlignCenter, text);
    }
}

// Press and release are reported for any button; only a drag is limited to the left one.
void SheetCanvas::mousePressEvent(QMouseEvent* event) { emit pressed(picture_point(event)); }

void SheetCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        emit draggedTo(picture_point(event));
}

void SheetCanvas::mouseReleaseEvent(QMouseEvent* event) { emit released(picture_point(event)); }

SheetView::SheetView(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("sheetScroll"));
    setAccessibleName(QStringLiteral("答题卡"));
    setBackgroundRole(QPalette::Dark);
    canvas_ = new SheetCanvas;
    setWidget(canvas_);
    // Not resizable, so the canvas keeps the fixed size setZoom gives it and the scroll bars take
    // up any excess.
    setWidgetResizable(false);
}

}  // namespace correction
