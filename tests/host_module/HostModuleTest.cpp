// The module's C entry, called from a separate process: kiv-host loads the library, runs the
// board and reports the returned text and the call's status.

#include "common/ProgramRun.h"
#include "common/db/TestDatabase.h"
#include "platform/dataset/ClientDataSet.h"
#include "suite/Suite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

/// The register's parameter file and the operator file in folder; leaveOut names a missing field.
void writeHostFiles(const QString &folder, const QString &caixa, const QString &leaveOut = {})
{
    // The C++ type of each value matters: an int makes an Integer field and anything else a String
    // field in the lambda below. DSDIRCAD's "Dados" is also the folder the operator file is
    // written under, so the two must change together.
    const QList<std::pair<QString, QVariant>> parametros = {
        {QStringLiteral("INCOR1"), 0},  {QStringLiteral("INCOR2"), 0},
        {QStringLiteral("INCOR3"), 0},  {QStringLiteral("IDESQUEMA"), QStringLiteral("E1")},
        {QStringLiteral("CDFILIAL"), QStringLiteral("0001")}, {QStringLiteral("CDLOJA"), QStringLiteral("001")},
        {QStringLiteral("CDCAIXA"), caixa}, {QStringLiteral("NMFILIAL"), QStringLiteral("Matriz")},
        {QStringLiteral("DSDIRCAD"), QStringLiteral("Dados")},
    };
    const QList<std::pair<QString, QVariant>> operador = {
        {QStringLiteral("CDOPERADOR"), QStringLiteral("7")}, {QStringLiteral("NMOPERADOR"), QStringLiteral("Ana")}};
    // Writes a table file of one record. The missing field is skipped in both loops: the first
    // leaves it undefined, and the second would otherwise look up a field the table does not have.
    // leaveOut is matched against both files' fields, so a name from either list works.
    const auto write = [&](const QString &path, const QList<std::pair<QString, QVariant>> &fields) {
        Platform::ClientDataSet table;
        for (const auto &[name, value] : fields)
            if (name != leaveOut)
                table.addFieldDef(name, value.typeId() == QMetaType::Int ? Platform::FieldType::Integer
                                                                          : Platform::FieldType::String, 40);
        table.createDataSet();
        table.append();
        for (const auto &[name, value] : fields)
            if (name != leaveOut)
                table.fieldByName(name).setValue(value);
        table.post();
        // The host folder starts empty, so Dados/Cadastros has to be made before the operator file
        // can be saved there.
        QDir().mkpath(QFileInfo(path).path());
        table.saveToFile(path);
    };
    write(folder + QStringLiteral("/PARAMETROSKIV.CDS"), parametros);
    write(folder + QStringLiteral("/Dados/Cadastros/ControleAcess.cds"), operador);
}

struct HostRun
{
    // No exit status a process can return is -1, so a crashed host can match none of the expected
    // codes.
    int exitCode = -1;
    QString out, err;
};

// Runs the host with the test's own environment, in which the folder and the store are replaced.
// KIV_CONEXAO is set even when conexao is empty, so a value from the developer's shell never
// reaches the host; KIV_MODULE is inherited unless a module is given.
HostRun runHost(const QString &hostDir, const QString &conexao, const QStringList &args,
                const QString &module = {})
{
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_HOST_DIR"), hostDir);
    env.insert(QStringLiteral("KIV_CONEXAO"), conexao);
    if (!module.isEmpty())
        env.insert(QStringLiteral("KIV_MODULE"), module);
    host.setProcessEnvironment(env);
    host.start(hostProgram(), args);
    // EXPECT and not ASSERT, because googletest's ASSERT returns without a value and this function
    // returns a HostRun. After a timeout the test has already failed, and the QProcess destructor
    // kills the host still running.
    EXPECT_TRUE(host.waitForFinished(120000)) << "kiv-host did not end";
    // A host ended by a signal has no meaningful exit code and is reported as -1. The messages
    // compared by the tests hold accents, hence the decoding from UTF-8.
    return {host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1,
            QString::fromUtf8(host.readAllStandardOutput()), QString::fromUtf8(host.readAllStandardError())};
}

