// kiv-admin verificar: what a board of this host folder needs, checked one by one, in the words
// a technician acts on. The kiosk's unit runs it before the board.
#include "AdminCommand.h"
#include "BoardGrants.h"

#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/db/ConnectionSecrets.h"
#include "platform/db/Query.h"
#include "support/ConnectionString.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

/// The findings, one line each: "ok" or "falha", then what was looked at and what to do.
class Findings
{
public:
    void ok(const QString &text) { adminOut() << "ok     " << text << '\n'; }
    // Prints the problem and counts it. The count decides the command's exit code, so a problem
    // reported by any other route would leave verificar ending with 0.
    void fail(const QString &text)
    {
        // one line each: the database's words may hold a line break before their code
        adminOut() << "FALHA  " << QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
        ++m_failures;
    }
    int failures() const { return m_failures; }

private:
    int m_failures = 0;
};

// Writes permissions as the three octal digits a technician knows from chmod: read 4, write 2 and
// execute 1 are added up for owner, group and others. Read and write for the owner plus read for
// the group gives "640".
QString modeText(QFileDevice::Permissions p)
{
    const auto digit = [&](QFileDevice::Permission r, QFileDevice::Permission w, QFileDevice::Permission x) {
        return QString::number((p & r ? 4 : 0) + (p & w ? 2 : 0) + (p & x ? 1 : 0));
    };
    return digit(QFileDevice::ReadOwner, QFileDevice::WriteOwner, QFileDevice::ExeOwner)
         + digit(QFileDevice::ReadGroup, QFileDevice::WriteGroup, QFileDevice::ExeGroup)
         + digit(QFileDevice::ReadOther, QFileDevice::WriteOther, QFileDevice::ExeOther);
}

/// The connection file (or what stands in for it); false when no store can be reached from it.
bool checkConnectionFile(Findings &findings, const QDir &folder)
{
    // The sources are tried in order of precedence: a non-empty KIV_CONEXAO hides the file, and
    // the file hides kiv.db. When none of them is found nothing is printed here, and missingStore
    // below has the last word.
    if (!qEnvironmentVariableIsEmpty("KIV_CONEXAO")) {
        findings.ok(QStringLiteral("conexão: dada por --conexao ou KIV_CONEXAO (o KIVCONEXAO.TXT não é lido)"));
    } else if (const QFileInfo file(folder.filePath(QStringLiteral("KIVCONEXAO.TXT"))); file.exists()) {
        // The call is made for its checks alone and its result is dropped: a refusal arrives as an
        // exception, reported with the file's mode and owner so that the cause can be seen.
        try {
            // the file's own rules: its owner, its folder and its mode let nobody else change it,
            // nor read a password in it
            Support::_GetStringConexKiv();
        } catch (const Platform::Failure &f) {
            // The numeric owner id stands in when the system has no name for it.
            findings.fail(QStringLiteral("%1 (modo %2, dono %3): %4")
                              .arg(file.absoluteFilePath(), modeText(file.permissions()),
                                   file.owner().isEmpty() ? QString::number(file.ownerId()) : file.owner(), f.message()));
            return false;
        }
        findings.ok(QStringLiteral("arquivo de conexão %1: modo %2, dono %3")
                        .arg(file.absoluteFilePath(), modeText(file.permissions()), file.owner()));
    } else if (QFileInfo::exists(folder.filePath(QStringLiteral("kiv.db")))) {
        findings.ok(QStringLiteral("conexão: sem KIVCONEXAO.TXT, o banco é o kiv.db da pasta do sistema"));
    }
    // Runs for each source that got this far, because a well-formed setting can still point to a
    // store that is not there. False makes verificar skip the database checks.
    if (const QString missing = Support::missingStore(); !missing.isEmpty()) {
        findings.fail(missing);
        return false;
    }
    return true;
}

