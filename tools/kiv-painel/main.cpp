// kiv-painel: the customer pickup screen's server. It reads the branch's customer orders from
// the boards' database and serves a page for a TV ("Em preparo" / "Pronto") and a counter page
// that marks orders handed over.
//
//   kiv-painel [--endereco ENDERECO] [--porta PORTA] [--config ARQUIVO] [--conexao S]
//
// Exit status: 0 after SIGTERM or SIGINT, 1 when it cannot start (settings, address), 2 for a
// bad command line.

#include "LeitorPainel.h"
#include "PainelConfig.h"
#include "ServidorPainel.h"
#include "common/CommandLine.h"
#include "common/HostFolder.h"
#include "support/ConnectionString.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

const char *const synopsis = "kiv-painel [--endereco ENDERECO] [--porta PORTA] [--config ARQUIVO] [--conexao S]";
constexpr int kPortaPadrao = 8470;

int usage(const QString &reason)
{
    QTextStream(stderr) << "kiv-painel: " << reason << "; uso: " << synopsis << " (--help explica)" << Qt::endl;
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // SIGTERM and SIGINT are waited for by one thread; every other thread inherits the block
    sigset_t sinais;
    sigemptyset(&sinais);
    sigaddset(&sinais, SIGTERM);
    sigaddset(&sinais, SIGINT);
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption endereco(QStringLiteral("endereco"),
                                      QStringLiteral("o endereço em que atende; 0.0.0.0 abre para a rede da loja (padrão 127.0.0.1)"),
                                      QStringLiteral("ENDERECO"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption porta(QStringLiteral("porta"), QStringLiteral("a porta TCP (padrão %1; 0: uma livre)").arg(kPortaPadrao),
                                   QStringLiteral("PORTA"), QString::number(kPortaPadrao));
    const QCommandLineOption config(QStringLiteral("config"),
                                    QStringLiteral("o arquivo de configuração (padrão: KIVPAINEL.INI da pasta do sistema)"),
                                    QStringLiteral("ARQUIVO"));
    const QCommandLineOption conexao(QStringLiteral("conexao"), QStringLiteral("a string de conexão do banco de dados"),
                                     QStringLiteral("S"));
    const QList<QCommandLineOption> opcoes{endereco, porta, config, conexao, CommandLine::helpOption(), CommandLine::versionOption()};
    parser.addOptions(opcoes);
    if (!parser.parse(app.arguments()))
        return usage(CommandLine::errorText(parser));
    if (parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << CommandLine::helpText(
            {QString::fromLatin1(synopsis)},
            QStringLiteral("Serve a tela de retirada dos clientes (\"Em preparo\" e \"Pronto\") e a página do balcão que marca "
                           "os pedidos entregues. Páginas: / (a tela), /balcao, /estado, /eventos, /saude."),
            {{QStringLiteral("Opções:"), CommandLine::optionRows(opcoes)}});
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << "kiv-painel " KIV_VERSION << Qt::endl;
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage(QStringLiteral("argumento inesperado: %1").arg(parser.positionalArguments().first()));
    bool portaOk = false;
    const int numeroPorta = parser.value(porta).toInt(&portaOk);
    if (!portaOk || numeroPorta < 0 || numeroPorta > 65535)
        return usage(QStringLiteral("porta inválida: %1").arg(parser.value(porta)));
    if (parser.value(endereco).trimmed().isEmpty())
        return usage(QStringLiteral("--endereco precisa de um endereço"));
    if (parser.isSet(conexao) && parser.value(conexao).trimmed().isEmpty())
        return usage(QStringLiteral("--conexao precisa da string de conexão"));

    if (const QString falha = HostFolder::applyDefault(); !falha.isEmpty()) {
        QTextStream(stderr) << "kiv-painel: " << falha << Qt::endl;
        return 1;
    }
    if (parser.isSet(conexao))
        qputenv("KIV_CONEXAO", parser.value(conexao).toUtf8());
    if (const QString falha = HostFolder::unopenableSqliteStore(); !falha.isEmpty()) {
        QTextStream(stderr) << "kiv-painel: " << falha << Qt::endl;
        return 1;
    }
    const QString arquivo = parser.isSet(config) ? parser.value(config)
                                                 : QDir(Support::hostFolder()).filePath(QStringLiteral("KIVPAINEL.INI"));
    PainelConfig configuracao;
    QString erro;
    if (!PainelConfig::le(arquivo, configuracao, erro)) {
        QTextStream(stderr) << "kiv-painel: " << erro << Qt::endl;
        return 1;
    }
    if (configuracao.pin.isEmpty())
        QTextStream(stderr) << "kiv-painel: sem pin= na configuração, o balcão não marca entregas" << Qt::endl;

    LeitorPainel leitor(configuracao);
    ServidorPainel servidor(leitor, configuracao);
    const std::string host = parser.value(endereco).trimmed().toStdString();
    const int ligada = servidor.liga(host, numeroPorta);
    if (ligada < 0) {
        QTextStream(stderr) << "kiv-painel: não foi possível atender em " << QString::fromStdString(host) << ":" << numeroPorta
                            << " (endereço inválido ou porta em uso)" << Qt::endl;
        return 1;
    }
    leitor.inicia();
    // an IPv6 address goes in brackets in a URL
    const QString hostUrl = host.find(':') != std::string::npos ? QStringLiteral("[%1]").arg(QString::fromStdString(host))
                                                                : QString::fromStdString(host);
    QTextStream(stdout) << "kiv-painel: atendendo em http://" << hostUrl << ":" << ligada << "/" << Qt::endl;

    std::thread vigia([&] {
        int sinal = 0;
        sigwait(&sinais, &sinal);
        // the event streams end first, so the server's threads can be joined
        leitor.para();
        servidor.para();
    });
    const bool ok = servidor.roda();
    if (!ok) {
        // the listen ended by itself: wake the signal thread so it can end too
        pthread_kill(vigia.native_handle(), SIGTERM);
    }
    vigia.join();
    leitor.para();
    return ok ? 0 : 1;
}
