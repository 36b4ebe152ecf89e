#pragma once
#include <QGroupBox>
#include <QObject>
#include <QPoint>

class QFrame;
class QLabel;
class QPushButton;
class QRect;
class QTableView;

namespace marking {

class AnswerListModel;
struct MarkingContext;

// The buffer list (Frame1 with ListView1): the batch to mark. A click or a
// key that moves the selection asks the screen to open that row; the
// selected row is told as it changes (it names the answer a report is on).
class BufferListPanel final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BufferListPanel)
public:
    explicit BufferListPanel(AnswerListModel& buffer, QWidget* parent = nullptr);

    QTableView* view() const { return listView1_; }
    // The selected row (1-based), 0 when none.
    int selectedRow() const;

public slots:
    void applyWidths();
    void selectBufferRow(int row);
    void clearSelection();
    void ListView1_KeyUp();

signals:
    void rowClicked(int row);
    void selectedRowChanged(int row);
    // A digit or point typed while the list has the focus: it is a score,
    // not a search for the row whose number starts with it.
    void scoreKeyTyped(int key, Qt::KeyboardModifiers modifiers, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AnswerListModel& buffer_;
    QTableView* listView1_;
    int pressedKey_ = 0;  // the key last pressed in the list
};

// The worked list (ListView2) over the image view, its button Command4 and
// its tool tip (Frame14): the answers the teacher marked before, sorted by
// a column click; a double click puts one back into the buffer list to be
// scored again (the buffer list is asked to select it), a click shows its
// image.
class WorkedListPanel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkedListPanel)
public:
    // The list and the tool tip float over `screen`; the button is placed by it.
    WorkedListPanel(MarkingContext& ctx, QWidget* screen);

    QTableView* view() const { return listView2_; }
    QPushButton* button() const { return command4_; }
    bool isShown() const;
    // Over the right part of the image view, as high as it.
    void place(const QRect& imageView);
    // A mouse move over this widget hides the tool tip.
    void hideTipOnMove(QWidget* w);

public slots:
    void applyWidths();
    void fill_worked_list(const QString& reply);
    void ListView2_DblClick();
    void ListView2_ColumnClick(int column);
    void ListView2_MouseMove(const QPoint& pos);
    void hideToolTip();
    void Command4_Click();
    // The column sort from the keyboard: a menu of the visible columns.
    void showSortMenu();

signals:
    void rowClicked(int row);
    // A worked answer joined the buffer list at this row.
    void rowSelectionRequested(int row);
    // The list opened: its rows are to be asked for.
    void listRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MarkingContext& ctx_;
    QTableView* listView2_;
    QFrame* frame14_;
    QLabel* label11_;
    QPushButton* command4_;
    bool descending_ = false;
};

}  // namespace marking