// What the host folder holds: both files for register 001, neither, both with CDCAIXA left out of
// the parameters, or both with the parameter file grown far past the size limit.
enum class Files { Register001, None, WithoutCdCaixa, HugeParameters };
/// Where the store is named: KIV_CONEXAO, nowhere (the empty host folder), or a connection file
/// under a name that is not read.
enum class Store { Named, Nowhere, MisnamedFile };

// One row of the test. boardShown is read after an exit code of 0 alone, since a failed start
// returns from the test earlier.
struct HostCase
{
    const char *name;
    Files files;
    int exitCode;
    const char *onStderr; ///< a text the host's standard error holds
    bool boardShown;      ///< the snapshot shows the laid-out board (else the start-up's end)
    // Last and with a default, so that the rows whose store is named by KIV_CONEXAO can leave it
    // out of their braces.
    Store store = Store::Named;
};

class HostEntry : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostEntry, StatusTextAndSnapshot)
{
    const HostCase c = GetParam();
    ASSERT_FALSE(hostProgram().isEmpty()) << "kiv-host is not built in " KIV_BUILD_DIR;
    auto db = TestDatabase::create(Platform::DbKind::SQLite);
    Suite::writeDemoData(db->connection());
    QTemporaryDir host;
    if (c.files == Files::Register001)
        writeHostFiles(host.path(), QStringLiteral("001"));
    else if (c.files == Files::WithoutCdCaixa)
        writeHostFiles(host.path(), QStringLiteral("001"), QStringLiteral("CDCAIXA"));
    if (c.files == Files::HugeParameters) {
        // a parameter file grown to 224 MB (sparse on the disk): refused before it is read
        writeHostFiles(host.path(), QStringLiteral("001"));
        // The file begins as the valid one of register 001, so its size is what sets this case
        // apart. 224 * 1024 * 1024 is 234,881,024 bytes; the resize after the written block adds
        // the rest as a hole. The QFile closes at the end of this block, before the host starts.
        QFile parametros(host.filePath(QStringLiteral("PARAMETROSKIV.CDS")));
        ASSERT_TRUE(parametros.open(QIODevice::ReadWrite));
        parametros.seek(parametros.size());
        parametros.write(QByteArray(4096, ' '));
        ASSERT_TRUE(parametros.resize(qint64(224) * 1024 * 1024));
    }
    // The file holds a connection string that works, and KIV_CONEXAO goes out empty in this case,
    // so the name alone is at fault. A host that read the file would start its board and fail the
    // expected code.
    if (c.store == Store::MisnamedFile) {
        QFile misnamed(host.filePath(QStringLiteral("kivconexao.txt")));
        ASSERT_TRUE(misnamed.open(QIODevice::WriteOnly));
        misnamed.write(db->connectionString().toUtf8());
    }
    const QString png = host.filePath(QStringLiteral("board.png"));

    const HostRun run = runHost(host.path(), c.store == Store::Named ? db->connectionString() : QString(),
                                {QStringLiteral("--snapshot"), png});
    // no database is made on the way
    EXPECT_FALSE(QFileInfo::exists(host.filePath(QStringLiteral("kiv.db"))));

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.onStderr))) << run.err.toStdString();
    // A successful run prints a bare newline on standard output; a failed one prints nothing
    // there, its reason being on standard error.
    if (c.exitCode == 0)
        EXPECT_EQ(run.out, QStringLiteral("\n"));
    else
        EXPECT_TRUE(run.out.isEmpty());

    const QImage image(png);
    if (c.exitCode != 0) {
        // The window of a failed start-up is pictured too, as it stood.
        EXPECT_FALSE(image.isNull());
        // The size and pixel checks below describe the board, which a failed start-up does not
        // have to show.
        return;
    }
    ASSERT_FALSE(image.isNull()) << run.err.toStdString();
    EXPECT_EQ(image.size(), QSize(1024, 768));
    // Only the rounded 1014 x 737 area is painted.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // 1018 is past the width of 1014 and 750 past the height of 737, so this pixel lies outside
    // the painted area; pixel (0, 0) lies inside that rectangle but is cut off by the rounded
    // corner.
    EXPECT_EQ(qAlpha(image.pixel(1018, 750)), 0);
    // The middle of the painted area: 1014 / 2 is 507 and 737 / 2 is 368 rounded down.
    EXPECT_EQ(qAlpha(image.pixel(507, 368)), 255);
    // The footer frame in its light grey.
    EXPECT_TRUE(QColor(image.pixel(500, 712)) == QColor(0xD6, 0xD6, 0xD6));
    // An exit code of 0 and a painted frame do not rule out a dialog on the way, so its mark on
    // standard error is looked for as well.
    if (c.boardShown) {
        EXPECT_FALSE(run.err.contains(QStringLiteral("[dialogo]"))) << run.err.toStdString();
    }
}

