// The service functions on the command line, so that support staff can see what the board sees.
#include "AdminCommand.h"
#include "PacketCsv.h"

#include "data_service/ServiceFunctions.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/db/ConnectionSecrets.h"
#include "platform/dataset/ClientDataSet.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"
#include "support/StatusPedido.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using Support::ServiceResult;

namespace {

// Returns 1 so that a caller can print a failure and end with its exit code in one statement.
int fail(const QString &text)
{
    // a connection string a driver echoes keeps its password hidden, whatever produced the text
    adminErr() << Platform::withoutPasswords(text) << Qt::endl;
    return 1;
}

/// Packet as CSV on stdout, the empty value as nothing, a failure text on stderr with exit 1.
int report(const ServiceResult &result)
{
    if (result.isFailure())
        return fail(result.failureText());
    if (result.isPacket())
        adminOut() << PacketCsv::write(result.packet());
    adminOut().flush();
    return 0;
}

/// Runs a command body; a failure it raises (a failed connection, a bad input) ends it with exit 1.
int guarded(const std::function<int()> &body)
{
    // Handlers are tried in order, so the database failure comes first and gets the board's
    // wording before the general ones can take it. AdminArgs::UsageError derives from none of
    // these types, so one raised inside body passes through to run() and still exits 2.
    try {
        return body();
    } catch (const Platform::DatabaseFailure &failure) {
        // In the words the board would show it (verifPedido passes its failure on raw).
        return fail(Support::ADOExceptionMessage(failure, Srv_Ovt05200::ensureDataModule().adcControlePedido, {}));
    } catch (const Platform::Failure &failure) {
        return fail(failure.message());
    } catch (const std::exception &failure) {
        return fail(QString::fromUtf8(failure.what()));
    }
}

/// The rows of cdsTimerPed from CSV: CDFILIAL,NRPEDIDOKIV,QTTEMPOPEDKIV, header row optional.
Platform::DataPacket timerRows(const QString &csv)
{
    // Runs in three steps: drop blank records, settle which CSV column feeds which field, then
    // copy the values. A problem throws, so the caller gets a full packet or none.
    static const QStringList names = {QStringLiteral("CDFILIAL"), QStringLiteral("NRPEDIDOKIV"),
                                      QStringLiteral("QTTEMPOPEDKIV")};
    QList<QStringList> records = PacketCsv::read(csv);
    // Records with a single blank field go first, so one ahead of the header does not hide it. The
    // record numbers in messages count what is left, without the header.
    records.removeIf([](const QStringList &r) { return r.size() == 1 && r.first().trimmed().isEmpty(); });

    // order[c] is the CSV position of names[c]; without a header the positions are 0, 1, 2. The
    // header QTTEMPOPEDKIV,CDFILIAL,NRPEDIDOKIV gives 1, 2, 0.
    QList<int> order = {0, 1, 2};
    auto isName = [&](const QString &field) {
        return std::any_of(names.begin(), names.end(), [&](const QString &name) {
            return field.trimmed().compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    // One recognised name is enough to make the first record a header, and then all three columns
    // must be in it; a header of CDFILIAL,NRPEDIDOKIV throws for QTTEMPOPEDKIV.
    if (!records.isEmpty() && std::any_of(records.first().begin(), records.first().end(), isName)) {
        const QStringList header = records.takeFirst();
        for (int c = 0; c < names.size(); ++c) {
            order[c] = -1;
            // The search does not stop at a match, so a name given twice takes its last position;
            // case and outer spaces do not matter, and columns with other names are ignored.
            for (int h = 0; h < header.size(); ++h)
                if (header[h].trimmed().compare(names[c], Qt::CaseInsensitive) == 0)
                    order[c] = h;
            if (order[c] < 0)
                throw Platform::Failure(QStringLiteral("CSV sem a coluna %1.").arg(names[c]));
        }
    }

    Platform::DataPacket packet;
    for (const QString &name : names)
        packet.columns.append({name, Platform::FieldType::String, 1});
    for (int r = 0; r < records.size(); ++r) {
        const QStringList &record = records[r];
        QVariantList row;
        for (int c = 0; c < names.size(); ++c) {
            // Checks the position needed, not the record's length: extra fields are ignored. With
            // order 1, 2, 0 a record of two fields passes for CDFILIAL and throws at NRPEDIDOKIV,
            // because 2 >= 2.
            if (order[c] >= record.size())
                throw Platform::Failure(QStringLiteral("CSV: o registro %1 tem %2 campos, esperados %3.")
                                            .arg(r + 1).arg(record.size()).arg(names.size()));
            const QString value = record[order[c]].trimmed();
            // Sizes start at 1 and grow to the longest value: the values "1" and "0001" leave
            // CDFILIAL at 4.
            packet.columns[c].size = qMax(packet.columns[c].size, int(value.size()));
            row << value;
        }
        packet.rows << row;
    }
    return packet;
}

QString readStandardInput()
{
    QFile input;
    // Takes the standard input as the C library opened it and reads up to its end, so the command
    // waits until the input is closed.
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw Platform::Failure(QStringLiteral("Não foi possível ler a entrada padrão."));
    return QString::fromUtf8(input.readAll());
}

using Command = AdminCommand;

const AdminCommand getPedidoCommand(
    {.name = "getPedido",
     .summary = "importa as vendas pendentes e mostra os pedidos do caixa",
     .options = {{"filial", "a filial do caixa", Command::Text, "F", Command::Required},
                 {"caixa", "o caixa; o setor de produção é o dele", Command::Text, "C", Command::Required},
                 {"data", "o dia da importação (e os dois antes); sem ela, hoje", Command::Date, "AAAA-MM-DD"}}},
    [](const AdminArgs &args) {
        const QString filial = args.value(QStringLiteral("filial"));
        const QString caixa = args.value(QStringLiteral("caixa"));
        const QDate data = args.date(QStringLiteral("data"), Support::Clock::now().date());
        return guarded([&] {
            QString stCdSetor;
            return report(Srv_Ovt05200::getPedido(stCdSetor, filial, caixa, data));
        });
    });

const AdminCommand verifPedidoCommand(
    {.name = "verifPedido",
     .summary = "true quando nenhum pedido da filial tem a chave",
     .arguments = {{"FILIAL", "a filial"}, {"CHAVE", "a chave do pedido (DSCHAVEPEDKIV)"}}},
    [](const AdminArgs &args) {
        const QStringList &words = args.arguments();
        // The answer is in the text: false also exits 0, and exit 1 is left for failures.
        return guarded([&] {
            adminOut() << (Srv_Ovt05200::verifPedido(words[0], words[1]) ? "true" : "false") << Qt::endl;
            return 0;
        });
    });

/// The values setUpdStatusVenda stores, checked before anything runs: a status outside the five
/// codes or a time that is not HHMMSS would take the order off every list.
void checkOrderNumber(const AdminArgs &args, const QString &pedido)
{
    // One to ten ASCII digits: 42 passes; -1, 4a and an empty word do not.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,10}$"));
    if (!number.match(pedido).hasMatch())
        args.usageError(QStringLiteral("PEDIDO deve ser o número do pedido, só algarismos, não \"%1\"").arg(pedido));
}

void checkStatusValues(const AdminArgs &args)
{
    // words[0] to words[3] exist here because AdminArgs has already counted the required
    // arguments.
    const QStringList &words = args.arguments();
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,10}$"));
    checkOrderNumber(args, words[1]);
    if (!Support::statusPedido(words[2]))
        args.usageError(QStringLiteral("SITUACAO deve ser 1, 2, 3, 4 ou 5, não \"%1\"").arg(words[2]));
    // Two digits for hours, 00 to 99, then minutes and seconds up to 59: 001500 passes, 006000 and
    // 1500 do not.
    static const QRegularExpression time(QStringLiteral("^[0-9]{2}[0-5][0-9][0-5][0-9]$"));
    if (!time.match(words[3]).hasMatch())
        args.usageError(QStringLiteral("TEMPO deve ser o tempo decorrido HHMMSS (001500 para 15 minutos), não \"%1\"")
                            .arg(words[3]));
    if (words.size() > 4 && !number.match(words[4]).hasMatch())
        args.usageError(QStringLiteral("ITEM deve ser o número do item, só algarismos, não \"%1\"").arg(words[4]));
}

const AdminCommand setUpdStatusVendaCommand(
    {.name = "setUpdStatusVenda",
     .summary = "grava a situação e o tempo de um pedido; com ITEM, como o cozinheiro: só se nenhum item depois "
                "de ITEM entrou no pedido",
     .arguments = {{"FILIAL", "a filial"}, {"PEDIDO", "o número do pedido"},
                   {"SITUACAO", "1 em andamento, 2 em espera, 3 atrasado, 4 finalizado, 5 atenção"},
                   {"TEMPO", "o tempo decorrido, HHMMSS"},
                   {"ITEM", "o último item do pedido que o quadro mostrou", Command::Optional}},
     .check = checkStatusValues},
    [](const AdminArgs &args) {
        const QStringList &words = args.arguments();
        const QString notThere = QStringLiteral("kiv-admin: o pedido %1 da filial %2 não existe ou já está finalizado; "
                                                "nada foi gravado")
                                     .arg(words[1], words[0]);
        return guarded([&] {
            // Four words leave ITEM absent, passed as nullopt rather than as an empty string, so
            // the service can tell "no condition" from an item number.
            const std::optional<QString> item = words.size() < 5 ? std::nullopt : std::optional<QString>(words[4]);
            const Srv_Ovt05200::ResultadoStatus r =
                Srv_Ovt05200::setUpdStatusVenda(words[0], words[1], words[2], words[3], item);
            // report() runs first: when it has already printed a failure, code is 1 and the
            // outcome is not examined, so one run gives a single error message.
            const int code = report(r);
            // A call that did not fail can still have written nothing. An order missing from the
            // board exits 1, whereas new items after ITEM give a notice on standard output and
            // keep exit 0.
            if (code == 0 && r.alteracao() == Srv_Ovt05200::Alteracao::ForaDoQuadro)
                return fail(notThere);
            if (code == 0 && r.alteracao() == Srv_Ovt05200::Alteracao::NovosItens)
                adminOut() << "novos itens depois do item " << words[4] << ": nada gravado" << Qt::endl;
            return code;
        });
    });

const AdminCommand getIdPagoCommand(
    {.name = "getIdPago",
     .summary = "S quando a comanda foi paga no caixa, senão N",
     .arguments = {{"FILIAL", "a filial"}, {"NRCOMANDA", "o número da comanda"}, {"DSCOMANDA", "a descrição da comanda"}}},
    [](const AdminArgs &args) {
        const QStringList &words = args.arguments();
        return guarded([&] {
            const QString answer = Srv_Ovt05200::getIdPago(words[0], words[1], words[2]);
            // The function returns one string for both cases, so whatever is neither S nor N is
            // taken as the failure text and exits 1.
            if (answer != QLatin1String("S") && answer != QLatin1String("N"))
                return fail(answer);
            adminOut() << answer << Qt::endl;
            return 0;
        });
    });

const AdminCommand gravaTimerCommand(
    {.name = "GravaTimer",
     .summary = "grava os tempos lidos em CSV da entrada padrão (CDFILIAL,NRPEDIDOKIV,QTTEMPOPEDKIV)"},
    [](const AdminArgs &) {
        return guarded([&] {
            Platform::ClientDataSet cdsTimerPed;
            // The whole input is parsed before the service is called, so a bad record ends the
            // command with no times written.
            cdsTimerPed.loadPacket(timerRows(readStandardInput()));
            const bool written = Srv_Ovt05200::GravaTimer(cdsTimerPed);
            // A false appears on standard output as the answer and also brings a line on standard
            // error and exit 1, unlike verifPedido's false.
            adminOut() << (written ? "true" : "false") << Qt::endl;
            if (!written)
                adminErr() << "GravaTimer: os tempos não foram todos gravados." << Qt::endl;
            return written ? 0 : 1;
        });
    });

const AdminCommand getPedidoFinalizadoCommand(
    {.name = "getPedidoFinalizado",
     .summary = "lista os últimos pedidos finalizados da filial",
     .arguments = {{"FILIAL", "a filial"}}},
    [](const AdminArgs &args) {
        const QStringList &words = args.arguments();
        // words is captured by reference, which holds because guarded runs the body before it
        // returns.
        return guarded([&] { return report(Srv_Ovt05200::getPedidoFinalizado(words[0])); });
    });

const AdminCommand setStatusPedidoRecCommand(
    {.name = "setStatusPedidoRec",
     .summary = "traz de volta um pedido finalizado da filial",
     .arguments = {{"FILIAL", "a filial"}, {"PEDIDO", "o número do pedido"}},
     .check = [](const AdminArgs &args) { checkOrderNumber(args, args.arguments()[1]); }},
    [](const AdminArgs &args) {
        const QStringList &words = args.arguments();
        return guarded([&] {
            // The call reports through this flag whether an order was brought back. Success with
            // the flag still false means nothing matched, which ends as exit 1 instead of a silent
            // 0.
            bool boAlterado = false;
            const int code = report(Srv_Ovt05200::setStatusPedidoRec(words[0], words[1], boAlterado));
            if (code == 0 && !boAlterado)
                return fail(QStringLiteral("kiv-admin: o pedido %1 da filial %2 não existe ou não está finalizado; nada "
                                           "foi gravado")
                                .arg(words[1], words[0]));
            return code;
        });
    });

const AdminCommand getPromCombinadaCommand(
    {.name = "getPromCombinada",
     .summary = "lista os componentes dos itens de comanda dos pedidos abertos da filial",
     .options = {{"filial", "a filial", Command::Text, "F", Command::Required}}},
    [](const AdminArgs &args) {
        // AdminArgs refuses an empty required option, so filial has text here.
        const QString filial = args.value(QStringLiteral("filial"));
        return guarded([&] { return report(Srv_Ovt05200::getPromCombinada(filial)); });
    });

const AdminCommand getProdCombinadoCommand(
    {.name = "getProdCombinado",
     .summary = "lista os componentes das vendas recentes da filial",
     .options = {{"filial", "a filial", Command::Text, "F", Command::Required}}},
    [](const AdminArgs &args) {
        QString filial = args.value(QStringLiteral("filial"));
        return guarded([&] { return report(Srv_Ovt05200::getProdCombinado(filial)); });
    });

const AdminCommand setFinalizaPedidosCommand(
    {.name = "setFinalizaPedidos",
     .summary = "retira do quadro os pedidos da filial e do setor, guardados no histórico do relatório",
     .arguments = {{"FILIAL", "a filial"}, {"SETOR", "o setor; sem ele, os pedidos de todos os setores", Command::Optional}},
     .options = {{"caixa", "o caixa do quadro que finaliza, gravado no histórico; sem ele, nenhum", Command::Text, "C"}}},
    [](const AdminArgs &args) {
        const QStringList &words = args.arguments();
        const QString caixa = args.value(QStringLiteral("caixa"));
        // value(1) gives an empty string when SETOR was left out, where words[1] would read past
        // the end of the list; caixa is likewise empty without --caixa.
        return guarded([&] { return report(Srv_Ovt05200::setFinalizaPedidos(words[0], words.value(1), caixa)); });
    });

} // namespace
