// The alerts on eight slot widgets of a plain widget, fed the tables an assembly reads and makes,
// without the board window: what flashes, what sounds, which lines are marked, and what the
// cook's selection clears.

#include "board/AlertPlayer.h"
#include "board/BoardAlerts.h"
#include "board/ColorRef.h"
#include "board/SlotWidget.h"
#include "board/StatusLook.h"
#include "platform/dataset/ClientDataSet.h"

#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Cli_Ovt05200::AlertPlayer;
using Cli_Ovt05200::BoardAlerts;
using Cli_Ovt05200::SlotWidget;
using Marca = BoardAlerts::Marca;

/// An order line: order, line, situation ("N", "C"), status, slot.
struct Linha
{
    const char *pedido, *item, *situacao, *status;
    int slot;
};

// Each column is a String of width 20, so numbers such as the slot have to be handed in as text,
// and the values of a row have to come in the order of colunas.
Platform::DataPacket pacote(const QStringList &colunas, const QList<QVariantList> &linhas)
{
    Platform::DataPacket p;
    for (const QString &c : colunas)
        p.columns.append({c, Platform::FieldType::String, 20});
    p.rows = linhas;
    return p;
}

// Members are destroyed in reverse order, so alertas goes before the player and the parent widget
// it was built on. Keep it declared after them.
struct Quadro
{
    QWidget tela;
    Cli_Ovt05200::SlotWidgets slotWidgets{};
    AlertPlayer som{false};
    std::unique_ptr<BoardAlerts> alertas;
    Platform::ClientDataSet lido, montado;

    Quadro()
    {
        tela.resize(1014, 737);
        // Slots count from 1 and the array is indexed by slot number, so entry 0 keeps the value
        // it was initialised with.
        for (int n = 1; n <= SlotWidget::Count; ++n) {
            slotWidgets[n] = new SlotWidget(&tela, n);
            slotWidgets[n]->prepara();
        }
        // Built only after the loop, when every slot has its widget.
        alertas = std::make_unique<BoardAlerts>(slotWidgets, som, nullptr);
    }
    /// One assembly of these lines, as the refresh makes it: the read, each line's rows written
    /// into its slot, the board.
    void monta(const QList<Linha> &linhas, bool noticias = true)
    {
        QList<QVariantList> deLido, deMontado;
        for (const Linha &l : linhas) {
            deLido.append({QString::fromLatin1(l.pedido), QString::fromLatin1(l.item), QString::fromLatin1(l.situacao),
                           QString::fromLatin1(l.status)});
            // The same line as the board's table holds it: the status moves to the column
            // IDSTATUSVENDA and the slot is added as text for POSICAO. Both tables get the same
            // status here, so a line whose status changes between read and board can't be made
            // with monta.
            deMontado.append({QString::fromLatin1(l.pedido), QString::fromLatin1(l.item),
                              QString::fromLatin1(l.situacao), QString::fromLatin1(l.status), QString::number(l.slot)});
        }
        lido.loadPacket(pacote({"NRPEDIDOKIV", "NRITPEDIDOKIV", "IDSITITPEDKIV", "IDSTATUSPEDKIV"}, deLido));
        montado.loadPacket(pacote({"NRPEDIDOKIV", "NRITPEDIDOKIV", "IDSITITPEDKIV", "IDSTATUSVENDA", "POSICAO"}, deMontado));
        alertas->antesDaMontagem(lido);
        // Incremented before it is passed, so the first line written is 1, the number marcaDaGrade
        // is later asked with. It runs on across slots: in the first test order 2, alone in slot
        // 2, is written as 2.
        int indice = 0;
        for (const Linha &l : linhas)
            alertas->linhaEscrita(l.slot, ++indice, QString::fromLatin1(l.pedido), QString::fromLatin1(l.item));
        alertas->depoisDaMontagem(montado, noticias);
    }
    // Attempts pile up from construction on, so an expected list covers the whole test and not
    // just the last assembly.
    QList<AlertPlayer::Sound> sons() const
    {
        QList<AlertPlayer::Sound> s;
        for (const AlertPlayer::Attempt &a : som.attempts())
            s << a.sound;
        return s;
    }
};

TEST(AlertsAlone, TheFirstBoardIsNoNewsAndALaterNewOrderFlashesAndSounds)
{
    Quadro q;
    q.monta({{"0000000001", "0000000001", "N", "1", 1}});
    EXPECT_FALSE(q.alertas->flashTimer(1)->isActive());
    EXPECT_TRUE(q.sons().isEmpty());

    // Order 1 is unchanged and has to stay quiet; only order 2 is unknown to the previous
    // assembly.
    q.monta({{"0000000001", "0000000001", "N", "1", 1}, {"0000000002", "0000000001", "N", "1", 2}});
    EXPECT_FALSE(q.alertas->flashTimer(1)->isActive());
    EXPECT_TRUE(q.alertas->flashTimer(2)->isActive());
    EXPECT_EQ(q.alertas->flashColour(2), Cli_Ovt05200::colorRef(Cli_Ovt05200::clWhite));
    EXPECT_EQ(q.sons(), QList<AlertPlayer::Sound>({AlertPlayer::Sound::NewOrder}));
}

