/*
 * Gives tests a marking screen built on the ScreenTest session, plus builders for the server's
 * batch text. Stub replies and cached files are set up first, then open() builds the form over the
 * shared services and the persistent `memory`. Every accessor below dereferences `form`, so each
 * needs open() to have run.
 */
#pragma once
// A marking screen on the stub server: a session for exam 7, subject 2,
// teacher 5, and helpers for cached images and image replies.
#include "marking/marking_form.h"
#include "marking/marking_state.h"
#include "marking/score_options_box.h"
#include "marking_rooms.h"
#include "screen_test.h"
#include "test_images.h"
#include "ui/image_page_view.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <memory>

namespace markingtest {

inline QByteArray png_bytes(int w = 40, int h = 30, QColor c = Qt::darkBlue)
{
    return testsupport::image_bytes(w, h, c);
}

using testsupport::image_reply;

// progress record + answers "work_id,cj_id,name,question,full,candidate,score,flag,xx_id,class"
inline QString batch(const QStringList& answers, const QString& progress = QStringLiteral("0,8,45,12,540,300,2,16,3,0"))
{
    // Each part ends with ';', so batch({"a"}) gives "0,8,45,12,540,300,2,16,3,0;a;". With no
    // answers it is the progress record and one ';'.
    QString r = progress + u';';
    for (const QString& a : answers)
        r += a + u';';
    return r;
}

inline QString answer(int workId, int cjId, const QString& question, const QString& candidate,
    const QString& score = QStringLiteral("0.001"))
{
    // Name is 学生 plus the cj id; full mark 10, flag 0, xx_id 1, class 12. answer(41, 9, "3",
    // "1001") gives "41,9,学生9,3,10,1001,0.001,0,1,12".
    return QStringLiteral("%1,%2,学生%2,%3,10,%4,%5,0,1,12").arg(workId).arg(cjId).arg(question, candidate, score);
}

struct Fixture : testsupport::ScreenTest {
    marking::MarkingState memory;  // what the program flow keeps between openings
    std::unique_ptr<marking::MarkingForm> form;

    Fixture()
    {
        ui::ImagePageView::setWebContentEnabled(false);
        chooseExam(QStringLiteral("王老师"));
    }

    // Tests compare image paths the form reports against cached(name), so both must build the same
    // path.
    QString cacheDir() const { return t.paths.programDir() + QStringLiteral("/ks_data/7/2"); }
    QString cached(const QString& name) const { return cacheDir() + u'/' + name; }
    void writeCached(const QString& name, const QByteArray& bytes) const
    {
        // The folder may not exist yet; mkpath creates it so the first write can land.
        QDir().mkpath(cacheDir());
        QFile f(cached(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    // `memory` outlives each form, so a second open() replaces the form but keeps what the first
    // one left there.
    void open() { form = std::make_unique<marking::MarkingForm>(t.services, memory); }

    // Opens the screen with an assignment and a first batch (the caller
    // waits for the batch).
    void openWith(const QString& assignment, const QString& firstBatch)
    {
        // Registered before open() so the new form's first requests are answered.
        stub.setReply(QStringLiteral("net_get_work.asp"), assignment);
        stub.setReply(QStringLiteral("net_user_work.asp"), firstBatch);
        open();
    }

    template <typename T> T* find(const QString& name) const { return control<T>(*form, name); }

    // The rooms, by objectName.
    marking::SelectorBar& selectors() const { return markingtest::selectors(*form); }
    marking::ProgressPanel& progress() const { return markingtest::progress(*form); }
    marking::FeedbackPanel& feedback() const { return markingtest::feedback(*form); }
    marking::ScorePanel& scorePanel() const { return markingtest::scorePanel(*form); }
    marking::WorkedListPanel& workedPanel() const { return markingtest::workedPanel(*form); }
    marking::StatusBar& statusBar() const { return markingtest::statusBar(*form); }
    marking::ImageFetcher& fetcher() const { return markingtest::fetcher(*form); }
    marking::ScoreSaver& saver() const { return markingtest::saver(*form); }
};

}  // namespace markingtest
