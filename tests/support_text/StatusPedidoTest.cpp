/*
 * Pins the one-character codes kept for an order's status and for a line's situation, in both
 * directions. Reading is strict: a text that is not exactly a known code gives no status and
 * matches none.
 */
#include "support/StatusPedido.h"

#include <gtest/gtest.h>

using namespace Support;

namespace {

TEST(StatusPedido, EachStatusHasItsStoredCodeAndBack)
{
    const std::pair<StatusPedido, const char *> cases[] = {
        {StatusPedido::EmAndamento, "1"}, {StatusPedido::EmEspera, "2"}, {StatusPedido::Atrasado, "3"},
        {StatusPedido::Finalizado, "4"},  {StatusPedido::Atencao, "5"},
    };
    for (const auto &[status, code] : cases) {
        EXPECT_EQ(textoDoStatus(status), QLatin1String(code));
        EXPECT_EQ(statusPedido(QString::fromLatin1(code)), status) << code;
        EXPECT_TRUE(ehStatus(QString::fromLatin1(code), status)) << code;
        // Compares each code with the other statuses too: "1" must match EmAndamento and be
        // refused for "2" to "5".
        for (const auto &[other, otherCode] : cases) {
            if (other != status) {
                EXPECT_FALSE(ehStatus(QString::fromLatin1(code), other)) << code << " is not " << otherCode;
            }
        }
    }
}

TEST(StatusPedido, AnyOtherTextIsNoStatus)
{
    // Neighbouring digits, a longer number and codes padded with a space are refused: nothing is
    // trimmed or cut to its first character.
    for (const char *code : {"", "0", "6", "9", "12", " 1", "1 ", "a", "C"}) {
        EXPECT_FALSE(statusPedido(QString::fromLatin1(code)).has_value()) << '"' << code << '"';
        EXPECT_FALSE(ehStatus(QString::fromLatin1(code), StatusPedido::Finalizado)) << '"' << code << '"';
    }
    EXPECT_FALSE(statusPedido(QString()).has_value());
}

TEST(SituacaoLinha, CancelledIsCAsSoldIsN)
{
    EXPECT_EQ(QString(codigo(SituacaoLinha::Cancelada)), QStringLiteral("C"));
    EXPECT_EQ(QString(codigo(SituacaoLinha::Normal)), QStringLiteral("N"));
    EXPECT_TRUE(ehSituacao(QStringLiteral("C"), SituacaoLinha::Cancelada));
    // Case and length count as well, so "c" and "CC" are not cancelled.
    for (const char *code : {"N", "c", "", "CC", " C"})
        EXPECT_FALSE(ehSituacao(QString::fromLatin1(code), SituacaoLinha::Cancelada)) << '"' << code << '"';
}

} // namespace
