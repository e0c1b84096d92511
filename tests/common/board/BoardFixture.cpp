/*
 * Gives a test a store in its own database and a real board window to run on it. The constructor
 * first changes process-wide state (environment variables, clock, dialog service, failure
 * reporter), start() then creates the window, and the destructor puts the state back. Sales go in
 * as plain inserts through exec(), with numbers from nextNumber() and hashes that let a repeated
 * product, consumer, tab or coupon reuse its code. refresh() fires the window's own timer and
 * waits for the read; the slot methods then look at what the window holds, while rows() and its
 * callers look at the database. As that state belongs to the process, two fixtures alive at once
 * would overwrite each other's settings.
 */
#include "BoardFixture.h"

#include "board/BoardKeys.h"
#include "board/SlotWidget.h"

#include "common/db/TestDatabase.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Worker.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/EventGuard.h"
#include "support/Clock.h"
#include "support/Mensagem.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace KivTest {

using Platform::ClientDataSet;
using Platform::FieldType;

namespace {

QString text(const char *s) { return QString::fromUtf8(s); }

/// A null for an empty text, so optional columns stay null as the point of sale leaves them.
QVariant orNull(const QString &value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// Parameters are bound by name, so the map's alphabetical order does not matter and one value can
// serve a name used several times in the statement.
void bindAll(Platform::Query &query, const QVariantMap &params)
{
    for (auto it = params.begin(); it != params.end(); ++it)
        query.setParam(it.key(), it.value());
}

} // namespace

BoardFixture::BoardFixture() : BoardFixture(Options{}) {}

BoardFixture::BoardFixture(const Options &options) : m_options(options)
{
    // Noon leaves room on both sides for tests that move in time: minutesAgo(90) is 10:30 of the
    // same day, not the evening before.
    if (!m_options.now.isValid())
        m_options.now = QDateTime(QDate::currentDate(), QTime(12, 0, 0));
    Support::Clock::setNow(m_options.now);

    m_db = TestDatabase::create(m_options.kind);
    // Thrown before the environment is touched: a constructor that throws gets no destructor call
    // to restore the variables.
    if (!m_db)
        throw std::runtime_error("no test database");

    // qgetenv gives a null QByteArray for a variable that is not set; the destructor tells by it
    // whether to unset the variable or write the old value back.
    m_oldConexao = qgetenv("KIV_CONEXAO");
    m_oldHostDir = qgetenv("KIV_HOST_DIR");
    qputenv("KIV_CONEXAO", m_db->connectionString().toUtf8());
    qputenv("KIV_HOST_DIR", m_host.path().toUtf8());
    // The module's data module outlives windows: make it connect to this database.
    if (auto *rdm = Srv_Ovt05200::rdmControlePedido())
        rdm->adcControlePedido.close();

    exec(QStringLiteral("INSERT INTO LOJA (CDFILIAL, CDLOJA, QTMAXPEDKIV) VALUES (:F, :L, :Q)"),
         {{"F", Filial}, {"L", Loja}, {"Q", m_options.qtMaxPedKiv}});
    exec(QStringLiteral("INSERT INTO CAIXA (CDFILIAL, CDCAIXA, CDSETOR) VALUES (:F, :C, :S)"),
         {{"F", Filial}, {"C", Caixa}, {"S", orNull(m_options.setor)}});
    if (m_options.parameterFiles)
        writeHostFiles();

    // The service is handed over by the move, so its plain pointer is taken first. m_dialogs owns
    // nothing and holds good only until another service is installed.
    auto dialogs = std::make_unique<Support::ScriptedDialogService>();
    m_dialogs = dialogs.get();
    Support::DialogService::install(std::move(dialogs));
    // As the module's start does: failures that reach an event guard become error notices.
    Support::installFailureReporter();
}

BoardFixture::~BoardFixture()
{
    // The window goes first, while the dialog service, the clock and the database it works with
    // are still in place. Deleting null is harmless when start() was never called.
    delete m_window;
    m_window = nullptr;
    Support::DialogService::install(nullptr);
    Platform::setFailureReporter(nullptr);
    Support::Clock::setNow(QDateTime());
    // m_db is destroyed after this body, as members are, so the module's connection is closed
    // before its database goes away.
    if (auto *rdm = Srv_Ovt05200::rdmControlePedido())
        rdm->adcControlePedido.close();
    // Unsetting differs from writing an empty value: a variable that did not exist before the
    // fixture must not exist after it.
    if (m_oldConexao.isNull())
        qunsetenv("KIV_CONEXAO");
    else
        qputenv("KIV_CONEXAO", m_oldConexao);
    if (m_oldHostDir.isNull())
        qunsetenv("KIV_HOST_DIR");
    else
        qputenv("KIV_HOST_DIR", m_oldHostDir);
}

// Each file holds a single record. The field definitions come before createDataSet(), which builds
// the table from them, and post() completes the record before it is saved.
void BoardFixture::writeHostFiles()
{
    ClientDataSet parametros;
    for (const char *name : {"INCOR1", "INCOR2", "INCOR3"})
        parametros.addFieldDef(text(name), FieldType::Integer);
    for (const char *name : {"IDESQUEMA", "CDFILIAL", "CDLOJA", "CDCAIXA", "NMFILIAL", "DSDIRCAD"})
        parametros.addFieldDef(text(name), FieldType::String, 60);
    parametros.createDataSet();
    parametros.append();
    parametros.fieldByName("INCOR1").setAsInteger(1);
    parametros.fieldByName("INCOR2").setAsInteger(2);
    parametros.fieldByName("INCOR3").setAsInteger(3);
    parametros.fieldByName("IDESQUEMA").setAsString(QStringLiteral("1"));
    parametros.fieldByName("CDFILIAL").setAsString(Filial);
    parametros.fieldByName("CDLOJA").setAsString(Loja);
    parametros.fieldByName("CDCAIXA").setAsString(Caixa);
    parametros.fieldByName("NMFILIAL").setAsString(text("Filial Centro"));
    // The directory named here is the same temporary folder under which the operator file is saved
    // below.
    parametros.fieldByName("DSDIRCAD").setAsString(m_host.path());
    parametros.post();
    parametros.saveToFile(m_host.filePath(QStringLiteral("PARAMETROSKIV.CDS")));

    // The temporary folder starts empty, so both levels are made before the operator file is saved
    // into them.
    QDir(m_host.path()).mkpath(QStringLiteral("Dados/Cadastros"));
    ClientDataSet operador;
    operador.addFieldDef(QStringLiteral("CDOPERADOR"), FieldType::String, 10);
    operador.addFieldDef(QStringLiteral("NMOPERADOR"), FieldType::String, 50);
    operador.createDataSet();
    operador.append();
    operador.fieldByName("CDOPERADOR").setAsString(QStringLiteral("007"));
    operador.fieldByName("NMOPERADOR").setAsString(text(Operador));
    operador.post();
    operador.saveToFile(m_host.filePath(QStringLiteral("Dados/Cadastros/ControleAcess.cds")));
}

void BoardFixture::start()
{
    // A second start would overwrite the only pointer to the first window, and the destructor
    // could no longer delete it.
    if (m_window)
        throw std::logic_error("the board window is already started");
    // The member is set before InicializaForm() runs, so a start-up that throws still leaves a
    // window that window() returns and the destructor deletes.
    m_window = new Cli_Ovt05200::TfrmContrPed();
    m_window->InicializaForm();
    // modal, as the entry call shows it, without waiting for it to close
    m_window->setWindowModality(Qt::ApplicationModal);
    m_window->show();
    // what the start handed the worker beside its first refresh (the first heartbeat) is done,
    // and its answer taken
    m_window->worker()->run([] {});
    deliverQueuedCalls();
}

Cli_Ovt05200::TfrmContrPed &BoardFixture::window()
{
    if (!m_window)
        throw std::logic_error("start() the board window first");
    return *m_window;
}

// timeout is a private signal of QTimer that other classes cannot emit, hence the call by name. A
// call that fails is recorded as a non-fatal failure and the test goes on.
void BoardFixture::tick(QTimer *timer)
{
    // Invoking the signal runs every slot connected to it, in order, right now: the same path
    // a real tick takes, without waiting for the interval.
    if (!QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection))
        ADD_FAILURE() << "the timer could not be fired";
}

