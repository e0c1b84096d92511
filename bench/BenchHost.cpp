/*
 * Prepares the surroundings a board expects before it starts: a fresh folder with two one-record
 * data files, two environment variables and a dialog service driven by script. The files are
 * written first, then the variables that point to the folder and the database are set, and the
 * dialog service is installed last. Call it before the code that reads those variables or shows
 * dialogs.
 */
#include "BenchHost.h"

#include "platform/dataset/ClientDataSet.h"
#include "support/DialogService.h"

#include <QDir>

using Platform::ClientDataSet;
using Platform::FieldType;

Support::ScriptedDialogService &setUpBenchHost(const QString &hostDir, const QString &connectionString,
                                               const QString &filial, const QString &loja, const QString &caixa)
{
    // The whole folder is deleted, so it must hold nothing worth keeping. The mkpath after it
    // makes hostDir again along with the subfolders.
    QDir(hostDir).removeRecursively();
    QDir().mkpath(hostDir + QStringLiteral("/Dados/Cadastros"));

    ClientDataSet parametros;
    for (const char *name : {"INCOR1", "INCOR2", "INCOR3"})
        parametros.addFieldDef(QString::fromLatin1(name), FieldType::Integer);
    for (const char *name : {"IDESQUEMA", "CDFILIAL", "CDLOJA", "CDCAIXA", "NMFILIAL", "DSDIRCAD"})
        parametros.addFieldDef(QString::fromLatin1(name), FieldType::String, 60);
    // The field definitions have to be complete before this call, which builds the data set from
    // them; the record is appended after it.
    parametros.createDataSet();
    parametros.append();
    parametros.fieldByName(QStringLiteral("INCOR1")).setAsInteger(1);
    parametros.fieldByName(QStringLiteral("INCOR2")).setAsInteger(2);
    parametros.fieldByName(QStringLiteral("INCOR3")).setAsInteger(3);
    parametros.fieldByName(QStringLiteral("IDESQUEMA")).setAsString(QStringLiteral("1"));
    parametros.fieldByName(QStringLiteral("CDFILIAL")).setAsString(filial);
    parametros.fieldByName(QStringLiteral("CDLOJA")).setAsString(loja);
    parametros.fieldByName(QStringLiteral("CDCAIXA")).setAsString(caixa);
    parametros.fieldByName(QStringLiteral("NMFILIAL")).setAsString(QStringLiteral("Filial Centro"));
    parametros.fieldByName(QStringLiteral("DSDIRCAD")).setAsString(hostDir);
    parametros.post();
    parametros.saveToFile(hostDir + QStringLiteral("/PARAMETROSKIV.CDS"));

    ClientDataSet operador;
    operador.addFieldDef(QStringLiteral("CDOPERADOR"), FieldType::String, 10);
    operador.addFieldDef(QStringLiteral("NMOPERADOR"), FieldType::String, 50);
    operador.createDataSet();
    operador.append();
    operador.fieldByName(QStringLiteral("CDOPERADOR")).setAsString(QStringLiteral("007"));
    operador.fieldByName(QStringLiteral("NMOPERADOR")).setAsString(QStringLiteral("Cozinha"));
    operador.post();
    operador.saveToFile(hostDir + QStringLiteral("/Dados/Cadastros/ControleAcess.cds"));

    qputenv("KIV_HOST_DIR", hostDir.toUtf8());
    qputenv("KIV_CONEXAO", connectionString.toUtf8());
    auto dialogs = std::make_unique<Support::ScriptedDialogService>();
    // The reference is taken before the move, because dialogs must not be used after it. It stays
    // usable only as long as the installed service lives.
    Support::ScriptedDialogService &installed = *dialogs;
    Support::DialogService::install(std::move(dialogs));
    return installed;
}

