#pragma once
// The correction screen's rooms whose controls the form places, found by
// objectName as any control is.
#include "correction/objective_sheet.h"
#include "correction/page_display.h"

#include <QObject>
#include <QtGlobal>

namespace correctiontest {

inline correction::PageDisplay& display(const QObject& form)
{
    auto* r = form.findChild<correction::PageDisplay*>(QStringLiteral("PageDisplay"));
    if (!r)
        qFatal("the correction screen has no page display");
    return *r;
}

inline correction::ObjectiveSheet& sheet(const QObject& form)
{
    auto* r = form.findChild<correction::ObjectiveSheet*>(QStringLiteral("ObjectiveSheet"));
    if (!r)
        qFatal("the correction screen has no objective sheet");
    return *r;
}

}  // namespace correctiontest