// NoParameterFileNamed and EmptyHostFolderNamesTheMissingStore have the same empty folder and
// differ in the store: when both the store and the parameters are missing, the message is about
// the store. The names become parts of the test names, so they must be unique and of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Host, HostEntry,
    ::testing::Values(HostCase{"BoardShownAndClosed", Files::Register001, 0, "", true},
                      // the missing setup is named, and the kiosk's unit sees a failure
                      HostCase{"NoParameterFileNamed", Files::None, 1,
                               "PARAMETROSKIV.CDS não existe; grave-o com kiv-admin parametros", false},
                      HostCase{"EmptyHostFolderNamesTheMissingStore", Files::None, 1,
                               "Não há banco de dados configurado: a pasta do sistema", false, Store::Nowhere},
                      HostCase{"MisnamedConnectionFileNamed", Files::Register001, 1,
                               "o arquivo kivconexao.txt não é lido: o nome deve ser KIVCONEXAO.TXT", false,
                               Store::MisnamedFile},
                      HostCase{"FieldMissingFails", Files::WithoutCdCaixa, 1, "CDCAIXA", false},
                      HostCase{"HugeParameterFileRefused", Files::HugeParameters, 1,
                               "PARAMETROSKIV.CDS' não foi lido: tem mais de 4 MB", false}),
    [](const auto &info) { return std::string(info.param.name); });

// One start of the board on a virtual screen of the given size, with the size its picture must
// have.
struct ScreenCase
{
    const char *name;
    QSize screen;
    QStringList args;
    const char *scaleFactor; ///< QT_SCALE_FACTOR already set, or nullptr
    QSize picture;           ///< the board in the screen's pixels
};

class HostScreen : public ::testing::TestWithParam<ScreenCase> {};

