#pragma once
#include "correction/correction_state.h"
#include "ui/work_screen.h"

#include <QString>
#include <optional>

namespace app {
struct Services;
}
namespace net {
class PageChannel;
struct PageResult;
}  // namespace net

namespace correction {

class EntryPanel;
class LeaderQueue;
class MarkingSettings;
class ObjectiveSheet;
class PageDisplay;
struct QuestionList;
struct QueueItem;
enum class QueueKind;

// The subject leader's correction screen for the chosen exam and subject:
// pick a question, look a student up by exam number, see the answer and
// its score, put the right score in. Every request goes on the hidden
// channel WebBrowser1; its replies are dispatched by page.
//
// The form coordinates; its rooms own their controls: the entry panel
// (Frame1, with the question bar inside), the leader's queues beside it
// (leaderQueue, whose requests go on their own channel QueueChannel), the
// marking settings over the page display (markingSettings, on the channel
// SettingsChannel), the page display (WebBrowser2, Frame6, Label2, Label3) and the objective sheet
// (Picture2); the status box (Frame5/Frame4, from WorkScreen) goes over the
// page display.
class CorrectionForm final : public ui::WorkScreen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CorrectionForm)
public:
    explicit CorrectionForm(app::Services& services, QWidget* parent = nullptr);
    ~CorrectionForm() override;

    static QString title_text(const QString& examName, const QString& subjectName, const QString& teacher);

    const CorrectionState& state() const { return state_; }
    net::PageChannel& webBrowser1() const { return *web1_; }
    net::PageChannel& queueChannel() const { return *queueChannel_; }
    net::PageChannel& settingsChannel() const { return *settingsChannel_; }

public slots:
    void Command1_Click();
    void Command2_Click();
    void selectQuestion(const QString& number);

protected:
    void resizeEvent(QResizeEvent* event) override;
    QRect statusArea() const override;

private:
    void open();
    void on_page1(const net::PageResult& r);
    void list_th(const QString& reply);
    void lookup_reply(const QString& reply);
    void image_reply(const QString& reply);
    void showBlank();
    QString save_st_image(const QString& reply);
    void show_kg_image(const QString& path);
    void read_box(const QString& reply);
    void objective_save();
    void objective_save_reply(const QString& reply);
    void placeControls();
    void on_queue(const net::PageResult& r);
    void takeNext(QueueKind kind);
    void showQueueItem(const QueueItem& item);
    void leaveQueue();
    void on_settings(const net::PageResult& r);

    CorrectionState state_;
    qint32 imageSchool_ = 0;
    bool savedRecognised_ = false;        // the objective save in flight sent answers read from the sheet
    bool queueImage_ = false;             // the image asked for on WebBrowser1 is a queue item's
    std::optional<QueueKind> queueKind_;  // the queue the leader works, if any
    QString lookupTh_;                    // the question of the lookup sent
    qint32 controlSent_ = 0;              // the answer a control request out names
    net::PageChannel* web1_;
    net::PageChannel* queueChannel_;
    net::PageChannel* settingsChannel_;
    EntryPanel* entry_;
    LeaderQueue* queue_;
    MarkingSettings* settings_;
    PageDisplay* display_;
    ObjectiveSheet* sheet_;
};

}  // namespace correction
