// The service functions on the command line, so that support staff can see what the board sees.
#include "AdminCommand.h"
#include "PacketCsv.h"

#include "data_service/ServiceFunctions.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/dataset/ClientDataSet.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>

using Support::ServiceResult;

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

/// --conexao replaces the connection string the data module fetches before it connects.
void useConnection(const QStringList &args)
{
    const QString conexao = adminOption(args, QStringLiteral("conexao"));
    if (!conexao.isEmpty())
        qputenv("KIV_CONEXAO", conexao.toUtf8());
}

/// A failure text with the password of the connection string blanked out, whatever produced it.
QString safeText(QString text)
{
    try {
        const QString password = Support::parseConnectionString(Support::_GetStringConexKiv()).password;
        if (!password.isEmpty())
            text.replace(password, QStringLiteral("***"));
    } catch (...) {
        // An unreadable connection string leaves nothing to blank out.
    }
    return text;
}

int fail(const QString &text)
{
    err() << safeText(text) << Qt::endl;
    return 1;
}

int usage(const char *synopsis)
{
    err() << "uso: kiv-admin " << synopsis << Qt::endl;
    return 2;
}

/// Packet as CSV on stdout, the empty value as nothing, a failure text on stderr with exit 1.
int report(const ServiceResult &result)
{
    if (result.isFailure())
        return fail(result.failureText());
    if (result.isPacket())
        out() << PacketCsv::write(result.packet());
    out().flush();
    return 0;
}

