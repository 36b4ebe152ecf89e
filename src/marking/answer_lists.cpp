/*
 * Builds the marking screen's two list widgets over their AnswerListModels and turns input on them
 * into signals. BufferListPanel holds the buffer list's view in a group box. It passes digit keys
 * on to score entry and reports clicks, key releases and selection changes as 1-based rows.
 * WorkedListPanel puts the worked list, its hint frame and its toggle button straight onto the
 * screen widget. It sorts the worked list on header clicks and copies a double-clicked worked row
 * into the buffer list. Both panels apply column widths again whenever their model emits
 * widthsChanged.
 */
#include "marking/answer_lists.h"

#include "app/dialogs.h"
#include "app/services.h"
#include "app/vbtext.h"
#include "marking/marking_context.h"
#include "marking/work_assignment.h"
#include "ui/image_page_view.h"
#include "ui/widget_names.h"

#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace marking {

using ui::named;

namespace {

QTableView* answer_view(QWidget* parent, const char* name, AnswerListModel* model)
{
    auto* v = named(new QTableView(parent), name);
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    // Views never edit; every change goes through the model's setters.
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setShowGrid(true);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(20);
    v->horizontalHeader()->setHighlightSections(false);
    v->horizontalHeader()->setStretchLastSection(false);
    v->setWordWrap(false);
    return v;
}

// A list's widths are in its own units: `unitsPerPixel` of them make a pixel.
void apply_widths(QTableView* view, const AnswerListModel& list, int unitsPerPixel)
{
    for (int c = 1; c <= list.columns(); ++c) {
        const int w = list.width(c);
        // A width of 0 hides the column instead of sizing it to nothing.
        view->setColumnHidden(c - 1, w == 0);
        if (w > 0)
            view->setColumnWidth(c - 1, (w + unitsPerPixel / 2) / unitsPerPixel);
    }
}

}  // namespace

BufferListPanel::BufferListPanel(AnswerListModel& buffer, QWidget* parent)
    : QGroupBox(QStringLiteral("当前缓存试题列表"), parent), buffer_(buffer)
{
    setObjectName(QStringLiteral("Frame1"));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 2, 4, 4);
    listView1_ = answer_view(this, "ListView1", &buffer_);
    listView1_->setAccessibleName(title());
    lay->addWidget(listView1_);
    listView1_->installEventFilter(this);
    // Qt's rows count from 0, the signal's from 1.
    connect(listView1_, &QTableView::clicked, this, [this](const QModelIndex& i) { emit rowClicked(i.row() + 1); });
    connect(&buffer_, &AnswerListModel::widthsChanged, this, &BufferListPanel::applyWidths);
    connect(listView1_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this] { emit selectedRowChanged(selectedRow()); });
    // A new batch leaves no row selected, and the selection says so silently.
    connect(&buffer_, &QAbstractItemModel::modelReset, this, [this] { emit selectedRowChanged(selectedRow()); });
    // Widths are applied here too, because the model's constructor ran reset, and emitted
    // widthsChanged, before this connection existed.
    applyWidths();
}

// The buffer list's widths are in the twips of the frame it sits in; at 13
// to a pixel an eight-digit candidate number still fits.
void BufferListPanel::applyWidths() { apply_widths(listView1_, buffer_, 13); }

bool BufferListPanel::eventFilter(QObject* watched, QEvent* event)
{
    // A release whose press went elsewhere (the Enter that closed a message
    // box) is no move in the list: it must not open the selected row.
    if (watched == listView1_ && event->type() == QEvent::KeyPress) {
        const auto* ke = static_cast<QKeyEvent*>(event);
        const QString text = ke->text();
        // A score key is a single digit or "." with no command modifier. It goes to score entry
        // and never moves the list.
        const bool scoreKey = text.size() == 1 && (text.at(0).isDigit() || text.at(0) == u'.')
            && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        if (scoreKey) {
            // Clearing pressedKey_ keeps the matching release from opening the row.
            pressedKey_ = 0;
            emit scoreKeyTyped(ke->key(), ke->modifiers(), text);
            return true;
        }
        // Any other key is remembered, so only its own release counts.
        pressedKey_ = ke->key();
    }
    // Auto-repeat releases are ignored, so holding an arrow opens the row once, on the final
    // release.
    if (watched == listView1_ && event->type() == QEvent::KeyRelease
        && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
        const bool ours = static_cast<QKeyEvent*>(event)->key() == pressedKey_;
        pressedKey_ = 0;
        if (ours)
            ListView1_KeyUp();
    }
    return QGroupBox::eventFilter(watched, event);
}

int BufferListPanel::selectedRow() const
{
    const QModelIndex i = listView1_->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}

