// What a cook reads from the line, read from the board's own painting: the lines of an order
// in whole words (read back by OCR), each continuation row under the text it continues; the
// clock and the key legend in type at least as large as the slots'; the selected slot's ring,
// thick and dark against every status colour; and nothing of it cut or overlapping.

#include "common/ProgramRun.h"
#include "common/board/BoardFixture.h"

#include "board/ColorRef.h"
#include "board/GridRows.h"
#include "board/QueueLabel.h"
#include "board/SelectionBorder.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/ui/ToolkitKeySender.h"
#include "support/TBlendedBitBtn.h"
#include "support/TBlendedShape.h"

#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <random>
#include <gtest/gtest.h>

using Cli_Ovt05200::colorRef;
using Cli_Ovt05200::TfrmContrPed;
using Cli_Ovt05200::TMyDBGrid;
using KivTest::BoardFixture;

namespace {

// --- reading a picture -----------------------------------------------------------------------

/// A pixel of ink: one that stands out from the background it is drawn on.
bool isInk(QRgb pixel, const QColor &background)
{
    const QColor c = QColor::fromRgb(pixel);
    return std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                     std::abs(c.blue() - background.blue())})
           > 60;
}

/// The smallest rectangle holding every ink pixel of area; empty when there is none.
QRect inkBox(const QImage &image, const QRect &area, const QColor &background)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isInk(image.pixel(x, y), background))
                box |= QRect(x, y, 1, 1);
    return box;
}

/// The bands of rows of area that hold ink, top to bottom: one per line of text.
QList<std::pair<int, int>> inkBands(const QImage &image, const QRect &area, const QColor &background)
{
    QList<std::pair<int, int>> bands;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool ink = false;
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = isInk(image.pixel(x, y), background);
        if (!ink)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    return bands;
}

/// How tall digits stand in font: the size a reader takes the type for.
int digitHeight(const QFont &font)
{
    QImage image(400, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(2, 40), QStringLiteral("0123456789"));
    }
    return inkBox(image, image.rect(), Qt::white).height();
}

