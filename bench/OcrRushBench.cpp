/*
 * Runs the real board against a benchmark database while a separate process keeps adding sales,
 * and compares what tesseract reads off the board's picture with what the database holds. run()
 * alternates rounds of sales with checks; a check waits for the board to catch up, walks its pages
 * slot by slot, then reads the all-day panel. Where OCR and database disagree, the candidate texts
 * are drawn in the grid's own font and compared with the painted pixels, which separates an OCR
 * misreading from a wrong display. Counters gather in one Result, and notes and pictures of
 * differences go to the output directory.
 */
#include "OcrRushBench.h"
#include "BenchHost.h"
#include "ScenarioSales.h"

#include "board/AllDayPanel.h"
#include "board/BoardPages.h"
#include "board/TMyDBGrid.h"
#include "board/SlotWidget.h"
#include "board/TfrmContrPed.h"
#include "board/VigiaPedidos.h"
#include "platform/Failure.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/db/Query.h"
#include "support/DialogService.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

using Cli_Ovt05200::TfrmContrPed;
using Cli_Ovt05200::TMyDBGrid;

namespace {

void progress(const QString &text)
{
    QTextStream(stderr) << "kiv-bench: " << text << Qt::endl;
}

/// Runs the board's events for ms, asleep while there are none.
void runFor(int ms)
{
    QEventLoop loop;
    // The loop is the timer's context object, so the shot cannot fire into a loop that is already
    // gone.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

/// A key of the numeric keypad, pressed and released on the board.
void pressKeypad(QWidget &board, Qt::Key key, const QString &text = {})
{
    // sendEvent delivers at once, so the board has handled the key when this returns. Without a
    // text, the digit is worked out from the key: Key_7 minus Key_0 is 7, giving "7".
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, Qt::KeypadModifier, text.isEmpty() ? QString(QChar(u'0' + (key - Qt::Key_0))) : text);
        QCoreApplication::sendEvent(&board, &event);
    }
}

// --- reading a picture

int inkDistance(QRgb pixel, const QColor &background)
{
    // The largest difference among the three channels, so a coloured text counts as much as a grey
    // one. Against white, a pixel of 200, 250, 255 is at distance 55, which isInk() does not yet
    // take for ink.
    const QColor c = QColor::fromRgb(pixel);
    return std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                     std::abs(c.blue() - background.blue())});
}

bool isInk(QRgb pixel, const QColor &background)
{
    return inkDistance(pixel, background) > 60;
}

