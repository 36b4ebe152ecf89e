/*
 * Reads and writes the last school and teacher name in an INI file through QSettings. Reading
 * gives an empty LastLogin when QSettings reports an error or no usable school name is stored;
 * saving reports whether the values were written.
 */
#include "login/last_login.h"

#include <QSettings>

namespace login {

namespace {
const QString school_key = QStringLiteral("last_login/school");
const QString teacher_key = QStringLiteral("last_login/teacher");
// Longer than any name a lookup offers; a longer value is no name of ours.
constexpr qsizetype max_name = 64;

QString name(const QSettings& ini, const QString& key)
{
    const QString v = ini.value(key).toString().trimmed();
    // A value longer than 64 characters after trimming counts as absent.
    return v.size() > max_name ? QString() : v;
}
}  // namespace

LastLogin read_last_login(const QString& path)
{
    const QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        return {};
    LastLogin last {name(ini, school_key), name(ini, teacher_key)};
    // Without a school, a stored teacher name is dropped too.
    if (last.school.isEmpty())
        return {};
    return last;
}

bool save_last_login(const QString& path, const LastLogin& last)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(school_key, last.school);
    ini.setValue(teacher_key, last.teacher);
    // Writing now makes status() report a failed write here rather than leaving it to the
    // destructor.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

}  // namespace login