void BoardFixture::refresh()
{
    auto &w = window();
    // Both values are taken before the tick, since the tick itself changes them. Together they
    // tell three cases apart: the tick posted a read, it found one under way, or it did nothing
    // and there is nothing to wait for.
    const bool emCurso = w.refreshing();
    const int postadas = w.readsPosted();
    tick(w.refreshTimer());
    // The tick hands the refresh to the worker: it is over once the window took its read in
    // (or that of the refresh the tick found on the worker).
    if (emCurso || w.readsPosted() > postadas) {
        // The target is fixed here, so reads posted while the event loop runs do not prolong the
        // wait. With 4 posted and 4 taken, a tick that posts one makes the target 5; the test is
        // "at least", as the count may already have passed it.
        const int esperadas = w.readsPosted();
        if (!waitUntil([&] { return w.readsTaken() >= esperadas; }, 120000))
            ADD_FAILURE() << "the refresh's read did not reach the window";
    }
    deliverQueuedCalls();
}

bool BoardFixture::settle(int timeoutMs)
{
    auto &w = window();
    return waitUntil([&] { return !w.busy(); }, timeoutMs);
}

// Sends just the posted method calls, to all receivers of this thread. Other posted events stay
// queued and no timer fires, so a refresh tick cannot slip in here.
void BoardFixture::deliverQueuedCalls()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool BoardFixture::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    // The condition is tested before any event is processed, so one that already holds returns at
    // once. Events run in slices of up to 20 ms; done() is called again after each and should
    // therefore have no side effects.
    while (!done() && waited.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so that a condition met during the last slice counts even if the time ran
    // out meanwhile.
    return done();
}