/// The lines of text that OCR reads in area of the picture, blanks run together. The picture
/// is made a page of print: dark as far as a pixel stands out from the background, three times
/// enlarged, then black ink on white.
QStringList readText(const QImage &image, const QRect &area, const QColor &background)
{
    QImage grey(area.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(area.left() + x, area.top() + y));
            const int away = std::max({std::abs(c.red() - background.red()), std::abs(c.green() - background.green()),
                                       std::abs(c.blue() - background.blue())});
            row[x] = uchar(255 - std::min(255, away * 2));
        }
    }
    QImage page = grey.scaled(area.size() * 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < page.height(); ++y) {
        uchar *row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x)
            row[x] = row[x] < 128 ? 0 : 255;
    }
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("texto.png"));
    if (!page.save(file))
        return {QStringLiteral("<imagem não gravada>")};
    QProcess ocr;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    ocr.setProcessEnvironment(env);
    ocr.start(QStringLiteral("tesseract"), {file, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("por"),
                                            QStringLiteral("--psm"), QStringLiteral("6")});
    if (!ocr.waitForFinished(60000) || ocr.exitCode() != 0)
        return {QStringLiteral("<tesseract falhou: %1>").arg(QString::fromUtf8(ocr.readAllStandardError()))};
    QStringList lines;
    for (QString line : QString::fromUtf8(ocr.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        line = line.simplified();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

std::string joined(const QStringList &lines)
{
    return lines.join(QStringLiteral(" | ")).toStdString();
}

/// The board as the screen shows it.
QImage shot(TfrmContrPed &w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRect onBoard(TfrmContrPed &w, QWidget *widget)
{
    return QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size());
}

// --- the lines of an order, in whole words ------------------------------------------------------

class TextsReadWhole : public ::testing::TestWithParam<Platform::DbKind>
{
};

BoardFixture::TabLine line(const QString &tab, const QString &product, const QString &note = {})
{
    BoardFixture::TabLine l;
    l.dsComanda = tab;
    l.nrMesa = tab.section(QLatin1Char(' '), -1);
    l.coupon = l.nrMesa;
    l.product = product;
    l.note = note;
    return l;
}

// Names, notes and components longer than a slot's row, with accents, written into the sale
// tables and read back through the database: the painted slot reads in whole words.
TEST_P(TextsReadWhole, InThePaintedSlotAndEachContinuationStartsUnderItsText)
{
    BoardFixture::Options options;
    options.kind = GetParam();
    BoardFixture f(options);
    f.addTabLine(line(QStringLiteral("RES 1"), QString::fromUtf8("FILÉ À PARMEGIANA"),
                      QString::fromUtf8("molho à parte e sem croutons")));
    f.addTabLine(line(QStringLiteral("RES 2"), QStringLiteral("BATATA FRITA GRANDE COM CHEDDAR")));
    const auto combo = f.addTabLine(line(QStringLiteral("RES 3"), QString::fromUtf8("COMBO FAMÍLIA")));
    f.addTabComponent(combo, QString::fromUtf8("HAMBÚRGUER DUPLO COM QUEIJO"),
                      QStringLiteral("sem cebola e sem picles"));
    f.addTabLine(line(QStringLiteral("RES 4"), QStringLiteral("SUCO DE LARANJA NATURAL")));
    f.start();
    const QStringList orders = f.orderNumbers();
    ASSERT_EQ(orders.size(), 4);
    f.cancelStagedLine(orders[3], QStringLiteral("0000000001"), f.minutesAgo(2));
    f.refresh();
    TfrmContrPed &w = f.window();
    // a line cancelled after it was shown is struck through until its order is selected: the
    // cook selects slot 4 and reads it in grey
    for (int i = 0; i < 4; ++i)
        Platform::sendToolkitKey(&w, 102);

    // What a cook reads in each slot, line by line (OCR runs the blanks together).
    const QList<QStringList> expected = {
        {QString::fromUtf8("1 FILÉ À PARMEGIANA"), QString::fromUtf8("obs: molho à parte e"), "sem croutons"},
        {"1 BATATA FRITA GRANDE", "COM CHEDDAR"},
        {QString::fromUtf8("1 COMBO FAMÍLIA"), QString::fromUtf8("1 HAMBÚRGUER"), "DUPLO COM QUEIJO",
         "obs: sem cebola e", "sem picles"},
        {"1 SUCO DE LARANJA", "NATURAL"},
    };
    const QImage board = shot(w);
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        TMyDBGrid *grid = w.dbgPedido[n];
        const QRect box = onBoard(w, w.scbCol[n]);
        const QRect lines = box.intersected(onBoard(w, grid));
        const QColor background = grid->palette().color(QPalette::Base);

        const QStringList read = readText(board, lines, background);
        for (const QString &text : expected[n - 1])
            EXPECT_TRUE(read.contains(text)) << "\"" << text.toStdString() << "\" not read in: " << joined(read);

        // Row by row: nothing reaches the box's edge, and a row that continues a text (the same
        // line number) starts where the continued text starts on the row above.
        Platform::ClientDataSet *rows = w.cdsPedidosGrid[n];
        const int rowHeight = grid->DefaultRowHeight();
        int continuedAt = -1;
        int previousIndex = -1;
        for (int r = 0; r < rows->recordCount() && r < grid->VisibleRowCount(); ++r) {
            const QString text = rows->textAt(r, rows->findField(QStringLiteral("DADOS")));
            const int index = rows->valueAt(r, rows->findField(QStringLiteral("INDICE"))).toInt();
            const QRect band(lines.left(), lines.top() + r * rowHeight, lines.width(), rowHeight);
            const QRect ink = inkBox(board, band, background);
            if (text.trimmed().isEmpty())
                continue;
            ASSERT_FALSE(ink.isEmpty()) << "row " << r << " painted nothing: " << text.toStdString();
            EXPECT_LT(ink.right(), box.right()) << "row " << r << " cut at the slot's edge: " << text.toStdString();
            if (index == previousIndex) {
                EXPECT_NEAR(ink.left(), continuedAt, 3) << "row " << r << ": " << text.toStdString();
            } else {
                // where the text after the row's lead (quantity, "obs: ") starts
                const int afterLead = band.left() + TMyDBGrid::TextLeft
                                      + QFontMetrics(grid->font()).horizontalAdvance(Cli_Ovt05200::gridRowLead(text));
                continuedAt = inkBox(board, band.adjusted(afterLead - 1 - band.left(), 0, 0, 0), background).left();
            }
            previousIndex = index;
        }
    }
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Databases, TextsReadWhole,
                         ::testing::Values(Platform::DbKind::SQLite, Platform::DbKind::PostgreSQL),
                         [](const auto &info) {
                             return info.param == Platform::DbKind::SQLite ? std::string("SQLite")
                                                                           : std::string("PostgreSQL");
                         });

// Paged to its end, a slot shows its last rows whole, their accents too: no row cut by the
// grid's top edge shows a slice of its letters, and É and À keep their marks on every row.
TEST(ReadFromTheLine, PagedToTheEndEveryRowInViewIsWholeWithItsAccents)
{
    BoardFixture f;
    for (int i = 1; i <= 10; ++i)
        f.addTabLine(line(QStringLiteral("RES 1"), QString::fromUtf8("FILÉ À PARMEGIANA ÉPICA À MODA %1").arg(i)));
    f.start();
    TfrmContrPed &w = f.window();
    TMyDBGrid *grid = w.dbgPedido[1];
    Platform::ClientDataSet *rows = w.cdsPedidosGrid[1];
    ASSERT_GT(rows->recordCount(), 2 * grid->VisibleRowCount());
    Platform::sendToolkitKey(&w, 102); // slot 1
    for (int i = 0; i < 4; ++i)
        Platform::sendToolkitKey(&w, 107); // keypad +, to the end and past it
    ASSERT_TRUE(w.bbbProdAbaixoCol[1]->isHidden()) << "the last row is not in view";

    const QImage picture = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor background = grid->palette().color(QPalette::Base);
    const int rowHeight = grid->rowHeight(0);
    int first = grid->rowAt(0);
    if (grid->rowViewportPosition(first) < 0)
        ++first;
    const int top = grid->rowViewportPosition(first);
    ASSERT_GE(top, 0);
    EXPECT_EQ(first + grid->VisibleRowCount(), rows->recordCount()) << "the last page does not end with the last row";
    if (top > 0) {
        const QRect sliver(0, 0, picture.width(), top);
        EXPECT_TRUE(inkBox(picture, sliver, background).isEmpty()) << "a slice of the row above shows at the top";
    }

    // a capital's accent stands above the capital: the ink of a row with É starts that much higher
    const QFontMetrics metrics(grid->font());
    const int baseline = TMyDBGrid::TextTop + metrics.ascent();
    const int accentTop = baseline + metrics.tightBoundingRect(QString::fromUtf8("É")).top();
    const int capitalTop = baseline + metrics.tightBoundingRect(QStringLiteral("E")).top();
    ASSERT_LT(accentTop + 1, capitalTop);
    int withAccents = 0;
    for (int r = first; r < rows->recordCount(); ++r) {
        const QString text = rows->textAt(r, rows->findField(QStringLiteral("DADOS")));
        const int y = grid->rowViewportPosition(r);
        const QRect band(0, y, picture.width(), rowHeight);
        const QRect ink = inkBox(picture, band.intersected(picture.rect()), background);
        if (!text.contains(QString::fromUtf8("É")) && !text.contains(QString::fromUtf8("À")))
            continue;
        ++withAccents;
        ASSERT_FALSE(ink.isEmpty()) << text.toStdString();
        EXPECT_LE(ink.top() - y, accentTop + 1) << "the accents of \"" << text.toStdString() << "\" are cut";
        EXPECT_GT(ink.top(), y) << "\"" << text.toStdString() << "\" touches the row above";
    }
    EXPECT_GE(withAccents, 3);
}

// --- the clock and the key legend -----------------------------------------------------------------

TEST(ReadFromTheLine, ClockAndKeyLegendInTypeAtLeastAsLargeAsTheSlots)
{
    BoardFixture::Options options;
    options.now = QDateTime(QDate(2026, 12, 18), QTime(21, 9, 7));
    BoardFixture f(options);
    f.addTabLine(line(QStringLiteral("RES 1"), QStringLiteral("X-SALADA")));
    f.start();
    TfrmContrPed &w = f.window();
    const QImage board = shot(w);
    const int slotType = digitHeight(w.dbgPedido[1]->font());
    ASSERT_GE(slotType, 10);
    const QColor white = colorRef(Cli_Ovt05200::clWhite);

    // The clock: the date over the time, each line as tall as the slots' type, all of it
    // inside its place on the visible board.
    const QRect clock = onBoard(w, w.lblDataHora);
    const QRect clockInk = inkBox(board, clock, white);
    const auto clockLines = inkBands(board, clock, white);
    ASSERT_EQ(clockLines.size(), 2) << w.lblDataHora->caption().toStdString();
    for (const auto &[top, bottom] : clockLines)
        EXPECT_GE(bottom - top + 1, slotType);
    EXPECT_TRUE(clock.adjusted(1, 1, -1, -1).contains(clockInk)) << "the clock touches its edges";
    for (const QPoint corner : {clockInk.topLeft(), clockInk.topRight(), clockInk.bottomLeft(), clockInk.bottomRight()})
        EXPECT_TRUE(w.mask().contains(corner)) << "the rounded corner cuts the clock";
    EXPECT_EQ(readText(board, clock, white), QStringList({"18/12/2026", "21:09:07"}));

    // The legend: one line as tall as the slots' type, whole, inside the footer.
    const QRect footer = onBoard(w, w.blsFundoRodape);
    const QColor footerColour = w.blsFundoRodape->brushColor();
    const QRect legend = onBoard(w, w.lblLegenda);
    const auto legendLines = inkBands(board, legend, footerColour);
    ASSERT_EQ(legendLines.size(), 1);
    EXPECT_GE(legendLines[0].second - legendLines[0].first + 1, slotType);
    const QRect legendInk = inkBox(board, legend, footerColour);
    EXPECT_TRUE(footer.contains(legendInk));
    EXPECT_TRUE(legend.adjusted(0, 0, -1, 0).contains(legendInk)) << "the legend is cut";
    // A key "0" standing alone reads as the letter O: OCR has no word round it to tell.
    QStringList legendRead = readText(board, legend.adjusted(-2, -1, 2, 1), footerColour);
    legendRead.replaceInStrings(QRegularExpression(QStringLiteral("\\bO\\b")), QStringLiteral("0"));
    EXPECT_EQ(legendRead,
              QStringList({QString::fromUtf8(
                  "Enter (Finaliza) 0 (Altera Status) 5 (Opções) 9 (Recuperação de Pedidos)")}));
}

/// The rectangles of the top bar and the footer: none overlaps another, each lies on the
/// visible board, and every text fits its place.
TEST(ReadFromTheLine, TopBarAndFooterHoldTheirTextsWithoutOverlapping)
{
    BoardFixture f;
    f.addTabLine(line(QStringLiteral("RES 1"), QStringLiteral("X-SALADA")));
    f.start();
    TfrmContrPed &w = f.window();
    const QRect visible = w.mask().boundingRect();

    const QList<QWidget *> topBar = {w.lblDataHora, w.lblFila, w.sbtSuprimento, w.BlendedBitBtn1, w.Image1};
    const QList<QWidget *> footer = {w.lblSair, w.lblLegenda, w.lblRodape, w.lblCodTela};
    const auto holdsItsTexts = [&] {
        for (const QList<QWidget *> &bar : {topBar, footer}) {
            for (QWidget *a : bar) {
                EXPECT_TRUE(visible.contains(a->geometry())) << a->objectName().toStdString();
                for (QWidget *b : bar)
                    if (a != b) {
                        EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                            << a->objectName().toStdString() << " " << b->objectName().toStdString();
                    }
            }
        }
        for (QWidget *part : footer)
            EXPECT_TRUE(w.blsRodape->geometry().contains(part->geometry())) << part->objectName().toStdString();

        // Every line of the footer's texts fits its label, the identification in two lines; the
        // legend no smaller than the slots' type.
        for (Cli_Ovt05200::TClickLabel *label : {w.lblLegenda, w.lblRodape, w.lblCodTela}) {
            const QStringList lines = label->caption().split(QLatin1Char('\n'));
            const QFontMetrics metrics(label->font());
            EXPECT_LE(metrics.lineSpacing() * lines.size(), label->height()) << label->objectName().toStdString();
            for (const QString &text : lines)
                EXPECT_LE(metrics.horizontalAdvance(text), label->width()) << text.toStdString();
        }
        EXPECT_GE(digitHeight(w.lblLegenda->font()), digitHeight(w.dbgPedido[1]->font()));
    };
    holdsItsTexts();
    EXPECT_EQ(w.lblRodape->caption(),
              QStringLiteral("Filial: 0001 - Loja: 001 - Caixa: 001 - Setor: 01\nOperador: Maria Cozinha"));
    // A legend that names more keys takes a smaller type, still the slots' at least, and leaves
    // the identification its room...
    const QString legenda = w.lblLegenda->caption();
    w.lblLegenda->setCaption(legenda + QStringLiteral("  +/- (Itens)"));
    w.ajustaRodape();
    holdsItsTexts();
    EXPECT_TRUE(w.lblRodape->caption().endsWith(QStringLiteral("Operador: Maria Cozinha")));
    // ...and one too long for both keeps the legend whole and shortens the identification.
    w.lblLegenda->setCaption(legenda + QStringLiteral("  + (Desce)  - (Sobe)  7 (Tela)"));
    w.ajustaRodape();
    holdsItsTexts();
    EXPECT_TRUE(w.lblRodape->caption().startsWith(QStringLiteral("Filial: 0001"))) << w.lblRodape->caption().toStdString();
    EXPECT_TRUE(w.lblRodape->toolTip().endsWith(QStringLiteral("Operador: Maria Cozinha")));
    // back to the legend it had, the identification is whole again
    w.lblLegenda->setCaption(legenda);
    w.ajustaRodape();
    EXPECT_EQ(w.lblRodape->caption(),
              QStringLiteral("Filial: 0001 - Loja: 001 - Caixa: 001 - Setor: 01\nOperador: Maria Cozinha"));

    // The recovery panel's legend fits its label in the panel's footer too.
    const QFontMetrics panelLegend(w.Label3->font());
    EXPECT_LE(panelLegend.horizontalAdvance(w.Label3->caption()), w.Label3->width());
    EXPECT_TRUE(w.BlendedShape1->geometry().contains(w.Label3->geometry()));
    EXPECT_GE(digitHeight(w.Label3->font()), digitHeight(w.dbgPedido[1]->font()));
}

// --- the selected slot --------------------------------------------------------------------------

/// WCAG contrast ratio of two colours.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// How many pixels in a row, walking from `from` by `step`, share the colour of the first.
int runFrom(const QImage &image, QPoint from, QPoint step)
{
    const QColor first = QColor::fromRgb(image.pixel(from));
    int run = 0;
    for (QPoint at = from; image.rect().contains(at) && !isInk(image.pixel(at), first); at += step)
        ++run;
    return run;
}

// One order of every status; each in turn selected with the keypad: a ring at least four
// pixels thick on every side, in a colour that stands out from the slot's status colour and
// from the white board, on no other slot's picture and on none of the bars.
TEST(SelectedSlot, RingIsThickAndDarkAgainstEveryStatusColour)
{
    BoardFixture::Options options;
    options.qtMaxPedKiv = 30;
    BoardFixture f(options);
    const QList<int> minutes = {5, 5, 5, 40, 22}; // in progress, paid, on hold, late, attention
    QList<BoardFixture::TabLineRef> tabs;
    for (int i = 0; i < minutes.size(); ++i) {
        BoardFixture::TabLine l = line(QStringLiteral("RES %1").arg(i + 1), QStringLiteral("X-SALADA"));
        l.time = f.minutesAgo(minutes[i]);
        tabs << f.addTabLine(l);
    }
    f.payTab(tabs[1]);
    f.start();
    f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '2' WHERE NRPEDIDOKIV = :N"),
           {{"N", f.orderNumbers().value(2)}});
    f.refresh();
    TfrmContrPed &w = f.window();

    const QColor white = colorRef(Cli_Ovt05200::clWhite);
    QSet<QRgb> statusColours;
    for (int n = 1; n <= minutes.size(); ++n) {
        SCOPED_TRACE(n);
        const QRect picture = w.imgCol[n]->geometry();
        const QColor status = w.dbgPedido[n]->palette().color(QPalette::Base);
        statusColours.insert(status.rgb());
        const QImage before = shot(w);

        Platform::sendToolkitKey(&w, 102); // keypad 6: the first slot, then the next
        ASSERT_EQ(w.stBordaVisivel, QString::number(n));
        const QImage after = shot(w);
        const QRect ring = w.blsBordaCol[n]->geometry();

        // Across each side of the picture: left and right at mid-height, the foot in the middle,
        // the top clear of the elapsed-time label.
        const struct { QPoint from, step; } sides[] = {
            {{ring.left(), picture.center().y()}, {1, 0}},
            {{ring.right(), picture.center().y()}, {-1, 0}},
            {{picture.center().x(), ring.bottom()}, {0, -1}},
            {{picture.left() + 24, ring.top()}, {0, 1}},
        };
        for (const auto &side : sides) {
            const QColor colour = QColor::fromRgb(after.pixel(side.from));
            EXPECT_GE(runFrom(after, side.from, side.step), 4) << side.from.x() << "," << side.from.y();
            EXPECT_GE(contrast(colour, status), 4.5)
                << colour.name().toStdString() << " on " << status.name().toStdString();
            EXPECT_GE(contrast(colour, white), 4.5);
            // the ring is what the selection adds: unselected, the same pixels were not its colour
            EXPECT_TRUE(isInk(before.pixel(side.from + 2 * side.step), colour));
        }

        // On nothing else: no other slot's picture, the top bar or the footer.
        for (int other = 1; other <= TfrmContrPed::SlotCount; ++other)
            if (other != n) {
                EXPECT_FALSE(ring.intersects(w.imgCol[other]->geometry())) << "slot " << other;
            }
        for (QWidget *bar : std::initializer_list<QWidget *>{w.lblDataHora, w.lblFila, w.sbtSuprimento,
                                                              w.BlendedBitBtn1, w.Image1, w.blsRodape, w.lblSair})
            EXPECT_FALSE(ring.intersects(bar->geometry())) << bar->objectName().toStdString();
        EXPECT_TRUE(w.mask().boundingRect().contains(ring));
    }
    // every status colour had its turn
    QSet<QRgb> everyStatus;
    for (quint32 c : {0xFFDC46u, 0x34FF34u, 0x0080FFu, 0x0000FEu, 0x00FFFFu})
        everyStatus.insert(colorRef(c).rgb());
    EXPECT_EQ(statusColours, everyStatus);
}

