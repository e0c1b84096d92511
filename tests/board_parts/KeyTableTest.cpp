// The key table without a window: which key acts at once, which waits for the refresh, and on
// which order, told by a board that records what it was asked.

#include "board/BoardKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using Cli_Ovt05200::BoardKeys;
using Onde = BoardKeys::Onde;
using Tecla = BoardKeys::Tecla;

/// A board that writes down every command, with the order it was given.
class Quadro : public BoardKeys::Comandos
{
public:
    // The tests set these by hand to put the board in a state; the queries below hand them
    // straight to BoardKeys. Only boTotal is also changed by a command.
    bool boAtualizando = false;
    bool boRecuperacao = false;
    bool boTotal = false;
    bool boDesfaz = false;
    QString stSelecionado;
    QStringList feitos;

    bool atualizando() const override { return boAtualizando; }
    QString pedidoSelecionado() override { return stSelecionado; }
    bool recuperacaoAberta() const override { return boRecuperacao; }
    bool totalAberto() const override { return boTotal; }
    // The order goes last, so a key given with no order selected is logged with a trailing space,
    // as in "status 96 ".
    void alteraStatus(const QString &stTecla, const QString &nr) override { feitos << "status " + stTecla + " " + nr; }
    // Logs only when there is a finish to undo. The result tells BoardKeys whether keypad 0 is
    // dealt with: on false it goes on to alteraStatus.
    bool desfazFinalizacao() override
    {
        if (boDesfaz)
            feitos << QStringLiteral("desfaz");
        return boDesfaz;
    }
    void sair() override { feitos << QStringLiteral("sair"); }
    void abreRecuperacao() override { feitos << QStringLiteral("recuperacao"); }
    void moveSelecao(const QString &stTecla) override { feitos << "move " + stTecla; }
    void opcoes() override { feitos << QStringLiteral("opcoes"); }
    void paginaLinhas(int sentido) override { feitos << QStringLiteral("linhas %1").arg(sentido); }
    void mudaPagina(int sentido) override { feitos << QStringLiteral("pagina %1").arg(sentido); }
    // Really flips the state, so a second closing key finds the counts closed, as on a live board.
    void alternaTotal() override
    {
        boTotal = !boTotal;
        feitos << QStringLiteral("total");
    }
    void paginaTotal(int sentido) override { feitos << QStringLiteral("total %1").arg(sentido); }
    void finalizaTodos() override { feitos << QStringLiteral("finaliza todos"); }
    void recupera() override { feitos << QStringLiteral("recupera"); }
    void fechaRecuperacao() override { feitos << QStringLiteral("fecha recuperacao"); }
    void linhaDaRecuperacao(int sentido) override { feitos << QStringLiteral("linha %1").arg(sentido); }
    void colunaDaRecuperacao(int sentido) override { feitos << QStringLiteral("coluna %1").arg(sentido); }
};

// quadro and dono come before teclas, which is built on them. The callback captures this, so a
// Teclado must stay where it was made and not be copied or moved.
struct Teclado
{
    Quadro quadro;
    QObject dono;
    BoardKeys teclas{quadro, &dono};
    QList<bool> avisos;

    Teclado()
    {
        teclas.aoAguardar = [this](bool aguarda) { avisos << aguarda; };
    }
    // The result says whether the key belongs to that place, not whether it did anything: a held
    // Enter that is ignored still gives true, while keypad 6 over the all-day counts gives false.
    bool aperta(Tecla t, Onde onde = Onde::Quadro, bool repete = false) { return teclas.pressiona(onde, t, repete); }
    /// The refresh is over: what waited acts, one per turn of the event loop.
    void fimDaAtualizacao()
    {
        // The flag has to fall before aposAtualizacao is called, otherwise the waiting keys are
        // held for the next refresh.
        quadro.boAtualizando = false;
        teclas.aposAtualizacao();
        // Limited to 20 turns, so a key that is never let go ends in a failed expectation and not
        // in an endless loop.
        for (int i = 0; i < 20 && teclas.aguardando(); ++i)
            QCoreApplication::processEvents();
        // One turn more after nothing waits, so that events still posted are handled before the
        // test reads feitos.
        QCoreApplication::processEvents();
    }
};

// --- the keys of a Qt key event

struct EventoCase
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Tecla tecla;
};

class KeyOfEvent : public ::testing::TestWithParam<EventoCase> {};

TEST_P(KeyOfEvent, IsTheBoardsKey)
{
    const EventoCase c = GetParam();
    const QKeyEvent e(QEvent::KeyPress, c.key, c.modifiers);
    // Printed in hex because Qt's special keys, the arrows among them, have large codes that are
    // hard to recognise in decimal.
    EXPECT_EQ(BoardKeys::tecla(&e), c.tecla) << std::hex << c.key;
}