QStringList BoardFixture::dialogTexts() const
{
    QStringList texts;
    for (const auto &request : m_dialogs->shown)
        texts << request.text;
    return texts;
}

// Read from the clock and not from m_options.now, which keeps the starting time after setNow().
QDateTime BoardFixture::now() const
{
    return Support::Clock::now();
}

void BoardFixture::setNow(const QDateTime &now)
{
    Support::Clock::setNow(now);
}

QDateTime BoardFixture::minutesAgo(int minutes, int seconds) const
{
    // Widened before multiplying, so a large number of minutes does not overflow an int.
    // minutesAgo(5, 30) takes off 330 seconds: 12:00:00 becomes 11:54:30.
    return now().addSecs(-(qint64(minutes) * 60 + seconds));
}

// Each series counts on its own from 1, as a new hash entry starts at 0 and is raised before use.
// The first "comanda" of width 4 is "0001"; a number wider than the width is not cut, so the
// 10000th is "10000".
QString BoardFixture::nextNumber(const QString &series, int width)
{
    return QString::number(++m_counters[series]).rightJustified(width, QLatin1Char('0'));
}

// The label a test gives counts within its tab, while the numbers run through the whole fixture.
// Coupon "1" of a first tab becomes 000001, coupon "1" of a second tab 000002, and asking again
// for the first gives 000001.
QString BoardFixture::couponNumber(const QString &nrVendaRest, const QString &coupon)
{
    const QString key = nrVendaRest + QLatin1Char('|') + coupon;
    if (!m_coupons.contains(key))
        m_coupons.insert(key, nextNumber(QStringLiteral("cupom"), 6));
    return m_coupons.value(key);
}

QString BoardFixture::product(const QString &name, const QString &setor)
{
    // The sector is part of the key, so one name used in two sectors makes two products with
    // different codes, say P00001 and P00002.
    const QString key = name + QLatin1Char('|') + setor;
    if (m_products.contains(key))
        return m_products.value(key);
    const QString code = QStringLiteral("P") + nextNumber(QStringLiteral("produto"), 5);
    exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, NMPRODUTO) VALUES (:P, :N)"), {{"P", code}, {"N", name}});
    exec(QStringLiteral("INSERT INTO PRODLOJA (CDPRODUTO, CDLOJA, CDSETOR) VALUES (:P, :L, :S)"),
         {{"P", code}, {"L", Loja}, {"S", orNull(setor)}});
    m_products.insert(key, code);
    return code;
}

// Changes the row the constructor inserted; a null value leaves the store without a maximum.
void BoardFixture::setStoreMaximum(const QVariant &qtMaxPedKiv)
{
    exec(QStringLiteral("UPDATE LOJA SET QTMAXPEDKIV = :Q WHERE CDFILIAL = :F AND CDLOJA = :L"),
         {{"Q", qtMaxPedKiv}, {"F", Filial}, {"L", Loja}});
}