void BufferListPanel::selectBufferRow(int row)
{
    if (row < 1 || row > buffer_.rows())
        return;
    listView1_->selectionModel()->setCurrentIndex(
        buffer_.index(row - 1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void BufferListPanel::clearSelection() { listView1_->selectionModel()->clear(); }

void BufferListPanel::ListView1_KeyUp()
{
    // 0 means no row is current, and nothing is emitted.
    if (const int row = selectedRow())
        emit rowClicked(row);
}

WorkedListPanel::WorkedListPanel(MarkingContext& ctx, QWidget* screen) : QObject(screen), ctx_(ctx)
{
    // The view's parent is the screen, not this panel, which is only a QObject, so the screen
    // shows and owns it.
    listView2_ = answer_view(screen, "ListView2", &ctx_.worked);
    listView2_->setAccessibleName(QStringLiteral("已批试题列表"));
    listView2_->setMouseTracking(true);
    listView2_->viewport()->setMouseTracking(true);
    // Moves over cells arrive at the viewport and moves over headers at the header, and each shows
    // a different hint.
    listView2_->viewport()->installEventFilter(this);
    listView2_->horizontalHeader()->setMouseTracking(true);
    listView2_->horizontalHeader()->installEventFilter(this);
    listView2_->horizontalHeader()->setSectionsClickable(true);
    listView2_->installEventFilter(this);
    // The starting width; place() never widens the list beyond its current width.
    listView2_->resize(560, 400);
    listView2_->hide();
    connect(listView2_, &QTableView::clicked, this, [this](const QModelIndex& i) { emit rowClicked(i.row() + 1); });
    connect(listView2_, &QTableView::doubleClicked, this, [this] { ListView2_DblClick(); });
    connect(listView2_->horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int section) { ListView2_ColumnClick(section + 1); });
    connect(&ctx_.worked, &AnswerListModel::widthsChanged, this, &WorkedListPanel::applyWidths);

    frame14_ = named(new QFrame(screen), "Frame14");
    frame14_->setFrameShape(QFrame::Box);
    frame14_->setStyleSheet(QStringLiteral("QFrame#Frame14 { background: rgb(255,255,225); }"));
    auto* f14 = new QVBoxLayout(frame14_);
    f14->setContentsMargins(4, 2, 4, 2);
    label11_ = named(new QLabel(QStringLiteral("双击，加入缓存"), frame14_), "Label11");
    f14->addWidget(label11_);
    frame14_->resize(200, 40);
    frame14_->hide();
    // Moving over the hint itself, or over the button, hides the hint.
    hideTipOnMove(frame14_);

    command4_ = named(new QPushButton(QStringLiteral("已批试题列表"), screen), "Command4");
    connect(command4_, &QPushButton::clicked, this, &WorkedListPanel::Command4_Click);
    hideTipOnMove(command4_);
    applyWidths();
}

// The worked list's widths are pixels.
void WorkedListPanel::applyWidths() { apply_widths(listView2_, ctx_.worked, 1); }

bool WorkedListPanel::isShown() const { return !listView2_->isHidden(); }

void WorkedListPanel::place(const QRect& v)
{
    // The list stays at its width, capped at the view's width but at least 100: a 300-pixel view
    // gives min(560, 300) = 300. It sits 4 pixels in from the view's right edge at full height.
    const int w = qMin(listView2_->width(), qMax(100, v.width()));
    listView2_->setGeometry(v.right() - w - 4, v.top(), w, v.height());
}

void WorkedListPanel::hideTipOnMove(QWidget* w)
{
    w->setMouseTracking(true);
    w->installEventFilter(this);
}

bool WorkedListPanel::eventFilter(QObject* watched, QEvent* event)
{
    // From the keyboard: Enter on a worked row is its double click, the
    // arrows move the selection and show its image as a click does.
    if (watched == listView2_ && event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ListView2_DblClick();
            return true;
        }
        // The context-menu key (or Shift+F10) offers the column sort a
        // click on a header gives.
        if (k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && k->modifiers() & Qt::ShiftModifier)) {
            showSortMenu();
            return true;
        }
    }
    // Only Up and Down, and only while a row is current: the new current row's image is shown as a
    // click would show it.
    if (watched == listView2_ && event->type() == QEvent::KeyRelease && listView2_->currentIndex().isValid()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            emit rowClicked(listView2_->currentIndex().row() + 1);
    }
    if (event->type() == QEvent::MouseMove) {
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        // Viewport positions start below the header, so the header's height is added to measure
        // both from the view's top.
        if (watched == listView2_->viewport())
            ListView2_MouseMove(p + QPoint(0, listView2_->horizontalHeader()->height()));
        else if (watched == listView2_->horizontalHeader())
            ListView2_MouseMove(p);
        else
            hideToolTip();
    }
    return QObject::eventFilter(watched, event);
}

