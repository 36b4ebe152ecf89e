#pragma once
#include "marking/answer_row.h"

#include <QGroupBox>

class QFrame;
class QLineEdit;
class QRadioButton;
class QRect;

namespace marking {

struct MarkingContext;
struct ReportedAnswer;

// The feedback panel (Frame9): "异常试题" opens the fault panel (Frame10
// over the image view, with its shadow Frame11) to report a faulty image or
// a wrong full mark, or to download the image again; "优秀解答" recommends
// the answer on screen, the one the buffer list has selected (the form
// tells it which: setSelectedRow). "提交组长" (F9) opens the pass panel
// (passPanel, over the image view): the answer goes to the subject leader
// with the reason typed there. Reports go on WebBrowser1; their replies
// come back through the screen's dispatch to feedback_reply and passReply.
// An answer the leader now holds is marked so in the buffer list.
class FeedbackPanel final : public QGroupBox {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackPanel)
public:
    // The fault panel floats over `screen`.
    FeedbackPanel(MarkingContext& ctx, QWidget* screen);

    // Near the top right corner of the image view.
    void place(const QRect& imageView);
    void hideFaultPanel();
    QGroupBox* frame10() const { return frame10_; }
    QFrame* frame11() const { return frame11_; }
    QGroupBox* passPanel() const { return passPanel_; }

public slots:
    // The buffer list's selected row (1-based), 0 when none.
    void setSelectedRow(int row) { selectedRow_ = row; }
    void Command2_Click();
    void Command3_Click();
    void Option3_Click();
    void Option4_Click();
    void Option5_Click();
    // The reply of a fault report.
    void feedback_reply(const QString& reply);
    // "提交组长": the pass panel opens (or closes), the reason box ready.
    void passClicked();
    // Sends the pass of the selected answer with the typed reason.
    void sendPass();
    void hidePassPanel();
    // The reply of net_pass.asp; a refused pass (an error page) is told by
    // the screen, which then calls passFailed.
    void passReply(const QString& reply);
    void passFailed();

signals:
    // "重新下载本题图片": the image of this buffer row is to be fetched again.
    void redownloadAsked(int row);
    void statusRequested(bool show, const QString& text);
    // The answer of this buffer row went to the subject leader.
    void answerHeld(int row);
    // The pass panel went away unsent.
    void passPanelClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The buffer row a report names: the selected row's own row number.
    int reportedRow() const;
    bool reportedAnswer(ReportedAnswer& a) const;
    void hold(const QString& workId, Held held, const QString& reason);
    void report(QRadioButton* option, bool faultyImage);
    void send(const QString& url);

    MarkingContext& ctx_;
    int selectedRow_ = 0;
    QGroupBox* frame10_;
    QFrame* frame11_;
    QRadioButton* option3_;
    QRadioButton* option4_;
    QRadioButton* option5_;
    QGroupBox* passPanel_;
    QLineEdit* passReason_;
    QString faultWorkId_;  // the answer of the faulty-image report out
    QString passWorkId_;   // the answer of the pass out ...
    QString passWhy_;      // ... and its reason
};

// Takes an option button back without a click.
void unselect(QRadioButton* b);

}  // namespace marking
