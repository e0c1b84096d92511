#pragma once

#include "common/board/BoardFixture.h"

#include "board/BoardKeys.h"
#include "board/SlotWidget.h"
#include "board/TfrmContrPed.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ToolkitKeySender.h"
#include "support/DialogService.h"
#include "support/TBlendedBitBtn.h"
#include "support/TNumberEdit.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QTableView>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace KivTest {

using Cli_Ovt05200::TfrmContrPed;

/// Key codes as the board names them.
namespace Tecla {
constexpr int Enter = 13;
constexpr int Esquerda = 37, Cima = 38, Direita = 39, Baixo = 40;
constexpr int Kp0 = 96, Kp1 = 97, Kp2 = 98, Kp3 = 99, Kp4 = 100, Kp5 = 101, Kp6 = 102, Kp7 = 103, Kp8 = 104,
              Kp9 = 105;
constexpr int KpMais = 107, KpMenos = 109; ///< the keypad's + and -
constexpr int Digito6 = 54; ///< the main keyboard's 6
}

/// A board on a database of that kind whose orders turn late after qtMaxPedKiv minutes.
inline BoardFixture::Options on(Platform::DbKind kind, int qtMaxPedKiv = 300)
{
    BoardFixture::Options o;
    o.kind = kind;
    o.qtMaxPedKiv = qtMaxPedKiv;
    return o;
}

/// The real board over a database of its own, driven by real key and mouse events.
class CommandsTest
{
public:
    explicit CommandsTest(const BoardFixture::Options &options = {}) : board(std::make_unique<BoardFixture>(options)) {}

    std::unique_ptr<BoardFixture> board;

    TfrmContrPed &w() { return board->window(); }

    /// Starts the board and makes it the active window, as on a screen, so the keyboard's
    /// focus works as the operator meets it.
    void start()
    {
        board->start();
        QApplication::setActiveWindow(&w());
    }

    /// One order per tab: "RES 1", "RES 2", ... placed minutes ago.
    void addOrders(int count, int minutes = 5)
    {
        for (int i = 1; i <= count; ++i)
            addOrder(QStringLiteral("RES %1").arg(++m_tabs), minutes);
    }
    BoardFixture::TabLineRef addOrder(const QString &dsComanda, int minutes = 5, const QString &product = QStringLiteral("X-SALADA"))
    {
        BoardFixture::TabLine line;
        line.dsComanda = dsComanda;
        line.nrMesa = QString::number(++m_tables);
        line.product = product;
        line.time = board->minutesAgo(minutes);
        return board->addTabLine(line);
    }

    /// One order of count lines "PRATO 1", "PRATO 2", ... on one tab, placed 5 minutes ago.
    void addLongOrder(const QString &dsComanda, int count)
    {
        for (int i = 1; i <= count; ++i) {
            BoardFixture::TabLine line;
            line.dsComanda = dsComanda;
            line.product = QStringLiteral("PRATO %1").arg(i);
            line.time = board->minutesAgo(5);
            board->addTabLine(line);
        }
    }

    /// The first and last rows (from 0) that slot n's grid shows whole, as its view has them.
    QPair<int, int> rowsInView(int n)
    {
        auto *grid = w().slot(n).dbgPedido();
        const int rowHeight = grid->rowHeight(0);
        int first = grid->rowAt(0);
        if (grid->rowViewportPosition(first) < 0)
            ++first; // a sliver of a row at the top is no row in view
        // the last row whose whole height lies in the viewport
        const int last = grid->rowAt(grid->viewport()->height() - rowHeight);
        return {first, last < 0 ? grid->model()->rowCount() - 1 : last};
    }

    /// What a key or click handed to the board's worker is over, its read on screen, unless the
    /// board was busy before it (then the key waits behind what was running, as the test means).
    static void settle(TfrmContrPed *board, bool busyBefore)
    {
        if (board && !busyBefore)
            BoardFixture::waitUntil([board] { return !board->busy(); }, 60000);
    }
    static bool busy(const TfrmContrPed *board) { return board && board->busy(); }

    /// Presses a key where the keyboard's input goes: the focused control, else the window.
    void press(int code)
    {
        // What the window system said meanwhile (a window activated, say) comes first, as it
        // does before a real key.
        QCoreApplication::processEvents();
        const bool busyBefore = busy(&w());
        Platform::sendToolkitKey(keyboardTarget(), code);
        settle(&w(), busyBefore);
    }
    /// Holds a key down: its press, repeats auto-repeated presses, then its release, each where
    /// the keyboard's input goes at that moment.
    void hold(int code, int repeats)
    {
        QCoreApplication::processEvents();
        const bool busyBefore = busy(&w());
        const auto [key, modifiers] = Platform::qtKeyOf(code);
        QTest::keyPress(keyboardTarget(), key, modifiers);
        for (int i = 0; i < repeats; ++i) {
            QCoreApplication::processEvents();
            Platform::repeatToolkitKey(keyboardTarget(), code);
        }
        QCoreApplication::processEvents();
        QTest::keyRelease(keyboardTarget(), key, modifiers);
        settle(&w(), busyBefore);
    }
    /// Where the keyboard's input goes: the focused control, else the board.
    QWidget *keyboardTarget()
    {
        QWidget *target = QApplication::focusWidget();
        return target && target->isVisible() ? target : &w();
    }
    static void click(QWidget *widget)
    {
        auto *board = qobject_cast<TfrmContrPed *>(widget->window());
        const bool busyBefore = busy(board);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        settle(board, busyBefore);
    }
    /// A double click as a real mouse delivers it: press, release, press with the double
    /// click, release.
    static void doubleClick(QWidget *widget)
    {
        const QPoint at = widget->rect().center();
        auto *board = qobject_cast<TfrmContrPed *>(widget->window());
        const bool busyBefore = busy(board);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
        settle(board, busyBefore);
    }

    /// The order number shown in a slot ("" when the slot holds none).
    QString orderIn(int slot)
    {
        Platform::ClientDataSet &cds = *w().boardTable();
        if (!cds.locate(QStringLiteral("POSICAO"), QString::number(slot)))
            return {};
        return cds.fieldByName(QStringLiteral("NRPEDIDOKIV")).asString();
    }
    /// The slots whose selection border is shown.
    QList<int> borders()
    {
        QList<int> shown;
        for (int n = 1; n <= TfrmContrPed::SlotCount; ++n)
            if (!w().slot(n).blsBordaCol()->isHidden())
                shown << n;
        return shown;
    }
    int slotsShown()
    {
        int shown = 0;
        for (int n = 1; n <= TfrmContrPed::SlotCount; ++n)
            shown += w().slot(n).dbgPedido()->isHidden() ? 0 : 1;
        return shown;
    }
    QString statusOf(const QString &nrPedidoKiv)
    {
        return board->pedido(nrPedidoKiv).value(QStringLiteral("IDSTATUSPEDKIV")).toString();
    }
    /// Writes a status straight into the staged order, as another board would.
    void setStatus(const QString &nrPedidoKiv, const QString &status)
    {
        board->exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = :S WHERE NRPEDIDOKIV = :N"),
                    {{"S", status}, {"N", nrPedidoKiv}});
    }
    Support::ScriptedDialogService &dialogs() { return board->dialogs(); }

private:
    int m_tabs = 0;
    int m_tables = 0;
};

} // namespace KivTest
