/*
 * Builds one slot's widgets on the board and drives them from empty to showing an order and back.
 * Call prepara() first, as it opens the table; then, for each order, limpa(), insereLinha() for
 * its texts and mostra() last, because mostra() adds to the header memo and counts the rows
 * already in the table. The grid's hidden flag doubles as the occupied state, and the arrows'
 * hidden flags tell paginaLinhas() whether there is anything to page to. Picture clicks and clock
 * ticks leave as signals carrying the slot number, while arrow clicks are handled here.
 */
#include "board/SlotWidget.h"

#include "board/BoardPictures.h"
#include "board/ColorRef.h"
#include "board/ControlColours.h"
#include "board/GridRows.h"
#include "board/SelectionBorder.h"
#include "board/StatusLook.h"
#include "board/TClickLabel.h"
#include "board/TMyDBGrid.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/ui/EventGuard.h"

#include <QFrame>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>

namespace Cli_Ovt05200 {

namespace {

/// Left, Top of each of the slot's widgets, by slot 1..8 (the selection ring goes round the
/// picture).
struct SlotPositions
{
    // Top left corners only, in board coordinates; the sizes are given in the constructor. The
    // memo and the grid have no entry because they are placed inside the scroll box.
    QPoint img, timer, caption, acima, abaixo, scb;
};
// The empty first entry lets the slot number index the table directly.
const SlotPositions kSlot[SlotWidget::Count + 1] = {
    {},
    {{6, 43}, {74, 48}, {33, 351}, {223, 93}, {223, 311}, {8, 78}},
    {{257, 43}, {335, 48}, {298, 351}, {475, 93}, {475, 311}, {259, 78}},
    {{509, 43}, {580, 47}, {545, 351}, {730, 93}, {729, 319}, {516, 78}},
    {{758, 43}, {830, 47}, {795, 351}, {977, 93}, {977, 319}, {763, 78}},
    {{5, 379}, {79, 383}, {33, 686}, {224, 431}, {224, 652}, {8, 415}},
    {{257, 379}, {335, 383}, {298, 688}, {477, 431}, {477, 652}, {263, 415}},
    {{509, 379}, {580, 383}, {545, 688}, {725, 431}, {725, 647}, {511, 415}},
    {{758, 379}, {830, 382}, {795, 688}, {979, 428}, {979, 647}, {767, 415}},
};

// Sized in pixels, not points, so the text keeps its proportion to the fixed pixel geometry
// whatever the screen's resolution.
QFont arial(int pixels, bool bold)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// The parent owns the widget. Siblings stack in the order they are made, later ones on top, so the
// order of the calls in the constructor matters.
template <typename W>
W *make(QWidget *parent, const QString &name, const QRect &geometry)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

TClickLabel *label(QWidget *parent, const QString &name, const QRect &geometry, const QString &caption,
                   const QFont &f, quint32 colour)
{
    auto *l = make<TClickLabel>(parent, name, geometry);
    l->setCaption(caption);
    l->setFont(f);
    setFontColor(l, colorRef(colour));
    return l;
}

} // namespace

// n indexes the position table unchecked, so it must be 1..8. The visible widgets are children of
// the board or of the scroll box, not of this object; only the timer, the table and the model are
// created as its children.
SlotWidget::SlotWidget(QWidget *board, int n) : QObject(board), m_n(n)
{
    const SlotPositions &at = kSlot[n];
    const QFont slotFont = arial(16, true);
    const auto name = [n](const char *stem) { return QString::fromLatin1(stem) + QString::number(n); };

    m_img = make<TClickLabel>(board, name("imgCol"), QRect(at.img, QSize(241, 327)));
    m_img->hide();

    // Over the picture's edge, under everything else of the slot.
    m_borda = make<SelectionBorder>(board, name("blsBordaCol"), SelectionBorder::around(m_img->geometry()));
    m_borda->setBrushColor(colorRef(clBlack));
    m_borda->hide();

    m_timer = label(board, name("lblTimerCol"), QRect(at.timer, QSize(59, 27)), QStringLiteral("00:00"), arial(24, false),
                    clWindow);
    // Without this the label would not paint the Window colour set in the palette below.
    m_timer->setAutoFillBackground(true);
    QPalette timerPalette = m_timer->palette();
    timerPalette.setColor(QPalette::Window, colorRef(clWindowText));
    m_timer->setPalette(timerPalette);
    // Takes effect from the next caption change, so the 59 by 27 box stays until then.
    m_timer->setAutoSize(true);
    m_timer->hide();

    m_caption = label(board, name("lblCol"), QRect(at.caption, QSize(153, 19)), QStringLiteral("Em Andamento"), slotFont,
                      clWhite);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    const auto arrowImage = [&](const char *stem, const QPoint &pos, const QSize &size, const QPixmap &picture) {
        auto *img = make<TClickLabel>(board, name(stem), QRect(pos, size));
        img->setPicture(picture);
        img->setCenter(true);
        img->setStretch(true);
        img->hide();
        return img;
    };
    m_acima = arrowImage("bbbProdAcimaCol", at.acima, n == 4 ? QSize(20, 21) : QSize(21, 21), BoardPictures::arrowUp());
    m_abaixo = arrowImage("bbbProdAbaixoCol", at.abaixo, QSize(21, 21), BoardPictures::arrowDown());

    const QSize scbSize = n == 1 ? QSize(214, 265) : n >= 5 ? QSize(212, 267) : QSize(212, 265);
    m_scb = make<QFrame>(board, name("scbCol"), QRect(at.scb, scbSize));
    m_scb->setFrameStyle(QFrame::NoFrame);
    // Disabled: the scroll box takes no input, so clicks reach the slot picture underneath.
    m_scb->setEnabled(false);
    // This makes hit testing pass over the box and its children. In slot 1 the box starts at (8,
    // 78), inside the picture's 241 by 327 area from (6, 43), and would otherwise cover most of
    // it.
    m_scb->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scb->hide();

    // Deliberately wider than the box, which clips it: 238 against 212 in most slots cuts off the
    // right 26 pixels, where the scroll bar lies.
    m_memo = make<QPlainTextEdit>(m_scb, name("memCabecalho"), QRect(0, 1, n == 1 ? 233 : 238, 84));
    m_memo->setReadOnly(true);
    m_memo->setFocusPolicy(Qt::NoFocus);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_memo->setFont(slotFont);
    m_memo->setAttribute(Qt::WA_TransparentForMouseEvents);
    setControlColor(m_memo, colorRef(StatusColour::EmAndamento));
    setFontColor(m_memo, colorRef(n == 6 ? clBtnText : clWindowText));
    m_memo->hide();

    // Fills the box to its foot: 84 + 181 = 265 in the upper slots, 84 + 183 = 267 in the lower
    // ones. It is also wider than the box, so textWidth() measures only up to the box's edge.
    m_grid = make<TMyDBGrid>(m_scb, name("dbgPedido"), QRect(0, 84, 239, n >= 5 ? 183 : 181));
    // Frame, font and hidden header must be settled before the row height is computed below, since
    // rowHeightShowing() uses all three. With 181 pixels, seven rows get 181 / 7 = 25 each, unless
    // the font needs more.
    m_grid->setFrameStyle(QFrame::NoFrame);
    m_grid->setFont(slotFont);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setShowGrid(false);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    m_grid->setWordWrap(false);
    // Seven whole lines of an order show at once, so the arrow that pages by seven skips none;
    // grid 4 keeps the rows of the others.
    m_grid->setDefaultRowHeight(m_grid->rowHeightShowing(7));
    m_grid->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_grid->viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    setControlColor(m_grid, colorRef(StatusColour::EmAndamento));
    setFontColor(m_grid, colorRef(clWindowText));
    m_grid->hide();

    m_timCol = new QTimer(this);
    m_timCol->setObjectName(name("timCol"));
    m_timCol->setInterval(1000);

    // Only the fields are defined here; the table takes rows after prepara() has created it.
    m_lines = new Platform::ClientDataSet(this);
    m_lines->setObjectName(name("cdsPedidosGrid"));
    m_lines->addFieldDef(QStringLiteral("INDICE"), Platform::FieldType::Integer);
    m_lines->addFieldDef(QStringLiteral("DADOS"), Platform::FieldType::String, 300);
    m_lines->addFieldDef(QStringLiteral("IDSTATUS"), Platform::FieldType::String, 1);
    m_model = new Platform::DataSetModel(m_lines, this);
    m_model->setObjectName(name("dtsPedidosGrid"));
    // INDICE is not a model column; the delegate reads it, like IDSTATUS, straight from the table
    // by row number.
    m_model->setColumns({{QStringLiteral("DADOS"), QString(), false}, {QStringLiteral("IDSTATUS"), QString(), true}});
    Platform::bindView(m_grid, m_model);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_grid->setColumnWidth(0, m_grid->width());
    // setItemDelegate() neither owns nor deletes the previous delegate, so it is fetched before
    // the swap and deleted once the view no longer uses it.
    QAbstractItemDelegate *grade = m_grid->itemDelegate();
    m_delegate = new SlotCellDelegate(m_grid, n, *m_lines);
    m_grid->setItemDelegate(m_delegate);
    delete grade;

    connect(m_img, &TClickLabel::clicked, this, [this] { Platform::guarded([this] { emit clicado(m_n); }); });
    connect(m_img, &TClickLabel::doubleClicked, this, [this] { Platform::guarded([this] { emit duploClique(m_n); }); });
    connect(m_acima, &TClickLabel::clicked, this, [this] { Platform::guarded([this] { seta(-1); }); });
    connect(m_abaixo, &TClickLabel::clicked, this, [this] { Platform::guarded([this] { seta(+1); }); });
    connect(m_timCol, &QTimer::timeout, this, [this] { Platform::guarded([this] { emit relogioTicou(m_n); }); });
}

// The 0 for "9", "abc" or an empty text matches the unused index of SlotWidgets, so callers must
// test for it before using a slot.
int SlotWidget::numeroDe(const QString &stPosicao)
{
    bool ok = false;
    const int n = stPosicao.toInt(&ok);
    return ok && n >= 1 && n <= Count ? n : 0;
}

// Default drawing on makes the delegate run the grid's own cell drawing before the slot's.
void SlotWidget::prepara()
{
    m_grid->setDefaultDrawing(true);
    m_lines->createDataSet();
    m_lines->addIndex(QStringLiteral("INDICE"), QStringLiteral("INDICE"));
    m_lines->setIndexName(QStringLiteral("INDICE"));
}

// Hiding the grid is what makes ocupado() false. The memo must be cleared because mostra() appends
// to it. The rows in the table are left as they are.
void SlotWidget::limpa()
{
    m_grid->hide();
    m_memo->clear();
    m_memo->hide();
    m_img->hide();
    m_acima->hide();
    m_abaixo->hide();
    m_caption->hide();
    m_timer->hide();
    m_timCol->stop();
    m_scb->hide();
}

// A text cut into three pieces becomes three rows with the same INDICE and status, so the delegate
// colours and marks them alike. The cut is measured with the grid's font, the one the delegate's
// painter is given.
void SlotWidget::insereLinha(const QString &stDados, const QString &stStatus, int inIndice)
{
    const auto linha = [&](const QString &texto) {
        m_lines->append();
        m_lines->fieldByName(QStringLiteral("INDICE")).setAsInteger(inIndice);
        m_lines->fieldByName(QStringLiteral("DADOS")).setAsString(texto);
        m_lines->fieldByName(QStringLiteral("IDSTATUS")).setAsString(stStatus);
        m_lines->post();
    };
    // Cut where the text no longer fits the slot's grid, at a word; an empty text is one blank row.
    for (const QString &stDadosAux : gridRows(stDados, QFontMetrics(m_grid->font()), m_grid->textWidth()))
        linha(stDadosAux);
    // Appending leaves the cursor on the last row; this brings it back to the top.
    m_lines->first();
}

void SlotWidget::mostra(const QStringList &cabecalho, const StatusLook *look, const QPixmap &figura,
                        const QString &legenda, const QString &relogio, bool emEspera)
{
    m_memo->appendPlainText(cabecalho.join(QLatin1Char('\n')));
    // Keeps the first header lines in view when the header is taller than the memo.
    m_memo->moveCursor(QTextCursor::Start);

    // The look of the status; an unknown code keeps what the slot had.
    if (look) {
        const QColor colour = colorRef(look->colorRef);
        setControlColor(m_grid, colour);
        setControlColor(m_memo, colour);
        m_img->setPicture(figura);
        m_caption->setCaption(legenda);
    }

    // From here on ocupado() is true.
    m_grid->show();
    m_memo->show();
    m_scb->show();
    m_img->show();
    m_caption->show();
    setFontColor(m_caption, colorRef(clBlack));

    // More rows than the slot shows: the down arrow pages on.
    m_acima->hide();
    // Only ever shows the arrow; limpa() is what hides it. With seven rows in view, the eighth row
    // brings it up.
    if (m_lines->recordCount() > m_grid->VisibleRowCount())
        m_abaixo->show();

    m_timer->setCaption(relogio);
    m_timer->show();

    // An order on hold does not run its clock.
    if (!emEspera)
        m_timCol->start();
    else
        m_timCol->stop();
}

void SlotWidget::mostraRelogio(const QString &relogio)
{
    m_timer->setCaption(relogio);
}

bool SlotWidget::ocupado() const
{
    // Tests the explicit hidden flag rather than isVisible(), so the answer holds even while the
    // board itself is not on screen. The ring and the caption are queried the same way.
    return !m_grid->isHidden();
}

void SlotWidget::setSelecionado(bool on)
{
    m_borda->setVisible(on);
}

bool SlotWidget::selecionado() const
{
    return !m_borda->isHidden();
}

void SlotWidget::setLegendaVisivel(bool on)
{
    m_caption->setVisible(on);
}

bool SlotWidget::legendaVisivel() const
{
    return !m_caption->isHidden();
}

// With 10 rows and 7 in view, asking for row 7 is clamped to 10 - 7 = 3: the up arrow shows, and
// the down arrow hides because 3 + 7 is not below 10. When all rows fit, or there are none, the
// top is 0 and both arrows hide.
void SlotWidget::mostraLinhasDesde(int topo)
{
    const int porPagina = m_grid->VisibleRowCount();
    // the last page ends with the last row: it shows the rows before it, not an empty tail
    topo = std::clamp(topo, 0, std::max(0, m_lines->recordCount() - porPagina));
    // Record numbers start at 1 while grid rows start at 0; an empty table has no record to move
    // to.
    if (m_lines->recordCount() > 0)
        m_lines->setRecNo(topo + 1);
    m_grid->setTopRow(topo);
    // the arrows show where there are rows out of view
    m_acima->setVisible(topo > 0);
    m_abaixo->setVisible(topo + porPagina < m_lines->recordCount());
}

// Does not check the bounds itself: going up from row 3 by 7 gives -4, which mostraLinhasDesde()
// turns into 0.
void SlotWidget::seta(int sentido)
{
    // A page is the rows the grid shows, counted from the first one in view.
    mostraLinhasDesde(m_grid->TopRow() + (sentido > 0 ? 1 : -1) * m_grid->VisibleRowCount());
}

// A sentido of 0 does nothing here, whereas seta() would take it as up.
void SlotWidget::paginaLinhas(int sentido)
{
    if (!ocupado())
        return;
    // the arrows show where there are lines that way
    if (sentido > 0 && !m_abaixo->isHidden())
        seta(+1);
    else if (sentido < 0 && !m_acima->isHidden())
        seta(-1);
}

} // namespace Cli_Ovt05200
