// The Debian packages as a kitchen PC gets them: made from this build folder by cpack (the module,
// its development package and the programs), unpacked into a temporary root, and its programs,
// module, headers and kiosk start used from there.

#include "common/ProgramRun.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QMap>
#include <QSet>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

/// The environment of a program started on a fresh kitchen PC: none of the variables that point
/// the programs at a module, a folder, a database or a scale of the developer's.
QProcessEnvironment freshEnvironment()
{
    // Starts from the tester's own environment, so PATH still leads to tools such as dpkg-deb and
    // nm; just the listed variables are taken out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"KIV_CONEXAO", "KIV_MODULE", "KIV_HOST_DIR", "KIV_DIALOGS", "QT_SCALE_FACTOR",
                             "QT_LOGGING_RULES", "LD_LIBRARY_PATH"})
        env.remove(QString::fromLatin1(name));
    // The user's data folder of the installed programs: the test's own, never the tester's.
    static const QTemporaryDir userData;
    // The folder is static: it is made on the first call, shared by later calls and removed when
    // the test program ends. A test that needs a data folder of its own overwrites this value in
    // the returned copy.
    env.insert(QStringLiteral("XDG_DATA_HOME"), userData.path());
    return env;
}

// A file that cannot be opened reads as an empty string, just like an empty file, so a caller that
// must tell them apart checks for the file first, as PutsEveryFileInItsPlace does with isFile.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Gives the first column of the first row as a number. -1 stands for a store that did not open, a
// statement that failed or a result without rows. An SQL NULL gives 0, so MIN over an empty table
// is 0, not -1.
qlonglong scalar(const QString &databaseFile, const QString &sql)
{
    qlonglong value = -1;
    {
        // The inner block ends the life of db and query before removeDatabase runs. Qt warns that
        // the connection is still in use when one of its objects is alive at that moment, and the
        // fixed name is added again by the next call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("package-test"));
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                value = query.value(0).toLongLong();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("package-test"));
    return value;
}

class Package : public ::testing::Test
{
protected:
    /// Made and unpacked once for every test of this program.
    static void SetUpTestSuite()
    {
        work = std::make_unique<QTemporaryDir>();
        QProcessEnvironment env = freshEnvironment();
        env.insert(QStringLiteral("SOURCE_DATE_EPOCH"), QString::number(sourceDateEpoch));
        const ProgramRun pack = runProgram(QStringLiteral(KIV_CPACK),
                                           {"-G", "DEB", "--config", KIV_BUILD_DIR "/CPackConfig.cmake", "-B",
                                            work->filePath("out")},
                                           env);
        const QStringList debs = QDir(work->filePath("out")).entryList({"*.deb"}, QDir::Files);
        if (pack.code != 0 || debs.size() != 3) {
            failure = "cpack made no three packages:\n" + pack.describe();
            return;
        }
        for (const QString &name : debs) {
            const QString file = work->filePath("out/" + name);
            debsByName.insert(name.section(QLatin1Char('_'), 0, 0), file);
            const ProgramRun unpack = runProgram("dpkg-deb", {"-x", file, work->filePath("root")}, freshEnvironment());
            if (unpack.code != 0)
                failure = "dpkg-deb -x failed:\n" + unpack.describe();
        }
    }
    static void TearDownTestSuite() { work.reset(); }

    // A fatal failure in SetUp keeps the test body from running, so no test works on a root that
    // was not fully made.
    void SetUp() override { ASSERT_TRUE(failure.empty()) << failure; }

    static QString root() { return work->filePath("root"); }
    // The root stands in for /, so an installed path is the root plus /usr/. An empty path gives
    // the prefix itself with its closing slash, which the CMake prefix and the unit's path
    // replacement use.
    static QString installed(const QString &path) { return root() + "/usr/" + path; }

