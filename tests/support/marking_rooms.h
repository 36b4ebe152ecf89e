/*
 * Looks up the marking screen's panels, fetcher and saver under a form by objectName, so tests
 * drive them without the form handing them out. Every accessor goes through one template that
 * stops the run with qFatal when the child is missing, so a caller gets a reference only when the
 * room exists.
 */
#pragma once
// The marking screen's rooms, found by objectName as any control is: tests
// and benchmarks drive a room's public slots without the form handing it out.
#include "marking/answer_lists.h"
#include "marking/feedback_panel.h"
#include "marking/image_fetcher.h"
#include "marking/progress_panel.h"
#include "marking/score_panel.h"
#include "marking/score_saver.h"
#include "marking/selector_bar.h"
#include "marking/status_bar.h"

#include <QObject>
#include <QtGlobal>

namespace markingtest {

// findChild searches all descendants by default, so a room may sit at any depth under the form.
template <typename Room> Room& room(const QObject& form, const char* name)
{
    Room* r = form.findChild<Room*>(QLatin1String(name));
    if (!r)
        qFatal("the marking screen has no room %s", name);
    return *r;
}

inline marking::SelectorBar& selectors(const QObject& form) { return room<marking::SelectorBar>(form, "SelectorBar"); }
inline marking::ProgressPanel& progress(const QObject& form)
{
    return room<marking::ProgressPanel>(form, "ProgressPanel");
}
// This room and the buffer list panel are found under the objectNames Frame9 and Frame1, not their
// class names, so these strings follow the form.
inline marking::FeedbackPanel& feedback(const QObject& form) { return room<marking::FeedbackPanel>(form, "Frame9"); }
inline marking::ScorePanel& scorePanel(const QObject& form) { return room<marking::ScorePanel>(form, "ScorePanel"); }
inline marking::BufferListPanel& bufferPanel(const QObject& form)
{
    return room<marking::BufferListPanel>(form, "Frame1");
}
inline marking::WorkedListPanel& workedPanel(const QObject& form)
{
    return room<marking::WorkedListPanel>(form, "WorkedListPanel");
}
inline marking::StatusBar& statusBar(const QObject& form) { return room<marking::StatusBar>(form, "StatusBar"); }
inline marking::ImageFetcher& fetcher(const QObject& form) { return room<marking::ImageFetcher>(form, "ImageFetcher"); }
inline marking::ScoreSaver& saver(const QObject& form) { return room<marking::ScoreSaver>(form, "ScoreSaver"); }

}  // namespace markingtest
