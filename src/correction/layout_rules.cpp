#include "correction/layout_rules.h"

#include <algorithm>

namespace correction {

CorrectionLayout correction_layout(
    int W, int H, const QRect& frame1, int frame6Width, int displayTop, int displayLeft, int queueWidth)
{
    CorrectionLayout l;
    l.frame1 = frame1;
    if (W - 10 > 1)
        l.frame1.setWidth(W - 10);
    // Too low a window keeps the panel where it was rather than over the top.
    if (2 * frame1.height() < H - frame1.height() - 2)
        l.frame1.moveTop(H - frame1.height() - 2);
    l.display = QRect(displayLeft, displayTop, std::max(100, W - 10), std::max(100, l.frame1.top() - displayTop - 5));
    l.frame6Left = W - frame6Width - 2;
    // The queues take their width from the panel's right, the panel keeping
    // at least half the window.
    if (queueWidth > 0) {
        const int width = std::min(queueWidth, l.frame1.width() / 2);
        l.frame1.setWidth(l.frame1.width() - width - 5);
        l.queue = QRect(l.frame1.right() + 6, l.frame1.top(), width, l.frame1.height());
    }
    return l;
}

}  // namespace correction
