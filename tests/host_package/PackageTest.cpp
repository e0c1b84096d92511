// The Debian packages as a kitchen PC gets them: made from this build folder by cpack (the module,
// its development package and the programs), unpacked into a temporary root, and its programs,
// module, headers and kiosk start used from there.

#include "common/ProgramRun.h"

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"KIV_CONEXAO", "KIV_MODULE", "KIV_HOST_DIR", "KIV_DIALOGS", "QT_SCALE_FACTOR",
                             "QT_LOGGING_RULES", "LD_LIBRARY_PATH"})
        env.remove(QString::fromLatin1(name));
    // The user's data folder of the installed programs: the test's own, never the tester's.
    static const QTemporaryDir userData;
    env.insert(QStringLiteral("XDG_DATA_HOME"), userData.path());
    return env;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

qlonglong scalar(const QString &databaseFile, const QString &sql)
{
    qlonglong value = -1;
    {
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
        const ProgramRun pack = runProgram(QStringLiteral(KIV_CPACK),
                                           {"-G", "DEB", "--config", KIV_BUILD_DIR "/CPackConfig.cmake", "-B",
                                            work->filePath("out")},
                                           freshEnvironment());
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

    void SetUp() override { ASSERT_TRUE(failure.empty()) << failure; }

    static QString root() { return work->filePath("root"); }
    static QString installed(const QString &path) { return root() + "/usr/" + path; }

    /// The library folder of the package: lib, or lib/<multiarch> when built for /usr.
    static QString libraryFolder()
    {
        QDirIterator it(installed("lib"), {"libPkg_Ovt05200.so.0"}, QDir::Files | QDir::System,
                        QDirIterator::Subdirectories);
        return it.hasNext() ? QFileInfo(it.next()).path() : QString();
    }

    /// A host folder with a store prepared by the installed kiv-admin: the suite's tables, the
    /// demo base, the register's files and some sales; staged for register 002 when asked.
    static QString prepareStore(const QTemporaryDir &host, bool staged)
    {
        const QString conexao = "Provider=SQLite;Data Source=" + host.filePath("kiv.db");
        QList<QStringList> steps = {{"schema", "--conexao", conexao},
                                    {"demo-data", "--conexao", conexao},
                                    {"parametros", "--pasta", host.path()},
                                    {"simulate", "--quantidade", "8", "--seed", "3", "--conexao", conexao}};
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

    static inline std::unique_ptr<QTemporaryDir> work;
    static inline QMap<QString, QString> debsByName;
    static inline std::string failure;
};

/// A control field of a package, empty when it has none.
QString field(const QString &deb, const char *name)
{
    const ProgramRun run = runProgram("dpkg-deb", {"-f", deb, QString::fromLatin1(name)}, freshEnvironment());
    return run.out.trimmed();
}

/// The package names of a relation field, "a (>= 1), b | c" giving a, b, c.
QStringList names(const QString &relations)
{
    QStringList list;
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
        for (const QString &needed : c.needs)
            EXPECT_TRUE(depends.contains(needed)) << needed.toStdString() << " missing from " << depends.join(", ").toStdString();
        EXPECT_EQ(QSet<QString>(depends.begin(), depends.end()).size(), depends.size())
            << "named twice: " << depends.join(", ").toStdString();
    }
    EXPECT_TRUE(field(deb("kiv"), "Depends").contains(QStringLiteral("libpkg-ovt05200-0 (= " KIV_VERSION ")")));
    // The alert sounds need a sound server, the kiosk an X server and a way to start it.
    EXPECT_TRUE(field(deb("libpkg-ovt05200-0"), "Recommends").contains(QStringLiteral("pulseaudio | pipewire-pulse")));
    for (const char *kiosk : {"xserver-xorg", "lightdm", "xinit", "x11-xserver-utils", "systemd-timesyncd"})
        EXPECT_TRUE(names(field(deb("kiv"), "Recommends")).contains(QString::fromLatin1(kiosk))) << kiosk;

    // ldconfig from dpkg's trigger, no maintainer scripts; the shlibs file names the soname's package
    QTemporaryDir control;
    ASSERT_EQ(runProgram("dpkg-deb", {"-e", deb("libpkg-ovt05200-0"), control.path()}, freshEnvironment()).code, 0);
    EXPECT_EQ(readText(control.filePath("triggers")).trimmed(), QStringLiteral("activate-noawait ldconfig"));
    EXPECT_EQ(readText(control.filePath("shlibs")).trimmed(),
              QStringLiteral("libPkg_Ovt05200 0 libpkg-ovt05200-0 (>= " KIV_VERSION ")"));
    for (const char *script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_FALSE(QFileInfo::exists(control.filePath(QString::fromLatin1(script)))) << script;
}

// lintian, installed by ./kiv package (and ./kiv test), at its default level: no error, no warning.
TEST_F(Package, LintianFindsNoErrorNorWarning)
{
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        GTEST_SKIP() << "lintian is not installed";
    const ProgramRun lintian = runProgram("lintian", debsByName.values(), freshEnvironment());
    QStringList found;
    for (const QString &line : (lintian.out + lintian.err).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("E: ")) || line.startsWith(QLatin1String("W: ")))
            found << line;
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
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
    const QString prepared = prepareStore(host, false);
    ASSERT_TRUE(prepared.isEmpty()) << prepared.toStdString();
    QProcessEnvironment env = freshEnvironment();
    env.insert("KIV_HOST_DIR", host.path());
    env.insert("KIV_CONEXAO", "Provider=SQLite;Data Source=" + host.filePath("kiv.db"));
    const QString png = host.filePath("board.png");

    const ProgramRun board = runProgram(installed("bin/kiv-host"), {"--snapshot", png}, env);
    ASSERT_EQ(board.code, 0) << board.describe();
    EXPECT_EQ(board.out, QStringLiteral("\n"));
    EXPECT_FALSE(board.err.contains(QStringLiteral("[dialogo]"))) << board.describe();
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(1024, 768));
    EXPECT_EQ(qAlpha(image.pixel(507, 368)), 255);
    // The board's first refresh staged the simulated sales.
    EXPECT_GT(scalar(host.filePath("kiv.db"), QStringLiteral("SELECT COUNT(*) FROM PEDIDOKIV")), 0);

    // It was the installed module that ran: without it the installed host has none.
    const QString module = libraryFolder() + "/libPkg_Ovt05200.so.0";
    ASSERT_TRUE(QFile::rename(module, module + ".fora"));
    const ProgramRun without = runProgram(installed("bin/kiv-host"), {"--snapshot", png}, env);
    ASSERT_TRUE(QFile::rename(module + ".fora", module));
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
        const QString symbol = line.section(QLatin1Char(' '), 2);
        const QString name = symbol.section(QLatin1Char('('), 0, 0);
        if (entries.contains(name))
            found.insert(name);
        else if (!types.match(symbol).hasMatch())
            unexpected << symbol;
    }
    EXPECT_TRUE(unexpected.isEmpty()) << unexpected.join('\n').toStdString();
    for (const QString &entry : entries)
        EXPECT_TRUE(found.contains(entry)) << entry.toStdString();
    for (const char *type : {"typeinfo for Platform::Failure", "typeinfo for Platform::DatabaseFailure",
                             "typeinfo for Platform::SilentAbort", "Platform::ClientDataSet::ClientDataSet(QObject*)"})
        EXPECT_TRUE(nm.out.contains(QLatin1Char(' ') + QString::fromLatin1(type) + QLatin1Char('\n'))) << type;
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
                             "\nRestartPreventExitStatus=2\n"})
        EXPECT_TRUE(unit.contains(QString::fromLatin1(line))) << line << "\n" << unit.toStdString();

    // systemd reads every key and finds the program, once the root stands in for /.
    QTemporaryDir scratch;
    const QString copy = scratch.filePath("kiv-quadro.service");
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QString(unit).replace(QStringLiteral("=/usr/"), "=" + installed("")).toUtf8());
    out.close();
    const ProgramRun verify = runProgram("systemd-analyze", {"verify", copy}, freshEnvironment());
    EXPECT_EQ(verify.code, 0) << verify.describe();
    EXPECT_TRUE(verify.err.trimmed().isEmpty()) << verify.describe();

    for (const QString &entry : {installed("share/xsessions/kiv-quadro.desktop"), installed("share/kiv/kiv-quadro.desktop")}) {
        SCOPED_TRACE(entry.toStdString());
        const ProgramRun validate = runProgram("desktop-file-validate", {entry}, freshEnvironment());
        EXPECT_EQ(validate.code, 0) << validate.describe();
        EXPECT_TRUE(validate.out.trimmed().isEmpty()) << validate.describe();
        EXPECT_TRUE(readText(entry).contains(QStringLiteral("\nExec=/usr/bin/kiv-quadro\n")));
    }
    const ProgramRun syntax = runProgram("sh", {"-n", installed("bin/kiv-quadro")}, freshEnvironment());
    EXPECT_EQ(syntax.code, 0) << syntax.describe();
}

} // namespace
