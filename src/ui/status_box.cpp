/*
 * Draws a waiting box as two sibling frames over a parent: a teal frame with an optional caption
 * and a wrapping label, and a darker frame of the same size as its shadow. The shadow sits behind
 * the frame, offset down and right. Both start hidden and are moved and shown together by
 * show_status.
 */
#include "ui/status_box.h"

#include "app/vbtext.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

namespace {
constexpr int kWidth = 500;
constexpr int kHeight = 64;
constexpr int kShadowOffset = 10;
}  // namespace

// Both frames are children of the parent, not of each other, so the shadow can reach outside the
// box.
StatusBox::StatusBox(QWidget* parent, const QString& text)
    : shadow_(new QFrame(parent)),
      frame_(new QFrame(parent)),
      label_(new QLabel(text, frame_)),
      caption_(new QLabel(frame_))
{
    shadow_->setObjectName(QStringLiteral("Frame4"));
    frame_->setObjectName(QStringLiteral("Frame5"));
    label_->setObjectName(QStringLiteral("Label6"));
    shadow_->setStyleSheet(QStringLiteral("QFrame#Frame4 { background: rgb(0,128,128); }"));
    frame_->setStyleSheet(QStringLiteral("QFrame#Frame5 { background: rgb(0,192,192); }"
                                         "QLabel#Label6 { color: white; font-size: 15px; }"
                                         "QLabel#Frame5Caption { color: rgb(0,64,64); font-size: 12px; }"));
    caption_->setObjectName(QStringLiteral("Frame5Caption"));
    caption_->hide();
    for (QFrame* f : {shadow_, frame_}) {
        f->setAutoFillBackground(true);
        f->resize(kWidth, kHeight);
        f->hide();
    }
    auto* lay = new QVBoxLayout(frame_);
    lay->setContentsMargins(16, 4, 16, 8);
    lay->setSpacing(0);
    lay->addWidget(caption_);
    lay->addWidget(label_, 1);
    label_->setWordWrap(true);
}

QPoint StatusBox::position(const QRect& view, int boxWidth)
{
    // For a 1000 x 602 view at (0,0) and a 500-wide box, x rounds 166.67 to 167 and y halves 150.5
    // to the even 150.
    const int x = int(app::round_half_even((view.width() - boxWidth) / 3.0)) + view.left();
    const int y = int(app::round_half_even(view.height() / 4.0)) + view.top();
    return {x, y};
}

void StatusBox::show_status(bool show, const QString& text, const QRect& view)
{
    const QPoint p = position(view, frame_->width());
    frame_->move(p);
    // The shadow takes the frame's size on every call, so it follows a frame that was resized.
    shadow_->resize(frame_->size());
    shadow_->move(p + QPoint(kShadowOffset, kShadowOffset));
    label_->setText(text);
    shadow_->setVisible(show);
    frame_->setVisible(show);
    if (show) {
        // The shadow is raised first and the frame last, so the frame stays above it and both stay
        // above the parent's other children.
        shadow_->raise();
        frame_->raise();
    }
}

void StatusBox::setCaption(const QString& caption)
{
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
}

bool StatusBox::isShown() const { return !frame_->isHidden(); }

QString StatusBox::text() const { return label_->text(); }

}  // namespace ui
