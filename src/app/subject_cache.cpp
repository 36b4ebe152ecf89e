/*
 * Names the subject's cache folder and the files in it, and refuses an exam id or file name that
 * could step outside it.
 */
#include "app/subject_cache.h"

#include "app/app_paths.h"
#include "app/session.h"

#include <QDir>
#include <QStringBuilder>

namespace app {

SubjectCache::SubjectCache(const QString& programDir, const QString& examId, int subjectId)
{
    root_ = QDir(programDir).filePath(QStringLiteral("ks_data"));
    valid_ = is_safe_file_name(examId);
    if (valid_)
        folder_ = root_ + u'/' + examId + u'/' + QString::number(subjectId);
}

SubjectCache SubjectCache::of(const AppPaths& paths, const Session& session)
{
    return SubjectCache(paths.programDir(), session.ks_id, session.KM_id);
}

bool SubjectCache::make_cache_dirs() const
{
    if (!valid_)
        return false;
    return QDir().mkpath(folder_);
}

QString SubjectCache::path_of(const QString& fileName) const
{
    if (!valid_ || !is_safe_file_name(fileName))
        return {};
    // Both the folder and the name were checked, so the path stays inside <root>/<exam>/<subject>,
    // e.g. ks_data/12/3/a.jpg.
    return folder_ % u'/' % fileName;
}

}  // namespace app
