// velmora-admin --db FILE|postgresql://USER@HOST:PORT/DB [--images DIR] COMMAND ...
// Works on the database while the server runs: every change is one write
// transaction, taking the writers' turn like the server's own.
#include "admin/commands.h"
#include "store/db.h"

#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

using velmora::AdminCommandEntry;

// The table is built once, on the first call. Its order is the order of the help text and of the
// command lookup in main.
const std::vector<AdminCommandEntry>& commands()
{
    static const std::vector<AdminCommandEntry> table = {
        {"template", velmora::run_template, false,
            "DIR\n      writes an example of every intake file (headers in Chinese) into DIR"},
        {"load", velmora::run_load, true,
            "FILE...\n      loads students, teachers, questions or assignments (.xlsx or .csv, kind read from the "
            "headers);\n      a file with a bad row stores nothing"},
        {"results", velmora::run_results, true,
            "--exam NAME --subject NAME --out FILE.xlsx|FILE.csv\n      every student's score of every question"},
        {"layout", velmora::run_layout, true,
            "--exam NAME|ID --subject NAME|ID FILE.json\n      checks the subject's answer sheet layout and stores it "
            "(docs/intake.md describes the file)"},
        {"import", velmora::run_import, true,
            "--exam NAME|ID --subject NAME|ID [--workers N] FOLDER\n      scanned sheets in (JPEG, PNG, TIFF; a "
            "student's pages in order); pages taken in before are skipped"},
        {"sheets", velmora::run_sheets, true,
            "--problems [--exam NAME|ID --subject NAME|ID] | --assign ID CANDIDATE_NUMBER | --remove ID\n      "
            "the sheets that could not be placed: list them, give one its number, or drop one"},
        {"demo-sheets", velmora::run_demo_sheets, true,
            "--exam NAME|ID --subject NAME|ID FOLDER\n      draws a scanned sheet for each of the exam's students "
            "(and a layout when the subject has none) to try import with"},
        {"names", velmora::run_names, true,
            "--exam EXAM show|hide\n      whether the exam's markers see student names (hidden by default; the subject "
            "leaders always see them)"},
    };
    return table;
}

void usage(std::ostream& o)
{
    // Prints the global options, then each command's name and usage. The usage string holds its
    // own line break and indent for the description.
    o << "usage: velmora-admin --db FILE|postgresql://USER@HOST:PORT/DB [--images DIR] COMMAND ...\n"
         "  --images: the answer images' folder; default \"images\" beside a database file.\n"
         "commands:\n";
    for (const AdminCommandEntry& c : commands())
        o << "  " << c.name << ' ' << c.usage << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    std::string db;
    std::string images;
    int i = 1;
    // Global options come first. The first argument not starting with "-" is the command name, and
    // everything after it goes to the command unread, so a "--db" after the command name belongs
    // to the command.
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        // A "--db" or "--images" at the very end has no value. It falls to the "-" branch and is
        // reported as a bad argument.
        if (a == "--db" && i + 1 < argc)
            db = argv[++i];
        else if (a == "--images" && i + 1 < argc)
            images = argv[++i];
        else if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        } else if (a.starts_with("-")) {
            std::cerr << "velmora-admin: bad argument " << a << '\n';
            usage(std::cerr);
            return 2;
        } else
            break;
    }
    if (i >= argc) {
        usage(std::cerr);
        return 2;
    }
    const std::string name = argv[i++];
    const AdminCommandEntry* command = nullptr;
    // A linear search by name; the table's names are distinct, so at most one entry matches.
    for (const AdminCommandEntry& c : commands())
        if (name == c.name)
            command = &c;
    if (!command) {
        std::cerr << "velmora-admin: no command " << name << '\n';
        usage(std::cerr);
        return 2;
    }
    std::vector<std::string> args(argv + i, argv + argc);

    // The store stays null for commands that do not need one, and images is still passed on.
    velmora::AdminContext ctx {nullptr, {}, std::cout, std::cerr};
    std::unique_ptr<velmora::Store> store;
    try {
        if (command->needs_store) {
            if (db.empty()) {
                std::cerr << "velmora-admin: " << name << " needs --db\n";
                return 2;
            }
            // Several servers over one PostgreSQL share an images folder they must be told.
            if (images.empty() && velmora::is_postgres_address(db)) {
                std::cerr << "velmora-admin: --images FOLDER is needed with a PostgreSQL database\n";
                return 2;
            }
            // A mistyped path would otherwise make a new empty database that
            // no server reads, and the admin's work would go there.
            if (!velmora::is_postgres_address(db) && !fs::exists(db)) {
                std::cerr << "velmora-admin: no database file " << db
                          << " (the server makes it when it first starts; give the path it uses)\n";
                return 1;
            }
            if (images.empty())
                images = (fs::absolute(db).parent_path() / "images").string();
            store = velmora::open_store(db, 2);
            store->update_schema();  // the server may be running: no recount under its writers
            ctx.store = store.get();
        }
        ctx.images = images;
        // The unique_ptr that owns the store outlives the command's run, so ctx.store stays valid
        // until main returns.
        return command->run(ctx, std::move(args));
    } catch (const std::exception& e) {
        std::cerr << "velmora-admin: " << e.what() << '\n';
        return 1;
    }
}
