#pragma once
// A PostgreSQL cluster of a benchmark run's own (scripts/pg-cluster), with
// the fsync a school's has; stopped and removed when the run ends. Needs
// VELMORA_PG_CLUSTER, the script's path, defined by the build.
#include "store/db.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

struct BenchCluster {
    QTemporaryDir state;
    std::string admin;  // the cluster's own database; empty when it did not start
    int databases = 0;
    bool run(const char* command)
    {
        const std::string cmd
            = std::string(VELMORA_PG_CLUSTER) + " " + command + " '" + state.path().toStdString() + "'";
        return std::system(cmd.c_str()) == 0;
    }
    BenchCluster()
    {
        if (!run("start"))
            return;
        QFile f(QDir(state.path()).filePath("address"));
        if (f.open(QIODevice::ReadOnly))
            admin = f.readAll().trimmed().toStdString();
    }
    ~BenchCluster() { run("stop"); }
    // A new empty database: its address.
    std::string database()
    {
        const std::string name = "bench" + std::to_string(++databases);
        const auto store = velmora::open_store(admin, 1);
        auto db = store->acquire();
        db->exec("CREATE DATABASE " + name);
        return admin.substr(0, admin.rfind('/') + 1) + name;
    }
};
