/*
 * Parses the settings into a local PainelConfig and copies it out once the whole file has passed,
 * so a failed le() leaves the caller's config as it was. The first error ends the reading. Size
 * and write permissions are checked before the file is opened; the read permissions are checked
 * after parsing, since they matter once a PIN was found. pinConfere() later compares an attempt
 * with that PIN.
 */
#include "PainelConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The return value says whether the word was understood, saida what it means; an unknown word
// leaves saida alone. Case does not matter.
bool simNao(const QString &valor, bool &saida)
{
    const QString v = valor.toLower();
    if (v == QLatin1String("sim") || v == QLatin1String("s") || v == QLatin1String("1")) {
        saida = true;
        return true;
    }
    if (v == QLatin1String("nao") || v == QLatin1String("não") || v == QLatin1String("n") || v == QLatin1String("0")) {
        saida = false;
        return true;
    }
    return false;
}

} // namespace

bool PainelConfig::le(const QString &arquivo, PainelConfig &config, QString &erro)
{
    QFile file(arquivo);
    const QFileInfo info(arquivo);
    if (!info.exists()) {
        erro = QStringLiteral("o arquivo de configuração %1 não existe").arg(info.absoluteFilePath());
        return false;
    }
    if (info.size() > 64 * 1024) {
        erro = QStringLiteral("o arquivo de configuração %1 passa de 64 KB").arg(info.absoluteFilePath());
        return false;
    }
    // Either bit is enough: modes 620 and 602 are refused here, 644 goes on.
    if (info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther)) {
        erro = QStringLiteral("o arquivo de configuração %1 pode ser alterado por outros usuários (chmod 600)").arg(info.absoluteFilePath());
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        erro = QStringLiteral("não foi possível ler %1: %2").arg(info.absoluteFilePath(), file.errorString());
        return false;
    }
    PainelConfig lida;
    int numero = 0;
    for (const QString &linhaBruta : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        ++numero;
        // Everything from the first "#" is cut, so no value can hold one: "caixa=001 # loja"
        // leaves "caixa=001". Blank and comment lines were counted already, so numero matches what
        // an editor shows.
        const QString linha = linhaBruta.section(QLatin1Char('#'), 0, 0).trimmed();
        if (linha.isEmpty())
            continue;
        // The first "=" splits the line; later ones belong to the value. Without one, igual is -1
        // and the line is refused before chave is looked at.
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        const QString chave = linha.left(igual).trimmed().toLower();
        const QString valor = igual < 0 ? QString() : linha.mid(igual + 1).trimmed();
        // Returns false so that a branch can set erro and leave in one statement.
        const auto invalido = [&] {
            erro = QStringLiteral("%1, linha %2: valor inválido para %3").arg(info.absoluteFilePath()).arg(numero).arg(chave);
            return false;
        };
        static const QRegularExpression codigo(QStringLiteral("^[0-9A-Za-z]{1,10}$"));
        static const QRegularExpression pin(QStringLiteral("^[0-9]{4,12}$"));
        if (igual < 0) {
            erro = QStringLiteral("%1, linha %2: falta \"=\"").arg(info.absoluteFilePath()).arg(numero);
            return false;
        } else if (chave == QLatin1String("filial")) {
            if (!codigo.match(valor).hasMatch())
                return invalido();
            lida.filial = valor;
        } else if (chave == QLatin1String("caixa")) {
            // An empty value is accepted here, unlike for filial and pin: "pin=" is an error, and
            // having no PIN means leaving the line out.
            if (!valor.isEmpty() && !codigo.match(valor).hasMatch())
                return invalido();
            lida.caixa = valor;
        } else if (chave == QLatin1String("pin")) {
            if (!pin.match(valor).hasMatch())
                return invalido();
            lida.pin = valor;
        } else if (chave == QLatin1String("nomes")) {
            if (!simNao(valor, lida.nomes))
                return invalido();
        } else if (chave == QLatin1String("voz")) {
            if (!simNao(valor, lida.voz))
                return invalido();
        } else if (chave == QLatin1String("minutos_pronto")) {
            bool ok = false;
            // ok is false for an empty value or trailing text such as "10 min"; 0 and 121 fail the
            // range.
            const int minutos = valor.toInt(&ok);
            if (!ok || minutos < 1 || minutos > 120)
                return invalido();
            lida.minutosPronto = minutos;
        } else {
            erro = QStringLiteral("%1, linha %2: chave desconhecida \"%3\"").arg(info.absoluteFilePath()).arg(numero).arg(chave);
            return false;
        }
    }
    // Catches a file with no filial line; an empty value was refused above.
    if (lida.filial.isEmpty()) {
        erro = QStringLiteral("%1 não diz a filial (filial=...)").arg(info.absoluteFilePath());
        return false;
    }
    // Mode 644 is accepted without a PIN and refused with one.
    if (!lida.pin.isEmpty() && (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))) {
        erro = QStringLiteral("o arquivo de configuração %1 guarda o PIN e outros usuários podem lê-lo (chmod 600)").arg(info.absoluteFilePath());
        return false;
    }
    config = lida;
    return true;
}

bool PainelConfig::pinConfere(const QString &tentativa) const
{
    // Without this, an empty attempt would equal an empty PIN.
    if (pin.isEmpty())
        return false;
    const QByteArray a = pin.toUtf8(), b = tentativa.toUtf8();
    // Differences are gathered, not returned at the first, and the loop runs over the PIN's length
    // whatever the attempt. The lengths count as well: 1234 against 12345 agrees in all four
    // places, but 4 ^ 5 = 1 keeps the result from zero.
    unsigned diferenca = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < a.size(); ++i)
        diferenca |= unsigned(a[i] ^ (i < b.size() ? b[i] : 0));
    return diferenca == 0;
}