// --ajustar-tela enlarges the 1024 x 768 board to the largest size that fits the screen, its
// layout kept; the snapshot pictures it in the screen's pixels.
TEST_P(HostScreen, BoardScaledToTheScreen)
{
    const ScreenCase c = GetParam();
    ASSERT_FALSE(hostProgram().isEmpty());
    auto db = TestDatabase::create(Platform::DbKind::SQLite);
    Suite::writeDemoData(db->connection());
    QTemporaryDir host;
    writeHostFiles(host.path(), QStringLiteral("001"));
    // Qt's offscreen platform reads its screens from this file. With 96 dpi and a device pixel
    // ratio of 1 the screen brings no scaling of its own, so any enlargement comes from
    // --ajustar-tela or QT_SCALE_FACTOR.
    QFile screens(host.filePath(QStringLiteral("screens.json")));
    ASSERT_TRUE(screens.open(QIODevice::WriteOnly));
    screens.write(QStringLiteral(R"({"screens": [{"name": "cozinha", "x": 0, "y": 0, "width": %1, "height": %2,
                                     "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                      .arg(c.screen.width()).arg(c.screen.height()).toUtf8());
    // Closed by hand because the object lives to the end of the test: the text could otherwise
    // still be in its buffer when the host reads the file.
    screens.close();
    const QString png = host.filePath(QStringLiteral("board.png"));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_HOST_DIR"), host.path());
    env.insert(QStringLiteral("KIV_CONEXAO"), db->connectionString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screens.fileName());
    // A factor set in the developer's shell would change the picture, so it is cleared first and
    // set again for the row that asks for one.
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (c.scaleFactor)
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(c.scaleFactor));
    const ProgramRun run = runProgram(hostProgram(), QStringList(c.args) << QStringLiteral("--snapshot") << png, env);
    ASSERT_EQ(run.code, 0) << run.describe();

    const QImage image(png);
    // ASSERT, because the pixels below are read at positions worked out from this size.
    ASSERT_EQ(image.size(), c.picture);
    // One factor serves both axes, as each expected picture keeps the 4:3 of 1024 x 768. For 1440
    // x 1080 it is 1.40625, so the layout's point (507, 368) is read at pixel (712, 517).
    const double scale = c.picture.width() / 1024.0;
    const auto at = [&](int x, int y) { return image.pixel(int(x * scale), int(y * scale)); };
    // The rounded 1014 x 737 area, and the footer frame in its light grey, where the layout puts them.
    EXPECT_EQ(qAlpha(at(0, 0)), 0);
    EXPECT_EQ(qAlpha(at(1020, 760)), 0);
    EXPECT_EQ(qAlpha(at(507, 368)), 255);
    EXPECT_TRUE(QColor(at(500, 712)) == QColor(0xD6, 0xD6, 0xD6)) << QColor(at(500, 712)).name().toStdString();
}

// The fitted factor is the smaller of the two ratios. On 1920 x 1080 they are 1.875 and 1.40625,
// and the height decides: 1440 x 1080. On 1280 x 1024 they are 1.25 and 1.33, and the width
// decides: 1280 x 960. In the last row a factor of 1.25 already set is kept, giving 1280 x 960
// where fitting would give 1440 x 1080.
INSTANTIATE_TEST_SUITE_P(
    Host, HostScreen,
    ::testing::Values(
        ScreenCase{"FullHd", {1920, 1080}, {"--ajustar-tela"}, nullptr, {1440, 1080}},
        ScreenCase{"FiveFour", {1280, 1024}, {"--ajustar-tela"}, nullptr, {1280, 960}},
        ScreenCase{"BoardSize", {1024, 768}, {"--ajustar-tela"}, nullptr, {1024, 768}},
        // Qt's widgets draw no smaller than their size: the board keeps it and overhangs.
        ScreenCase{"SmallerThanTheBoard", {800, 600}, {"--ajustar-tela"}, nullptr, {1024, 768}},
        ScreenCase{"NotAsked", {1920, 1080}, {}, nullptr, {1024, 768}},
        ScreenCase{"FactorAlreadyChosen", {1920, 1080}, {"--ajustar-tela"}, "1.25", {1280, 960}}),
    [](const auto &info) { return std::string(info.param.name); });

// One combination of the two switches of the log, the environment's rules and the host folder's
// file, with whether dated lines must appear.
struct LogCase
{
    const char *name;
    const char *rules;    ///< QT_LOGGING_RULES, or nullptr
    const char *hostFile; ///< KIVLOG.INI in the host folder, or nullptr
    bool logged;
};

class HostLog : public ::testing::TestWithParam<LogCase> {};

// The support log of a board's start on a PostgreSQL server whose connection string holds a
// password: off unless asked for, and then without the password or the string.
TEST_P(HostLog, SwitchedOnByRulesOrTheHostFolder)
{
    const LogCase c = GetParam();
    ASSERT_FALSE(hostProgram().isEmpty());
    auto db = TestDatabase::create(Platform::DbKind::PostgreSQL);
    Suite::writeDemoData(db->connection());
    QTemporaryDir host;
    writeHostFiles(host.path(), QStringLiteral("001"));
    if (c.hostFile) {
        QFile file(host.filePath(QStringLiteral("KIVLOG.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.hostFile);
    }
    // A text that nothing else in the output would contain, so that finding it there means the
    // connection string leaked.
    const QString password = QStringLiteral("Segr3do-Kiv-7731");
    const QString conexao = db->connectionString() + QStringLiteral(";Password=") + password;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_HOST_DIR"), host.path());
    env.insert(QStringLiteral("KIV_CONEXAO"), conexao);
    // Rules from the developer's shell would decide the outcome of the rows that set none.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (c.rules)
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromLatin1(c.rules));
    const ProgramRun run = runProgram(hostProgram(), {QStringLiteral("--snapshot"), host.filePath(QStringLiteral("board.png"))}, env);
    const QString &err = run.err;
    ASSERT_EQ(run.code, 0) << run.describe();

    // each line after its date and time
    QStringList lines;
    // Captures the text from "kiv: " on and drops the date and time before it. Lines without that
    // stamp are passed over, so other output on standard error does not count as log.
    static const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (kiv: .*)$"));
    for (const QString &line : err.split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch m = stamped.match(line); m.hasMatch())
            lines << m.captured(1);
    if (c.logged) {
        EXPECT_FALSE(lines.isEmpty()) << "no dated kiv line:\n" << err.toStdString();
    }
    if (!c.logged) {
        EXPECT_TRUE(lines.isEmpty()) << err.toStdString();
        // The checks below look for the log's lines, which this row must not have.
        return;
    }
    // Compared by their beginnings, as what follows, such as a duration, differs from run to run.
    for (const char *start : {"kiv: conectando: QPSQL ", "kiv: conectado em ", "kiv: atualização do quadro: filial 0001 caixa 001",
                              "kiv: atualização em "}) {
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(QString::fromUtf8(start)); }))
            << start << "\n" << err.toStdString();
    }
    // Both searches go through the whole of standard error and not just the dated lines. The
    // second looks for the string without the password, so a log that merely cut the password off
    // would fail too.
    EXPECT_FALSE(err.contains(password)) << err.toStdString();
    EXPECT_FALSE(err.contains(db->connectionString())) << err.toStdString();
    // The host folder's "kiv=true" leaves out the debug lines: lock waits under 100 ms.
    if (c.hostFile && !c.rules) {
        static const QRegularExpression wait(QStringLiteral("obtida em (\\d+) ms"));
        // Bounds the waits that are logged without asking for one: a run whose log has no such
        // line passes.
        for (const QString &line : lines) {
            if (const QRegularExpressionMatch m = wait.match(line); m.hasMatch()) {
                EXPECT_GE(m.captured(1).toInt(), 100) << line.toStdString();
            }
        }
    }
}

