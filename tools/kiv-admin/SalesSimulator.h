#pragma once

#include "BatchInsert.h"

#include "platform/db/Connection.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <random>

/// Writes sales into the suite's sale tables as the point of sale does: table service, pickup,
/// delivery and plain tabs, counter sales, with consumers, notes and combination products; and,
/// for past days, the staging a day of business leaves behind (every order finished).
class SalesSimulator
{
public:
    struct Options
    {
        QString filial;          ///< empty: the first branch with a store
        int linhasDia = 5000;    ///< sale lines of one past day
        quint32 seed = 1;
        /// Quarters, three quarters, one and a half, tenths beside the halves and whole numbers,
        /// on lines and on combination components (off: the draws of earlier versions, unchanged).
        bool fracoes = false;
    };

    struct RoundSummary
    {
        int sales = 0;
        int lines = 0;
        int cancelled = 0;  ///< staged lines cancelled
        int removed = 0;    ///< tab lines removed after staging
    };

    SalesSimulator(Platform::Connection &connection, Options options);
    ~SalesSimulator();
    SalesSimulator(const SalesSimulator &) = delete;
    SalesSimulator &operator=(const SalesSimulator &) = delete;

    /// Reads stores, products, registers, consumers and the highest sale numbers of the branch.
    /// Raises a Failure when the branch has no store, no products or no register.
    void loadCatalogue();
    const QString &filial() const { return m_filial; }

    /// quantity sales opened in the last minutes before now, plus now and then a cancelled staged
    /// line and a tab line removed after staging. One transaction.
    RoundSummary round(int quantity, const QDateTime &now);

    /// One past day of sales with every line staged and every order finished. One transaction.
    /// Returns the sale lines written.
    int historyDay(const QDate &day);

    /// The kitchen orders of a first look at the board, by what each will show once staged.
    struct Showcase
    {
        struct Order { QString nrVendaRest; int minutes = 0; }; ///< its tab sale and its age
        Order onHold, attention, late, cancelled;
        QString cancelledLine; ///< NRPRODCOMVEN of the line of cancelled to cancel
    };
    /// Writes, as the point of sale does, eight kitchen orders of the last minutes: new ones with
    /// notes, a counter sale (paid), one past 70 % of the store's time, one past it, one to hold,
    /// one with a line to cancel, a combination with its components. One transaction.
    Showcase showcase(const QDateTime &now);
    /// The elapsed-time text of an order of that age: hours, minutes, "00".
    static QString elapsedText(int minutes);
    /// Cancels a staged line of a tab as the point of sale does; false when it is not staged.
    bool cancelStagedLine(const QString &nrVendaRest, const QString &nrProdComVen, const QDateTime &now);

private:
    struct Product { QString code; QString name; QString sector; };
    struct Component { QString product; double quantity; QString note; };
    struct Line
    {
        QString number;      // NRPRODCOMVEN or NRSEQUITVEND
        QString coupon;      // NRSEQPRODCUP (restaurant)
        Product product;
        double quantity = 1;
        QString note;
        QString state = QStringLiteral("1");  // IDSTPRCOMVEN
        QDateTime entered;
        QString ticket;
        bool excluded = false;  // couvert and the like: the store's own charges
        QList<Component> components;
        QString order;       // NRPEDIDOKIV once staged
    };
    enum class Kind { Mesa, Retirada, Delivery, Comanda, Balcao };
    struct Sale
    {
        Kind kind = Kind::Balcao;
        QString number;      // NRVENDAREST or NRSEQVENDA
        QString register_;   // CDCAIXA (counter)
        QString receipt;     // NRCUPOMFIS, empty: null
        QString table;       // NRMESA
        QString tab;         // NRCOMANDA
        QString tabText;     // DSCOMANDA
        QString tabState = QStringLiteral("A");  // IDSTCOMANDA
        QString settlesTab, settlesTabText;      // NRCOMANDAVND, DSCOMANDAVND
        QString saleState = QStringLiteral("F"); // IDSITUVENDA
        QString ticket;
        QDateTime opened;
        int consumer = -1;
        QList<Line> lines;
    };
    struct Consumer { QString cliente; QString consumidor; QString name; };
    struct Order { QString key; QString number; const Sale *sale; QList<Line *> lines; };

    bool chance(double p);
    int between(int low, int high);
    template <typename T> const T &pick(const QList<T> &items) { return items[between(0, int(items.size()) - 1)]; }
    const Product &anyProduct();

    Sale makeSale(const QDateTime &opened, const QDateTime &latest, int maxLines);
    Sale settlingSale(const Sale &tab, const QDateTime &at);
    void addLines(Sale &sale, int count, const QDateTime &earliest, const QDateTime &latest);
    bool staged(const Sale &sale, const Line &line) const;
    QList<Order> ordersOf(QList<Sale> &sales);
    void writeSale(const Sale &sale);
    void writeStaging(const QList<Order> &orders);
    int cancelStagedLine(const QDateTime &now);
    void cancelLine(const QVariantList &line, const QDateTime &now);
    const Product &product(const QString &code) const;
    int removeStagedTabLine();
    void flushAll();
    void discardAll();
    /// Runs write and flushes what it wrote in one transaction; on a failure nothing stays.
    void inOneTransaction(const std::function<void()> &write);
    QString nextCode(qlonglong &counter, int width);
    qlonglong maxNumber(const QString &sql, const QString &column, int width);

    Platform::Connection &m_connection;
    Options m_options;
    std::mt19937 m_random;
    QString m_filial;
    QString m_loja;
    int m_maxMinutes = 30;
    QDateTime m_now;               // the moment of the round being written; null for past days
    QList<Product> m_products;     // the store's products that the kitchen or bar prepares
    QList<Product> m_charges;      // couvert and consumption charges of the store
    QList<QString> m_registers;
    QList<Consumer> m_consumers;
    qlonglong m_nextVendaRest = 0, m_nextCoupon = 0;
    QHash<QString, qlonglong> m_nextSeqVenda, m_nextReceipt;
    qlonglong m_nextPickup = 0;

    std::unique_ptr<BatchInsert> m_vendaRest, m_comandaVen, m_itComandaVen, m_itComandaEst;
    std::unique_ptr<BatchInsert> m_venda, m_itemVenda, m_itemVendaEst;
    std::unique_ptr<BatchInsert> m_pedidoKiv, m_itPedidoKiv;
};