/// The lines tesseract reads in area, blanks run together: the area made a page of print first
/// (ink as dark as it stands out from the background, three times enlarged, black on white).
QStringList readText(const QImage &image, const QRect &area, const QColor &background, const QString &pageFile)
{
    // The background becomes 255 and the doubled distance darkens from there, whichever of text
    // and background is the lighter. A distance of 64 gives 255 - 128 = 127, and 128 or more gives
    // 0. The area must lie within the image, since its pixels are read without a check.
    QImage grey(area.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            row[x] = uchar(255 - std::min(255, inkDistance(image.pixel(area.left() + x, area.top() + y), background) * 2));
    }
    QImage page = grey.scaled(area.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < page.height(); ++y) {
        uchar *row = page.scanLine(y);
        // Smooth scaling leaves grey edges; the cut at 128 turns them into plain black and white.
        // Where nothing was blended, a distance of 64 (127) ends up black and one of 63 (129)
        // white.
        for (int x = 0; x < page.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    if (!page.save(pageFile))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(pageFile));
    QProcess ocr;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Holds tesseract's OpenMP to a single thread.
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(env);
    // The page is taken as one uniform block of Portuguese text (mode 6), so a row's quantity and
    // name come out on one line.
    ocr.start(QStringLiteral("tesseract"), {pageFile, QStringLiteral("stdout"), QStringLiteral("-l"),
                                            QStringLiteral("por"), QStringLiteral("--psm"), QStringLiteral("6")});
    // This wait blocks without running an event loop: the board neither refreshes nor repaints
    // while its picture is being read. A tesseract that cannot be started also ends here, as a
    // failure.
    if (!ocr.waitForFinished(120000) || ocr.exitCode() != 0)
        throw Platform::Failure(QStringLiteral("tesseract falhou: %1").arg(QString::fromUtf8(ocr.readAllStandardError())));
    QStringList lines;
    for (QString line : QString::fromUtf8(ocr.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The widget's rectangle in the board's coordinates, the ones the board's picture uses. The widget
// must be a descendant of the board for mapTo() to work.
QRect onBoard(QWidget &board, QWidget *widget)
{
    return QRect(widget->mapTo(&board, QPoint(0, 0)), widget->size());
}

/// Which of candidates row r of grid shows after lead (the row's leading text): the painted ink
/// against each one drawn as the grid draws its rows, over the span of the widest.
QString paintedBest(const QImage &painted, TMyDBGrid *grid, int r, const QString &lead, const QStringList &candidates,
                    const QColor &background)
{
    const QFont font = grid->font();
    const QFontMetrics metrics(font);
    const int top = grid->rowViewportPosition(r);
    // The comparison starts after the lead's width, so the part common to the candidates does not
    // weigh in. These coordinates are the viewport's, hence painted must be a picture of the
    // grid's viewport and not of the board.
    const int from = TMyDBGrid::TextLeft + metrics.horizontalAdvance(lead);
    int widest = 0;
    for (const QString &candidate : candidates)
        widest = std::max(widest, metrics.horizontalAdvance(candidate));
    // every one over the same span, so a narrow one does not win by covering less
    const int to = from + widest;
    QString best;
    int bestOff = std::numeric_limits<int>::max();
    for (const QString &candidate : candidates) {
        QImage drawn(painted.width(), grid->rowHeight(r), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // drawText takes the baseline, so the font's ascent is added to the top margin. The
            // lead is drawn too, which puts the candidate where the grid would have it.
            painter.drawText(QPoint(TMyDBGrid::TextLeft, TMyDBGrid::TextTop + metrics.ascent()), lead + candidate);
        }
        int off = 0;
        // Both pictures are reduced to ink or no ink, each against its own background, so a
        // coloured row can be compared with black on white. Pixels beyond the painted picture are
        // not compared.
        for (int y = 0; y < drawn.height() && top + y < painted.height(); ++y)
            for (int x = from; x < to && x < painted.width(); ++x)
                off += isInk(drawn.pixel(x, y), Qt::white) != isInk(painted.pixel(x, top + y), background) ? 1 : 0;
        // Strictly less, so on a tie the earlier candidate stays. The order of the candidates
        // therefore matters to the callers.
        if (off < bestOff) {
            bestOff = off;
            best = candidate;
        }
    }
    return best;
}

/// What row r of grid shows after lead (the row's blanks and whole part): one of ½, ¼ and ¾, a
/// digit, a comma or nothing.
QString paintedFraction(const QImage &painted, TMyDBGrid *grid, int r, const QString &lead, const QColor &background)
{
    static const QStringList glyphs = QStringList{QStringLiteral("½"), QStringLiteral("¼"), QStringLiteral("¾"),
                                                  QStringLiteral(","), QString()}
                                    + QStringLiteral("0 1 2 3 4 5 6 7 8 9").split(QLatin1Char(' '));
    return paintedBest(painted, grid, r, lead, glyphs, background);
}

/// The quantity row r shows, when OCR read token and the database says expected: expected, or
/// what OCR's whole part makes with any fraction, drawn after the row's blanks.
QString paintedQuantity(const QImage &painted, TMyDBGrid *grid, int r, const QString &blanks, const QString &expected,
                        const QString &token, const QColor &background)
{
    // The leading digits of what OCR read: "2%" gives "2", and "Ya" gives nothing.
    const QString whole = token.left(int(std::find_if(token.cbegin(), token.cend(), [](QChar c) { return !c.isDigit(); })
                                         - token.cbegin()));
    // The expected quantity goes first, so it wins a tie. For expected "2½" and token "2%" the
    // candidates are "2½", "2", "2½", "2¼", "2¾" and "2%"; the repeated one does no harm, as an
    // equal score replaces nothing.
    QStringList candidates = {expected};
    if (!whole.isEmpty())
        candidates << whole << whole + QStringLiteral("½") << whole + QStringLiteral("¼") << whole + QStringLiteral("¾");
    if (!token.isEmpty() && !candidates.contains(token))
        candidates << token;
    return paintedBest(painted, grid, r, blanks, candidates, background);
}

/// One row the database says a slot must show: its quantity in the kitchen's form (empty:
/// none stored, a counter sale's component) and its product.
struct Item
{
    QString quantity, name;
    bool component = false;
};

// Runs a query and returns its rows as maps. The whole result is in memory and the query closed
// before returning, so a caller can run further queries on the same connection while it goes
// through the rows, as orderItems() does.
QList<QVariantMap> rowsOf(Platform::Connection &connection, const QString &sql, const QVariantMap &params)
{
    Platform::Query query(connection);
    query.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        query.setParam(it.key(), it.value());
    query.open();
    const Platform::DataPacket packet = query.packet();
    query.close();
    QList<QVariantMap> rows;
    for (const QVariantList &values : packet.rows) {
        QVariantMap row;
        // Names are put in upper case so that lookups such as l["Q"] work whatever case the
        // database gives its column names in.
        for (int c = 0; c < packet.columns.size(); ++c)
            row.insert(packet.columns[c].name.toUpper(), values[c]);
        rows << row;
    }
    return rows;
}

/// The order as the database holds it, in the slot's order: live lines each with its tab
/// components, the sale's components, then the cancelled lines.
QList<Item> orderItems(Platform::Connection &connection, const QString &nr)
{
    // Kept in three lists because the lines come by item number, while a slot shows cancelled ones
    // last. The order of the joined list matters: check() looks for each item after the one found
    // before it.
    QList<Item> live, cancelled, saleComponents;
    QStringList saleLines; // the live lines of a counter sale
    QString caixa, venda;
    for (const QVariantMap &l : rowsOf(connection, QStringLiteral(
             "SELECT I.QTPRODPEKIV AS Q, PR.NMPRODUTO AS N, I.IDSITITPEDKIV AS S, I.NRVENDAREST AS V, "
             "I.NRPRODCOMVEN AS P, I.CDCAIXA AS C, I.NRSEQVENDA AS SV, I.NRCOMANDA AS T FROM ITPEDIDOKIV I "
             "JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO WHERE I.CDFILIAL = :F AND I.NRPEDIDOKIV = :N "
             "ORDER BY I.NRITPEDIDOKIV"),
         {{"F", Bench::kFilial}, {"N", nr}})) {
        const Item item{OcrRushBench::kitchenForm(l["Q"].toDouble()), l["N"].toString()};
        // A cancelled line goes to the end without its components, and does not count among the
        // sale's lines.
        if (l["S"].toString() == QLatin1String("C")) {
            cancelled << item;
            continue;
        }
        live << item;
        // A line with a cash register belongs to a counter sale. Its register and sale number are
        // kept for the component query after the loop; the last such line's values are the ones
        // used.
        if (!l["C"].toString().isEmpty()) {
            caixa = l["C"].toString();
            venda = l["SV"].toString();
            saleLines << item.name;
        }
        // Only a line with a tab has components of its own here. They follow directly below it,
        // and one stored without a quantity gets an empty text, which is not the same as "0".
        if (!l["V"].toString().isEmpty())
            for (const QVariantMap &c : rowsOf(connection, QStringLiteral(
                     "SELECT E.QTPROCOMEST AS Q, PR.NMPRODUTO AS N FROM ITCOMANDAEST E JOIN PRODUTO PR "
                     "ON PR.CDPRODUTO = E.CDPRODUTO WHERE E.CDFILIAL = :F AND E.NRVENDAREST = :V "
                     "AND E.NRCOMANDA = :T AND E.NRPRODCOMVEN = :P"),
                 {{"F", Bench::kFilial}, {"V", l["V"]}, {"T", l["T"]}, {"P", l["P"]}}))
                // a component of the line's own product is not listed under it
                if (c["N"].toString() != item.name)
                    live << Item{c["Q"].isNull() ? QString() : OcrRushBench::kitchenForm(c["Q"].toDouble()),
                             c["N"].toString(), true};
    }
    // An order of X alone does not list X again as a component. With X and Y among its lines, X is
    // listed, since not every line is then X.
    if (!venda.isEmpty())
        for (const QVariantMap &c : rowsOf(connection, QStringLiteral(
                 "SELECT PR.NMPRODUTO AS N FROM ITEMVENDAEST E JOIN PRODUTO PR ON PR.CDPRODUTO = E.CDPRODUTO "
                 "WHERE E.CDFILIAL = :F AND E.CDCAIXA = :C AND E.NRSEQVENDA = :V ORDER BY E.CDPRODUTO"),
             {{"F", Bench::kFilial}, {"C", caixa}, {"V", venda}}))
            // the order's own product, when it is all the order holds, is no component of it
            if (!std::all_of(saleLines.cbegin(), saleLines.cend(), [&](const QString &p) { return p == c["N"].toString(); })
                || saleLines.isEmpty())
                saleComponents << Item{QString(), c["N"].toString(), true};
    return live + saleComponents + cancelled;
}

QString slotOrder(TfrmContrPed &board, int slot)
{
    // Finds the order in a slot by comparing the slot's number with the text of POSICAO in the
    // board's table. The result is empty when no row holds that position, and callers take that as
    // a slot not in use.
    Platform::ClientDataSet *menu = board.boardTable();
    const int posicao = menu->findField(QStringLiteral("POSICAO"));
    const int numero = menu->findField(QStringLiteral("NRPEDIDOKIV"));
    for (int row = 0; row < menu->recordCount(); ++row)
        if (menu->textAt(row, posicao) == QString::number(slot))
            return menu->textAt(row, numero);
    return {};
}

/// The pattern of an OCR line that starts a row of name: its lead (the quantity, if any) and the
/// name's first words, as many as the row may hold before a cut.
QRegularExpression rowPattern(const QString &name, int words)
{
    // Names are escaped word by word and joined by any run of blanks. For "PIZZA GRANDE" with two
    // words, the line "2 PIZZA GRANDE" matches and captures "2"; if the slot cut it to "2 PIZZA
    // GRAN", only the one-word pattern matches. The name must start the line or follow a blank, so
    // a word merely ending in it does not count.
    QStringList parts = name.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, words);
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(QStringLiteral("^(.*?)\\s*(?:^|\\s)%1(?:\\s|$)").arg(parts.join(QStringLiteral("\\s+"))));
}

} // namespace

QString OcrRushBench::kitchenForm(double quantity)
{
    // Rounded to whole thousandths first, so binary fractions do not disturb the cases below. 2.25
    // becomes 2250, whole 2 and rest 250, giving "2¼"; 0.5 gives "½" without a zero; 3 gives "3".
    const qint64 thousandths = qRound64(quantity * 1000);
    const qint64 whole = thousandths / 1000, rest = thousandths % 1000;
    const QString wholeText = whole > 0 ? QString::number(whole) : QString();
    switch (rest) {
    case 0: return QString::number(whole);
    case 250: return wholeText + QStringLiteral("¼");
    case 500: return wholeText + QStringLiteral("½");
    case 750: return wholeText + QStringLiteral("¾");
    default: break;
    }
    // Other fractions are padded to three digits before the trailing zeros go: 1.05 has rest 50,
    // which becomes "050" and then "05", giving "1,05". Without the padding it would read "1,5".
    // The rest is not zero here, so a digit is always left.
    QString decimals = QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    return QString::number(whole) + QLatin1Char(',') + decimals;
}

// m_db is built from m_options and not from the parameter, which has been moved from by then.
// Members are initialised in the order of their declaration, so m_options must be declared before
// m_db.
OcrRushBench::OcrRushBench(Options options)
    : m_options(std::move(options)), m_db(m_options.kind, m_options.name, m_options.workDir)
{
}

OcrRushBench::Result OcrRushBench::run()
{
    QDir().mkpath(m_options.outDir);
    // Opened before the host and the board are set up, so an output directory that cannot be
    // written stops the run at its start.
    QFile summaryFile(QDir(m_options.outDir).filePath(QStringLiteral("ocr-rush.txt")));
    if (!summaryFile.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Platform::Failure(QStringLiteral("não foi possível gravar %1").arg(summaryFile.fileName()));
    QTextStream summary(&summaryFile);
    // Qt::endl flushes each line, so the file holds the notes up to that point even when a failure
    // ends the run.
    const auto note = [&](const QString &text) {
        summary << text << Qt::endl;
        progress(text);
    };
    QTemporaryDir scratch;
    const QString hostDir = QDir(m_options.workDir).filePath(QStringLiteral("host-%1-ocr").arg(m_options.name));
    // The service returned here records the dialogs shown during the run; its list is counted
    // after each check. It stays in place until the board has been destroyed.
    Support::ScriptedDialogService &dialogs =
        setUpBenchHost(hostDir, m_db.connectionString(), Bench::kFilial, Bench::kLoja, Bench::kCaixa);
    auto connection = m_db.connect();
    ScenarioSales kitchen(*connection, Bench::kFilial, Bench::kLoja, Bench::kCaixa, Bench::kSetor);

    Result result;
    QMap<QString, int> fractionReadings; // what tesseract made of each fraction glyph
    int round = 0;
    const auto sell = [&] {
        // one round of the point of sale, as a process of its own; the board runs meanwhile
        QProcess simulate;
        simulate.setProcessChannelMode(QProcess::MergedChannels);
        // Each round gets the next seed, so the same options ask for the same series of sales:
        // starting from 10, the rounds use 11, 12, 13 and so on.
        simulate.start(m_options.admin, {QStringLiteral("simulate"), QStringLiteral("--fracoes"),
                                         QStringLiteral("--quantidade"), QString::number(m_options.salesPerRound),
                                         QStringLiteral("--seed"), QString::number(m_options.seed + quint32(++round))});
        if (!simulate.waitForStarted(30000))
            throw Platform::Failure(QStringLiteral("kiv-admin não iniciou: %1").arg(simulate.errorString()));
        {
            // A local event loop instead of waitForFinished(), so the board keeps refreshing
            // during the sales. The state is tested first because finished() does not come twice:
            // for a process that had already ended, the loop would sit out its 120 s.
            QEventLoop loop;
            QObject::connect(&simulate, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            if (simulate.state() != QProcess::NotRunning)
                loop.exec();
        }
        const QString output = QString::fromUtf8(simulate.readAll()).trimmed();
        // After a timeout the process is still running, and that counts as a failure just like a
        // non-zero exit code. The exception ends the whole benchmark.
        if (simulate.state() != QProcess::NotRunning || simulate.exitCode() != 0)
            throw Platform::Failure(QStringLiteral("kiv-admin simulate falhou: %1").arg(output));
        ++result.rounds;
    };

    auto board = std::make_unique<TfrmContrPed>();
    board->InicializaForm();
    board->show();
    // Time for the board to open and fill before the first sales arrive.
    runFor(3000);

    // The all-day panel: each product's total, summed from the database's open orders of the
    // sector, read on the panel by OCR (a fraction's glyph: any one sign after its whole part).
    const auto checkTotals = [&](TfrmContrPed &w) {
        // Expected totals by product name. Cancelled lines and orders in status 4 are left out by
        // the query itself.
        QMap<QString, double> sums;
        for (const QVariantMap &l : rowsOf(*connection, QStringLiteral(
                 "SELECT PR.NMPRODUTO AS N, SUM(I.QTPRODPEKIV) AS Q FROM PEDIDOKIV P JOIN ITPEDIDOKIV I "
                 "ON I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV JOIN PRODUTO PR ON PR.CDPRODUTO = "
                 "I.CDPRODUTO WHERE P.CDFILIAL = :F AND P.CDSETOR = :S AND P.IDSTATUSPEDKIV <> '4' "
                 "AND I.IDSITITPEDKIV IS NULL GROUP BY PR.NMPRODUTO"),
             {{"F", Bench::kFilial}, {"S", Bench::kSetor}}))
            sums.insert(l["N"].toString(), l["Q"].toDouble());
        // a counter sale's components name no line: one each per order, under the order's product
        // when it holds one product alone, else products of their own
        QMap<QString, QStringList> saleProducts;
        // The sale of each order as "register|number", split again below for the component query.
        QMap<QString, QString> saleOf;
        for (const QVariantMap &l : rowsOf(*connection, QStringLiteral(
                 "SELECT DISTINCT P.NRPEDIDOKIV AS N, I.CDCAIXA AS C, I.NRSEQVENDA AS V, PR.NMPRODUTO AS P "
                 "FROM PEDIDOKIV P JOIN ITPEDIDOKIV I ON I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV "
                 "JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO WHERE P.CDFILIAL = :F AND P.CDSETOR = :S "
                 "AND P.IDSTATUSPEDKIV <> '4' AND I.IDSITITPEDKIV IS NULL AND I.CDCAIXA <> ''"),
             {{"F", Bench::kFilial}, {"S", Bench::kSetor}})) {
            // The query is DISTINCT, so the list holds each product of the order once and its size
            // is the number of different products, not of lines: two lines of X count as one.
            saleProducts[l["N"].toString()] << l["P"].toString();
            saleOf[l["N"].toString()] = l["C"].toString() + QLatin1Char('|') + l["V"].toString();
        }
        for (auto order = saleProducts.begin(); order != saleProducts.end(); ++order) {
            // An order with a single product keeps its components under that product, so they add
            // nothing to the totals.
            if (order.value().size() == 1)
                continue;
            const QString sale = saleOf.value(order.key());
            // Each component adds one per order, not its stored quantity. One that is also sold on
            // its own adds to that total: 2 from the lines and a component in one order make 3. A
            // product not yet in the map starts from zero.
            for (const QVariantMap &c : rowsOf(*connection, QStringLiteral(
                     "SELECT DISTINCT PR.NMPRODUTO AS N FROM ITEMVENDAEST E JOIN PRODUTO PR ON PR.CDPRODUTO = E.CDPRODUTO "
                     "WHERE E.CDFILIAL = :F AND E.CDCAIXA = :C AND E.NRSEQVENDA = :V"),
                 {{"F", Bench::kFilial}, {"C", sale.section(QLatin1Char('|'), 0, 0)},
                  {"V", sale.section(QLatin1Char('|'), 1, 1)}}))
                sums[c["N"].toString()] += 1;
        }
        // The same key closes the panel again after the last page, so the board returns to its
        // slots for the next check.
        pressKeypad(w, Qt::Key_Asterisk, QStringLiteral("*"));
        runFor(800);
        QWidget *panel = w.allDayPanel();
        if (!panel->isVisible()) {
            note(QStringLiteral("  leitura %1: o painel do dia não abriu com *").arg(result.checks));
            return;
        }
        // every page of it, + to the next one while the last row says there are more
        QStringList read, panelRows;
        QImage picture;
        // Both the OCR lines and the panel's own rows are gathered over all the pages read, so a
        // product may be on any of them. Ten pages is the limit, in case the last row keeps
        // announcing more. The picture kept for a difference is the last page's.
        for (int page = 0; page < 10; ++page) {
            picture = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
            read += readText(picture, picture.rect().adjusted(8, 8, -8, -8), Qt::white,
                             scratch.filePath(QStringLiteral("painel.png")));
            const QStringList rows = w.allDayPanel()->linhas();
            panelRows += rows;
            if (rows.isEmpty() || !rows.constLast().startsWith(QLatin1Char('+')))
                break;
            pressKeypad(w, Qt::Key_Plus, QStringLiteral("+"));
            runFor(400);
        }
        pressKeypad(w, Qt::Key_Asterisk, QStringLiteral("*"));
        runFor(300);
        for (auto it = sums.begin(); it != sums.end(); ++it) {
            // Only the first word of the name is required, followed by a quantity, a count and a
            // wait in hours. "PIZZA GRANDE 2½ 3 0h05" gives the token "2½": the lazy middle part
            // takes "GRANDE", then 3 and "0h" anchor the end.
            const QString expected = kitchenForm(it.value());
            // the product's row: its name (OCR may misread an accent), quantity, orders and wait
            const QRegularExpression named(QStringLiteral("^%1(?:\\s.*?)?\\s(\\S+)\\s+\\d+\\s+\\d+h")
                                               .arg(QRegularExpression::escape(it.key().section(QLatin1Char(' '), 0, 0))));
            QString token;
            bool found = false;
            for (const QString &line : read)
                if (const QRegularExpressionMatch m = named.match(line); m.hasMatch()) {
                    token = m.captured(1);
                    found = true;
                    break;
                }
            QString painted; // the panel's own text of the row
            // Here the full name must be equal, since this text comes from the panel itself and
            // not from OCR. The second field is its quantity; it stays empty when the panel has no
            // such row.
            for (const QString &row : std::as_const(panelRows))
                if (row.section(QLatin1Char('|'), 0, 0) == it.key())
                    painted = row.section(QLatin1Char('|'), 1, 1);
            ++result.totals;
            // OCR reads ½ ¼ ¾ as "%", "4%", "Y", "Ya", "Yo", "Ys", "1" or nothing: the whole part
            // is read, the glyph is the panel's own text

            const bool fraction = expected.contains(QRegularExpression(QStringLiteral("[½¼¾]")));
            const QString whole = fraction ? expected.chopped(1) : expected;
            // Both sources must agree with the database. For a fraction, OCR has to give the whole
            // part and at most two more characters: for "2½", the tokens "2", "2%" and "2Ya" pass,
            // while "3%" does not.
            const bool same = found && painted == expected
                              && (fraction ? token.startsWith(whole) && token.size() <= whole.size() + 2
                                           : token == expected);
            if (same) {
                ++result.totalsMatched;
                continue;
            }
            // A row OCR did not find at all also counts as misread, provided the panel's own text
            // is right.
            if (painted == expected)
                ++result.totalsMisread; // the panel's text is right, OCR read another one
            else
                ++result.totalsWrong;
            QStringList boardRows, dbRows;
            // For a difference, the note sets the board's last read beside the database's rows,
            // which shows whether the total was wrong already in the data or only in the panel. A
            // column missing from the packet gives an empty text, as value() returns a default
            // outside the list.
            const Platform::DataPacket &lido = w.lastRead();
            const int cNome = lido.columnIndex(QStringLiteral("NMPRODUTO")), cNr = lido.columnIndex(QStringLiteral("NRPEDIDOKIV")),
                      cQt = lido.columnIndex(QStringLiteral("QTPRODPEKIV")), cSit = lido.columnIndex(QStringLiteral("IDSITITPEDKIV"));
            for (const QVariantList &row : lido.rows)
                if (cNome >= 0 && row.value(cNome).toString() == it.key())
                    boardRows << QStringLiteral("%1 %2 %3").arg(row.value(cNr).toString(), row.value(cQt).toString(),
                                                                row.value(cSit).toString());
            for (const QVariantMap &l : rowsOf(*connection, QStringLiteral(
                     "SELECT P.NRPEDIDOKIV AS N, I.QTPRODPEKIV AS Q, I.IDSITITPEDKIV AS S, P.IDSTATUSPEDKIV AS T, "
                     "P.CDSETOR AS C FROM PEDIDOKIV P JOIN ITPEDIDOKIV I ON I.CDFILIAL = P.CDFILIAL AND "
                     "I.NRPEDIDOKIV = P.NRPEDIDOKIV JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO "
                     "WHERE P.CDFILIAL = :F AND PR.NMPRODUTO = :P AND P.IDSTATUSPEDKIV <> '4' ORDER BY P.NRPEDIDOKIV"),
                 {{"F", Bench::kFilial}, {"P", it.key()}}))
                dbRows << QStringLiteral("%1 %2 %3 %4 %5").arg(l["N"].toString(), l["Q"].toString(), l["S"].toString(),
                                                               l["T"].toString(), l["C"].toString());
            note(QStringLiteral("    linhas lidas pelo quadro (pedido, quantidade, situação): %1\n"
                                "    linhas no banco (pedido, quantidade, situação, status, setor): %2")
                     .arg(boardRows.join(QStringLiteral("; ")), dbRows.join(QStringLiteral("; "))));
            const QString base = QStringLiteral("leitura%1-painel").arg(result.checks, 3, 10, QLatin1Char('0'));
            picture.save(QDir(m_options.outDir).filePath(base + QStringLiteral(".png")));
            // The texts go in through one arg() call, which fills its markers in a single pass.
            // OCR text can hold a "%" followed by a digit, and a later arg() would take that for a
            // marker.
            note(QStringLiteral("  leitura %1, painel do dia: %2 esperado \"%3\", %4, no painel \"%7\"\n    painel: %5\n    lido: %6")
                     .arg(result.checks).arg(it.key(), expected,
                          found ? QStringLiteral("lido \"%1\"").arg(token) : QStringLiteral("não lido"),
                          panelRows.join(QStringLiteral(" / ")), read.join(QStringLiteral(" | ")), painted));
        }
    };

    // The open lines of the sector, as the board reads them and as the database holds them.
    const auto lineSet = [](const Platform::DataPacket &packet) {
        const int nr = packet.columnIndex(QStringLiteral("NRPEDIDOKIV")), item = packet.columnIndex(QStringLiteral("NRITPEDIDOKIV")),
                  qt = packet.columnIndex(QStringLiteral("QTPRODPEKIV")), sit = packet.columnIndex(QStringLiteral("IDSITITPEDKIV"));
        // The text form makes the two sources comparable: kitchenForm() turns 2 and 2.000 alike
        // into "2", and sorting removes any difference in row order. databaseLines() must build
        // its lines with the same fields in the same order.
        QStringList lines;
        for (const QVariantList &row : packet.rows)
            lines << QStringLiteral("%1|%2|%3|%4").arg(row.value(nr).toString(), row.value(item).toString(),
                                                       kitchenForm(row.value(qt).toDouble()), row.value(sit).toString());
        lines.sort();
        return lines;
    };
    const auto databaseLines = [&] {
        QStringList lines;
        // Cancelled lines are included, unlike in the totals, because their state is part of the
        // comparison. The order's status and sector decide which lines belong.
        for (const QVariantMap &l : rowsOf(*connection, QStringLiteral(
                 "SELECT P.NRPEDIDOKIV AS N, I.NRITPEDIDOKIV AS P, I.QTPRODPEKIV AS Q, I.IDSITITPEDKIV AS S "
                 "FROM PEDIDOKIV P JOIN ITPEDIDOKIV I ON I.CDFILIAL = P.CDFILIAL AND I.NRPEDIDOKIV = P.NRPEDIDOKIV "
                 "WHERE P.CDFILIAL = :F AND P.CDSETOR = :S AND P.IDSTATUSPEDKIV <> '4'"),
             {{"F", Bench::kFilial}, {"S", Bench::kSetor}}))
            lines << QStringLiteral("%1|%2|%3|%4").arg(l["N"].toString(), l["P"].toString(),
                                                       kitchenForm(l["Q"].toDouble()), l["S"].toString());
        lines.sort();
        return lines;
    };

    const auto check = [&] {
        ++result.checks;
        // the board catches up with the last round: the watcher's probe, then a tick of its own,
        // until what it read is what the database holds
        runFor(2000);
        // Emits the refresh timer's signal directly, so the board starts its tick now instead of
        // at the next interval.
        QMetaObject::invokeMethod(board->refreshTimer(), "timeout", Qt::DirectConnection);
        QElapsedTimer waited;
        waited.start();
        // Both sides are read afresh every half second. The round's sales process has ended by
        // now, so the benchmark itself adds nothing while the board catches up.
        while (lineSet(board->lastRead()) != databaseLines() && waited.elapsed() < 90000)
            runFor(500);
        // A board still behind is counted and noted, but the check goes on; differences found
        // below may then come from this delay.
        if (lineSet(board->lastRead()) != databaseLines()) {
            ++result.behind;
            note(QStringLiteral("  leitura %1: o quadro não leu em 90 s as linhas do banco").arg(result.checks));
        }
        runFor(500);
        // every page of the board from the first, as many slots in use on each as there are
        // open orders left for it, up to eight
        QSet<QString> orders;
        // The first field is the order number, and the set reduces an order's lines to one entry.
        for (const QString &line : databaseLines())
            orders.insert(line.section(QLatin1Char('|'), 0, 0));
        const int open = int(orders.size());
        // Key 7 is pressed until the first page is reached, at most 20 times, so a key that has no
        // effect cannot hang the run.
        for (int i = 0; i < 20 && board->pages()->pagina() > 1; ++i) {
            pressKeypad(*board, Qt::Key_7);
            runFor(300);
        }
        for (int page = 1; page <= 20; ++page) {
            // the cook looks at every slot in turn, so no change mark strikes a row through
            for (int i = 0; i < 8; ++i)
                pressKeypad(*board, Qt::Key_4);
            for (int i = 0; i < 8; ++i)
                pressKeypad(*board, Qt::Key_6);
            runFor(500);
            // A single picture serves all the slots of the page, so they are compared as they
            // stood at one moment. The fixed 32-bit format is what the pixel reading works on.
            const QImage picture = board->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int shown = 0;
            for (int n = 1; n <= 8; ++n)
                shown += board->slot(n).dbgPedido()->isVisible() && !slotOrder(*board, n).isEmpty() ? 1 : 0;
            // With 19 open orders, page 1 expects 8, page 2 has 11 left and expects 8, and page 3
            // expects 3. Beyond the last order the bound keeps it at 0.
            const int expected = qBound(0, open - 8 * (board->pages()->pagina() - 1), 8);
            // more may be in use: an order whose lines were all taken off stays a while, cancelled
            if (shown < expected) {
                ++result.slotsMissing;
                note(QStringLiteral("  leitura %1, página %2 de %3: %4 quadros em uso com %5 pedidos abertos")
                         .arg(result.checks).arg(board->pages()->pagina()).arg(board->pages()->paginas()).arg(shown).arg(open));
                picture.save(QDir(m_options.outDir).filePath(QStringLiteral("leitura%1-pagina%2.png")
                                                                 .arg(result.checks, 3, 10, QLatin1Char('0'))
                                                                 .arg(board->pages()->pagina())));
            }
            for (int n = 1; n <= 8; ++n) {
                TMyDBGrid *grid = board->slot(n).dbgPedido();
                if (!grid->isVisible())
                    continue;
                const QString nr = slotOrder(*board, n);
                if (nr.isEmpty())
                    continue;
                ++result.slotsRead;
                const QList<Item> items = orderItems(*connection, nr);
                const QColor background = grid->palette().color(QPalette::Base);
                // The part of the grid that its scroll area really shows, in the board's
                // coordinates. Without the intersection, text of whatever lies beyond the visible
                // part could be read as this slot's.
                const QRect area = onBoard(*board, board->slot(n).scbCol()).intersected(onBoard(*board, grid));
                const QStringList read = readText(picture, area, background, scratch.filePath(QStringLiteral("slot.png")));
                // A separate picture of the viewport, because the drawing comparison counts its
                // rows and margins from the viewport's corner and not from the board's.
                const QImage painted = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                Platform::ClientDataSet *rows = board->slot(n).cdsPedidosGrid();
                const int dados = rows->findField(QStringLiteral("DADOS"));
                // Decides how an item that is not found is counted: as unread when all the rows
                // fit in view, otherwise as out of view, since it may lie below the visible part.
                const bool allInView = rows->recordCount() <= grid->VisibleRowCount();
                bool saved = false;
                // Notes a difference with the three versions of the slot: the database's, the
                // grid's rows and the OCR lines. The picture is saved at the first difference
                // only, as further ones in the same slot would write the same file again.
                const auto keep = [&](const QString &why) {
                    const QString base = QStringLiteral("leitura%1-pagina%2-quadro%3-pedido%4")
                                             .arg(result.checks, 3, 10, QLatin1Char('0'))
                                             .arg(board->pages()->pagina()).arg(n).arg(nr);
                    QStringList expected, shown;
                    for (const Item &item : items)
                        expected << (item.quantity.isEmpty() ? item.name : item.quantity + QLatin1Char(' ') + item.name);
                    for (int r = 0; r < rows->recordCount(); ++r)
                        shown << rows->textAt(r, dados).simplified();
                    note(QStringLiteral("  leitura %1, quadro %2, pedido %3: %4\n    banco: %5\n    quadro: %6\n    lido: %7")
                             .arg(result.checks).arg(n).arg(nr, why, expected.join(QStringLiteral(" | ")),
                                  shown.join(QStringLiteral(" | ")), read.join(QStringLiteral(" | "))));
                    if (!saved)
                        picture.copy(area).save(QDir(m_options.outDir).filePath(base + QStringLiteral(".png")));
                    saved = true;
                };

                // The position in the OCR lines moves only forward, and gridRow does the same for
                // the grid's rows. A product that appears twice in an order is thus paired with
                // two successive lines instead of twice with the first.
                qsizetype at = 0;
                int gridRow = -1;
                for (const Item &item : items) {
                    ++result.rows;
                    qsizetype k = read.size();
                    QRegularExpressionMatch match;
                    // Two words are tried over all the remaining lines before one word is, so the
                    // looser pattern is used only when the name was cut or its second word
                    // misread.
                    for (int words : {2, 1}) {
                        const QRegularExpression named = rowPattern(item.name, words);
                        for (k = at; k < read.size(); ++k)
                            if ((match = named.match(read[k])).hasMatch())
                                break;
                        if (k < read.size())
                            break;
                    }
                    // Neither position moves for an item that is not found, so the next item is
                    // searched from the same place and one bad line does not cost the rest.
                    if (k >= read.size()) {
                        if (allInView) {
                            ++result.unread;
                            keep(QStringLiteral("%1 %2 não lido").arg(item.quantity, item.name));
                        } else {
                            ++result.outOfView;
                        }
                        continue;
                    }
                    at = k + 1;
                    // Blanks inside the quantity are dropped, so "2 ½" becomes "2½". A component
                    // without a quantity gives an empty token, which equals its empty expected
                    // text.
                    const QString token = match.captured(1).remove(QLatin1Char(' '));
                    // the grid row that holds it, for a fraction's glyph
                    const QString firstWord = item.name.section(QLatin1Char(' '), 0, 0);
                    int r = gridRow + 1;
                    // The grid's row may have one word before the name, its quantity. If no row
                    // fits, r ends at recordCount() and gridRow keeps its value; the code below
                    // must test r before using it as a row.
                    while (r < rows->recordCount()
                           && !rows->textAt(r, dados).contains(QRegularExpression(
                               QStringLiteral("^\\s*(\\S+\\s+)?%1").arg(QRegularExpression::escape(firstWord)))))
                        ++r;
                    if (r < rows->recordCount())
                        gridRow = r;
                    const bool fraction = item.quantity.contains(QRegularExpression(QStringLiteral("[½¼¾]")));
                    // OCR misreads a digit now and then: the drawing tells whether the slot shows
                    // what the database holds or what OCR read
                    const auto misread = [&] {
                        if (r >= rows->recordCount())
                            return false;
                        const QString text = rows->textAt(r, dados);
                        // The row's leading blanks shift its text to the right, so they must be
                        // part of the lead for the candidates to fall on the painted quantity.
                        const QString blanks = text.left(text.indexOf(QRegularExpression(QStringLiteral("\\S"))));
                        if (paintedQuantity(painted, grid, r, blanks, item.quantity, token, background) != item.quantity)
                            return false;
                        ++result.misread;
                        note(QStringLiteral("  leitura %1, quadro %2, pedido %3: %4 \"%5\" lido \"%6\" pelo OCR, o desenho "
                                            "confere com o banco")
                                 .arg(result.checks).arg(n).arg(nr, item.name, item.quantity, token));
                        return true;
                    };
                    if (!fraction) {
                        if (token == item.quantity) {
                            ++result.matched;
                        } else if (!misread()) {
                            ++result.mismatches;
                            keep(QStringLiteral("%1: esperado \"%2\", lido \"%3\" na linha \"%4\"")
                                     .arg(item.name, item.quantity, token, read[k]));
                        }
                        continue;
                    }
                    // OCR knows no ½: the whole part it reads, the glyph by its drawing
                    const QString whole = item.quantity.chopped(1);
                    QString glyph;
                    if (r < rows->recordCount()) {
                        // For a row "  2½ PIZZA" the lead is "  2", so only the place right after
                        // the 2 is compared with the glyphs. When no grid row was found the glyph
                        // stays empty and the item cannot match.
                        const QString text = rows->textAt(r, dados);
                        const QString lead = text.left(text.indexOf(QRegularExpression(QStringLiteral("\\S")))) + whole;
                        glyph = paintedFraction(painted, grid, r, lead, background);
                    }
                    // OCR takes the glyph for "%", "Y", "Ya", even "4", or drops it: the whole part must lead
                    if (token.startsWith(whole) && token.size() <= whole.size() + 2
                        && whole + glyph == item.quantity) {
                        ++result.matched;
                        ++result.fractions;
                        // Tallies how OCR rendered the glyph, under keys such as ½ como "%", for
                        // the summary at the end. Only matched items enter it.
                        ++fractionReadings[item.quantity.right(1) + QStringLiteral(" como \"")
                                           + token.mid(whole.size()) + QLatin1Char('"')];
                    } else if (!misread()) {
                        ++result.mismatches;
                        keep(QStringLiteral("%1: esperado \"%2\", lido \"%3\" com a fração desenhada \"%4\" na linha \"%5\"")
                                 .arg(item.name, item.quantity, token, glyph, read[k]));
                    }
                }
            }
            if (board->pages()->pagina() >= board->pages()->paginas())
                break;
            // The page number is compared before and after the key: if it stays the same, going on
            // would read and count the same page again.
            const int before = board->pages()->pagina();
            pressKeypad(*board, Qt::Key_3);
            runFor(500);
            if (board->pages()->pagina() == before) {
                note(QStringLiteral("  leitura %1: a tecla 3 não passou da página %2").arg(result.checks).arg(before));
                break;
            }
        }
        checkTotals(*board);
        // The service's list covers the run so far, so the count is assigned and not added.
        result.dialogs = int(dialogs.shown.size());
        // These counters are running totals since the start, not those of this check alone. arg()
        // fills the lowest marker first, so %13, though it stands in the middle of the sentence,
        // takes the last value.
        note(QStringLiteral("leitura %1: %2 quadros, %3 linhas procuradas, %4 conferidas (%5 frações pelo desenho), "
                            "%6 divergentes, %7 não lidas, %8 fora de vista, %13 mal lidas pelo OCR com o desenho certo; painel do dia "
                            "%9 de %10 conferidos, %11 mal lidos pelo OCR, %12 divergentes")
                 .arg(result.checks).arg(result.slotsRead).arg(result.rows).arg(result.matched).arg(result.fractions)
                 .arg(result.mismatches).arg(result.unread).arg(result.outOfView).arg(result.totalsMatched).arg(result.totals)
                 .arg(result.totalsMisread).arg(result.totalsWrong).arg(result.misread));
    };

    note(QStringLiteral("rush lido por OCR: %1 s, %2 vendas a cada %3 s, leitura a cada %4 s; carga: %5")
             .arg(m_options.seconds).arg(m_options.salesPerRound).arg(m_options.roundEvery).arg(m_options.checkEvery)
             .arg(QString::fromUtf8([] {
                 // The system's load average goes into the opening and closing notes, to help
                 // judge the timings. Where /proc/loadavg cannot be read, "?" stands in its place.
                 QFile load(QStringLiteral("/proc/loadavg"));
                 return load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
             }())));
    QElapsedTimer clock;
    clock.start();
    qint64 nextCheck = qint64(m_options.checkEvery) * 1000;
    // The time is tested only between rounds, so the run can outlast its setting by a round and a
    // check.
    while (clock.elapsed() < qint64(m_options.seconds) * 1000) {
        sell();
        runFor(m_options.roundEvery * 1000);
        if (clock.elapsed() >= nextCheck) {
            check();
            // Counted from the end of the check, which can itself take long: with 60 s between
            // checks, one that ends at 95 s puts the next at 155 s. Counting from the planned time
            // could bring the checks back to back.
            nextCheck = clock.elapsed() + qint64(m_options.checkEvery) * 1000;
            // the kitchen sends out its oldest orders, so new ones come into the slots
            result.finished += kitchen.finishOldest(3);
        }
    }
    // A last check after the loop covers the sales and finished orders that came after the
    // previous one, and makes sure even a short run has one.
    check();
    // The board is destroyed before the dialog service is taken out, so a dialog raised while it
    // closes still finds the scripted one.
    board.reset();
    Support::DialogService::install(nullptr);
    QStringList readings;
    for (auto it = fractionReadings.begin(); it != fractionReadings.end(); ++it)
        readings << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
    note(QStringLiteral("o OCR leu as frações dos quadros: %1").arg(readings.join(QStringLiteral(", "))));
    // As in the check's note, the values follow the marker numbers and not the sentence: the load
    // is the sixteenth, and the pages with missing slots and the misread rows come last as %17 and
    // %18.
    note(QStringLiteral("fim: %1 rodadas, %2 leituras, %3 quadros; %4 linhas procuradas, %5 conferidas (%6 frações "
                        "pelo desenho), %7 divergentes, %8 não lidas, %9 fora de vista, %18 mal lidas pelo OCR com o "
                        "desenho certo; %10 pedidos finalizados; %11 mensagens; %17 páginas com quadros vazios e pedidos "
                        "fora deles; painel do dia: %12 de %13 conferidos, %14 mal lidos pelo OCR, %15 divergentes; "
                        "carga: %16")
             .arg(result.rounds).arg(result.checks).arg(result.slotsRead).arg(result.rows).arg(result.matched)
             .arg(result.fractions).arg(result.mismatches).arg(result.unread).arg(result.outOfView)
             .arg(result.finished).arg(result.dialogs).arg(result.totalsMatched).arg(result.totals)
             .arg(result.totalsMisread).arg(result.totalsWrong)
             .arg(QString::fromUtf8([] {
                 QFile load(QStringLiteral("/proc/loadavg"));
                 return load.open(QIODevice::ReadOnly) ? load.readAll().trimmed() : QByteArray("?");
             }()))
             .arg(result.slotsMissing).arg(result.misread));
    return result;
}
