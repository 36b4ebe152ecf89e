/*
 * Derives the local image names and server references of answers from candidate and question,
 * checks cached image files, lists the cache folder and reads the image replies of the download
 * pages. The folder listing runs off the user-interface thread. It reuses a size already known for
 * a path while the file keeps its inode, so only new or replaced files are read from disk. The
 * reply helpers split a reply at its end marker and turn a not-found report into the message shown
 * to the teacher.
 */
#include "marking/image_cache.h"

#include "protocol/markers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringBuilder>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace marking {

namespace {
// Shared by img_file_ok and CacheListing::usable, so a checked file and a listed file count as
// usable by the same rule.
constexpr qint64 kUsableSize = 50;  // bytes a usable image file exceeds
}  // namespace

QString image_stem(const QString& candidate, const QString& question) { return candidate % u'_' % question; }

QString image_name(const QString& candidate, const QString& question)
{
    return candidate % u'_' % question % QLatin1String(".gif");
}

QString server_ref(const QString& classId, const QString& candidate, const QString& question)
{
    // Example: class "7", candidate "1001", question "3" gives "7\1001_3.txt".
    return classId + u'\\' + image_stem(candidate, question) + QStringLiteral(".txt");
}

QString image_name_of_ref(const QString& ref)
{
    // Without a backslash indexOf gives -1, so the whole reference is kept; "7\1001_3.txt" becomes
    // "1001_3.gif".
    QString name = ref.mid(ref.indexOf(u'\\') + 1);
    name.replace(QLatin1String(".txt"), QLatin1String(".gif"));
    return name;
}

QString answers_caption(const QStringList& paths)
{
    QString candidate;
    QStringList questions;
    for (const QString& path : paths) {
        const QString stem = QFileInfo(path).completeBaseName();
        // The last underscore splits the stem, so a candidate number with underscores stays whole;
        // the candidate shown is the one of the last path that has an underscore.
        const qsizetype cut = stem.lastIndexOf(u'_');
        if (cut < 0)
            continue;
        candidate = stem.left(cut);
        questions << QStringLiteral("第") + stem.mid(cut + 1) + QStringLiteral("题");
    }
    if (questions.isEmpty())
        return {};
    return QStringLiteral("考号") + candidate + QStringLiteral("，") + questions.join(QStringLiteral("、"));
}

bool img_file_ok(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo fi(path);
    return fi.isFile() && fi.size() > kUsableSize;
}

CacheListing::Files CacheListing::list(const QString& folder, const Files& known)
{
    Files out;
    out.reserve(known.size());
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return out;
    const int fd = ::dirfd(dir);
    const QString prefix = folder + u'/';
    while (const dirent* e = ::readdir(dir)) {
        // Filesystems that report DT_UNKNOWN fall through to fstatat, which decides.
        if (e->d_type != DT_REG && e->d_type != DT_LNK && e->d_type != DT_UNKNOWN)
            continue;
        const QString path = prefix + QFile::decodeName(e->d_name);
        const auto k = known.constFind(path);
        // A cached size is trusted only for a plain regular entry whose inode matches; links and
        // unknown types are stat'ed again, following the link.
        if (e->d_type == DT_REG && k != known.cend() && k->id == e->d_ino) {
            out.insert(path, *k);
            continue;
        }
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
            out.insert(path, {quint64(st.st_ino), qint64(st.st_size)});
    }
    ::closedir(dir);
#else
    // Without inodes every id is 0, so each listing reads all sizes afresh.
    Q_UNUSED(known);
    QDirIterator it(folder, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        out.insert(folder + u'/' + it.fileName(), {0, it.fileInfo().size()});
    }
#endif
    return out;
}

bool CacheListing::usable(const QString& path) const
{
    const auto f = files_.constFind(path);
    // A path missing from the listing reads as unusable here; the fetcher then asks the disk.
    return f != files_.cend() && f->size > kUsableSize;
}

ImageReply parse_image_reply(const QString& reply)
{
    ImageReply r;
    const qsizetype sep = reply.indexOf(QLatin1String(protocol::marker::image_end));
    // Without the separator, data stays empty and notFound false.
    r.hasSeparator = sep >= 0;
    if (!r.hasSeparator)
        return r;
    r.data = reply.left(sep);
    r.notFound = r.data.contains(QLatin1String(protocol::marker::image_missing));
    return r;
}

QString img_txt_missing(const QString& text)
{
    const qsizetype at = text.indexOf(QLatin1String(protocol::marker::image_missing));
    if (at < 0)
        return QStringLiteral("未知文件");
    const qsizetype start = at + 13;
    const qsizetype end = text.indexOf(QLatin1String(protocol::marker::image_not_found), at);
    if (end < 0)
        return QStringLiteral("未知文件");
    // An end at or before start gives empty text, not "未知文件".
    return end > start ? text.mid(start, end - start) : QString();
}

QString not_found_message(const QString& data)
{
    return QStringLiteral("在服务器中没有找到此试题的图片文件[Server img_txt_file: ") + img_txt_missing(data) + u']';
}

QString unsafe_name_message(const QString& name)
{
    return QStringLiteral("试题图片的文件名“") + name
        + QStringLiteral(
            "”含有不能用于本地文件名的字符（路径分隔符或“..”），\r\r此试题图片不会缓存到本机，请与考试管理员联系。");
}

}  // namespace marking