void WorkedListPanel::fill_worked_list(const QString& reply)
{
    // reset also restores the widths, so a name column hidden by an earlier fill comes back before
    // hide_name is checked again.
    ctx_.worked.reset();
    for (const AnswerRow& row : parse_worked(reply))
        ctx_.worked.appendRow(row);
    if (ctx_.state.hide_name == 1)
        ctx_.worked.setWidth(ctx_.worked.column(Col::Name), 0);
}

void WorkedListPanel::ListView2_DblClick()
{
    AnswerListModel& worked = ctx_.worked;
    AnswerListModel& buffer = ctx_.buffer;
    if (worked.rows() == 0)
        return;
    const QModelIndex sel = listView2_->currentIndex();
    // The selected row's rowNo names the source row, not its place; ListView2_ColumnClick
    // renumbers rows after a sort so the two agree. A rowNo outside the list gives the error
    // message.
    const int src = sel.isValid() ? worked.row(sel.row() + 1).rowNo : 0;
    if (src < 1 || src > worked.rows()) {
        ctx_.services.dialogs.message(QStringLiteral("Error on ListView2_DblClick() !"));
        return;
    }
    const QString cj = worked.row(src).cjId;
    const QString th = worked.row(src).question;
    for (int r = 1; r <= buffer.rows(); ++r) {
        // The same cj_id and question already in the buffer stop the copy.
        if (buffer.row(r).cjId == cj && buffer.row(r).question == th) {
            ctx_.services.dialogs.message(QStringLiteral("此试题在《缓冲试题列表》已经存在！"));
            return;
        }
    }
    // Saved (flag 1), not downloaded: the prefetch fetches its image.
    AnswerRow row = worked.row(src);
    // The row number continues the buffer: a 5-row buffer gives row 6, which is also the row the
    // selection request names.
    row.rowNo = buffer.rows() + 1;
    row.markedAt.clear();
    row.saved = true;
    row.downed = false;
    buffer.appendRow(row);
    emit rowSelectionRequested(row.rowNo);
}

void WorkedListPanel::ListView2_ColumnClick(int column)
{
    const int k = column - 1;
    AnswerListModel& worked = ctx_.worked;
    // k is 0 for the row number column and negative below it; both are refused, so the row number
    // column never sorts.
    if (k <= 0 || column > worked.columns())
        return;
    // The list starts ascending, so the first click sorts descending.
    descending_ = !descending_;
    // Candidate numbers sort in number order without being rewritten: a
    // zero-padded "00100" names no image on the server, and re-scoring
    // copies the candidate number into the buffer list.
    worked.sortByColumn(column, descending_, column == worked.column(Col::Candidate) && ctx_.state.hide_name == 0);
    // Each row's rowNo is set to its new place, which ListView2_DblClick relies on to find the
    // selected row.
    for (int r = 1; r <= worked.rows(); ++r)
        worked.setRowNo(r, r);
}

void WorkedListPanel::showSortMenu()
{
    auto* menu = new QMenu(listView2_);
    menu->setObjectName(QStringLiteral("SortMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setTitle(QStringLiteral("按此列排序"));
    // The visible columns but the row number, as a header click allows.
    for (int c = 2; c <= ctx_.worked.columns(); ++c) {
        if (!listView2_->isColumnHidden(c - 1))
            menu->addAction(
                QStringLiteral("按“%1”排序").arg(ctx_.worked.header(c)), this, [this, c] { ListView2_ColumnClick(c); });
    }
    // WA_DeleteOnClose frees the menu once it closes; it opens at the top left of the cells.
    menu->popup(listView2_->mapToGlobal(listView2_->viewport()->geometry().topLeft()));
}

void WorkedListPanel::ListView2_MouseMove(const QPoint& pos)
{
    // The hint appears 25 pixels below the pointer, in the screen's coordinates, since the list
    // and the hint share that parent.
    const QPoint at = listView2_->pos() + QPoint(pos.x(), pos.y() + 25);
    // Below the header the hint speaks of the double click, on the header of sorting, and its
    // height changes to fit.
    const bool belowHeaders = pos.y() >= listView2_->horizontalHeader()->height();
    if (belowHeaders) {
        frame14_->resize(frame14_->width(), 60);
        label11_->setText(QStringLiteral("双击，加入缓存试题列表，\n便可以修改本题得分..."));
    } else {
        frame14_->resize(frame14_->width(), 40);
        label11_->setText(QStringLiteral("点击，按此列排序..."));
    }
    frame14_->move(at);
    frame14_->show();
    frame14_->raise();
}

void WorkedListPanel::hideToolTip() { frame14_->hide(); }

void WorkedListPanel::Command4_Click()
{
    // The button toggles: a shown list is hidden together with its hint.
    if (isShown()) {
        listView2_->hide();
        hideToolTip();
        return;
    }
    // The list is placed against the image view's geometry before it is shown.
    place(ctx_.view->geometry());
    listView2_->show();
    listView2_->raise();
    // listRequested is emitted only after the list is shown, so the reply fills a visible list.
    emit listRequested();
}

}  // namespace marking