// Return and the keypad's Enter are two different Qt keys and both have to end up as Tecla::Enter.
// For digits the keypad modifier decides: Key_9 with it is Kp9, Key_5 without it is Nenhuma.
INSTANTIATE_TEST_SUITE_P(
    Board, KeyOfEvent,
    ::testing::Values(EventoCase{Qt::Key_Return, Qt::NoModifier, Tecla::Enter},
                      EventoCase{Qt::Key_Enter, Qt::KeypadModifier, Tecla::Enter},
                      EventoCase{Qt::Key_0, Qt::KeypadModifier, Tecla::Kp0},
                      EventoCase{Qt::Key_9, Qt::KeypadModifier, Tecla::Kp9},
                      // Num Lock off: the keypad's second meanings are its digits still
                      EventoCase{Qt::Key_End, Qt::KeypadModifier, Tecla::Kp1},
                      EventoCase{Qt::Key_PageDown, Qt::KeypadModifier, Tecla::Kp3},
                      // its arrows stay arrows, which act as its digits do
                      EventoCase{Qt::Key_Left, Qt::KeypadModifier, Tecla::Esquerda},
                      EventoCase{Qt::Key_Plus, Qt::KeypadModifier, Tecla::Mais},
                      EventoCase{Qt::Key_Minus, Qt::KeypadModifier, Tecla::Menos},
                      EventoCase{Qt::Key_Asterisk, Qt::KeypadModifier, Tecla::Vezes},
                      EventoCase{Qt::Key_Slash, Qt::KeypadModifier, Tecla::Barra},
                      EventoCase{Qt::Key_Comma, Qt::KeypadModifier, Tecla::Decimal},
                      EventoCase{Qt::Key_Left, Qt::NoModifier, Tecla::Esquerda},
                      EventoCase{Qt::Key_Down, Qt::NoModifier, Tecla::Abaixo},
                      // the main keyboard's digits and other keys are none of the board's
                      EventoCase{Qt::Key_5, Qt::NoModifier, Tecla::Nenhuma},
                      EventoCase{Qt::Key_Escape, Qt::NoModifier, Tecla::Nenhuma},
                      EventoCase{Qt::Key_A, Qt::NoModifier, Tecla::Nenhuma}));

TEST(KeyTable, EveryKeyOnceWhereItActs)
{
    for (const BoardKeys::Entrada &e : BoardKeys::tabela()) {
        // Nenhuma is what tecla() gives for keys that aren't the board's, so an entry under it
        // would answer to all of those.
        EXPECT_NE(e.tecla, Tecla::Nenhuma);
        // Compares addresses, not contents: if a place and key were listed twice, procura could
        // return only one of the two entries and the other would fail here.
        EXPECT_EQ(BoardKeys::procura(e.onde, e.tecla), &e) << int(e.onde) << " " << int(e.tecla);
    }
    // The table goes by place: keypad 6 moves the selection on the board but has no entry over the
    // all-day counts.
    EXPECT_EQ(BoardKeys::procura(Onde::Total, Tecla::Kp6), nullptr);
}

// --- at once, or after the refresh

TEST(KeyTable, KeysThatNeedNothingActDuringARefresh)
{
    Teclado t;
    t.quadro.boAtualizando = true;
    EXPECT_TRUE(t.aperta(Tecla::Kp6));
    EXPECT_TRUE(t.aperta(Tecla::Kp3));
    EXPECT_TRUE(t.aperta(Tecla::Mais));
    EXPECT_EQ(t.quadro.feitos, QStringList({"move 6", "pagina 1", "linhas 1"}));
    EXPECT_FALSE(t.teclas.aguardando());
    // aoAguardar is called only when a key starts to wait, so keys that act at once give no
    // notice.
    EXPECT_TRUE(t.avisos.isEmpty());
}

TEST(KeyTable, AKeyThatNeedsTheDatabaseWaitsAndActsOnTheOrderSelectedWhenPressed)
{
    Teclado t;
    t.quadro.stSelecionado = QStringLiteral("0000000007");
    t.quadro.boAtualizando = true;
    EXPECT_TRUE(t.aperta(Tecla::Enter));
    EXPECT_TRUE(t.teclas.aguardando());
    EXPECT_TRUE(t.quadro.feitos.isEmpty());
    // the refresh moved the selection meanwhile; a key pressed behind the waiting one waits too
    t.quadro.stSelecionado = QStringLiteral("0000000009");
    // Keypad 6 would act at once in a refresh, as the test above shows. Behind a waiting Enter it
    // has to queue, or the selection would move before the key pressed first had acted.
    EXPECT_TRUE(t.aperta(Tecla::Kp6));
    EXPECT_TRUE(t.quadro.feitos.isEmpty());

    t.fimDaAtualizacao();
    // Order 7 was selected at the press and 9 when the key acted; the status goes to 7, since the
    // order is kept together with the waiting key.
    EXPECT_EQ(t.quadro.feitos, QStringList({"status 13 0000000007", "move 6"}));
    // One notice when the waiting begins and one when it ends, though two keys waited.
    EXPECT_EQ(t.avisos, QList<bool>({true, false}));
}