/// The tables the board reads and writes, and the grants it needs on them.
void checkTables(Findings &findings, Srv_Ovt05200::TrdmControlePedido &rdm)
{
    // Goes through kGrants once, probing each table and then asking about each right. Results are
    // gathered in lists and reported at the end, so one run names the unreadable tables and the
    // denied rights together.
    Platform::Connection &connection = rdm.adcControlePedido;
    QStringList seen, unreadable, missing, denied;
    for (const Grant &grant : kGrants) {
        const QString table = QString::fromLatin1(grant.table);
        // A table may have more than one entry: ITEMVENDA has one for SELECT and one for UPDATE on
        // two columns. seen makes the probe run once for each table.
        if (!seen.contains(table)) {
            seen << table;
            try {
                // the names are this program's own, never outside input
                connection.execute(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
            } catch (const Platform::Failure &f) {
                // Both lists grow together: unreadable holds the bare name for the lookup below,
                // missing the name with the database's words. The connection is then opened again
                // so that the next tables can be probed even if the failure closed it.
                unreadable << table;
                missing << QStringLiteral("%1 (%2)").arg(table, Support::ADOExceptionMessage(f, connection, {}));
                connection.open();
                continue;
            }
        }
        // Catches the later entries of a table whose probe failed. Without it, the UPDATE entry of
        // an unreadable ITEMVENDA would still be queried.
        if (unreadable.contains(table))
            continue;
        for (const QString &right : QString::fromLatin1(grant.rights).split(QStringLiteral(", "))) {
            // A grant without columns becomes a list with one empty name, so the loop below runs
            // once and asks about the whole table. UPDATE on "NRPEDIDOKIV, CDFILIALPED" runs it
            // twice, once for each column.
            const QStringList columns = grant.columns ? QString::fromLatin1(grant.columns).split(QStringLiteral(", "))
                                                      : QStringList{QString()};
            for (const QString &column : columns) {
                // The two queries belong to the data module and are reused on each pass, so the
                // chosen one is closed before it gets new parameters and again once TEM has been
                // read. P_COLUNA is set only for the column query.
                Platform::Query &q = column.isEmpty() ? rdm.adqPermissaoTabela : rdm.adqPermissaoColuna;
                q.close();
                q.setParam(QStringLiteral("P_TABELA"), table);
                q.setParam(QStringLiteral("P_PRIVILEGIO"), right);
                if (!column.isEmpty())
                    q.setParam(QStringLiteral("P_COLUNA"), column);
                q.open();
                const bool has = q.value(QStringLiteral("TEM")).toInt() == 1;
                q.close();
                if (!has)
                    denied << (column.isEmpty() ? QStringLiteral("%1 em %2").arg(right, table)
                                                : QStringLiteral("%1 (%2) em %3").arg(right, column, table));
            }
        }
    }
    // seen holds distinct tables, so the 20 entries of kGrants count as 18 here.
    if (missing.isEmpty())
        findings.ok(QStringLiteral("tabelas: as %1 que o quadro usa estão no banco").arg(seen.size()));
    // The names of the unreadable tables are listed, but only the first one's error is quoted,
    // which keeps the finding to one line.
    if (!unreadable.isEmpty())
        findings.fail((unreadable.size() == 1 ? QStringLiteral("a tabela %1 não pode ser lida (%2)")
                                              : QStringLiteral("as tabelas %1 não podem ser lidas (%2)"))
                          .arg(unreadable.join(QStringLiteral(", ")), missing.first())
                      + QStringLiteral("; crie as tabelas do quadro com kiv-admin schema (ou o script board_*.sql) e "
                                       "dê as permissões de kiv-admin permissoes"));
    // Rights of unreadable tables were never asked about, so the all-clear also requires that no
    // table failed its probe. Denied rights on the readable ones are still reported below.
    if (denied.isEmpty() && missing.isEmpty())
        findings.ok(QStringLiteral("permissões: o usuário do banco pode tudo de que o quadro precisa"));
    if (!denied.isEmpty())
        findings.fail(QStringLiteral("o usuário do banco não tem %1; o dono das tabelas dá as permissões com as "
                                     "instruções de kiv-admin permissoes --papel NOME")
                          .arg(denied.join(QStringLiteral(", "))));
}

/// The register of the parameter file and its sector; empty when the file cannot be read.
struct Register
{
    // Both stay empty unless the parameter file passes its checks; verificar looks at caixa to
    // decide whether a sector can be looked up.
    QString filial, caixa;
};

// Each file must exist, load, have the expected fields and hold a record, in that order, since
// each test relies on the one before. A failed test moves on to the next file, so problems in both
// show up in one run.
Register checkParameterFiles(Findings &findings, const QDir &folder)
{
    Register reg;
    const QList<std::pair<QString, QStringList>> files = {
        {QStringLiteral("PARAMETROSKIV.CDS"),
         {"INCOR1", "INCOR2", "INCOR3", "IDESQUEMA", "CDFILIAL", "CDLOJA", "CDCAIXA", "NMFILIAL", "DSDIRCAD"}},
        {QStringLiteral("Dados/Cadastros/ControleAcess.cds"), {"CDOPERADOR", "NMOPERADOR"}},
    };
    for (const auto &[name, fields] : files) {
        const QString path = QFileInfo(folder.filePath(name)).absoluteFilePath();
        if (!QFileInfo::exists(path)) {
            findings.fail(QStringLiteral("o arquivo %1 não existe; grave-o com kiv-admin parametros").arg(path));
            continue;
        }
        try {
            Platform::ClientDataSet table;
            table.loadFromFile(path);
            // The missing fields are collected first, so one finding names them together. This
            // also has to come before the fieldByName calls below, which count on the fields being
            // there.
            QStringList absent;
            for (const QString &field : fields)
                if (table.findField(field) < 0)
                    absent << field;
            if (!absent.isEmpty()) {
                findings.fail(QStringLiteral("o arquivo %1 não tem %2; grave-o de novo com kiv-admin parametros")
                                  .arg(path, absent.join(QStringLiteral(", "))));
                continue;
            }
            // Being at the end right after first() means the table has no record.
            table.first();
            if (table.eof()) {
                findings.fail(QStringLiteral("o arquivo %1 não tem registro; grave-o de novo com kiv-admin parametros").arg(path));
                continue;
            }
            // The expected field list tells the two files apart: only the parameter file's list
            // has CDCAIXA, so only that file fills reg.
            if (fields.contains(QStringLiteral("CDCAIXA"))) {
                reg.filial = table.fieldByName(QStringLiteral("CDFILIAL")).asString();
                reg.caixa = table.fieldByName(QStringLiteral("CDCAIXA")).asString();
                findings.ok(QStringLiteral("arquivo de parâmetros %1: filial %2, caixa %3").arg(path, reg.filial, reg.caixa));
            } else {
                findings.ok(QStringLiteral("arquivo do operador %1: %2")
                                .arg(path, table.fieldByName(QStringLiteral("NMOPERADOR")).asString()));
            }
        } catch (const Platform::Failure &f) {
            // An unreadable file becomes a finding instead of ending the command, and the loop
            // goes on to the next one.
            findings.fail(QStringLiteral("o arquivo %1 não pode ser lido: %2").arg(path, f.message()));
        }
    }
    return reg;
}

// Looks up the register's production sector and keeps two problems apart, since they are mended in
// different ways: no row means the register is not in CAIXA, while a row with a blank sector means
// its record is incomplete.
void checkSector(Findings &findings, Srv_Ovt05200::TrdmControlePedido &rdm, const Register &reg)
{
    Platform::Query &q = rdm.adqBuscaSetor;
    q.close();
    q.setParam(QStringLiteral("P_CDFILIAL"), reg.filial);
    q.setParam(QStringLiteral("P_CDCAIXA"), reg.caixa);
    q.open();
    const bool found = !q.eof();
    // The value is read only when a row exists, and before close(). Trimming makes a sector of
    // nothing but spaces count as blank.
    const QString setor = found ? q.value(QStringLiteral("CDSETOR")).toString().trimmed() : QString();
    q.close();
    if (!found)
        findings.fail(QStringLiteral("o caixa %1 da filial %2 não está cadastrado no banco (tabela CAIXA)").arg(reg.caixa, reg.filial));
    else if (setor.isEmpty())
        findings.fail(QStringLiteral("o caixa %1 da filial %2 não tem setor de produção (CAIXA.CDSETOR): informe-o no "
                                     "cadastro de caixa")
                          .arg(reg.caixa, reg.filial));
    else
        findings.ok(QStringLiteral("caixa %1 da filial %2: setor de produção %3").arg(reg.caixa, reg.filial, setor));
}

// Checks that the board's user can write to the system folder and, if KIVLOG.INI exists, can read
// it. A missing KIVLOG.INI is fine, because the default rules then apply; only one that exists and
// cannot be read is a problem.
void checkLogAndFolder(Findings &findings, const QDir &folder)
{
    const QFileInfo dir(folder.path());
    if (!dir.isDir() || !dir.isWritable())
        findings.fail(QStringLiteral("a pasta do sistema %1 não pode ser gravada pelo usuário do quadro").arg(dir.absoluteFilePath()));
    else
        findings.ok(QStringLiteral("pasta do sistema %1").arg(dir.absoluteFilePath()));
    const QFileInfo log(folder.filePath(QStringLiteral("KIVLOG.INI")));
    if (!log.exists())
        findings.ok(QStringLiteral("registro de suporte: o padrão (sem KIVLOG.INI)"));
    else if (!log.isReadable())
        findings.fail(QStringLiteral("%1 não pode ser lido pelo usuário do quadro").arg(log.absoluteFilePath()));
    else
        findings.ok(QStringLiteral("registro de suporte: regras de %1").arg(log.absoluteFilePath()));
}

const AdminCommand verificar(
    {.name = "verificar",
     .summary = "confere a instalação do quadro: arquivo de conexão, banco, tabelas e permissões, setor do caixa, "
                "arquivos de parâmetros e pasta; sai com 1 quando algo está errado",
     .database = AdminCommand::Database::Checks},
    [](const AdminArgs &) {
        // The folder and the parameter files come first because they need no database: their
        // findings are printed even when the connection turns out to be unusable.
        Findings findings;
        const QDir folder(Support::hostFolder());
        checkLogAndFolder(findings, folder);
        const Register reg = checkParameterFiles(findings, folder);
        // A false result has already been counted as a problem, so skipping the database checks
        // cannot turn the run into a success.
        if (checkConnectionFile(findings, folder)) {
            Srv_Ovt05200::TrdmControlePedido &rdm = Srv_Ovt05200::ensureDataModule();
            Platform::Connection &connection = rdm.adcControlePedido;
            // A failure while opening or querying becomes one more finding, so the total below is
            // still printed. Checks left after the failing one are not run.
            try {
                connection.open();
                const Platform::Connection::Settings &s = connection.settings();
                // Without a host only the database name is shown, as for a SQLite file. Otherwise
                // the host, port and user are added; the password is left out. Each later arg()
                // fills the lowest number left: the port takes %3 and the user %4.
                findings.ok(s.host.isEmpty() ? QStringLiteral("conexão com o banco %1").arg(s.databaseName)
                                             : QStringLiteral("conexão com o banco %1 em %2:%3 como %4")
                                                   .arg(s.databaseName, s.host).arg(s.port).arg(s.user));
                checkTables(findings, rdm);
                // With no register read from the parameter file there is nothing to look up.
                if (!reg.caixa.isEmpty())
                    checkSector(findings, rdm, reg);
            } catch (const Platform::Failure &f) {
                findings.fail(QStringLiteral("banco de dados: %1").arg(Support::ADOExceptionMessage(f, connection, {})));
            }
        }
        // The exit code follows the count of failures: 0 only when there were none, so whatever
        // runs this before the board can stop on a 1.
        if (findings.failures() == 0) {
            adminOut() << "Tudo certo: o quadro pode abrir." << Qt::endl;
            return 0;
        }
        adminOut() << (findings.failures() == 1 ? QStringLiteral("1 problema encontrado.")
                                                : QStringLiteral("%1 problemas encontrados.").arg(findings.failures()))
                   << Qt::endl;
        return 1;
    });

} // namespace