// An empty name makes no row and returns an empty code, which the callers store as null together
// with the client code. The client is "0001" for each consumer made here, and the callers write
// the same value beside the code.
QString BoardFixture::consumerCode(const QString &name)
{
    if (name.isEmpty())
        return {};
    if (m_consumers.contains(name))
        return m_consumers.value(name);
    const QString code = nextNumber(QStringLiteral("consumidor"), 6);
    exec(QStringLiteral("INSERT INTO CONSUMIDOR (CDCLIENTE, CDCONSUMIDOR, NMCONSUMIDOR) VALUES (:C, :N, :NM)"),
         {{"C", QStringLiteral("0001")}, {"N", code}, {"NM", name}});
    m_consumers.insert(name, code);
    return code;
}

// The first line of a tab also inserts its VENDAREST and COMANDAVEN rows; later lines add just an
// item. Table, consumer and opening time are thus those of the first line, and different values on
// a later one have no effect.
BoardFixture::TabLineRef BoardFixture::addTabLine(const TabLine &line)
{
    const QDateTime when = line.time.isValid() ? line.time : now();
    // The number enters the key as the caller gave it, not as generated below. A tab begun with an
    // empty number is continued by leaving it empty again with the same description.
    const QString tabKey = line.dsComanda + QLatin1Char('|') + line.nrComanda;
    TabLineRef ref;
    if (m_tabs.contains(tabKey)) {
        ref = m_tabs.value(tabKey);
    } else {
        ref.nrVendaRest = nextNumber(QStringLiteral("vendarest"), 10);
        ref.nrComanda = line.nrComanda.isEmpty() ? nextNumber(QStringLiteral("comanda"), 4) : line.nrComanda;
        ref.dsComanda = line.dsComanda;
        const QString consumer = consumerCode(line.consumer);
        exec(QStringLiteral("INSERT INTO VENDAREST (CDFILIAL, NRVENDAREST, NRMESA, CDLOJA, DTHRABERMESA, "
                            "CDCLIENTE, CDCONSUMIDOR) VALUES (:F, :V, :M, :L, :D, :CL, :CO)"),
             {{"F", Filial}, {"V", ref.nrVendaRest}, {"M", line.nrMesa}, {"L", Loja}, {"D", when},
              {"CL", consumer.isEmpty() ? QVariant() : QVariant(QStringLiteral("0001"))}, {"CO", orNull(consumer)}});
        exec(QStringLiteral("INSERT INTO COMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, DSCOMANDA, IDSTCOMANDA) "
                            "VALUES (:F, :V, :C, :D, :S)"),
             {{"F", Filial}, {"V", ref.nrVendaRest}, {"C", ref.nrComanda}, {"D", line.dsComanda},
              {"S", QStringLiteral("A")}});
        // Stored before the item number is set, so the remembered entry describes the tab alone
        // and each call fills in its own line.
        m_tabs.insert(tabKey, ref);
    }
    // The series name contains the sale number, so items count from 000001 within each tab.
    ref.nrProdComVen = nextNumber(QStringLiteral("prodcomven") + ref.nrVendaRest, 6);
    // The parameter list is evaluated before the insert runs, so product() has already added any
    // missing product rows when the item that names them goes in.
    exec(QStringLiteral("INSERT INTO ITCOMANDAVEN (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, NRSEQPRODCUP, "
                        "CDPRODUTO, QTPRODCOMVEN, DTHRINCOMVEN, TXPRODCOMVEN, CDSENHAPED, IDSTPRCOMVEN) "
                        "VALUES (:F, :V, :C, :N, :CUP, :P, :Q, :D, :TX, :S, :ST)"),
         {{"F", Filial}, {"V", ref.nrVendaRest}, {"C", ref.nrComanda}, {"N", ref.nrProdComVen},
          {"CUP", couponNumber(ref.nrVendaRest, line.coupon)}, {"P", product(line.product, line.setor)}, {"Q", line.quantity},
          {"D", when}, {"TX", orNull(line.note)}, {"S", orNull(line.ticket)}, {"ST", QStringLiteral("1")}});
    return ref;
}

