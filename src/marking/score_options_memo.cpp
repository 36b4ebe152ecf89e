/*
 * Keeps a teacher's score options in an INI file, one group for each pair of school and teacher
 * ids. Reading starts from the ScoreOptions defaults. It keeps them all when the file reports an
 * error, and keeps a single default when its key is absent. Both text fields pass through the
 * box's focus-out normalisers. Saving writes five keys and reports whether the sync ended without
 * error.
 */
#include "marking/score_options_memo.h"

#include <QSettings>

namespace marking {

namespace {
QString group(int schoolId, int teacherId)
{
    // School 3 and teacher 17 give the group score_options_3_17.
    return QStringLiteral("score_options_%1_%2").arg(schoolId).arg(teacherId);
}
}  // namespace

ScoreOptions read_score_options(const QString& iniPath, int schoolId, int teacherId)
{
    ScoreOptions o;
    QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return o;
    ini.beginGroup(group(schoolId, teacherId));
    o.check1 = ini.value(QStringLiteral("smart_switch"), o.check1).toBool();
    o.check2 = ini.value(QStringLiteral("complete_point"), o.check2).toBool();
    o.option1 = ini.value(QStringLiteral("whole_scores"), o.option1).toBool();
    // Option2 is never stored; it is always the opposite of option1.
    o.option2 = !o.option1;
    // The fields' own checks: what they would not keep is not kept here.
    o.text3 = text3_after_focus_out(ini.value(QStringLiteral("completion"), o.text3).toString());
    o.text2 = text2_after_focus_out(ini.value(QStringLiteral("places"), o.text2).toString());
    return o;
}

bool save_score_options(const QString& iniPath, int schoolId, int teacherId, const ScoreOptions& o)
{
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(group(schoolId, teacherId));
    ini.setValue(QStringLiteral("smart_switch"), o.check1);
    ini.setValue(QStringLiteral("complete_point"), o.check2);
    ini.setValue(QStringLiteral("completion"), o.text3);
    ini.setValue(QStringLiteral("whole_scores"), o.option1);
    ini.setValue(QStringLiteral("places"), o.text2);
    ini.endGroup();
    ini.sync();
    return ini.status() == QSettings::NoError;
}

}  // namespace marking