TEST(SelectedSlot, RingsOfTheBottomRowKeepClearOfTheFooterAndTheTopRow)
{
    TfrmContrPed form;
    for (int n = 1; n <= TfrmContrPed::SlotCount; ++n) {
        SCOPED_TRACE(n);
        const QRect ring = form.blsBordaCol[n]->geometry();
        EXPECT_EQ(ring, Cli_Ovt05200::SelectionBorder::around(form.imgCol[n]->geometry()));
        for (int other = 1; other <= TfrmContrPed::SlotCount; ++other)
            if (other != n) {
                EXPECT_FALSE(ring.intersects(form.blsBordaCol[other]->geometry())) << "ring of slot " << other;
            }
        EXPECT_FALSE(ring.intersects(form.blsRodape->geometry()));
    }
}

// The board's picture (docs/board.png) can show a selection: kiv-host --snapshot presses the
// keypad keys of KIV_SNAPSHOT_TECLAS before it draws the board.
TEST(SelectedSlot, SnapshotShowsTheSlotTheKeypadSelected)
{
    ASSERT_FALSE(hostProgram().isEmpty()) << "kiv-host not built";
    BoardFixture::Options options;
    options.now = QDateTime::currentDateTime(); // the host runs on the real clock
    BoardFixture f(options);
    f.addTabLine(line(QStringLiteral("RES 1"), QStringLiteral("X-SALADA")));
    f.addTabLine(line(QStringLiteral("RES 2"), QStringLiteral("SUCO")));
    QTemporaryDir folder;
    const QString png = folder.filePath(QStringLiteral("quadro.png"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KIV_SNAPSHOT_TECLAS"), QStringLiteral("66"));

    const ProgramRun run = runProgram(hostProgram(), {QStringLiteral("--snapshot"), png}, env);
    ASSERT_EQ(run.code, 0) << run.describe();

    const QImage picture(png);
    ASSERT_FALSE(picture.isNull());
    const TfrmContrPed layout;
    const auto ringAt = [&](int n) {
        const QRect ring = layout.blsBordaCol[n]->geometry();
        return QColor::fromRgb(picture.pixel(ring.left() + 1, ring.center().y()));
    };
    EXPECT_EQ(ringAt(2), colorRef(Cli_Ovt05200::clBlack)) << "slot 2 not selected";
    EXPECT_EQ(ringAt(1), colorRef(Cli_Ovt05200::clWhite)) << "slot 1 still selected";
}

// --- a rush read back from the screen ----------------------------------------------------------

/// How the kitchen reads the quantities the rush sells; by thousandths.
QString soldAs(const QVariant &value)
{
    static const QHash<qint64, QString> forms = {
        {1000, "1"}, {2000, "2"}, {3000, "3"}, {500, "½"}, {1500, "1½"}, {2500, "2½"},
        {250, "¼"}, {750, "¾"}, {1200, "1,2"}};
    return forms.value(qRound64(value.toDouble() * 1000), QStringLiteral("?"));
}

/// Which of ½, ¼ and ¾ slot row r of grid shows after lead (the row's blanks and whole number):
/// the painted ink against each one drawn as the grid draws its rows.
QString paintedFraction(const QImage &picture, TMyDBGrid *grid, int r, const QString &lead, const QColor &background)
{
    const QFont font = grid->font();
    const QFontMetrics metrics(font);
    const int top = grid->rowViewportPosition(r);
    const int from = TMyDBGrid::TextLeft + metrics.horizontalAdvance(lead);
    QString best;
    int bestOff = std::numeric_limits<int>::max();
    for (const QString &glyph : {QStringLiteral("½"), QStringLiteral("¼"), QStringLiteral("¾")}) {
        const int to = from + metrics.horizontalAdvance(glyph);
        QImage drawn(picture.width(), grid->rowHeight(r), QImage::Format_RGB32);
        drawn.fill(Qt::white);
        {
            QPainter painter(&drawn);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(TMyDBGrid::TextLeft, TMyDBGrid::TextTop + metrics.ascent()), lead + glyph);
        }
        int off = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = from; x < to && x < picture.width(); ++x)
                off += isInk(drawn.pixel(x, y), Qt::white) != isInk(picture.pixel(x, top + y), background) ? 1 : 0;
        if (off < bestOff) {
            bestOff = off;
            best = glyph;
        }
    }
    return best;
}