void BoardFixture::addTabComponent(const TabLineRef &line, const QString &productName, const QString &note,
                                   const QVariant &quantity)
{
    // The component's product is made without a sector, and so is a different product from one of
    // the same name sold with sector "01". A null quantity is bound as a null of type double,
    // which keeps the parameter numeric.
    exec(QStringLiteral("INSERT INTO ITCOMANDAEST (CDFILIAL, NRVENDAREST, NRCOMANDA, NRPRODCOMVEN, CDPRODUTO, "
                        "QTPROCOMEST, TXPRODCOMVENEST) VALUES (:F, :V, :C, :N, :P, :Q, :TX)"),
         {{"F", Filial}, {"V", line.nrVendaRest}, {"C", line.nrComanda}, {"N", line.nrProdComVen},
          {"P", product(productName, QString())}, {"Q", quantity.isNull() ? QVariant(QMetaType(QMetaType::Double)) : quantity},
          {"TX", orNull(note)}});
}

// The sale is tied to the tab only by the tab's number and description; it gets no items and the
// tab's own rows stay as they are. Its number comes from the series addCounterSale() uses, so the
// two never hand out the same one.
void BoardFixture::payTab(const TabLineRef &line)
{
    const QString nrSeqVenda = nextNumber(QStringLiteral("venda"), 10);
    exec(QStringLiteral("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, DTABERVENDA, DTVENDA, DTENTRVENDA, "
                        "NRCOMANDAVND, DSCOMANDAVND, CDLOJA, IDSITUVENDA) "
                        "VALUES (:F, :C, :V, :D, :D, :D, :NC, :DC, :L, :S)"),
         {{"F", Filial}, {"C", Caixa}, {"V", nrSeqVenda}, {"D", now()}, {"NC", line.nrComanda},
          {"DC", line.dsComanda}, {"L", Loja}, {"S", QStringLiteral("F")}});
}

// Writes one VENDA row and an ITEMVENDA row for each item. An empty item list gives a sale without
// items, whereas an untouched CounterSale carries one default item.
BoardFixture::CounterSaleRef BoardFixture::addCounterSale(const CounterSale &sale)
{
    const QDateTime when = sale.time.isValid() ? sale.time : now();
    CounterSaleRef ref;
    ref.cdCaixa = sale.caixa;
    ref.nrSeqVenda = nextNumber(QStringLiteral("venda"), 10);
    const QString consumer = consumerCode(sale.consumer);
    exec(QStringLiteral("INSERT INTO VENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRCUPOMFIS, DTABERVENDA, DTVENDA, "
                        "DTENTRVENDA, CDSENHAPED, CDCLIENTE, CDCONSUMIDOR, CDLOJA, IDSITUVENDA) "
                        "VALUES (:F, :C, :V, :CUPOM, :D, :D, :D, :S, :CL, :CO, :L, :SIT)"),
         {{"F", Filial}, {"C", sale.caixa}, {"V", ref.nrSeqVenda}, {"CUPOM", orNull(sale.receipt)}, {"D", when},
          {"S", orNull(sale.ticket)}, {"CL", consumer.isEmpty() ? QVariant() : QVariant(QStringLiteral("0001"))},
          {"CO", orNull(consumer)}, {"L", Loja}, {"SIT", QStringLiteral("F")}});
    int item = 0;
    for (const CounterItem &it : sale.items) {
        // Item numbers restart at "001" for each sale and are returned in the order of sale.items.
        const QString nr = QString::number(++item).rightJustified(3, QLatin1Char('0'));
        exec(QStringLiteral("INSERT INTO ITEMVENDA (CDFILIAL, CDCAIXA, NRSEQVENDA, NRSEQUITVEND, CDPRODUTO, "
                            "QTPRODVEND, DSOBSITEMVENDA) VALUES (:F, :C, :V, :I, :P, :Q, :O)"),
             {{"F", Filial}, {"C", sale.caixa}, {"V", ref.nrSeqVenda}, {"I", nr},
              {"P", product(it.product, it.setor)}, {"Q", it.quantity}, {"O", orNull(it.note)}});
        ref.nrSeqUitVend << nr;
    }
    return ref;
}

// The component hangs on the sale as a whole: the row carries no item number, even when the sale
// has several items.
void BoardFixture::addCounterComponent(const CounterSaleRef &sale, const QString &productName)
{
    exec(QStringLiteral("INSERT INTO ITEMVENDAEST (CDFILIAL, CDCAIXA, NRSEQVENDA, CDPRODUTO) VALUES (:F, :C, :V, :P)"),
         {{"F", Filial}, {"C", sale.cdCaixa}, {"V", sale.nrSeqVenda}, {"P", product(productName, QString())}});
}

