/*
 * Runs each server test against its own database and talks to it as the marking client does. The
 * database is a copy of a demo-seeded SQLite file, or on PostgreSQL a new database made from a
 * seeded template. The server then starts on a free port. Requests share one keep-alive client per
 * TestServer, and replies keep both raw bytes and GBK-decoded text. get() finds the teacher a
 * target names, logs in once per teacher through the lookup pages, caches that cookie and logs in
 * again after a 401.
 */
#include "server_fixture.h"

#include "protocol/gbk.h"
#include "protocol/markers.h"
#include "store/db.h"

#include <httplib.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <atomic>
#include <cstring>

#include <unistd.h>

namespace {

std::string pg_cluster()
{
    // Read once per program. An empty value, or one that is already an address, is used trimmed;
    // any other value names a file whose trimmed contents are the address, and an unreadable file
    // aborts the run.
    static const std::string address = [] {
        const QByteArray v = qgetenv("VELMORA_TEST_PG");
        if (v.isEmpty() || velmora::is_postgres_address(v.toStdString()))
            return v.trimmed().toStdString();
        QFile f(QString::fromLocal8Bit(v));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("VELMORA_TEST_PG: cannot read %s", v.constData());
        return f.readAll().trimmed().toStdString();
    }();
    return address;
}

std::string unique_name(const char* prefix)
{
    // The process id and a per-program counter keep names apart between test programs sharing a
    // cluster and within one: prefix "t_" in process 4242 on the third call gives "t_4242_3".
    static std::atomic<int> serial {0};
    return std::string(prefix) + std::to_string(getpid()) + "_" + std::to_string(++serial);
}

// The demo seeded once per test program into a database the others are
// copied from (CREATE DATABASE ... TEMPLATE copies its files).
std::string seeded_pg_template()
{
    // The seeding server is a temporary, destroyed at the end of its statement, so its connections
    // are gone before later CREATE DATABASE ... TEMPLATE statements, which need the template
    // unused.
    static const std::string name = [] {
        const std::string n = unique_name("tpl_");
        pg_admin("CREATE DATABASE " + n);
        velmora::ServerOptions o;
        o.db_path = pg_address(n);
        o.port = 0;
        o.demo = true;
        QTemporaryDir images;
        o.images_dir = images.path().toStdString();
        velmora::Server(o).start();
        return n;
    }();
    return name;
}

// Seeding hashes six passwords; do it once per test program and copy the
// seeded file for every server.
QString seeded_template()
{
    // Static so the folder, and the seeded file in it, last until the program ends.
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString db = dir.path() + "/demo.db";
        velmora::ServerOptions o;
        o.db_path = db.toStdString();
        o.port = 0;
        o.demo = true;
        velmora::Server(o).start();  // seeds, then closes the store with its destructor
        return db;
    }();
    return path;
}

}  // namespace

bool on_postgres() { return !pg_cluster().empty(); }

std::string pg_address(const std::string& name)
{
    const std::string admin = pg_cluster();
    // Keeps everything up to the last '/' and appends the name; an address with no '/' gives the
    // bare name, since rfind's npos plus one is zero.
    return admin.substr(0, admin.rfind('/') + 1) + name;
}

void pg_admin(const std::string& sql)
{
    // A one-connection store opened for this statement alone and released when it leaves scope.
    const auto store = velmora::open_store(pg_cluster(), 1);
    auto db = store->acquire();
    db->exec(sql);
}

std::string pg_new_database()
{
    const std::string name = unique_name("db_");
    pg_admin("CREATE DATABASE " + name);
    return pg_address(name);
}

TestServer::TestServer(bool demo, int batch_size)
{
    // Set first even on PostgreSQL, where it is replaced; without demo on SQLite the file starts
    // absent.
    options_.db_path = (dir_.path() + "/marks.db").toStdString();
    if (on_postgres()) {
        pg_name_ = unique_name("t_");
        // With demo, a copy of the seeded template; without, an empty database.
        pg_admin("CREATE DATABASE " + pg_name_ + (demo ? " TEMPLATE " + seeded_pg_template() : std::string()));
        options_.db_path = pg_address(pg_name_);
        options_.images_dir = (dir_.path() + "/images").toStdString();
    } else if (demo) {
        QFile::copy(seeded_template(), QString::fromStdString(options_.db_path));
    }
    options_.port = 0;
    options_.demo = demo;
    options_.batch_size = batch_size;
    options_.threads = 16;
    server_ = std::make_unique<velmora::Server>(options_);
    server_->start();
}

TestServer::~TestServer()
{
    // The client goes before the server, and the database is dropped only after the server has let
    // go of it; WITH (FORCE) ends any connection still open.
    client_.reset();
    server_.reset();
    if (!pg_name_.empty())
        pg_admin("DROP DATABASE IF EXISTS " + pg_name_ + " WITH (FORCE)");
}

