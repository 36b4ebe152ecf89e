#pragma once
#include <QList>
#include <QString>
#include <optional>

// The subject leader's two queues on the correction screen: answers two
// or three markers could not agree on (arbitration) and answers a marker
// reported or passed on (problem papers). The replies are read by pure
// functions into plain values; the score a leader keys is checked here too.
namespace correction {

enum class QueueKind { Arbitration, Problem };

// The number waiting in each queue.
struct QueueCounts {
    int arbitration = 0;
    int problem = 0;
    int of(QueueKind kind) const { return kind == QueueKind::Arbitration ? arbitration : problem; }
    friend bool operator==(const QueueCounts&, const QueueCounts&) = default;
};

// One teacher's score of an answer in arbitration.
struct MarkerScore {
    QString teacher;
    QString score;
    friend bool operator==(const MarkerScore&, const MarkerScore&) = default;
};

// The answer a queue hands the leader next.
struct QueueItem {
    QueueKind kind = QueueKind::Arbitration;
    qint32 work_id = 0;  // the answer; what a resolve names
    qint32 cj_id = 0;    // the student's result record
    QString th;          // its question
    QString xs_kh;       // the student's exam number
    QString name;        // the student's name
    qint32 schoolId = 0;
    QString ref;       // the image reference net_down_st.asp takes, as it came
    QString img_file;  // its local name, ".txt" made ".gif" (check before use)
    QString fullMark;
    QString step;               // the finest score: "1" or "0.5"
    QList<MarkerScore> scores;  // arbitration: every marker's score, in marking order
    QString tolerance;          // arbitration: the question's tolerance
    QString reason;             // problem: why it was reported or passed on
    QString teacher;            // problem: who did
    QString time;               // problem: when
    friend bool operator==(const QueueItem&, const QueueItem&) = default;
};

// zg_queue.asp: the counts record, then the next item of the kind asked
// (none when that queue is empty or no kind was asked). A reply without the
// counts record is not this page's (ok false); an item record too short to
// name an answer is no item.
struct QueueReply {
    bool ok = false;
    QueueCounts counts;
    std::optional<QueueItem> item;
};
QueueReply parse_queue(const QString& reply);

// zg_resolve.asp: the counts after the resolution; nothing when the reply
// is not "resolve_ok" (a refusal is an error page, shown as such).
std::optional<QueueCounts> parse_resolved(const QString& reply);

// The caption of a queue's button: "待仲裁 (3)", "问题卷 (0)".
QString queue_caption(QueueKind kind, int count);

// What the leader reads about the item beside the image: for arbitration
// every marker's score and the tolerance, for a problem paper the reason
// and the teacher.
QString item_summary(const QueueItem& item);

// The leader's final score as keyed: nullopt when it may be sent, else the
// message. Empty, not a plain decimal, above the full mark, or off the
// question's step (7.3 where the step is 0.5) is refused.
std::optional<QString> final_score_refusal(const QString& text, const QString& fullMark, const QString& step);

// An accepted final score as it is sent: plain decimals ("7." is 7, ".5"
// is 0.5).
QString final_score_text(const QString& text);

// A blank close needs a reason: nullopt when it may be sent.
std::optional<QString> blank_reason_refusal(const QString& reason);

// When a queue is empty.
QString queue_empty_text(QueueKind kind);

}  // namespace correction