// Works on rows the board has already staged, so a refresh must come between adding the sale and
// cancelling its line.
void BoardFixture::cancelStagedLine(const QString &nrPedidoKiv, const QString &nrItPedidoKiv, const QDateTime &when)
{
    exec(QStringLiteral("UPDATE ITPEDIDOKIV SET IDSITITPEDKIV = 'C', DTCANCITPED = :D "
                        "WHERE CDFILIAL = :F AND NRPEDIDOKIV = :N AND NRITPEDIDOKIV = :I"),
         {{"D", when}, {"F", Filial}, {"N", nrPedidoKiv}, {"I", nrItPedidoKiv}});
}

namespace {

// A field the table does not have gives an empty list, just as a table without rows does.
QStringList columnTexts(ClientDataSet *table, const char *field)
{
    QStringList texts;
    const int column = table->findField(QLatin1String(field));
    if (column < 0)
        return texts;
    for (int row = 0; row < table->recordCount(); ++row)
        texts << table->textAt(row, column);
    return texts;
}

} // namespace

QStringList BoardFixture::slotRows(int slot)
{
    return columnTexts(window().slot(slot).cdsPedidosGrid(), "DADOS");
}

// A text that is not a number becomes 0.
QList<int> BoardFixture::slotIndices(int slot)
{
    QList<int> indices;
    for (const QString &value : columnTexts(window().slot(slot).cdsPedidosGrid(), "INDICE"))
        indices << value.toInt();
    return indices;
}

QStringList BoardFixture::slotStates(int slot)
{
    return columnTexts(window().slot(slot).cdsPedidosGrid(), "IDSTATUS");
}

// An empty header gives a list with one empty line, not an empty list.
QStringList BoardFixture::slotHeader(int slot)
{
    return window().slot(slot).memCabecalho()->toPlainText().split(QLatin1Char('\n'));
}

// Positions are compared as text, so slot 3 matches "3"; the first matching row decides.
QString BoardFixture::slotOrder(int slot)
{
    ClientDataSet *board = window().boardTable();
    const int posicao = board->findField(QStringLiteral("POSICAO"));
    const int numero = board->findField(QStringLiteral("NRPEDIDOKIV"));
    for (int row = 0; row < board->recordCount(); ++row)
        if (board->textAt(row, posicao) == QString::number(slot))
            return board->textAt(row, numero);
    return {};
}

// Column names are turned to upper case, so lookups do not depend on how the database spells them.
QList<QVariantMap> BoardFixture::rows(const QString &sql, const QVariantMap &params) const
{
    Platform::Query query(m_db->connection());
    query.setSql(sql);
    bindAll(query, params);
    query.open();
    const Platform::DataPacket packet = query.packet();
    QList<QVariantMap> result;
    for (const QVariantList &row : packet.rows) {
        QVariantMap map;
        // When a join returns the same column name twice, the first one is kept: without the check
        // insert() would replace it with the later one.
        for (int i = 0; i < packet.columns.size(); ++i)
            if (!map.contains(packet.columns[i].name.toUpper()))
                map.insert(packet.columns[i].name.toUpper(), row.value(i));
        result << map;
    }
    return result;
}

void BoardFixture::exec(const QString &sql, const QVariantMap &params)
{
    Platform::Query query(m_db->connection());
    query.setSql(sql);
    bindAll(query, params);
    query.execute();
}

QList<QVariantMap> BoardFixture::pedidos() const
{
    return rows(QStringLiteral("SELECT * FROM PEDIDOKIV ORDER BY NRPEDIDOKIV"));
}

QVariantMap BoardFixture::pedido(const QString &nrPedidoKiv) const
{
    const auto found = rows(QStringLiteral("SELECT * FROM PEDIDOKIV WHERE CDFILIAL = :F AND NRPEDIDOKIV = :N"),
                            {{"F", Filial}, {"N", nrPedidoKiv}});
    return found.isEmpty() ? QVariantMap() : found.first();
}

QStringList BoardFixture::orderNumbers() const
{
    QStringList numbers;
    for (const auto &row : pedidos())
        numbers << row.value(QStringLiteral("NRPEDIDOKIV")).toString();
    return numbers;
}

} // namespace KivTest