/// Runs a command body; a failure it raises (a failed connection, a bad input) ends it with exit 1.
int guarded(const std::function<int()> &body)
{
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
    static const QStringList names = {QStringLiteral("CDFILIAL"), QStringLiteral("NRPEDIDOKIV"),
                                      QStringLiteral("QTTEMPOPEDKIV")};
    QList<QStringList> records = PacketCsv::read(csv);
    records.removeIf([](const QStringList &r) { return r.size() == 1 && r.first().trimmed().isEmpty(); });

    QList<int> order = {0, 1, 2};
    auto isName = [&](const QString &field) {
        return std::any_of(names.begin(), names.end(), [&](const QString &name) {
            return field.trimmed().compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    if (!records.isEmpty() && std::any_of(records.first().begin(), records.first().end(), isName)) {
        const QStringList header = records.takeFirst();
        for (int c = 0; c < names.size(); ++c) {
            order[c] = -1;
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
            if (order[c] >= record.size())
                throw Platform::Failure(QStringLiteral("CSV: o registro %1 tem %2 campos, esperados %3.")
                                            .arg(r + 1).arg(record.size()).arg(names.size()));
            const QString value = record[order[c]].trimmed();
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
    if (!input.open(stdin, QIODevice::ReadOnly))
        throw Platform::Failure(QStringLiteral("Não foi possível ler a entrada padrão."));
    return QString::fromUtf8(input.readAll());
}

const AdminCommand getPedidoCommand(
    "getPedido", "importa as vendas pendentes e mostra os pedidos do caixa (--filial F --caixa C [--data AAAA-MM-DD])",
    [](const QStringList &args) {
        const QString filial = adminOption(args, QStringLiteral("filial"));
        const QString caixa = adminOption(args, QStringLiteral("caixa"));
        const QString dataText = adminOption(args, QStringLiteral("data"));
        const char *synopsis = "getPedido --filial F --caixa C [--data AAAA-MM-DD] [--conexao S]";
        if (filial.isEmpty() || caixa.isEmpty())
            return usage(synopsis);
        QDate data = Support::Clock::now().date();
        if (!dataText.isEmpty()) {
            data = QDate::fromString(dataText, Qt::ISODate);
            if (!data.isValid())
                return usage(synopsis);
        }
        useConnection(args);
        return guarded([&] {
            QString stCdSetor;
            ServiceResult result;
            try {
                result = Srv_Ovt05200::getPedido(stCdSetor, filial, caixa, data);
            } catch (...) {
                err() << "stCdSetor=" << stCdSetor << Qt::endl;
                throw;
            }
            err() << "stCdSetor=" << stCdSetor << Qt::endl;
            return report(result);
        });
    });

const AdminCommand verifPedidoCommand(
    "verifPedido", "true quando nenhum pedido da filial tem a chave (FILIAL CHAVE)",
    [](const QStringList &args) {
        const QStringList words = adminPositional(args);
        if (words.size() != 2)
            return usage("verifPedido FILIAL CHAVE [--conexao S]");
        useConnection(args);
        return guarded([&] {
            out() << (Srv_Ovt05200::verifPedido(words[0], words[1]) ? "true" : "false") << Qt::endl;
            return 0;
        });
    });

const AdminCommand setUpdStatusVendaCommand(
    "setUpdStatusVenda",
    "grava situação e tempo de um pedido (FILIAL PEDIDO SITUACAO TEMPO [ITEM]); com ITEM, como o cozinheiro: "
    "só se nenhum item depois de ITEM entrou no pedido",
    [](const QStringList &args) {
        const QStringList words = adminPositional(args);
        if (words.size() != 4 && words.size() != 5)
            return usage("setUpdStatusVenda FILIAL PEDIDO SITUACAO TEMPO [ITEM] [--conexao S]");
        useConnection(args);
        return guarded([&] {
            if (words.size() == 4)
                return report(Srv_Ovt05200::setUpdStatusVenda(words[0], words[1], words[2], words[3]));
            bool boNovosItens = false;
            const int code = report(Srv_Ovt05200::setUpdStatusVenda(words[0], words[1], words[2], words[3], words[4],
                                                                    boNovosItens));
            if (code == 0 && boNovosItens)
                out() << "novos itens depois do item " << words[4] << ": nada gravado" << Qt::endl;
            return code;
        });
    });

const AdminCommand getIdPagoCommand(
    "getIdPago", "S quando a comanda foi paga no caixa, senão N (FILIAL NRCOMANDA DSCOMANDA)",
    [](const QStringList &args) {
        const QStringList words = adminPositional(args);
        if (words.size() != 3)
            return usage("getIdPago FILIAL NRCOMANDA DSCOMANDA [--conexao S]");
        useConnection(args);
        return guarded([&] {
            const QString answer = Srv_Ovt05200::getIdPago(words[0], words[1], words[2]);
            if (answer != QLatin1String("S") && answer != QLatin1String("N"))
                return fail(answer);
            out() << answer << Qt::endl;
            return 0;
        });
    });

const AdminCommand gravaTimerCommand(
    "GravaTimer", "grava os tempos lidos em CSV da entrada padrão (CDFILIAL,NRPEDIDOKIV,QTTEMPOPEDKIV)",
    [](const QStringList &args) {
        if (!adminPositional(args).isEmpty())
            return usage("GravaTimer [--conexao S] < tempos.csv");
        useConnection(args);
        return guarded([&] {
            Platform::ClientDataSet cdsTimerPed;
            cdsTimerPed.loadPacket(timerRows(readStandardInput()));
            const bool written = Srv_Ovt05200::GravaTimer(cdsTimerPed);
            out() << (written ? "true" : "false") << Qt::endl;
            if (!written)
                err() << "GravaTimer: os tempos não foram todos gravados." << Qt::endl;
            return written ? 0 : 1;
        });
    });

const AdminCommand getPedidoFinalizadoCommand(
    "getPedidoFinalizado", "lista os últimos pedidos finalizados da filial (FILIAL)",
    [](const QStringList &args) {
        const QStringList words = adminPositional(args);
        if (words.size() != 1)
            return usage("getPedidoFinalizado FILIAL [--conexao S]");
        useConnection(args);
        return guarded([&] { return report(Srv_Ovt05200::getPedidoFinalizado(words[0])); });
    });

const AdminCommand setStatusPedidoRecCommand(
    "setStatusPedidoRec", "traz de volta um pedido finalizado da filial (FILIAL PEDIDO)",
    [](const QStringList &args) {
        const QStringList words = adminPositional(args);
        if (words.size() != 2)
            return usage("setStatusPedidoRec FILIAL PEDIDO [--conexao S]");
        useConnection(args);
        return guarded([&] { return report(Srv_Ovt05200::setStatusPedidoRec(words[0], words[1])); });
    });

const AdminCommand getPromCombinadaCommand(
    "getPromCombinada", "lista os componentes dos itens de comanda",
    [](const QStringList &args) {
        useConnection(args);
        return guarded([] { return report(Srv_Ovt05200::getPromCombinada()); });
    });

const AdminCommand getProdCombinadoCommand(
    "getProdCombinado", "lista os componentes das vendas recentes da filial (--filial F)",
    [](const QStringList &args) {
        QString filial = adminOption(args, QStringLiteral("filial"));
        if (filial.isEmpty())
            return usage("getProdCombinado --filial F [--conexao S]");
        useConnection(args);
        return guarded([&] { return report(Srv_Ovt05200::getProdCombinado(filial)); });
    });

const AdminCommand setFinalizaPedidosCommand(
    "setFinalizaPedidos",
    "apaga de vez os pedidos da filial e do setor, de todos os setores sem SETOR (FILIAL [SETOR])",
    [](const QStringList &args) {
        const QStringList words = adminPositional(args);
        if (words.size() != 1 && words.size() != 2)
            return usage("setFinalizaPedidos FILIAL [SETOR] [--conexao S]");
        useConnection(args);
        return guarded([&] { return report(Srv_Ovt05200::setFinalizaPedidos(words[0], words.value(1))); });
    });

} // namespace
