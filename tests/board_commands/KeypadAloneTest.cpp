#include "CommandsTest.h"
#include "common/board/BoardParts.h"

#include "support/TfrmMensagem.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QTimer>

using namespace KivTest;

namespace {

/// Answers the real dialogs from the keypad: each dialog that opens gets the next key.
class KeypadOperator
{
public:
    explicit KeypadOperator(QList<int> keys) : m_keys(std::move(keys))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // a notice that closes by itself is no dialog to answer
            auto *dialog = qobject_cast<Support::TfrmMensagem *>(Support::DialogService::openDialog());
            if (!dialog || dialog->isFlash() || dialog == m_last)
                return;
            m_last = dialog;
            ++m_seen;
            if (m_keys.isEmpty()) {
                // never leave a test waiting on a dialog nobody answers
                ADD_FAILURE() << "unexpected dialog";
                dialog->reject();
                return;
            }
            // A fresh press: the finger has left the key that opened the dialog, whose release
            // the test's own key click sends only once the dialog is over.
            const int key = m_keys.takeFirst();
            Platform::releaseToolkitKey(dialog, key);
            Platform::sendToolkitKey(dialog, key);
        });
        m_timer.start();
    }
    /// Keys not used because no dialog asked for them.
    const QList<int> &left() const { return m_keys; }
    int dialogs() const { return m_seen; }

private:
    QTimer m_timer;
    QList<int> m_keys;
    QPointer<QWidget> m_last;
    int m_seen = 0;
};

/// The real dialog service: the board's own modal dialogs, worked from the keypad.
class KeypadAlone : public ::testing::Test
{
protected:
    KeypadAlone()
    {
        BoardFixture::Options o;
        o.qtMaxPedKiv = 300;
        t = std::make_unique<CommandsTest>(o);
        Support::DialogService::install(nullptr);
    }
    std::unique_ptr<CommandsTest> t;
};

TEST_F(KeypadAlone, FinishHoldResumeRecoverAndDecline)
{
    t->addOrders(2, 10);
    t->start();
    TfrmContrPed &w = t->w();
    const QString a = t->orderIn(1), b = t->orderIn(2);

    {   // hold and resume: no dialog at all; the selection stays with its order
        t->press(Tecla::Kp6);
        t->press(Tecla::Kp0);
        EXPECT_EQ(t->statusOf(a), QStringLiteral("2"));
        EXPECT_EQ(t->borders(), QList<int>{1});
        t->press(Tecla::Kp0);
        EXPECT_EQ(t->statusOf(a), QStringLiteral("1"));
    }
    {   // finish declined with keypad 0
        KeypadOperator op({Tecla::Kp0});
        t->press(Tecla::Enter);
        EXPECT_TRUE(op.left().isEmpty());
        EXPECT_EQ(t->statusOf(a), QStringLiteral("1"));
    }
    {   // finish: Enter asks, Enter answers yes, the notice closes by itself
        KeypadOperator op({Tecla::Enter});
        t->press(Tecla::Kp6);
        ASSERT_EQ(w.selectedSlot(), QStringLiteral("2"));
        t->press(Tecla::Enter);
        EXPECT_TRUE(op.left().isEmpty());
        EXPECT_EQ(op.dialogs(), 1);
        EXPECT_EQ(t->statusOf(b), QStringLiteral("4"));
        EXPECT_EQ(t->slotsShown(), 1);
        EXPECT_EQ(t->borders(), QList<int>{1}) << "the finished order stood last: the one before it is selected";
        auto *notice = qobject_cast<Support::TfrmMensagem *>(Support::DialogService::openDialog());
        ASSERT_TRUE(notice && notice->isFlash());
        EXPECT_EQ(notice->text(), QStringLiteral("Pedido finalizado com sucesso."));
        EXPECT_TRUE(BoardFixture::waitUntil([] { return !Support::DialogService::openDialog(); }, 5000))
            << "the notice did not close by itself";
    }
    {   // recovery: keypad 9, Enter, yes, a notice that closes by itself, keypad 0 back to the board
        KeypadOperator op({Tecla::Enter});
        t->press(Tecla::Kp9);
        ASSERT_FALSE(panProd(w)->isHidden());
        t->press(Tecla::Enter);
        EXPECT_TRUE(op.left().isEmpty());
        EXPECT_EQ(t->statusOf(b), QStringLiteral("1"));
        ASSERT_FALSE(panProd(w)->isHidden());
        ASSERT_TRUE(BoardFixture::waitUntil([] { return !Support::DialogService::openDialog(); }, 5000));
        t->press(Tecla::Kp0);
        EXPECT_TRUE(panProd(w)->isHidden());
        t->board->refresh();
        EXPECT_EQ(t->slotsShown(), 2);
    }
    {   // keypad 1 and the usual Enter: the question stands on "Não", the board stays
        KeypadOperator op({Tecla::Enter});
        t->press(Tecla::Kp1);
        EXPECT_TRUE(op.left().isEmpty());
        EXPECT_TRUE(w.returnText().isEmpty());
        EXPECT_TRUE(w.isVisible());
    }
    {   // leave: keypad 1, then keypad 1 again answers yes
        KeypadOperator op({Tecla::Kp1});
        t->press(Tecla::Kp1);
        EXPECT_TRUE(op.left().isEmpty());
        EXPECT_EQ(w.returnText(), QStringLiteral("FECHA_SISTEMA"));
    }
}

} // namespace