    /// The library folder of the package: lib, or lib/<multiarch> when built for /usr.
    static QString libraryFolder()
    {
        // The folder is found by searching for the soname link, as its depth below lib depends on
        // the install prefix. QDir::System also lists a link whose target is missing, so a
        // dangling link still gives the folder.
        QDirIterator it(installed("lib"), {"libPkg_Ovt05200.so.0"}, QDir::Files | QDir::System,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? QFileInfo(it.next()).path() : QString();
    }

    /// A host folder with a store prepared by the installed kiv-admin: the suite's tables, the
    /// demo base, the register's files and some sales; staged for register 002 when asked.
    static QString prepareStore(const QTemporaryDir &host, bool staged)
    {
        // Returns an empty string when each step ended with 0, otherwise the arguments of the
        // first failing step and its output. The steps share the one kiv.db in the host folder, so
        // their order counts: the simulated sales come after the tables and the demo base.
        const QString conexao = "Provider=SQLite;Data Source=" + host.filePath("kiv.db");
        QList<QStringList> steps = {{"schema", "--conexao", conexao},
                                    {"demo-data", "--conexao", conexao},
                                    {"parametros", "--pasta", host.path()},
                                    {"simulate", "--quantidade", "8", "--seed", "3", "--conexao", conexao}};
        // Staging fills PEDIDOKIV before any board has run. The consumer test needs an order
        // there; the board test leaves it out, because it proves that the board's own refresh does
        // the staging.
        if (staged)
            steps.append({"getPedido", "--filial", "0001", "--caixa", "002", "--conexao", conexao});
        for (const QStringList &step : steps) {
            const ProgramRun run = runProgram(installed("bin/kiv-admin"), step, freshEnvironment());
            if (run.code != 0)
                return QString::fromStdString(step.join(' ').toStdString() + "\n" + run.describe());
        }
        return {};
    }

    /// Each package's file by package name.
    static QString deb(const char *package) { return debsByName.value(QString::fromLatin1(package)); }

    /// The time every file of the packages carries: 2026-12-19 06:00 UTC.
    static constexpr qint64 sourceDateEpoch = 1797660000;
    static inline std::unique_ptr<QTemporaryDir> work;
    static inline QMap<QString, QString> debsByName;
    // Empty means that packing and unpacking went well; SetUp relies on that.
    static inline std::string failure;
};

/// A control field of a package, empty when it has none.
QString field(const QString &deb, const char *name)
{
    // Asked for a single field, dpkg-deb prints its value without the field name; trimming takes
    // off the line end.
    const ProgramRun run = runProgram("dpkg-deb", {"-f", deb, QString::fromLatin1(name)}, freshEnvironment());
    return run.out.trimmed();
}

/// The package names of a relation field, "a (>= 1), b | c" giving a, b, c.
QStringList names(const QString &relations)
{
    QStringList list;
    // Commas and bars are split alike, so alternatives come out beside plain requirements, and the
    // version in brackets falls away with the text after the first space. A check that cares for a
    // version or for alternatives compares the raw field instead.
    for (const QString &item : relations.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts))
        list << item.trimmed().section(QLatin1Char(' '), 0, 0);
    return list;
}

