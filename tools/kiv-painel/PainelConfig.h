#pragma once

#include <QString>

/// The pickup screen's settings file (KIVPAINEL.INI in the host folder, or --config): lines
/// "chave=valor", "#" starts a comment.
///
///   filial=0001          the branch whose customer orders it shows (required)
///   caixa=001            the counter's register, stored with each delivery
///   pin=...              the counter's PIN (4 to 12 digits); without it the counter writes nothing
///   nomes=nao            sim: the consumer's name beside the number
///   minutos_pronto=10    how long a ready number stays unless delivered (1 to 120)
///   voz=nao              sim: the page says the number called (pt-BR)
struct PainelConfig
{
    QString filial;
    QString caixa;
    QString pin;
    bool nomes = false;
    int minutosPronto = 10;
    bool voz = false;

    /// Reads the file; on a failure returns false with why in erro (in Portuguese, naming the
    /// file). A file that group or others may write, or read while it holds a PIN, is refused.
    static bool le(const QString &arquivo, PainelConfig &config, QString &erro);
    /// Whether the text is the PIN, compared in constant time.
    bool pinConfere(const QString &tentativa) const;
};
