/*
 * Turns the raw text of three server replies into plain structs for the login screen, with no
 * widgets involved. The school and teacher parsers follow one path: check for the list marker, cut
 * it out, split the rest into records by ";" and each record into fields by ",". The login parser
 * instead looks for the acceptance marker and, failing that, only for a paced refusal. None of
 * these functions keeps state, so they may be called in any order.
 */
#include "login/lookup_replies.h"

#include "app/vbtext.h"
#include "protocol/markers.h"
#include "protocol/records.h"

#include <cmath>
#include <optional>

namespace login {

namespace {

// The records of a lookup list once `marker` is taken out of it; none when
// not one ";" is left: the lookup matched nothing.
std::optional<QStringList> lookup_records(QString list, const QString& marker)
{
    list.remove(marker);
    list = app::trim(list);
    if (!list.contains(u';'))
        return std::nullopt;
    // The last piece split off is dropped, because what follows the final ";" is not a record.
    QStringList recs = protocol::split_records(list);
    recs.removeLast();
    return recs;
}

QStringList fields_of(const QString& record) { return protocol::split(record, QStringLiteral(",")); }

}  // namespace

SchoolReply parse_school_reply(const QString& text)
{
    const QLatin1String marker(protocol::marker::school_list);
    const QLatin1String versionTag(protocol::marker::version_tag);
    SchoolReply r;
    r.marker = text.contains(marker);
    if (!r.marker)
        return r;
    QString list = text;
    // With a version tag, the records are what comes before the tag, and the version is the second
    // ";" piece after it; for example, "x;v" after the tag gives "v".
    if (text.contains(versionTag)) {
        const QStringList parts = protocol::split(text, versionTag);
        list = protocol::piece(parts, 0);
        r.hasVersion = true;
        r.version = protocol::piece(protocol::split(protocol::piece(parts, 1), QStringLiteral(";")), 1);
    }
    // The marker is removed together with its ";", so the first record starts right after it.
    const std::optional<QStringList> recs = lookup_records(list, QString(marker) + u';');
    r.noMatch = !recs;
    for (const QString& rec : recs.value_or(QStringList())) {
        // Once the table is full, only the count of the remaining records is kept; with 60
        // records, 51 are read and dropped is 9.
        if (r.records.size() == school_list_rows) {
            r.dropped = recs->size() - school_list_rows;
            break;
        }
        const QStringList fields = fields_of(rec);
        r.records.append({protocol::piece(fields, 0), protocol::plain_text(protocol::piece(fields, 1))});
    }
    return r;
}

TeacherReply parse_teacher_reply(const QString& text)
{
    const QLatin1String marker(protocol::marker::teacher_list);
    TeacherReply r;
    r.marker = text.contains(marker);
    if (!r.marker)
        return r;
    const std::optional<QStringList> recs = lookup_records(text, marker);
    r.noMatch = !recs;
    for (const QString& rec : recs.value_or(QStringList()))
        r.names.append(protocol::plain_text(protocol::piece(fields_of(rec), 1)));
    return r;
}

LoginReply parse_login_reply(const QString& text)
{
    LoginReply r;
    if (!text.contains(QLatin1String(protocol::marker::login_ok))) {
        const QString failed = QString::fromUtf8(protocol::marker::login_failed);
        const qsizetype at = text.indexOf(failed);
        // A refusal counts as paced only when both markers appear; the reason is the trimmed text
        // after the failure marker.
        if (at >= 0 && text.contains(QString::fromUtf8(protocol::marker::login_paced)))
            r.pacedReason = protocol::plain_text(app::trim(text.mid(at + failed.size())));
        return r;
    }
    const QStringList pieces = fields_of(text);
    const QString id = app::trim(protocol::piece(pieces, 1));
    bool ok = false;
    const double value = app::to_double(id, &ok);
    const int userId = app::to_int(id);
    // The id must read as a number, have no fraction and equal the int read from the same text, so
    // "12.5" is refused.
    if (!ok || value != std::floor(value) || double(userId) != value)
        return r;
    r.accepted = true;
    r.userId = userId;
    r.name = protocol::plain_text(app::trim(protocol::piece(pieces, 2)));
    return r;
}

}  // namespace login
