#pragma once
// velmora-admin: the school's IT admin puts an exam into the server's
// database (people, questions, scanned sheets) and takes the results out.
// Each command is a function of the context and its own arguments, so tests
// run it in-process with string streams; it returns the exit code.

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class Store;

struct AdminContext {
    Store* store = nullptr;        // opened by main; null for commands that need none
    std::filesystem::path images;  // the answer image store the server reads
    std::ostream& out;             // what the admin asked for
    std::ostream& err;             // messages about what went wrong
};

using AdminCommand = int (*)(AdminContext&, std::vector<std::string> args);

struct AdminCommandEntry {
    const char* name;
    AdminCommand run;
    bool needs_store;
    const char* usage;  // the arguments after the name, then a line on what it does
};

// People, questions and assignments (intake_command.cpp).
int run_template(AdminContext&, std::vector<std::string> args);
int run_load(AdminContext&, std::vector<std::string> args);
int run_results(AdminContext&, std::vector<std::string> args);

// Sheet layout and scans (sheets_command.cpp).
int run_layout(AdminContext&, std::vector<std::string> args);
int run_import(AdminContext&, std::vector<std::string> args);
int run_sheets(AdminContext&, std::vector<std::string> args);
// Scanned sheets drawn for a subject's students, to try the road (demo_sheets_command.cpp).
int run_demo_sheets(AdminContext&, std::vector<std::string> args);

// Anonymous marking: an exam's markers see student names or not (names_command.cpp).
int run_names(AdminContext&, std::vector<std::string> args);

}  // namespace velmora