TEST(KeyTable, ARefreshThatStartsAgainHoldsTheWaitingKeys)
{
    Teclado t;
    t.quadro.boAtualizando = true;
    t.aperta(Tecla::Kp0);
    // With boAtualizando still true this call must let nothing go and lose nothing: keypad 0 is
    // still there for fimDaAtualizacao.
    t.teclas.aposAtualizacao(); // the refresh is still running
    QCoreApplication::processEvents();
    EXPECT_TRUE(t.quadro.feitos.isEmpty());
    t.fimDaAtualizacao();
    EXPECT_EQ(t.quadro.feitos, QStringList({"status 96 "}));
}

TEST(KeyTable, Keypad0UndoesAFinishWhileItCan)
{
    Teclado t;
    t.quadro.boDesfaz = true;
    t.aperta(Tecla::Kp0);
    // The undo takes the place of the status change, so no "status 96" follows it.
    EXPECT_EQ(t.quadro.feitos, QStringList({"desfaz"}));
}

TEST(KeyTable, HeldKeysRepeatOnlyWhereMarked)
{
    Teclado t;
    t.quadro.stSelecionado = QStringLiteral("0000000001");
    // A held Enter must not give its status command again and again. It is still accepted, so all
    // three calls return true, but only keypad 2 leaves a command.
    EXPECT_TRUE(t.aperta(Tecla::Enter, Onde::Quadro, true));
    EXPECT_TRUE(t.aperta(Tecla::Kp2, Onde::Quadro, true));
    EXPECT_TRUE(t.aperta(Tecla::Kp5, Onde::Quadro, true));
    EXPECT_EQ(t.quadro.feitos, QStringList({"move 2"}));
}

TEST(KeyTable, TheBulkFinishIsSlashThenDecimalAndNothingElse)
{
    struct Sequencia
    {
        QList<Tecla> teclas;
        bool finaliza;
    };
    // The decimal key finishes all only when the slash was the key right before it. In slash, 5,
    // decimal the 5 cancels the slash, and a key unknown to the board does the same.
    const Sequencia casos[] = {
        {{Tecla::Barra, Tecla::Decimal}, true},
        {{Tecla::Decimal}, false},
        {{Tecla::Barra, Tecla::Kp5, Tecla::Decimal}, false},
        // any key between them, one the board does not know too
        {{Tecla::Barra, Tecla::Nenhuma, Tecla::Decimal}, false},
        {{Tecla::Decimal, Tecla::Barra}, false},
    };
    for (const Sequencia &c : casos) {
        // A new keyboard for each sequence, so a slash left over from one case can't complete the
        // next.
        Teclado t;
        for (Tecla k : c.teclas)
            t.aperta(k);
        // Looks only for the bulk finish; whatever else the keys of a sequence log doesn't count.
        EXPECT_EQ(t.quadro.feitos.contains(QStringLiteral("finaliza todos")), c.finaliza)
            << t.quadro.feitos.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(KeyTable, OverTheAllDayCountsOnlyTheirKeysAct)
{
    Teclado t;
    t.quadro.boTotal = true;
    EXPECT_FALSE(t.aperta(Tecla::Kp6, Onde::Total));
    EXPECT_TRUE(t.aperta(Tecla::Mais, Onde::Total));
    // Enter closes the counts through alternaTotal, which sets boTotal to false for the key that
    // follows.
    EXPECT_TRUE(t.aperta(Tecla::Enter, Onde::Total));
    // a closing key that finds them closed does nothing
    EXPECT_TRUE(t.aperta(Tecla::Kp0, Onde::Total));
    // "total 1" is the page turned by plus, "total" the closing by Enter. Keypad 0 adds nothing,
    // as totalAberto is false by then.
    EXPECT_EQ(t.quadro.feitos, QStringList({"total 1", "total"}));
}

TEST(KeyTable, ARecoveryKeyThatWaitedForAListClosedMeanwhileDoesNothing)
{
    Teclado t;
    t.quadro.boRecuperacao = true;
    t.quadro.boAtualizando = true;
    EXPECT_TRUE(t.aperta(Tecla::Enter, Onde::Recuperacao));
    // The list closes while Enter waits. Its state is looked at again when the key's turn comes,
    // so the key is dropped and recupera isn't called.
    t.quadro.boRecuperacao = false;
    t.fimDaAtualizacao();
    EXPECT_TRUE(t.quadro.feitos.isEmpty());

    // The refresh is over, so these keys act right away. The sign is the direction: keypad 2 goes
    // one line on (1), keypad 4 one column back (-1).
    t.quadro.boRecuperacao = true;
    t.aperta(Tecla::Kp2, Onde::Recuperacao);
    t.aperta(Tecla::Kp4, Onde::Recuperacao);
    t.aperta(Tecla::Enter, Onde::Recuperacao);
    EXPECT_EQ(t.quadro.feitos, QStringList({"linha 1", "coluna -1", "recupera"}));
}

} // namespace
