#pragma once

// kiv-admin of this build run as a process on a fresh store of the suite (demo data) in the
// test's database, with a host folder of its own.

#include "common/ProgramRun.h"
#include "common/db/TestDatabase.h"
#include "suite/Suite.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

/// This build's kiv-admin.
inline const QString kivAdminProgram = QStringLiteral(KIV_BUILD_DIR "/tools/kiv-admin");

class AdminCliFixture : public ::testing::TestWithParam<Platform::DbKind>
{
protected:
    void SetUp() override
    {
        db = TestDatabase::create(GetParam());
        Suite::writeDemoData(db->connection());
    }

    /// kiv-admin with args on the test's database, never the one the environment names.
    ProgramRun kivAdmin(const QStringList &args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("KIV_CONEXAO"));
        env.insert(QStringLiteral("KIV_HOST_DIR"), host.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), host.path());
        return runProgram(kivAdminProgram, QStringList(args) << "--conexao" << db->connectionString(), env, {}, 60000);
    }

    QTemporaryDir host;
    std::unique_ptr<TestDatabase> db;
};
