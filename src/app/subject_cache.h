#pragma once
#include <QString>

namespace app {

class AppPaths;
struct Session;

// The subject's cache folder, <program folder>/ks_data/<exam>/<subject>:
// answer images, the score journal, item files and answer-sheet pieces.
// Every screen takes the folder from here, so one rule names it and one
// rule checks the names of the files put in it.
class SubjectCache final {
public:
    SubjectCache() = default;
    SubjectCache(const QString& programDir, const QString& examId, int subjectId);
    // The folder of the session's exam and subject.
    static SubjectCache of(const AppPaths& paths, const Session& session);

    // False when the exam id cannot name a folder: nothing is cached then.
    bool valid() const { return valid_; }
    QString root() const { return root_; }
    QString folder() const { return folder_; }

    // Creates the cache root, the exam's folder and the subject's folder
    // where missing. False when the folders cannot be made or the exam id
    // is not a safe folder name.
    bool make_cache_dirs() const;

    // The file of that name in the folder, or empty text when the name is
    // not a safe file name (or the folder is not valid).
    QString path_of(const QString& fileName) const;

private:
    QString root_;
    QString folder_;
    bool valid_ = false;
};

}  // namespace app
