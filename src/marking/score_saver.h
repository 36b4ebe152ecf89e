#pragma once
#include "marking/save_tracker.h"

#include <QObject>
#include <memory>

namespace net {
class PageChannel;
struct PageResult;
}  // namespace net

namespace marking {

class ScoreJournal;
struct MarkingContext;

// The path of a keyed score from the buffer row to the server: every score
// stored on a row is journalled on disk at once; the manual save
// (WebBrowser1), the automatic save (WebBrowser3) and the journal's own send
// (its own channel, at opening and closing) carry it to the server; the
// SaveTracker says what each reply confirms, and what the server refused is
// told to the teacher. It reports the status box and the activity text
// by signals.
class ScoreSaver final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScoreSaver)
public:
    explicit ScoreSaver(MarkingContext& ctx, QObject* parent = nullptr);
    ~ScoreSaver() override;

    // The journal of this teacher in this exam and subject: what an earlier
    // run keyed and the server never confirmed goes out now.
    void openJournal();
    ScoreJournal* journal() const { return journal_.get(); }

public slots:
    // A row's score as keyed, journalled.
    void storeScore(int row, const QString& score, bool markUnsaved);
    void journalRow(int row);
    // The answer of this row went to the subject leader: a score keyed on it
    // and not yet saved is no longer the teacher's to send (the server
    // would refuse it), so it leaves the row and the journal.
    void withdraw(int row);

    void save_scores();
    void auto_save();
    // Replies: the manual save's (WebBrowser1), the next batch's, the
    // automatic save's (WebBrowser3), its replacement.
    void manualSaveReplied(const QString& reply);
    // The manual save came back as an error page: told, the status box
    // taken down; the rows keep their scores for the automatic save.
    void manualSaveFailed(const net::PageResult& result);
    void batchArrived();
    void mark_saved(const QString& reply);
    void autoSaveReplaced();

    // Closing: send what the server does not have yet and wait a moment.
    void flushBeforeClose();

signals:
    void statusRequested(bool show, const QString& text);
    void activityChanged(const QString& text);
    // The manual save went out: the score box empties (the rows keep their
    // scores, so a save that fails loses nothing).
    void manualSaveStarted();

private:
    void sendJournal();
    void onJournalPage(const net::PageResult& result);
    void tell(const QList<JournalEntry>& refused);

    MarkingContext& ctx_;
    SaveTracker tracker_;
    std::shared_ptr<ScoreJournal> journal_;
    net::PageChannel* journalChannel_;
    bool journalWarned_ = false;  // the teacher was told the journal can't be written
};

}  // namespace marking