TEST(AlertsAlone, AnOrderThatChangedIsMarkedOnItsSlotUntilTheCookSelectsIt)
{
    Quadro q;
    q.monta({{"0000000001", "0000000001", "N", "1", 1}, {"0000000002", "0000000001", "N", "1", 2}});
    // order 2, now in slot 1 (order 1 left), gained a line
    q.monta({{"0000000002", "0000000001", "N", "1", 1}, {"0000000002", "0000000002", "N", "1", 1}});
    // This line was in slot 2 a moment ago. It stays unmarked because lines are told apart by
    // order and line number, not by where they are drawn.
    EXPECT_EQ(q.alertas->marcaDaGrade(1, 1), Marca::Nenhuma);
    EXPECT_EQ(q.alertas->marcaDaGrade(1, 2), Marca::Nova);
    EXPECT_TRUE(q.alertas->flashTimer(1)->isActive());
    EXPECT_EQ(q.alertas->flashColour(1), Cli_Ovt05200::colorRef(BoardAlerts::CorAlteracao));
    // Moving to another slot doesn't make order 2 new: one Changed sound, no NewOrder.
    EXPECT_EQ(q.sons(), QList<AlertPlayer::Sound>({AlertPlayer::Sound::Changed}));
    EXPECT_EQ(q.alertas->alterados(), QList<QString>({QStringLiteral("0000000002")}));

    // selected where the last assembly put it: unmarked, and its header back in its colour
    q.alertas->aoSelecionar(QStringLiteral("0000000002"));
    EXPECT_FALSE(q.alertas->flashTimer(1)->isActive());
    EXPECT_EQ(q.alertas->marcaDaGrade(1, 2), Marca::Nenhuma);
    EXPECT_TRUE(q.alertas->alterados().isEmpty());
    EXPECT_EQ(q.slotWidgets[1]->memCabecalho()->palette().color(QPalette::Base),
              Cli_Ovt05200::colorRef(Cli_Ovt05200::StatusColour::EmAndamento));
}

TEST(AlertsAlone, ALineCancelledSinceItWasShownIsMarkedSo)
{
    Quadro q;
    q.monta({{"0000000001", "0000000001", "N", "1", 1}, {"0000000001", "0000000002", "N", "1", 1}});
    q.monta({{"0000000001", "0000000001", "N", "1", 1}, {"0000000001", "0000000002", "C", "1", 1}});
    EXPECT_EQ(q.alertas->marcaDaGrade(1, 1), Marca::Nenhuma);
    EXPECT_EQ(q.alertas->marcaDaGrade(1, 2), Marca::Cancelada);
}

TEST(AlertsAlone, APageTurnedIsNoNewsAndAnOrderTurningLateSounds)
{
    Quadro q;
    q.monta({{"0000000001", "0000000001", "N", "1", 1}});
    // Order 9 was never shown before, yet with noticias false it neither flashes nor sounds.
    q.monta({{"0000000009", "0000000001", "N", "1", 1}}, false);
    EXPECT_FALSE(q.alertas->flashTimer(1)->isActive());
    EXPECT_TRUE(q.sons().isEmpty());

    // the lateness check turned order 9 late in this assembly: the board query brought it in progress
    q.lido.loadPacket(pacote({"NRPEDIDOKIV", "NRITPEDIDOKIV", "IDSITITPEDKIV", "IDSTATUSPEDKIV"},
                             {{QStringLiteral("0000000009"), QStringLiteral("0000000001"), QStringLiteral("N"),
                               QStringLiteral("1")}}));
    // Status 3 here against 1 in the table read: that difference within one assembly is what makes
    // the Late sound.
    q.montado.loadPacket(pacote({"NRPEDIDOKIV", "NRITPEDIDOKIV", "IDSITITPEDKIV", "IDSTATUSVENDA", "POSICAO"},
                                {{QStringLiteral("0000000009"), QStringLiteral("0000000001"), QStringLiteral("N"),
                                  QStringLiteral("3"), QStringLiteral("1")}}));
    q.alertas->antesDaMontagem(q.lido);
    q.alertas->depoisDaMontagem(q.montado);
    // Late alone, without NewOrder: the turned page has already made order 9 known.
    EXPECT_EQ(q.sons(), QList<AlertPlayer::Sound>({AlertPlayer::Sound::Late}));
}

} // namespace
