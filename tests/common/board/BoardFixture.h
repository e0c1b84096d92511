#pragma once

#include "board/TfrmContrPed.h"
#include "platform/db/DbKind.h"
#include "support/DialogService.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <ostream>

class QTimer;

/// Readable texts in GoogleTest's failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
class TestDatabase;

namespace KivTest {

/// The real board window on a fresh database of its own.
///
/// The constructor makes the database (SQLite unless told otherwise) with the suite schema and a
/// small store: branch "0001", store "001" with its maximum preparation time, register "001"
/// with sector "01" (or none), and points the module at it (KIV_CONEXAO). It writes the parameter
/// and operator files into a temporary host folder (KIV_HOST_DIR), installs a scripted dialog
/// service and fixes the clock. start() creates the window, runs its start-up and shows it
/// (not modally). The destructor undoes all of it, so the next fixture starts clean.
///
/// Sales are written into the suite's sale tables the way the point of sale writes them; the
/// board stages them on its next refresh.
class BoardFixture
{
public:
    struct Options
    {
        Platform::DbKind kind = Platform::DbKind::SQLite;
        QString setor = QStringLiteral("01");  ///< sector of register "001"; empty: the register has none
        int qtMaxPedKiv = 30;                   ///< the store's maximum preparation time, minutes
        QDateTime now;                          ///< the fixed clock; invalid: today at 12:00:00
        bool parameterFiles = true;             ///< write PARAMETROSKIV.CDS and ControleAcess.cds
    };

    BoardFixture();
    explicit BoardFixture(const Options &options);
    ~BoardFixture();
    BoardFixture(const BoardFixture &) = delete;
    BoardFixture &operator=(const BoardFixture &) = delete;

    static constexpr const char *Filial = "0001";
    static constexpr const char *Loja = "001";
    static constexpr const char *Caixa = "001";
    static constexpr const char *Operador = "Maria Cozinha";

    // --- the window
    /// Creates the window, runs InicializaForm, shows it and runs what it queued for the event
    /// loop (a failure notice). Failures of the start-up pass on;
    /// the window then stays for inspection until the fixture ends.
    void start();
    Cli_Ovt05200::TfrmContrPed &window();
    bool started() const { return m_window != nullptr; }
    /// Fires a timer's tick through the window's own binding (its event guard), at once.
    static void tick(QTimer *timer);
    /// One tick of the refresh timer; it waits until the refresh job's read is on screen (the
    /// event loop runs meanwhile), and runs what it left for the event loop right after it.
    void refresh();
    /// Runs the event loop until what the board handed its worker (a refresh, a command) has
    /// answered and nothing waits behind it; false when it did not within timeoutMs.
    bool settle(int timeoutMs = 60000);
    /// Runs the calls queued for the event loop, as it runs them once the current event is over.
    static void deliverQueuedCalls();
    /// Runs the event loop until done() holds, for timeoutMs at the most; done() at the end.
    static bool waitUntil(const std::function<bool()> &done, int timeoutMs = 20000);

    Support::ScriptedDialogService &dialogs() { return *m_dialogs; }
    /// Texts of the dialogs shown so far.
    QStringList dialogTexts() const;

    TestDatabase &db() { return *m_db; }
    QString hostFolder() const { return m_host.path(); }

    QDateTime now() const;
    void setNow(const QDateTime &now);
    /// now minus so many minutes (and seconds).
    QDateTime minutesAgo(int minutes, int seconds = 0) const;

    // --- the store
    /// The code of the product of that name, made on first use in the given sector
    /// (empty: no sector).
    QString product(const QString &name, const QString &setor = QStringLiteral("01"));
    void setStoreMaximum(const QVariant &qtMaxPedKiv);

    // --- sales
    /// One line of a restaurant tab. The first three characters of the tab's description decide
    /// the order type: "RES"/"PKR" table, "DLV" delivery, anything else a plain tab.
    struct TabLine
    {
        QString dsComanda = QStringLiteral("RES 12");
        QString nrComanda;          ///< empty: one number per description
        QString nrMesa = QStringLiteral("12");
        QString coupon = QStringLiteral("1");  ///< kitchen coupon: lines of one coupon form one order
        QString product = QStringLiteral("X-SALADA");
        QString setor = QStringLiteral("01");
        double quantity = 1;
        QDateTime time;             ///< invalid: now
        QString note;
        QString ticket;             ///< CDSENHAPED
        QString consumer;           ///< consumer's name; empty: none
    };
    struct TabLineRef
    {
        QString nrVendaRest, nrComanda, nrProdComVen, dsComanda;
    };
    TabLineRef addTabLine(const TabLine &line);
    /// A component of a combination product sold on a tab line, with its QTPROCOMEST (a null
    /// QVariant: none).
    void addTabComponent(const TabLineRef &line, const QString &product, const QString &note = {},
                         const QVariant &quantity = 1.0);
    /// A counter sale that settles the tab (a sale tied to the tab's number and description).
    void payTab(const TabLineRef &line);

    struct CounterItem
    {
        QString product = QStringLiteral("X-BURGUER");
        double quantity = 1;
        QString note;
        QString setor = QStringLiteral("01");
    };
    struct CounterSale
    {
        QString caixa = QStringLiteral("001");
        QDateTime time;             ///< invalid: now
        QString receipt;            ///< NRCUPOMFIS; empty: null
        QString ticket;
        QString consumer;
        QList<CounterItem> items{CounterItem{}};
    };
    struct CounterSaleRef
    {
        QString cdCaixa, nrSeqVenda;
        QStringList nrSeqUitVend;
    };
    CounterSaleRef addCounterSale(const CounterSale &sale);
    void addCounterComponent(const CounterSaleRef &sale, const QString &product);

    /// Cancels a staged line as the point of sale does: situation "C" and the cancellation time.
    void cancelStagedLine(const QString &nrPedidoKiv, const QString &nrItPedidoKiv, const QDateTime &when);

    // --- what the board shows
    /// DADOS, INDICE and IDSTATUS of the rows of slot n's line table, in table order.
    QStringList slotRows(int slot);
    QList<int> slotIndices(int slot);
    QStringList slotStates(int slot);
    /// The header memo's lines of slot n.
    QStringList slotHeader(int slot);
    /// The order number of slot n in the board table, empty when the slot holds none.
    QString slotOrder(int slot);

    // --- reading and writing rows
    /// PEDIDOKIV rows ordered by NRPEDIDOKIV.
    QList<QVariantMap> pedidos() const;
    /// The PEDIDOKIV row of that number (empty when there is none).
    QVariantMap pedido(const QString &nrPedidoKiv) const;
    /// The order numbers of the staged orders, ascending.
    QStringList orderNumbers() const;
    QList<QVariantMap> rows(const QString &sql, const QVariantMap &params = {}) const;
    void exec(const QString &sql, const QVariantMap &params = {});

private:
    QString nextNumber(const QString &series, int width);
    QString consumerCode(const QString &name);
    QString couponNumber(const QString &nrVendaRest, const QString &coupon);
    void writeHostFiles();

    Options m_options;
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_host;
    Support::ScriptedDialogService *m_dialogs = nullptr;
    Cli_Ovt05200::TfrmContrPed *m_window = nullptr;
    QHash<QString, QString> m_products;
    QHash<QString, QString> m_consumers;
    QHash<QString, TabLineRef> m_tabs;
    QHash<QString, QString> m_coupons;
    QHash<QString, int> m_counters;
    QByteArray m_oldConexao, m_oldHostDir;
};

} // namespace KivTest