// The last row sets the two switches against each other: the environment's "kiv=false" silences
// what the host folder's file turns on.
INSTANTIATE_TEST_SUITE_P(
    Host, HostLog,
    ::testing::Values(LogCase{"OffByDefault", nullptr, nullptr, false},
                      LogCase{"Rules", "kiv=true", nullptr, true},
                      LogCase{"HostFolderFile", nullptr, "kiv=true\n", true},
                      LogCase{"RulesHaveTheLastWord", "kiv=false", "kiv=true\n", false}),
    [](const auto &info) { return std::string(info.param.name); });

// One command line that the host must answer by itself, with the exit code and the text expected.
struct LineCase
{
    const char *name;
    QStringList args;
    int exitCode;
    const char *output; ///< what standard output starts with (0), or standard error's one line (2)
};

class HostLine : public ::testing::TestWithParam<LineCase> {};

// Help, version and usage errors: nothing is loaded, no board opens, no database is touched, with
// or without a screen.
TEST_P(HostLine, AnsweredBeforeTheBoard)
{
    const LineCase c = GetParam();
    ASSERT_FALSE(hostProgram().isEmpty());
    QTemporaryDir host;
    // The register's files are complete, so a board could get past them if the command line were
    // not answered first. kiv.db and board.png do not exist yet; either one found afterwards was
    // made by the host.
    writeHostFiles(host.path(), QStringLiteral("001"));
    const QString database = host.filePath(QStringLiteral("kiv.db"));
    const QString png = host.filePath(QStringLiteral("board.png"));
    for (const bool screen : {false, true}) {
        SCOPED_TRACE(screen ? "offscreen" : "no screen");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KIV_HOST_DIR"), host.path());
        env.insert(QStringLiteral("KIV_CONEXAO"), QStringLiteral("Provider=SQLite;Data Source=") + database);
        // Without these variables the first round has no display to open, so it passes only if the
        // answer needs none. The second round adds Qt's offscreen platform.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "KIV_MODULE"})
            env.remove(QString::fromLatin1(name));
        if (screen)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The rows are built before the temporary folder exists, so the picture's real path is put
        // into a copy of their arguments here. It is the path whose absence is checked at the end
        // of the round.
        QStringList args = c.args;
        args.replaceInStrings(QStringLiteral("BOARD.png"), png);
        const ProgramRun run = runProgram(hostProgram(), args, env, {}, 60000);
        const QString &out = run.out;
        const QString &err = run.err;
        EXPECT_EQ(run.code, c.exitCode) << run.describe();
        if (c.exitCode == 0) {
            EXPECT_TRUE(out.startsWith(QString::fromUtf8(c.output))) << out.toStdString();
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        } else {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
            // The reason is followed on the same line by the usage. The argument "quadro" gives
            // "kiv-host: argumento a mais: quadro; uso: kiv-host" and the options; the single
            // newline counted next shows that nothing else was printed.
            EXPECT_TRUE(err.startsWith(QStringLiteral("kiv-host: ") + QString::fromUtf8(c.output)
                                       + QStringLiteral("; uso: kiv-host [--snapshot ARQUIVO.png] [--ajustar-tela]")))
                << err.toStdString();
            EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(database));
        EXPECT_FALSE(QFileInfo::exists(png));
    }
}