TEST_F(Package, SplitAsALibraryWithTheRuntimeAndDriversItNeeds)
{
    struct Case { const char *package; QStringList needs; };
    const Case cases[] = {
        // the module: what it links (from dpkg-shlibdeps) and loads (the database drivers)
        {"libpkg-ovt05200-0", {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6sql6",
                               "libqt6sql6-sqlite", "libqt6sql6-psql", "libqt6sql6-odbc", "libqt6multimedia6",
                               "fonts-liberation2"}},
        // the host loads the module at run time: dpkg-shlibdeps cannot see it
        {"kiv", {"libpkg-ovt05200-0", "libc6", "libqt6core6"}},
        {"libpkg-ovt05200-dev", {"libpkg-ovt05200-0", "qt6-base-dev"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.package);
        const QString file = deb(c.package);
        ASSERT_FALSE(file.isEmpty());
        EXPECT_EQ(field(file, "Version"), QStringLiteral(KIV_VERSION));
        const QStringList depends = names(field(file, "Depends"));
        // Asks that the needed names are present, not that the list is equal: dpkg-shlibdeps may
        // add further libraries.
        for (const QString &needed : c.needs)
            EXPECT_TRUE(depends.contains(needed)) << needed.toStdString() << " missing from " << depends.join(", ").toStdString();
        // Part of the list is computed and part is written by hand, so a package could come from
        // both. A list of libc6, kiv, libc6 has three entries but a set of two, and the sizes
        // differ.
        EXPECT_EQ(QSet<QString>(depends.begin(), depends.end()).size(), depends.size())
            << "named twice: " << depends.join(", ").toStdString();
    }
    // Compared on the raw field, since names() drops the version: the host package must ask for
    // the module of exactly its own version.
    EXPECT_TRUE(field(deb("kiv"), "Depends").contains(QStringLiteral("libpkg-ovt05200-0 (= " KIV_VERSION ")")));
    // The alert sounds need a sound server, the kiosk an X server and a way to start it.
    EXPECT_TRUE(field(deb("libpkg-ovt05200-0"), "Recommends").contains(QStringLiteral("pulseaudio | pipewire-pulse")));
    for (const char *kiosk : {"xserver-xorg", "lightdm", "xinit", "x11-xserver-utils", "systemd-timesyncd"})
        EXPECT_TRUE(names(field(deb("kiv"), "Recommends")).contains(QString::fromLatin1(kiosk))) << kiosk;

    // ldconfig from dpkg's trigger, no maintainer scripts; the shlibs file names the soname's package
    QTemporaryDir control;
    // dpkg-deb -e extracts the control files, which -x leaves out of the root.
    ASSERT_EQ(runProgram("dpkg-deb", {"-e", deb("libpkg-ovt05200-0"), control.path()}, freshEnvironment()).code, 0);
    EXPECT_EQ(readText(control.filePath("triggers")).trimmed(), QStringLiteral("activate-noawait ldconfig"));
    // The line reads library name, soname version, then the dependency that dpkg-shlibdeps writes
    // into a package linking the library. The 0 has to agree with the .so.0 of the soname.
    EXPECT_EQ(readText(control.filePath("shlibs")).trimmed(),
              QStringLiteral("libPkg_Ovt05200 0 libpkg-ovt05200-0 (>= " KIV_VERSION ")"));
    for (const char *script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_FALSE(QFileInfo::exists(control.filePath(QString::fromLatin1(script)))) << script;
}

// Repeatable and as Debian ships binaries: every file at SOURCE_DATE_EPOCH's time, the binaries
// stripped, and their debug information in a -dbgsym package of each, found by build id.
TEST_F(Package, TimesFromSourceDateEpochAndDebugInformationApart)
{
    const QString dateTime = QDateTime::fromSecsSinceEpoch(sourceDateEpoch, Qt::UTC).toString("yyyy-MM-dd HH:mm");
    for (const char *package : {"kiv", "libpkg-ovt05200-0", "libpkg-ovt05200-dev"}) {
        SCOPED_TRACE(package);
        const ProgramRun contents = runProgram("dpkg-deb", {"-c", deb(package)}, freshEnvironment());
        ASSERT_EQ(contents.code, 0) << contents.describe();
        for (const QString &line : contents.out.split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(line.contains(dateTime)) << line.toStdString();
    }

    const QStringList ddebs = QDir(work->filePath("out")).entryList({"*-dbgsym_*.ddeb"}, QDir::Files);
    EXPECT_EQ(ddebs.size(), 2) << ddebs.join(' ').toStdString();
    QStringList debugFiles;
    for (const QString &name : ddebs) {
        const ProgramRun contents = runProgram("dpkg-deb", {"-c", work->filePath("out/" + name)}, freshEnvironment());
        for (const QString &line : contents.out.split('\n', Qt::SkipEmptyParts))
            if (line.contains(QStringLiteral("./usr/lib/debug/.build-id/")) && line.endsWith(QStringLiteral(".debug")))
                debugFiles << line.section(' ', -1);
    }
    // one for each binary: the module, kiv-host, kiv-admin, kiv-painel
    const QStringList binaries = {installed("bin/kiv-host"), installed("bin/kiv-admin"), installed("bin/kiv-painel"),
                                  libraryFolder() + "/libPkg_Ovt05200.so." KIV_VERSION};
    EXPECT_EQ(debugFiles.size(), binaries.size()) << debugFiles.join('\n').toStdString();
    for (const QString &binary : binaries) {
        const ProgramRun sections = runProgram("readelf", {"-S", "--wide", binary}, freshEnvironment());
        EXPECT_FALSE(sections.out.contains(QStringLiteral(".debug_info"))) << binary.toStdString() << " is not stripped";
        const ProgramRun notes = runProgram("readelf", {"-n", binary}, freshEnvironment());
        EXPECT_TRUE(notes.out.contains(QStringLiteral("Build ID"))) << binary.toStdString();
    }
}

// lintian, installed by ./kiv package (and ./kiv test), at its default level: no error, no warning.
TEST_F(Package, LintianFindsNoErrorNorWarning)
{
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        GTEST_SKIP() << "lintian is not installed";
    // The packages are given in one call, so lintian sees them together.
    const ProgramRun lintian = runProgram("lintian", debsByName.values(), freshEnvironment());
    QStringList found;
    // Tags are told by their prefix, E: for an error and W: for a warning; other lines, such as
    // information or notes, pass. Both output streams are read, and the hits are collected so that
    // a failure shows the whole list.
    for (const QString &line : (lintian.out + lintian.err).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
            found << line;
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
    // The tags decide, not the exit code. Just -1 is refused here, because a run without output
    // would also leave the list empty and look like success.
    EXPECT_NE(lintian.code, -1) << lintian.describe();
}

TEST_F(Package, PutsEveryFileInItsPlace)
{
    const QString library = libraryFolder();
    ASSERT_FALSE(library.isEmpty()) << "no libPkg_Ovt05200.so.0 under " << installed("lib").toStdString();
    enum Kind { Program, File, SameAsSource };
    struct Case { QString path; Kind kind; const char *source = nullptr; };
    const Case cases[] = {
        {installed("bin/kiv-host"), Program},
        {installed("bin/kiv-admin"), Program},
        {installed("bin/kiv-painel"), Program},
        {installed("bin/kiv-quadro"), Program, "packaging/kiv-quadro"},
        {library + "/libPkg_Ovt05200.so." KIV_VERSION, File},
        {installed("include/kiv/module/Pkg_Ovt05200.h"), SameAsSource, "src/module/Pkg_Ovt05200.h"},
        {installed("include/kiv/data_service/ServiceFunctions.h"), SameAsSource, "src/data_service/ServiceFunctions.h"},
        {library + "/cmake/Pkg_Ovt05200/Pkg_Ovt05200Config.cmake", File},
        {installed("share/kiv/schema/schema_sqlite.sql"), SameAsSource, "suite/schema_sqlite.sql"},
        {installed("share/kiv/schema/schema_postgresql.sql"), SameAsSource, "suite/schema_postgresql.sql"},
        {installed("share/kiv/schema/board_sqlite.sql"), SameAsSource, "suite/board_sqlite.sql"},
        {installed("share/kiv/schema/board_postgresql.sql"), SameAsSource, "suite/board_postgresql.sql"},
        {installed("share/kiv/schema/board_sqlserver.sql"), SameAsSource, "suite/board_sqlserver.sql"},
        {installed("share/kiv/schema/board_oracle.sql"), SameAsSource, "suite/board_oracle.sql"},
        {installed("share/kiv/schema/history_sqlite.sql"), SameAsSource, "suite/history_sqlite.sql"},
        {installed("share/kiv/schema/history_postgresql.sql"), SameAsSource, "suite/history_postgresql.sql"},
        {installed("share/kiv/schema/history_sqlserver.sql"), SameAsSource, "suite/history_sqlserver.sql"},
        {installed("share/kiv/schema/history_oracle.sql"), SameAsSource, "suite/history_oracle.sql"},
        {installed("share/doc/kiv/docs/deploy.md"), SameAsSource, "docs/deploy.md"},
        {installed("share/doc/kiv/README.md"), SameAsSource, "README.md"},
        {installed("share/doc/kiv/copyright"), SameAsSource, "packaging/copyright"},
        {installed("share/doc/libpkg-ovt05200-0/copyright"), SameAsSource, "packaging/copyright"},
        {installed("share/doc/libpkg-ovt05200-dev/copyright"), SameAsSource, "packaging/copyright"},
        {installed("share/doc/libpkg-ovt05200-0/changelog.gz"), File},
        {installed("share/man/man1/kiv-host.1.gz"), File},
        {installed("share/man/man1/kiv-admin.1.gz"), File},
        {installed("share/man/man1/kiv-painel.1.gz"), File},
        {installed("lib/systemd/user/kiv-painel.service"), File},
        {installed("share/kiv/schema/delivered_sqlite.sql"), SameAsSource, "suite/delivered_sqlite.sql"},
        {installed("share/kiv/schema/delivered_oracle.sql"), SameAsSource, "suite/delivered_oracle.sql"},
        {installed("share/doc/kiv/docs/painel.png"), File},
        {installed("share/man/man1/kiv-quadro.1.gz"), File},
        {installed("lib/systemd/user/kiv-quadro.service"), File},
        {installed("lib/systemd/user/kiv-copia.service"), File},
        {installed("lib/systemd/user/kiv-copia.timer"), SameAsSource, "packaging/kiv-copia.timer"},
        {installed("share/xsessions/kiv-quadro.desktop"), File},
        {installed("share/kiv/kiv-quadro.desktop"), File},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QFileInfo info(c.path);
        ASSERT_TRUE(info.isFile());
        if (c.kind == Program) {
            EXPECT_TRUE(info.isExecutable());
        }
        if (c.source) {
            EXPECT_EQ(readText(c.path), readText(QStringLiteral(KIV_SOURCE_DIR "/") + QString::fromLatin1(c.source)));
        }
    }
    // The soname a host links and loads, and the name a host's build links with.
    EXPECT_EQ(QFileInfo(library + "/libPkg_Ovt05200.so.0").symLinkTarget(),
              QFileInfo(library + "/libPkg_Ovt05200.so." KIV_VERSION).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(library + "/libPkg_Ovt05200.so").isSymLink());
    // The README's links lead to files installed beside it.
    const QString readme = readText(installed("share/doc/kiv/README.md"));
    static const QRegularExpression link(QStringLiteral("\\]\\(((docs|bench)/[^)#]+)"));
    int links = 0;
    for (auto it = link.globalMatch(readme); it.hasNext(); ++links) {
        const QString target = it.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(installed("share/doc/kiv/") + target)) << target.toStdString();
    }
    EXPECT_GT(links, 0);
    const ProgramRun dynamic = runProgram("readelf", {"-d", library + "/libPkg_Ovt05200.so.0"}, freshEnvironment());
    EXPECT_TRUE(dynamic.out.contains(QStringLiteral("Library soname: [libPkg_Ovt05200.so.0]"))) << dynamic.describe();
}

TEST_F(Package, InstalledProgramsRunTheBoardFromTheRoot)
{
    QTemporaryDir host;
    // Not staged: PEDIDOKIV must get its rows from the board run below, or the count at the end of
    // that run would prove nothing.
    const QString prepared = prepareStore(host, false);
    ASSERT_TRUE(prepared.isEmpty()) << prepared.toStdString();
    QProcessEnvironment env = freshEnvironment();
    env.insert("KIV_HOST_DIR", host.path());
    env.insert("KIV_CONEXAO", "Provider=SQLite;Data Source=" + host.filePath("kiv.db"));
    const QString png = host.filePath("board.png");

    const ProgramRun board = runProgram(installed("bin/kiv-host"), {"--snapshot", png}, env);
    ASSERT_EQ(board.code, 0) << board.describe();
    // The standard output must be exactly one line end, so any extra message printed there fails
    // the test.
    EXPECT_EQ(board.out, QStringLiteral("\n"));
    EXPECT_FALSE(board.err.contains(QStringLiteral("[dialogo]"))) << board.describe();
    const QImage image(png);
    // An image file that is missing or unreadable gives a null QImage of size 0 by 0, so the size
    // check also covers whether the snapshot was written.
    EXPECT_EQ(image.size(), QSize(1024, 768));
    EXPECT_EQ(qAlpha(image.pixel(507, 368)), 255);
    // The board's first refresh staged the simulated sales.
    EXPECT_GT(scalar(host.filePath("kiv.db"), QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")), 0);

    // It was the installed module that ran: without it the installed host has none.
    const QString module = libraryFolder() + "/libPkg_Ovt05200.so.0";
    // Moving the soname link away is enough to hide the module; the versioned library file stays
    // where it is.
    ASSERT_TRUE(QFile::rename(module, module + ".fora"));
    const ProgramRun without = runProgram(installed("bin/kiv-host"), {"--snapshot", png}, env);
    // The link is put back before the result is checked, so a failed expectation cannot leave the
    // shared root without a module for later tests.
    ASSERT_TRUE(QFile::rename(module + ".fora", module));
    // The same exit code 2 is named in the kiosk unit's RestartPreventExitStatus, so a change here
    // also changes what systemd does.
    EXPECT_EQ(without.code, 2) << without.describe();
    EXPECT_TRUE(without.err.contains(QStringLiteral("não foi possível carregar o módulo"))) << without.describe();
}

// Without KIV_HOST_DIR the installed programs keep their store and files in the user's data
// folder, made on first use, and never beside themselves; what they cannot open, they name.
TEST_F(Package, InstalledProgramsWriteOnlyToTheUsersDataFolder)
{
    QTemporaryDir userData;
    QProcessEnvironment env = freshEnvironment();
    env.insert("XDG_DATA_HOME", userData.filePath("dados"));
    const QString folder = userData.filePath("dados/kiv");
    for (const QStringList &step : {QStringList{"demo-data"}, QStringList{"parametros"}}) {
        const ProgramRun run = runProgram(installed("bin/kiv-admin"), step, env);
        ASSERT_EQ(run.code, 0) << run.describe();
    }
    EXPECT_TRUE(QFileInfo(folder + "/kiv.db").isFile());
    EXPECT_TRUE(QFileInfo(folder + "/PARAMETROSKIV.CDS").isFile());
    EXPECT_TRUE(QFileInfo(folder + "/Dados/Cadastros/ControleAcess.cds").isFile());
    EXPECT_EQ(QDir(installed("bin")).entryList(QDir::Files).size(), 4) << "written beside the programs";

    const ProgramRun board = runProgram(installed("bin/kiv-host"), {"--snapshot", userData.filePath("quadro.png")}, env);
    EXPECT_EQ(board.code, 0) << board.describe();
    EXPECT_FALSE(board.err.contains(QStringLiteral("window masks"))) << board.describe();
    EXPECT_FALSE(QImage(userData.filePath("quadro.png")).isNull());

    // a folder that cannot be made, a store that cannot be opened: the full path in the reason
    QFile blocker(userData.filePath("arquivo"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.insert("XDG_DATA_HOME", userData.filePath("arquivo"));
    const ProgramRun noFolder = runProgram(installed("bin/kiv-admin"), {"schema"}, env);
    EXPECT_EQ(noFolder.code, 1) << noFolder.describe();
    EXPECT_TRUE(noFolder.err.contains(userData.filePath("arquivo/kiv"))) << noFolder.describe();
    const QString unreachable = userData.filePath("nao-existe/loja.db");
    const ProgramRun noStore =
        runProgram(installed("bin/kiv-admin"), {"schema", "--conexao", "Provider=SQLite;Data Source=" + unreachable},
                   freshEnvironment());
    EXPECT_EQ(noStore.code, 1) << noStore.describe();
    EXPECT_TRUE(noStore.err.contains(unreachable)) << noStore.describe();
    QProcessEnvironment hostEnv = freshEnvironment();
    hostEnv.insert("KIV_CONEXAO", "Provider=SQLite;Data Source=" + unreachable);
    const ProgramRun noBoardStore = runProgram(installed("bin/kiv-host"), {"--snapshot", userData.filePath("x.png")}, hostEnv);
    EXPECT_EQ(noBoardStore.code, 1) << noBoardStore.describe();
    EXPECT_TRUE(noBoardStore.err.contains(unreachable)) << noBoardStore.describe();
}

TEST_F(Package, ModuleExportsItsEntriesOnly)
{
    // -D reads the dynamic symbols, which are the ones a host can link; --defined-only leaves out
    // what the module takes from other libraries, and -C turns the mangled names into readable
    // ones.
    const ProgramRun nm = runProgram("nm", {"-D", "--defined-only", "-C", libraryFolder() + "/libPkg_Ovt05200.so.0"},
                                     freshEnvironment());
    ASSERT_EQ(nm.code, 0) << nm.describe();
    // Functions by name, whatever their parameters.
    const QSet<QString> entries = {
        "Initialize", "Finalize", "ControlePedidos", "Pkg_Ovt05200_FailureText", "Pkg_Ovt05200_SetSnapshot",
        "Cli_Ovt05200::ControlePedidos",
        "Pkg_Ovt05200::StartTrans", "Pkg_Ovt05200::CommitTrans", "Pkg_Ovt05200::RollbackTrans",
        "Pkg_Ovt05200::PrxPedidoKiv",
        "Srv_Ovt05200::getPedido", "Srv_Ovt05200::verifPedido", "Srv_Ovt05200::setUpdStatusVenda",
        "Srv_Ovt05200::getIdPago", "Srv_Ovt05200::GravaTimer", "Srv_Ovt05200::getPedidoFinalizado",
        "Srv_Ovt05200::setStatusPedidoRec", "Srv_Ovt05200::getPromCombinada", "Srv_Ovt05200::getProdCombinado",
        "Srv_Ovt05200::setFinalizaPedidos",
    };
    // The types those take and raise: the table GravaTimer fills, the failures a host catches.
    static const QRegularExpression types(QStringLiteral(
        "^((typeinfo|typeinfo name|vtable) for )?Platform::(ClientDataSet|Field|Failure|FieldNotFound|"
        "DatabaseFailure|SilentAbort)(::|$)"));
    QSet<QString> found;
    QStringList unexpected;
    for (const QString &line : nm.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A line is address, kind letter and symbol. Taking the third part to the end keeps
        // symbols with spaces whole: from "0000000000001000 V typeinfo for Platform::Failure" it
        // leaves "typeinfo for Platform::Failure".
        const QString symbol = line.section(QLatin1Char(' '), 2);
        // Cutting at the first bracket drops the parameters, so overloads of an entry count as one
        // name.
        const QString name = symbol.section(QLatin1Char('('), 0, 0);
        if (entries.contains(name))
            found.insert(name);
        else if (!types.match(symbol).hasMatch())
            unexpected << symbol;
    }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    // The other direction: the loop above finds symbols too many, this one finds entries that are
    // no longer exported.
    for (const QString &entry : entries)
        EXPECT_TRUE(found.contains(entry)) << entry.toStdString();
    // The space before and the line end after make the text match a complete symbol, not the
    // beginning of a longer one.
    for (const char *type : {"typeinfo for Platform::Failure", "typeinfo for Platform::DatabaseFailure",
                             "typeinfo for Platform::SilentAbort", "Platform::ClientDataSet::ClientDataSet(QObject*)"})
        EXPECT_TRUE(nm.out.contains(QLatin1Char(' ') + QString::fromLatin1(type) + QLatin1Char('\n'))) << type;
}

// The data layer and the programs beside the board are built without widgets: only the module
// (and so the host that loads it) brings Qt Widgets in.
TEST_F(Package, ProgramsBesideTheBoardLinkNoWidgets)
{
    struct Case { QString file; bool widgets; };
    const Case cases[] = {
        {installed("bin/kiv-admin"), false},
        {installed("bin/kiv-painel"), false},
        {installed("bin/kiv-host"), false},
        {libraryFolder() + "/libPkg_Ovt05200.so.0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const ProgramRun readelf = runProgram("readelf", {"-d", c.file}, freshEnvironment());
        ASSERT_EQ(readelf.code, 0) << readelf.describe();
        ASSERT_TRUE(readelf.out.contains(QStringLiteral("libQt6Core.so"))) << readelf.out.toStdString();
        EXPECT_EQ(readelf.out.contains(QStringLiteral("libQt6Widgets.so")), c.widgets) << readelf.out.toStdString();
    }
}

TEST_F(Package, HostProgramBuildsAgainstItWithFindPackage)
{
    QTemporaryDir host;
    const QString prepared = prepareStore(host, true);
    ASSERT_TRUE(prepared.isEmpty()) << prepared.toStdString();
    const QString database = host.filePath("kiv.db");
    const qlonglong order = scalar(database, QStringLiteral("SELECT MIN(CAST(NRPEDIDOKIV AS INTEGER)) FROM PEDIDOKIV"));
    ASSERT_GT(order, 0);

    const QString build = work->filePath("consumer");
    const ProgramRun configure = runProgram(QStringLiteral(KIV_CMAKE),
                                            {"-S", KIV_SOURCE_DIR "/tests/host_package/consumer", "-B", build,
                                             "-DCMAKE_PREFIX_PATH=" + installed(""), "-DCMAKE_BUILD_TYPE=Debug"},
                                            freshEnvironment());
    ASSERT_EQ(configure.code, 0) << configure.describe();
    const ProgramRun compile = runProgram(QStringLiteral(KIV_CMAKE), {"--build", build}, freshEnvironment());
    ASSERT_EQ(compile.code, 0) << compile.describe();

    QProcessEnvironment env = freshEnvironment();
    // register 002 has no production sector: the board tells the operator and ends silently
    QTemporaryDir emptyHost;
    const ProgramRun parametros = runProgram(installed("bin/kiv-admin"),
                                             {"parametros", "--pasta", emptyHost.path(), "--caixa", "002"}, env);
    ASSERT_EQ(parametros.code, 0) << parametros.describe();
    env.insert("KIV_HOST_DIR", emptyHost.path());
    env.insert("KIV_CONEXAO", "Provider=SQLite;Data Source=" + database);
    env.insert("KIV_DIALOGS", "print");
    const QString number = QStringLiteral("%1").arg(order, 10, 10, QLatin1Char('0'));
    const ProgramRun run = runProgram(build + "/consumer", {number}, env);
    ASSERT_EQ(run.code, 0) << run.describe();
    EXPECT_TRUE(run.out.contains(QStringLiteral("ControlePedidos: SilentAbort\n"))) << run.describe();
    EXPECT_TRUE(run.err.contains(QStringLiteral("setor de produção"))) << run.describe();
    EXPECT_TRUE(run.out.contains(QStringLiteral("GravaTimer: true\n"))) << run.describe();
    EXPECT_EQ(scalar(database, "SELECT CAST(QTTEMPOPEDKIV AS INTEGER) FROM PEDIDOKIV WHERE NRPEDIDOKIV = '" + number + "'"),
              4200);
}

// The manual pages in UTF-8 with Portuguese headings; kiv-admin's documents each subcommand
// with its options, and both the environment, the files and the exit codes.
TEST_F(Package, ManualPagesAreWholeAndReadable)
{
    struct Case { const char *page; QStringList holds; };
    const Case cases[] = {
        {"kiv-admin.1.gz", {".SH NOME", ".SH AMBIENTE", ".SH ARQUIVOS", ".SH \"STATUS DE SAÍDA\"", ".SH \"VEJA TAMBÉM\"",
                            ".SH COMANDOS", ".SS getPedido", ".SS relatorio", ".SS copia", "\\-\\-filial <F>", "\\-\\-csv <FORMA>",
                            "KIV_CONEXAO", "KIV_HOST_DIR", "KIVCONEXAO.TXT", "KIVLOG.INI", "KIVSOM.INI", "kiv.db", "Comandos do usuário"}},
        {"kiv-host.1.gz", {".SH NOME", ".SH AMBIENTE", ".SH ARQUIVOS", ".SH \"STATUS DE SAÍDA\"", "\\-\\-ajustar\\-tela",
                           "KIV_HOST_DIR", "KIVCONEXAO.TXT", "módulo", "versão"}},
        {"kiv-painel.1.gz", {".SH NOME", ".SH AMBIENTE", ".SH ARQUIVOS", ".SH \"STATUS DE SAÍDA\"", "KIVPAINEL.INI",
                             "\\-\\-endereco"}},
        {"kiv-quadro.1.gz", {".SH NOME", "DESCRIÇÃO"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.page);
        const ProgramRun unzip = runProgram("gzip", {"-dc", installed("share/man/man1/") + QString::fromLatin1(c.page)}, freshEnvironment());
        ASSERT_EQ(unzip.code, 0) << unzip.describe();
        const QString &page = unzip.out;
        EXPECT_FALSE(page.contains(QStringLiteral("??"))) << "an accent lost:\n" << page.toStdString();
        EXPECT_FALSE(page.contains(QChar::ReplacementCharacter)) << page.toStdString();
        for (const QString &text : c.holds)
            EXPECT_TRUE(page.contains(text)) << text.toStdString();
    }
    // one section for each of kiv-admin's commands
    const ProgramRun help = runProgram(installed("bin/kiv-admin"), {"--help"}, freshEnvironment());
    const ProgramRun admin = runProgram("gzip", {"-dc", installed("share/man/man1/kiv-admin.1.gz")}, freshEnvironment());
    int commands = 0;
    for (const QString &line : help.out.section(QStringLiteral("Comandos:\n"), 1).section(QStringLiteral("\n\n"), 0, 0).split('\n')) {
        const QString name = line.simplified().section(' ', 0, 0);
        if (name.isEmpty())
            continue;
        ++commands;
        EXPECT_TRUE(admin.out.contains(QStringLiteral("\n.SS ") + name + '\n')) << name.toStdString();
    }
    EXPECT_GT(commands, 10) << help.describe();
}

// Without the user's systemd (no runtime folder, no bus), kiv-quadro runs the board itself with
// the unit's policy: again after a failure, not after the operator left, except in the session;
// never after a bad command line or a stop. The board is a stand-in that ends with the codes given.
TEST_F(Package, KioskScriptRunsTheBoardItselfWithoutSystemd)
{
    struct Case { const char *name; QStringList args; QString codes; int exit; int runs; };
    const Case cases[] = {
        {"FailedThenLeft", {}, "1 0", 0, 2},
        {"SessionOpensItAgain", {"--sessao"}, "0 0 2", 2, 3},
        {"Stopped", {"--sessao"}, "143", 143, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bin;
        QFile board(bin.filePath("kiv-host"));
        ASSERT_TRUE(board.open(QIODevice::WriteOnly));
        board.write("#!/bin/sh\n"
                    "echo \"$KIV_HOST_DIR $*\" >> \"$RUNS\"\n"
                    "n=$(wc -l < \"$RUNS\")\n"
                    "exit $(echo $CODES | cut -d' ' -f$n)\n");
        board.close();
        board.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = freshEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("PATH"), bin.path() + ":/usr/bin:/bin");
        env.insert(QStringLiteral("HOME"), bin.path());
        env.insert(QStringLiteral("RUNS"), bin.filePath("runs"));
        env.insert(QStringLiteral("CODES"), c.codes);
        const ProgramRun run = runProgram(installed("bin/kiv-quadro"), c.args, env);
        EXPECT_EQ(run.code, c.exit) << run.describe();
        const QStringList runs = readText(bin.filePath("runs")).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(runs.size(), c.runs) << run.describe();
        for (const QString &line : runs)
            EXPECT_EQ(line, bin.path() + "/kiv --ajustar-tela");
        EXPECT_TRUE(run.err.contains(QStringLiteral("sem o systemd do usuário"))) << run.describe();
    }
}

TEST_F(Package, PickupScreenUnitIsValid)
{
    const QString unit = readText(installed("lib/systemd/user/kiv-painel.service"));
    for (const char *line : {"\nExecStart=/usr/bin/kiv-painel\n", "\nRestart=on-failure\n", "\nRestartPreventExitStatus=2\n"})
        EXPECT_TRUE(unit.contains(QString::fromLatin1(line))) << line << "\n" << unit.toStdString();
    QTemporaryDir scratch;
    const QString copy = scratch.filePath("kiv-painel.service");
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QString(unit).replace(QStringLiteral("=/usr/"), "=" + installed("")).toUtf8());
    out.close();
    const ProgramRun verify = runProgram("systemd-analyze", {"verify", copy}, freshEnvironment());
    EXPECT_EQ(verify.code, 0) << verify.describe();
    EXPECT_TRUE(verify.err.trimmed().isEmpty()) << verify.describe();
    // the installed server answers its help without a database
    const ProgramRun help = runProgram(installed("bin/kiv-painel"), {"--help"}, freshEnvironment());
    EXPECT_EQ(help.code, 0) << help.describe();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--endereco"))) << help.describe();
}

TEST_F(Package, KioskUnitAndSessionEntriesAreValid)
{
    const QString unit = readText(installed("lib/systemd/user/kiv-quadro.service"));
    // Started again when it fails or dies, not when it ends with 0 (the operator left the
    // system) nor with 2 (a command line or module that would fail again).
    // The setup is checked before each start: what is wrong goes to the journal in its words.
    for (const char *line : {"\nExecStartPre=-/usr/bin/kiv-admin verificar\n",
                             "\nExecStart=/usr/bin/kiv-host --ajustar-tela\n", "\nRestart=on-failure\n",
                             "\nRestartPreventExitStatus=2\n",
                             // how the board ended, kept for kiv-quadro after the unit is gone
                             "\nExecStopPost=/bin/sh -c 'echo \"$$EXIT_CODE $$EXIT_STATUS\" > \"%t/kiv-quadro.fim\"'\n"})
        EXPECT_TRUE(unit.contains(QString::fromLatin1(line))) << line << "\n" << unit.toStdString();

    // systemd reads every key and finds the program, once the root stands in for /: the board's
    // unit, and the daily copy's unit with its timer.
    QTemporaryDir scratch;
    QStringList units;
    for (const char *name : {"kiv-quadro.service", "kiv-copia.service", "kiv-copia.timer"}) {
        const QString copy = scratch.filePath(QString::fromLatin1(name));
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(readText(installed("lib/systemd/user/") + QString::fromLatin1(name)).replace(QStringLiteral("=/usr/"), "=" + installed("")).toUtf8());
        units << copy;
    }
    const ProgramRun verify = runProgram("systemd-analyze", QStringList{"verify"} + units, freshEnvironment());
    EXPECT_EQ(verify.code, 0) << verify.describe();
    EXPECT_TRUE(verify.err.trimmed().isEmpty()) << verify.describe();
    EXPECT_TRUE(readText(units[1]).contains(QStringLiteral(" copia --manter 7\n"))) << readText(units[1]).toStdString();

    // The X session opens the board again after the operator leaves; a desktop's autostart does not.
    const struct { QString entry; const char *exec; } entries[] = {
        {installed("share/xsessions/kiv-quadro.desktop"), "\nExec=/usr/bin/kiv-quadro --sessao\n"},
        {installed("share/kiv/kiv-quadro.desktop"), "\nExec=/usr/bin/kiv-quadro\n"},
    };
    for (const auto &[entry, exec] : entries) {
        SCOPED_TRACE(entry.toStdString());
        const ProgramRun validate = runProgram("desktop-file-validate", {entry}, freshEnvironment());
        EXPECT_EQ(validate.code, 0) << validate.describe();
        EXPECT_TRUE(validate.out.trimmed().isEmpty()) << validate.describe();
        EXPECT_TRUE(readText(entry).contains(QString::fromLatin1(exec))) << readText(entry).toStdString();
    }
    const ProgramRun syntax = runProgram("sh", {"-n", installed("bin/kiv-quadro")}, freshEnvironment());
    EXPECT_EQ(syntax.code, 0) << syntax.describe();
}

} // namespace