void TestServer::restart()
{
    // Cookies are cleared so each teacher logs in again on the new server instance.
    client_.reset();
    cookies_.clear();
    server_->stop();
    server_ = std::make_unique<velmora::Server>(options_);
    server_->start();
}

std::int64_t teacher_of(const std::string& target)
{
    // Only the query string counts, and the first pair whose key matches wins:
    // "cj/x.asp?ks_id=1&u_id=7" gives 7; no '?' or no such key gives 0.
    const size_t qm = target.find('?');
    if (qm == std::string::npos)
        return 0;
    const QStringList pairs = QString::fromStdString(target.substr(qm + 1)).split('&');
    for (const QString& pair : pairs) {
        const QString key = pair.section('=', 0, 0);
        if (key == "js_id" || key == "user_id" || key == "u_id")
            return pair.section('=', 1).toLongLong();
    }
    return 0;
}

Fetched TestServer::get_as(const std::string& target, const std::string& cookie)
{
    // Created on first use, and again after restart(); URL encoding stays off so the target goes
    // out exactly as written.
    if (!client_) {
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
        client_->set_url_encode(false);
        client_->set_keep_alive(true);
    }
    httplib::Headers headers;
    if (!cookie.empty())
        headers.emplace("Cookie", cookie);
    Fetched f;
    const auto res = client_->Get(("/" + target).c_str(), headers);
    // No response leaves status 0 and every other field empty.
    if (!res)
        return f;
    f.status = res->status;
    f.body = res->body;
    f.content_type = res->get_header_value("Content-Type");
    f.set_cookie = res->get_header_value("Set-Cookie");
    f.text = protocol::from_gbk(QByteArray::fromStdString(res->body));
    return f;
}

std::string log_in(int port, std::int64_t teacher, const std::string& password)
{
    httplib::Client c("127.0.0.1", port);
    c.set_url_encode(false);
    auto text = [&](const std::string& target) {
        const auto r = c.Get(("/" + target).c_str());
        return r ? protocol::from_gbk(QByteArray::fromStdString(r->body)) : QString();
    };
    // The teacher's name and school from the lookup pages, which need none.
    for (const QString& record : text("cj/net_get_school.asp?q=").split(';')) {
        const QString school = record.section(',', 0, 0);
        if (record.count(',') != 1 || school.toInt() <= 0)
            continue;
        const QString teachers = text("cj/net_get_js.asp?q=&xx_id=" + school.toStdString());
        // The reply starts with the teacher-list marker, cut off by its length, before the
        // "id,name" records.
        for (const QString& t : teachers.mid(int(strlen(protocol::marker::teacher_list))).split(';')) {
            if (t.section(',', 0, 0).toLongLong() != teacher)
                continue;
            const auto r = c.Get(("/cj/net_login.asp?xx_id=" + school.toStdString()
                + "&js_name=" + enc(t.section(',', 1)) + "&password=" + enc(QString::fromStdString(password)))
                                     .c_str());
            const std::string set = r ? r->get_header_value("Set-Cookie") : std::string();
            // Only the first name=value of Set-Cookie is kept, ready to send as a Cookie header;
            // no header gives an empty string.
            return set.substr(0, set.find(';'));
        }
    }
    return {};
}

std::string TestServer::login(std::int64_t teacher, const std::string& password)
{
    return log_in(server_->port(), teacher, password);
}

Fetched TestServer::get(const std::string& target)
{
    // Lookup, login, help and download targets are fetched without any cookie.
    for (const char* open : {"net_get_school.asp", "net_get_js.asp", "net_login.asp", "tavix_help.html", "cj/down/"})
        if (target.find(open) != std::string::npos)
            return get_as(target, "");
    std::int64_t teacher = teacher_of(target);
    if (teacher == 0)
        teacher = 5;  // the demo's subject leader: every answer and school
    auto it = cookies_.find(teacher);
    if (it == cookies_.end())
        it = cookies_.emplace(teacher, login(teacher)).first;
    Fetched f = get_as(target, it->second);
    // A 401 triggers one fresh login and one retry; a second 401 is returned as it comes.
    if (f.status != 401)
        return f;
    // The session ended (a logout, later logins, the clock): a new one.
    it->second = login(teacher);
    return get_as(target, it->second);
}

std::string enc(const QString& text) { return protocol::url_encode(text).toStdString(); }

QList<QStringList> table_rows(const QString& html)
{
    // Lazy patterns on uppercase tags, without dot-matches-newline, so a row or cell whose content
    // spans a line break is not found; tags inside a cell are stripped.
    static const QRegularExpression row(QStringLiteral("<TR>(.*?)</TR>"));
    static const QRegularExpression cell(QStringLiteral("<TD[^>]*>(.*?)</TD>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QList<QStringList> out;
    for (auto r = row.globalMatch(html); r.hasNext();) {
        const QString inner = r.next().captured(1);
        QStringList cells;
        for (auto c = cell.globalMatch(inner); c.hasNext();)
            cells << c.next().captured(1).remove(tag);
        out << cells;
    }
    return out;
}