// Two rows pass a valid --snapshot beside something else: --help still answers with 0, and the
// unknown -x still fails with 2, both without making the picture.
INSTANTIATE_TEST_SUITE_P(
    Host, HostLine,
    ::testing::Values(LineCase{"Help", {"--help"}, 0, "uso: kiv-host [--snapshot ARQUIVO.png] [--ajustar-tela]\n"},
                      LineCase{"ShortHelp", {"-h"}, 0, "uso: kiv-host "},
                      LineCase{"HelpWinsOverTheSnapshot", {"--snapshot", "BOARD.png", "--help"}, 0, "uso: kiv-host "},
                      LineCase{"Version", {"--version"}, 0, "kiv-host " KIV_VERSION "\n"},
                      LineCase{"UnknownOption", {"--tela-cheia"}, 2, "opção desconhecida: --tela-cheia"},
                      LineCase{"SnapshotWithoutFile", {"--snapshot"}, 2, "falta o valor de --snapshot"},
                      LineCase{"FlagWithValue", {"--ajustar-tela=sim"}, 2, "--ajustar-tela não leva valor"},
                      LineCase{"Argument", {"quadro"}, 2, "argumento a mais: quadro"},
                      LineCase{"UnknownBesidesSnapshot", {"--snapshot", "BOARD.png", "-x"}, 2, "opção desconhecida: -x"}),
    [](const auto &info) { return std::string(info.param.name); });

// A plain TEST can share the name HostEntry with the parameterised tests because those are
// registered under the prefix "Host/".
TEST(HostEntry, ModuleThatCannotBeLoadedIsReported)
{
    ASSERT_FALSE(hostProgram().isEmpty());
    QTemporaryDir host;
    const HostRun run = runHost(host.path(), QStringLiteral("Provider=SQLite;Data Source=") + host.filePath("kiv.db"),
                                {}, host.filePath(QStringLiteral("libNaoExiste.so")));
    // 2 sets a module that did not load apart from a board that failed to start, which ends with 1
    // in the cases above.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(QStringLiteral("Pkg_Ovt05200"))) << run.err.toStdString();
}

} // namespace