// Fifteen minutes of service in half portions, quarters, combinations and counter sales, with
// cancellations and finishes: at each check, every slot on screen, read back by OCR from the
// board's painting (the fractions' glyphs matched against their drawing), shows the quantities of
// its order's lines and of their components exactly as the database holds them.
TEST_P(TextsReadWhole, ARushReadBackFromTheScreenShowsTheQuantitiesOfTheDatabase)
{
    BoardFixture::Options options;
    options.kind = GetParam();
    options.qtMaxPedKiv = 300;
    BoardFixture f(options);
    std::mt19937 random(28);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    const QList<double> quantities = {1, 2, 3, 0.5, 1.5, 0.25, 0.75, 2.5, 1.2};
    const QStringList products = {"X-SALADA", "PIZZA", "SOPA", "PASTEL", "SUCO", "CAFE", "OMELETE"};
    const QStringList components = {"PAO", "CARNE", "QUEIJO", "BACON"};
    int tabs = 0;

    const auto sell = [&] {
        const int count = 1 + pick(2);
        QStringList names = products;
        std::shuffle(names.begin(), names.end(), random);
        if (pick(4) == 0) {
            BoardFixture::CounterSale sale;
            sale.items.clear();
            for (int l = 0; l < count; ++l)
                sale.items.append({names[l], quantities[pick(int(quantities.size()))], {}, QStringLiteral("01")});
            const auto ref = f.addCounterSale(sale);
            if (pick(2) == 0)
                f.addCounterComponent(ref, QStringLiteral("FRITAS"));
            return;
        }
        ++tabs;
        for (int l = 0; l < count; ++l) {
            BoardFixture::TabLine tl = line(QStringLiteral("RES %1").arg(tabs), names[l]);
            tl.quantity = quantities[pick(int(quantities.size()))];
            const auto ref = f.addTabLine(tl);
            if (l == 0 && pick(5) < 2) {
                QStringList parts = components;
                std::shuffle(parts.begin(), parts.end(), random);
                for (int c = 0; c < 2; ++c)
                    f.addTabComponent(ref, parts[c], {}, QList<double>({1, 2, 0.5, 1.5})[pick(4)]);
            }
        }
    };

    const auto checkScreen = [&](int minute) {
        TfrmContrPed &w = f.window();
        // the cook selects each slot in turn, as after a look: no change mark strikes a row through
        for (int i = 0; i < 8; ++i)
            Platform::sendToolkitKey(&w, 100);
        for (int i = 0; i < 8; ++i)
            Platform::sendToolkitKey(&w, 102);
        const QImage board = shot(w);
        for (int n = 1; n <= 8; ++n) {
            if (!w.dbgPedido[n]->isVisible())
                continue;
            SCOPED_TRACE(QStringLiteral("minute %1, slot %2").arg(minute).arg(n).toStdString());
            const QString nr = f.slotOrder(n);
            // the order as the database holds it: live lines with their components, the sale's
            // components, then the cancelled lines
            struct Item
            {
                QString quantity, name; // quantity empty: none stored
            };
            QList<Item> live, cancelled;
            QString caixa, venda;
            for (const QVariantMap &l : f.rows(QStringLiteral(
                     "SELECT I.QTPRODPEKIV AS Q, PR.NMPRODUTO AS N, I.IDSITITPEDKIV AS S, I.NRVENDAREST AS V, "
                     "I.NRPRODCOMVEN AS P, I.CDCAIXA AS C, I.NRSEQVENDA AS SV FROM ITPEDIDOKIV I "
                     "JOIN PRODUTO PR ON PR.CDPRODUTO = I.CDPRODUTO WHERE I.NRPEDIDOKIV = :N ORDER BY I.NRITPEDIDOKIV"),
                 {{"N", nr}})) {
                const Item item{soldAs(l["Q"]), l["N"].toString()};
                if (l["S"].toString() == QLatin1String("C")) {
                    cancelled << item;
                    continue;
                }
                live << item;
                caixa = l["C"].toString();
                venda = l["SV"].toString();
                if (!l["V"].toString().isEmpty())
                    for (const QVariantMap &c : f.rows(QStringLiteral(
                             "SELECT E.QTPROCOMEST AS Q, PR.NMPRODUTO AS N FROM ITCOMANDAEST E JOIN PRODUTO PR "
                             "ON PR.CDPRODUTO = E.CDPRODUTO WHERE E.NRVENDAREST = :V AND E.NRPRODCOMVEN = :P"),
                         {{"V", l["V"]}, {"P", l["P"]}}))
                        live << Item{soldAs(c["Q"]), c["N"].toString()};
            }
            if (!venda.isEmpty())
                for (const QVariantMap &c : f.rows(QStringLiteral(
                         "SELECT PR.NMPRODUTO AS N FROM ITEMVENDAEST E JOIN PRODUTO PR ON PR.CDPRODUTO = E.CDPRODUTO "
                         "WHERE E.CDCAIXA = :C AND E.NRSEQVENDA = :V"),
                     {{"C", caixa}, {"V", venda}}))
                    live << Item{QString(), c["N"].toString()};
            const QList<Item> items = live + cancelled;

            TMyDBGrid *grid = w.dbgPedido[n];
            const QColor background = grid->palette().color(QPalette::Base);
            const QRect lines = onBoard(w, w.scbCol[n]).intersected(onBoard(w, grid));
            const QStringList read = readText(board, lines, background);
            const QImage painted = grid->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            Platform::ClientDataSet *rows = w.cdsPedidosGrid[n];
            const int dados = rows->findField(QStringLiteral("DADOS"));
            ASSERT_LE(rows->recordCount(), grid->VisibleRowCount()) << "the rush's orders fit their slot";

            qsizetype at = 0;
            for (const Item &item : items) {
                SCOPED_TRACE(item.name.toStdString());
                // the line OCR read it on, after the one before it
                const QRegularExpression named(QStringLiteral("^(.*?)\\s*\\b%1$").arg(QRegularExpression::escape(item.name)));
                qsizetype k = at;
                QRegularExpressionMatch match;
                for (; k < read.size(); ++k)
                    if ((match = named.match(read[k])).hasMatch())
                        break;
                ASSERT_LT(k, read.size()) << "not read: " << item.name.toStdString() << " in " << joined(read);
                at = k + 1;
                const QString token = match.captured(1);
                const bool fraction = item.quantity.contains(QRegularExpression(QStringLiteral("[½¼¾]")));
                if (!fraction) {
                    EXPECT_EQ(token, item.quantity) << "read: " << read[k].toStdString();
                    continue;
                }
                // OCR knows no ½: the whole part it reads, the glyph by its drawing
                const QString whole = item.quantity.chopped(1);
                EXPECT_EQ(token.left(whole.size()), whole) << "read: " << read[k].toStdString();
                int r = 0;
                while (r < rows->recordCount() && !rows->textAt(r, dados).endsWith(QStringLiteral("  ") + item.name))
                    ++r;
                ASSERT_LT(r, rows->recordCount());
                const QString text = rows->textAt(r, dados);
                const QString lead = text.left(text.indexOf(QRegularExpression(QStringLiteral("\\S"))))
                                   + whole;
                EXPECT_EQ(paintedFraction(painted, grid, r, lead, background), item.quantity.right(1))
                    << "row " << r << " painted another fraction";
            }
        }
    };

    f.start();
    for (int minute = 1; minute <= 15; ++minute) {
        f.setNow(f.now().addSecs(60));
        sell();
        if (minute % 2 == 0)
            sell();
        f.refresh();
        const QStringList open = f.orderNumbers();
        if (pick(3) == 0) {
            // a line cancelled at the point of sale: the last of an order with more than one
            const QString nr = open.value(pick(int(open.size())));
            const QList<QVariantMap> itens = f.rows(
                QStringLiteral("SELECT NRITPEDIDOKIV FROM ITPEDIDOKIV WHERE NRPEDIDOKIV = :N ORDER BY NRITPEDIDOKIV"),
                {{"N", nr}});
            if (itens.size() > 1)
                f.cancelStagedLine(nr, itens.last().value(QStringLiteral("NRITPEDIDOKIV")).toString(), f.now());
        }
        if (minute % 3 == 0) // the oldest order ready
            f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = :N"),
                   {{"N", f.slotOrder(1)}});
        f.refresh();
        if (minute == 8 || minute == 15) {
            checkScreen(minute);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

} // namespace
