#pragma once
#include "marking/marking_context.h"
#include "ui/work_screen.h"

#include <QString>

class QGroupBox;
class QSlider;
class QTimer;

namespace app {
struct Services;
}
namespace net {
class PageChannel;
struct PageResult;
}  // namespace net
namespace ui {
class ImagePageView;
}

namespace marking {

struct AnswerGroup;
class BufferListPanel;
class FeedbackPanel;
class ImageFetcher;
class ProgressPanel;
class ScorePanel;
class ScoreSaver;
class SelectorBar;
class StatusBar;
class WorkedListPanel;

// The marking screen: one exam and subject, the teacher's assignment as a
// row of selectors, the batch of answers to mark (buffer list, ListView1),
// the answers marked before (worked list, ListView2), and the answer image
// view. Requests go on WebBrowser1; image downloads and the automatic save
// on WebBrowser3.
//
// The form coordinates; its rooms own their controls and handlers: the
// selector bar, the progress panel, the feedback panel, the score panel,
// the two answer lists, the status bar, and (without controls) the image
// fetcher and the score saver. A room reports by signals what it asks of
// the rest of the screen; the form connects them to the public slots of
// the room that does it, or to its own handlers. Rooms and controls carry
// objectNames, by which tests and the rules find them.
class MarkingForm final : public ui::WorkScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarkingForm)
public:
    // `state` outlives the screen: what it holds when the screen closes is
    // what the next opening starts from.
    MarkingForm(app::Services& services, MarkingState& state, QWidget* parent = nullptr);
    ~MarkingForm() override;

    // The title built at opening.
    static QString title_text(
        const QString& examName, const QString& subjectName, const QString& teacher, const QString& version);

    // The screen's own data: its state, the two answer lists, the channels
    // and the image view (the rooms are found by objectName).
    MarkingState& state() const { return ctx_.state; }
    AnswerListModel& bufferList() { return ctx_.buffer; }
    AnswerListModel& workedList() { return ctx_.worked; }
    const app::SubjectCache& cache() const { return ctx_.cache; }
    net::PageChannel& webBrowser1() const { return *ctx_.web1; }
    net::PageChannel& webBrowser3() const { return *ctx_.web3; }
    ui::ImagePageView& imageView() const { return *ctx_.view; }
    QString mobileAddress() const { return mobileAddress_; }
    // The status box over the image view.
    using ui::WorkScreen::show_status;

public slots:
    // Replies and events the form handles itself.
    void get_work_reply(const QString& reply);
    void user_work_reply(const QString& reply);
    void fill_buffer_list(const QString& reply);
    void ListView1_ItemClick(int row);
    void Slider1_Scroll(int value);
    void refresh_mobile_code();
    // The answer (group) of cur_row goes up.
    void open_cur_row();
    void show_progress();
    // A batch of the selection; the worked list.
    void requestBatch();
    void requestWorked();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QRect statusArea() const override;
    void closing() override;

private:
    QWidget* buildTopRow();
    QWidget* buildLeftColumn();
    QWidget* buildBottomRow();
    void joinRooms();
    void open();
    void onPage1(const net::PageResult& result);
    void onPage3(const net::PageResult& result);
    void selectionMade();
    void imagePageShown(const QString& url);
    void updateMobileCode();
    void layoutOverlays();
    void showScoredAnswer(const AnswerGroup& g);
    void showHeldRow();
    int scoredRows() const;
    QString optionsFile() const;

    MarkingContext ctx_;
    SelectorBar* selectors_ = nullptr;
    ProgressPanel* progress_ = nullptr;
    FeedbackPanel* feedback_ = nullptr;
    ScorePanel* score_ = nullptr;
    BufferListPanel* bufferPanel_ = nullptr;
    WorkedListPanel* workedPanel_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    ImageFetcher* fetcher_ = nullptr;
    ScoreSaver* saver_ = nullptr;
    QGroupBox* frame6_ = nullptr;
    QSlider* slider1_ = nullptr;
    QString mobileAddress_;
    QString footerData_;  // what the code under the images was last drawn from
    bool shownOnce_ = false;
};

}  // namespace marking
