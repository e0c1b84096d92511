#include "board/TfrmContrPed.h"

#include "board/AlertPlayer.h"
#include "board/AllDayPanel.h"
#include "board/BoardAlerts.h"
#include "board/BoardKeys.h"
#include "board/BoardPages.h"
#include "board/BoardPictures.h"
#include "board/ColorRef.h"
#include "board/ConnectionBar.h"
#include "board/ControlColours.h"
#include "board/FinalizaDireta.h"
#include "board/LinhasRemovidas.h"
#include "board/MarcaTecla.h"
#include "board/QueueLabel.h"
#include "board/SeloCancelado.h"
#include "board/SlotWidget.h"
#include "board/StatusLook.h"
#include "board/TMyDBGrid.h"
#include "board/VigiaPedidos.h"
#include "board/BatimentoQuadro.h"
#include "data_service/TrdmControlePedido.h"
#include "platform/Failure.h"
#include "platform/Log.h"
#include "platform/Worker.h"
#include "board/AtualizacaoQuadro.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/DateTimeText.h"
#include "platform/db/SessionWatch.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/HeldKeys.h"
#include "platform/ui/ToolkitKeys.h"
#include "platform/ui/WindowRegion.h"
#include "support/Clock.h"
#include "support/ConnectionString.h"
#include "support/Mensagem.h"
#include "support/TBlendedBitBtn.h"
#include "support/TBlendedButton.h"
#include "support/TBlendedShape.h"
#include "support/TNumberEdit.h"
#include "support/TextHelpers.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

namespace Cli_Ovt05200 {

// Set by ControlePedidos before InicializaForm runs and null again before the window is deleted,
// so it is valid just while the board is up.
TfrmContrPed *frmContrPed = nullptr;
// Called with the window still whole, right before ControlePedidos deletes it; left empty, it is
// skipped, and what it throws is swallowed.
std::function<void(TfrmContrPed &)> onEntryEnding;

namespace {

using Platform::FieldType;
using Support::TBlendedShape;

/// The board's fonts are the Windows desktop's; on Linux the metric-compatible or nearest
/// families stand in, so that texts fit the widths the board lays out.
void substituteFonts()
{
    // The substitution table belongs to the whole application, so the static makes the lambda run
    // once, however many forms are built. Within a list the order counts: the first family found
    // is used.
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
        QFont::insertSubstitutions(QStringLiteral("Arial"), {QStringLiteral("Liberation Sans")});
        QFont::insertSubstitutions(QStringLiteral("Verdana"), {QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)done;
}

// Sizes are in pixels rather than points, so that a text keeps its share of the pixel-based layout
// whatever the screen's resolution setting.
QFont makeFont(const char *family, int pixels, bool bold = false)
{
    QFont f(QString::fromLatin1(family));
    f.setPixelSize(pixels);
    f.setBold(bold);
    // Tahoma is narrower than the sans serif that stands in for it: without this the footer's
    // key legend does not fit its label.
    if (qstrcmp(family, "Tahoma") == 0)
        f.setLetterSpacing(QFont::PercentageSpacing, 96);
    return f;
}

const QStringList kMensagens = {
    QStringLiteral("Filial|Filial"),
    QStringLiteral("Loja|Loja"),
    QStringLiteral("Caixa|Caixa"),
    QStringLiteral("NAO_PER_FIN|Não é permitido finalizar um pedido em andamento."),
    QStringLiteral("NAO_PER_ESPERA|Não é permitido alterar o status para 'Em Espera' de um pedido em andamento."),
    QStringLiteral("NAO_FIN|Não foi possível finalizar o pedido."),
    QStringLiteral("PED_FIN|Pedido finalizado com sucesso."),
    QStringLiteral("PED_EM_ESPERA|O pedido já se encontra em modo de espera."),
    QStringLiteral("PAGO|Pago"),
    QStringLiteral("EM_ANDAMENTO|Em Andamento"),
    QStringLiteral("EM_ESPERA|Em Espera"),
    QStringLiteral("ATRASADO|Atrasado"),
    QStringLiteral("ESPERA|Espera"),
    QStringLiteral("FINALIZA|Finaliza"),
    QStringLiteral("ANDAMENTO|Andamento"),
    QStringLiteral("Setor|Setor"),
    QStringLiteral("Operador|Operador"),
    QStringLiteral("EM_ANDAMENTO_PAGO|Em Andamento $"),
    QStringLiteral("Legenda|Enter (Finaliza)  0 (Altera Status)  5 (Opções) 9 (Recuperação de Pedidos)"),
    QStringLiteral("Conf_Finaliza|Confirma finalização do pedido %s ?"),
    QStringLiteral("Sair|Deseja sair do sistema?"),
    QStringLiteral("CONFIRMAR_PED|Confirma recuperação de pedido?"),
    QStringLiteral("CONFIRMAR_PED_QUAL|Pedido %1 — %2"),
    QStringLiteral("PED_REC|Pedido recuperado com sucesso."),
    QStringLiteral("CONFIRMAR_FIN|Finalizar os %1 pedidos deste setor? Eles saem do quadro e não podem ser recuperados."),
    QStringLiteral("PED_FINALIZADOS|Pedidos finalizados com sucesso."),
    QStringLiteral("ATENCAO|Atenção"),
    QStringLiteral("PED_NOVOS_ITENS|Pedido %s recebeu novos itens e continua em andamento. Confira os itens e finalize novamente."),
    QStringLiteral("ESPERA_NOVOS_ITENS|Pedido %s recebeu novos itens e não foi colocado em espera. Confira os itens."),
    QStringLiteral("FIN_NOVOS_ITENS|Pedidos finalizados. Receberam novos itens e continuam no quadro: %s."),
    QStringLiteral("FIN_DESFAZ|Pedido %s finalizado — 0 desfaz"),
    QStringLiteral("SEM_CONEXAO_FIN|Sem conexão com o banco: o pedido %s não foi finalizado."),
    QStringLiteral("BANCO_OCUPADO_FIN|Banco ocupado: o pedido %s não foi finalizado."),
    QStringLiteral("SEM_CONEXAO_STATUS|Sem conexão com o banco: o pedido %s não mudou de status."),
    QStringLiteral("BANCO_OCUPADO_STATUS|Banco ocupado: o pedido %s não mudou de status."),
    QStringLiteral("SEM_CONEXAO_DESFAZ|Sem conexão com o banco: o pedido %s não voltou ao quadro."),
    QStringLiteral("BANCO_OCUPADO_DESFAZ|Banco ocupado: o pedido %s não voltou ao quadro."),
    QStringLiteral("RECUSADO_FIN|O banco de dados recusou a gravação: o pedido %s não foi finalizado."),
    QStringLiteral("RECUSADO_STATUS|O banco de dados recusou a gravação: o pedido %s não mudou de status."),
    QStringLiteral("RECUSADO_DESFAZ|O banco de dados recusou a gravação: o pedido %s não voltou ao quadro."),
    QStringLiteral("PED_FORA_QUADRO|Pedido %s não está mais no quadro."),
    QStringLiteral("PED_FORA_LISTA|Pedido %s não está mais na lista de pedidos finalizados."),
    QStringLiteral("ATRASADO_ESPERA|Pedido atrasado não pode ficar em espera."),
    QStringLiteral("SEM_CONEXAO|Sem conexão com o banco desde %s — tentando de novo"),
    QStringLiteral("BANCO_OCUPADO|Banco ocupado desde %s — tentando de novo"),
    QStringLiteral("BANCO_NAO_RESPONDE|Banco não responde desde %s — tentando de novo"),
    QStringLiteral("PAGINA|Página %1 de %2"),
    QStringLiteral("TOTAL|Total"),
};

/// How long the board's statements, all on its worker, wait for an answer: the notice, the
/// cancel, the cut.
constexpr Platform::StatementBounds kLimitesNoTrabalhador{3000, 10000, 13000};

/// Where the footer's texts start, right of the exit X, and the room between them.
constexpr int kRodapeTexto = 44;
// Kept free on both sides of the identification: after the key legend and before the screen code.
constexpr int kRodapeEspaco = 14;

// Holds accented letters as UTF-8 bytes, so it has to be converted with fromUtf8, as
// InicializaForm does.
const char *const kSemSetor =
    "O caixa deve ter um setor de produção associado para utilização do Controle de Pedidos. "
    "Favor acessar o Mirtavo - Cadastro de Caixa e informar um setor de produção.";

// The parent owns the new widget, and the geometry is relative to that parent. The object name
// matters beyond debugging: slotOf reads the slot number from it. A new child also lies above its
// older siblings, so the order of calls decides what covers what.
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

/// A label of the toolkit with AutoSize: laid out at its caption's size.
TClickLabel *autoLabel(QWidget *parent, const QString &name, const QPoint &at, const QString &caption,
                       const QFont &f, quint32 colour)
{
    auto *l = label(parent, name, QRect(at, QSize()), caption, f, colour);
    l->setAutoSize(true);
    // Needed once by hand: the caption was set before automatic sizing was turned on, and the font
    // after the caption, so nothing has measured the text yet.
    l->adjustSize();
    return l;
}

// The colours come in pairs of surface and text, for the button at rest, pressed and disabled.
// Callers that want another shape than the rounded rectangle set it afterwards, as
// createRecoveryPanel does for the round scroll buttons.
void styleButton(Support::TBlendedButton *b, quint32 brush, const QString &caption, const QFont &f, quint32 fontColour,
                 quint32 down, quint32 downFont, quint32 disabled, quint32 disabledFont)
{
    b->setShape(TBlendedShape::Shape::RoundRect);
    b->setBrushColor(colorRef(brush));
    b->setPenClear(true);
    b->setCaption(caption);
    b->setFont(f);
    b->setFontColor(colorRef(fontColour));
    b->setDownColor(colorRef(down));
    b->setDownFontColor(colorRef(downFont));
    b->setDisabledColor(colorRef(disabled));
    b->setDisabledFontColor(colorRef(disabledFont));
}

// The panels lie over other widgets, and a plain child frame does not paint its Window colour by
// itself; without the automatic fill the board would show through.
QFrame *panel(QWidget *parent, const QString &name, const QRect &geometry, quint32 colour)
{
    auto *p = make<QFrame>(parent, name, geometry);
    p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, colorRef(colour));
    p->setPalette(pal);
    return p;
}

/// Runs handler(sender) through the event guard whenever signal fires.
template <typename Sender, typename Signal>
void bind(TfrmContrPed *form, Sender *sender, Signal signal, void (TfrmContrPed::*handler)(QObject *))
{
    // The lambda takes no arguments, so this serves signals with any parameters, and the handler
    // gets the connected component as its sender. With form as context object the connection ends
    // when either of the two is destroyed.
    QObject::connect(sender, signal, form, [form, sender, handler] {
        Platform::guarded([&] { (form->*handler)(sender); });
    });
}

/// The same for a handler that needs the database: during a refresh it waits for the refresh,
/// in order with the keys that wait.
template <typename Sender, typename Signal>
void bindBanco(TfrmContrPed *form, Sender *sender, Signal signal, void (TfrmContrPed::*handler)(QObject *))
{
    QObject::connect(sender, signal, form, [form, sender, handler] {
        Platform::guarded([&] { form->keys()->clique([form, sender, handler] { (form->*handler)(sender); }); });
    });
}

} // namespace

TfrmContrPed::TfrmContrPed(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    substituteFonts();
    // A key held down acts once: its repeats are told from fresh presses.
    Platform::HeldKeys::watch();
    setObjectName(QStringLiteral("frmContrPed"));
    setWindowTitle(QStringLiteral("Controle de Pedidos"));
    setFont(makeFont("MS Sans Serif", 11));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorRef(clWhite));
    setPalette(pal);
    resize(1014, 737);
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect s = screen->geometry();
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    }

    msgPadrao.setLines(kMensagens);
    // The board's one session is its worker's: the window asks the database nothing and goes on
    // while a statement waits. One that gets no answer is given up on, the bar saying so from
    // the notice.
    thrBanco = std::make_unique<Platform::Worker>(
        [] {
            Platform::setThreadStatementBounds(kLimitesNoTrabalhador);
            return std::shared_ptr<void>(Srv_Ovt05200::threadDataModule());
        });
    teclas = new BoardKeys(*this, this);
    createComponents();
    declareTables();
    bindEvents();
    const QString somIni = QDir(Support::hostFolder()).filePath(QStringLiteral("KIVSOM.INI"));
    somAlerta = new AlertPlayer(AlertPlayer::soundOn(somIni), this);
    // over the footer's legend, for the few seconds a finish on one Enter can be undone
    finalizaDireta = new FinalizaDireta(FinalizaDireta::ligada(somIni), msgPadrao.Msg(QStringLiteral("FIN_DESFAZ")), this);
    finalizaDireta->setGeometry(262, 705, 500, 34);
    marcaTecla = new MarcaTecla(this);
    removidas = std::make_unique<LinhasRemovidas>();
    seloCancelado = new SeloCancelado(*this, m_slots);
    teclas->aoAguardar = [this](bool boAguarda) {
        if (!boAguarda) {
            marcaTecla->esconde();
            return;
        }
        const int n = stBordaVisivel.toInt();
        marcaTecla->mostra(n >= 1 && n <= SlotCount ? m_slots[n]->imgCol()->geometry() : QRect());
    };
    alertas = new BoardAlerts(m_slots, *somAlerta, this);
    vigia = new VigiaPedidos(*this, *thrBanco, this);
    // a failed probe puts the red bar up at once, not at the next refresh
    QObject::connect(vigia, &VigiaPedidos::falhou, barConexao, &ConnectionBar::falhou);
    // told on the watch's thread: the bar hears of it on the window's
    Platform::setStallObserver([bar = barConexao](const QDateTime &since) {
        QMetaObject::invokeMethod(bar, [bar, since] { bar->semResposta(since); }, Qt::QueuedConnection);
    });
    batimento = new BatimentoQuadro(*thrBanco, this);
}

TfrmContrPed::~TfrmContrPed()
{
    Platform::setStallObserver({});
}

void TfrmContrPed::createComponents()
{
    createFixedElements();
    for (int n = 1; n <= SlotCount; ++n)
        m_slots[n] = new SlotWidget(this, n);

    // The option buttons lie above the status captions.
    blbEspera = make<Support::TBlendedButton>(this, QStringLiteral("blbEspera"), QRect(783, 347, 76, 23));
    styleButton(blbEspera, StatusColour::EmAndamento, QStringLiteral("Fim Espera"), makeFont("Arial", 13, true), clWindowText,
                clWindowText, clWindowText, clGray, clSilver);
    blbEspera->hide();
    blbFinaliza = make<Support::TBlendedButton>(this, QStringLiteral("blbFinaliza"), QRect(889, 347, 80, 23));
    styleButton(blbFinaliza, 0x52D612, QStringLiteral("Finaliza"), makeFont("Arial", 13, true), clWindowText,
                clWindowText, clWindow, clGray, clSilver);
    blbFinaliza->hide();

    // Over the slots, under the timer and recovery panels.
    panTotal = new AllDayPanel(this);
    panTotal->setGeometry(4, 43, 1006, 667);

    createTimerPanel();
    createRecoveryPanel();
}

void TfrmContrPed::createFixedElements()
{
    // Top bar. The clock is read from the line: the date over the time, larger than the slots'
    // type, in the room left of the queue label and right of the window's rounded corner.
    lblDataHora = label(this, QStringLiteral("lblDataHora"), QRect(14, 1, 130, 41), QStringLiteral("data/hora"),
                        makeFont("Arial", 18, true), clNavy);
    lblDataHora->setAlignment(Qt::AlignCenter);
    lblDataHora->setWordWrap(true);

    Image1 = make<TClickLabel>(this, QStringLiteral("Image1"), QRect(873, 1, 120, 41));
    Image1->setPicture(BoardPictures::logo());
    Image1->setCenter(true);

    const QFont topFont = makeFont("Arial", 11);
    sbtSuprimento = make<Support::TBlendedBitBtn>(this, QStringLiteral("sbtSuprimento"), QRect(334, 7, 142, 28));
    styleButton(sbtSuprimento, clGray, QStringLiteral("Finalizar Pedidos"), topFont, clWhite, clBlack, clWindow,
                0xCCCCCC, clWhite);
    sbtSuprimento->setGlyph(BoardPictures::glyphFinish(16));
    sbtSuprimento->setMargin(6);
    BlendedBitBtn1 = make<Support::TBlendedBitBtn>(this, QStringLiteral("BlendedBitBtn1"), QRect(494, 7, 142, 28));
    styleButton(BlendedBitBtn1, clGray, QStringLiteral("Recuperação de Pedidos"), topFont, clWhite, clBlack, clWindow,
                0xCCCCCC, clWhite);
    BlendedBitBtn1->setGlyph(BoardPictures::glyphRecover(14));
    BlendedBitBtn1->setMargin(6);

    // In the free space between the clock and "Finalizar Pedidos".
    lblFila = make<QueueLabel>(this, QStringLiteral("lblFila"), QRect(146, 1, 186, 41));
    // Between the top-bar buttons and the logo: the all-day button and the page shown, under
    // the failed refresh's bar when it is up.
    sbtTotal = make<Support::TBlendedBitBtn>(this, QStringLiteral("sbtTotal"), QRect(644, 7, 74, 28));
    styleButton(sbtTotal, clNavy, msgPadrao.Msg(QStringLiteral("TOTAL")), makeFont("Arial", 15, true), clWhite,
                clBlack, clWindow, 0xCCCCCC, clWhite);
    paginas = new BoardPages(msgPadrao.Msg(QStringLiteral("PAGINA")), this);
    paginas->label()->setGeometry(722, 1, 148, 41);
    paginas->label()->setFont(makeFont("Arial", BoardPages::MaiorFonte, true));
    paginas->label()->setAlignment(Qt::AlignCenter);
    setFontColor(paginas->label(), colorRef(clNavy));
    // Over "Finalizar Pedidos" and "Recuperação de Pedidos", which need the database it tells
    // is gone: "Total" and the page caption, which work without it, stay in view.
    barConexao = new ConnectionBar(msgPadrao.Msg(QStringLiteral("SEM_CONEXAO")),
                                   msgPadrao.Msg(QStringLiteral("BANCO_OCUPADO")),
                                   msgPadrao.Msg(QStringLiteral("BANCO_NAO_RESPONDE")), this);
    barConexao->setGeometry(334, 2, 302, 39);
    falhasAtualizacao = std::make_unique<Platform::FailureSpell>(
        QStringLiteral("conexão com o banco restabelecida: o quadro atualiza de novo, após %1 s sem atualizar (falhas: %2)"));

    // Status pictures, parked beyond the visible area.
    TClickLabel **const pictures[] = {&imgAzul, &imgVerde, &imgAmarelo, &imgVermelho, &imgAtencao};
    static_assert(std::size(pictures) == std::tuple_size_v<std::decay_t<decltype(statusLooks())>>);
    int left = 1030;
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        const StatusLook &look = statusLooks()[i];
        TClickLabel *&picture = *pictures[i];
        picture = make<TClickLabel>(this, QString::fromLatin1(look.pictureName),
                                    QRect(left, 43, BoardPictures::StatusWidth, BoardPictures::StatusHeight));
        picture->setPicture(BoardPictures::statusPicture(colorRef(look.colorRef)));
        picture->hide();
        left += 10;
    }

    // Footer, between the bottom slots' selection border and the window's lower edge: the key
    // legend in large type, read from the line; the store's identification in two small lines
    // beside it (PreencheRodape lays them out).
    blsRodape = make<TBlendedShape>(this, QStringLiteral("blsRodape"), QRect(12, 710, 989, 27));
    blsRodape->setBrushColor(colorRef(0xD6D6D6));
    make<TBlendedShape>(this, QStringLiteral("blsFundoRodape"), QRect(16, 713, 981, 21));
    const QFont footer = makeFont("Tahoma", 11, true);
    lblLegenda = label(this, QStringLiteral("lblLegenda"), QRect(kRodapeTexto, 713, 0, 21), QString(),
                       makeFont("Arial", 18, true), clNavy);
    lblLegenda->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblRodape = label(this, QStringLiteral("lblRodape"), QRect(kRodapeTexto, 712, 0, 24),
                      QStringLiteral("Informações Rodapé"), footer, clNavy);
    lblRodape->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblCodTela = label(this, QStringLiteral("lblCodTela"), QRect(932, 717, 62, 13), QStringLiteral("Ovt05200"),
                       footer, clNavy);
    lblSair = label(this, QStringLiteral("lblSair"), QRect(20, 710, 18, 27), QStringLiteral("X"),
                    makeFont("Verdana", 24, true), clRed);
    lblSair->setCursor(Qt::PointingHandCursor);
    lblSair->setToolTip(QStringLiteral("Fechar Sistema"));
    lblSair->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    timDataHora = new QTimer(this);
    timDataHora->setObjectName(QStringLiteral("timDataHora"));
    timDataHora->setInterval(1000);
    timDataHora->start();
    tmrPedidos = new QTimer(this);
    tmrPedidos->setObjectName(QStringLiteral("tmrPedidos"));
    tmrPedidos->setInterval(15000);
    tmrPedidos->start();
}

void TfrmContrPed::createTimerPanel()
{
    panTimer = panel(this, QStringLiteral("panTimer"), QRect(649, 1, 215, 40), clBtnFace);
    const QFont bold13 = makeFont("Arial", 13, true);
    autoLabel(panTimer, QStringLiteral("Label1"), QPoint(8, 14), QStringLiteral("Timer"), bold13, clWindowText);
    edtTimer = make<Support::TNumberEdit>(panTimer, QStringLiteral("edtTimer"), QRect(46, 13, 57, 21));
    QFont editFont = makeFont("MS Sans Serif", 11, true);
    edtTimer->setFont(editFont);
    autoLabel(panTimer, QStringLiteral("lblSegundos"), QPoint(109, 14), QStringLiteral("segundos"), bold13,
              clWindowText);
    btnTimer = make<QPushButton>(panTimer, QStringLiteral("btnTimer"), QRect(173, 11, 39, 25));
    btnTimer->setText(QStringLiteral("OK"));
    btnTimer->setFont(editFont);
    btnTimer->setAutoDefault(false);
    panTimer->hide();
}

void TfrmContrPed::createRecoveryPanel()
{
    panProd = panel(this, QStringLiteral("panProd"), QRect(964, 547, 1003, 692), 0xD6D6D6);
    Panel1 = panel(panProd, QStringLiteral("Panel1"), QRect(0, 0, 913, 661), clBtnFace);

    dbgProd = make<TMyDBGrid>(Panel1, QStringLiteral("dbgProd"), QRect(1, 0, 1649, 661));
    dbgProd->setFrameStyle(QFrame::NoFrame);
    dbgProd->verticalHeader()->hide();
    dbgProd->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgProd->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgProd->setSelectionBehavior(QAbstractItemView::SelectItems);
    dbgProd->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgProd->setFont(makeFont("Arial", 15));
    setControlColor(dbgProd, colorRef(clWhite));
    setFontColor(dbgProd, colorRef(clBlack));
    QFont title = makeFont("MS Sans Serif", 16, true);
    dbgProd->horizontalHeader()->setFont(title);
    dbgProd->horizontalHeader()->setHighlightSections(false);
    dbgProd->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dbgProd->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #000080; color: white; padding-left: 2px;"
                       " border: 1px solid #D6D6D6; }"));

    const auto roundButton = [&](const char *name, const QRect &geometry, TBlendedShape::Shape shape) {
        auto *b = make<Support::TBlendedBitBtn>(panProd, QString::fromLatin1(name), geometry);
        styleButton(b, clSilver, QString(), makeFont("MS Sans Serif", 11), clWindowText, clGray, clWhite, clSilver, clGray);
        b->setShape(shape);
        b->setMargin(6);
        return b;
    };
    bldRolarCima = roundButton("bldRolarCima", QRect(924, 157, 69, 60), TBlendedShape::Shape::Circle);
    bldRolarCima->setGlyph(BoardPictures::glyphArrow(34, true));
    bldGravar = roundButton("bldGravar", QRect(928, 238, 65, 49), TBlendedShape::Shape::RoundRect);
    bldGravar->setCaption(QStringLiteral("&"));
    bldGravar->setFont(makeFont("MS Sans Serif", 16, true));
    bldGravar->setFontColor(colorRef(clNavy));
    {
        // The recover tick in navy, to read on the silver button.
        QPixmap tick = BoardPictures::glyphFinish(32);
        QPainter painter(&tick);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(tick.rect(), colorRef(clNavy));
        painter.end();
        bldGravar->setGlyph(tick);
    }
    bldRolarBaixo = roundButton("bldRolarBaixo", QRect(927, 308, 69, 59), TBlendedShape::Shape::Circle);
    bldRolarBaixo->setGlyph(BoardPictures::glyphArrow(34, false));

    make<TBlendedShape>(panProd, QStringLiteral("BlendedShape1"), QRect(3, 664, 915, 24));
    const QFont footer = makeFont("Tahoma", 11, true);
    Label4 = autoLabel(panProd, QStringLiteral("Label4"), QPoint(11, 662), QStringLiteral("X"),
                       makeFont("Verdana", 24, true), clRed);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setToolTip(QStringLiteral("Fechar Sistema"));
    // The panel's key legend reads from the line, as the board's does.
    label(panProd, QStringLiteral("Label3"), QRect(41, 665, 790, 21),
          QStringLiteral("Recuperação de Pedidos Finalizados  -  0 (Sair)  Enter (Recuperar)"),
          makeFont("Arial", 18, true), clNavy);
    label(panProd, QStringLiteral("Label2"), QRect(839, 669, 67, 13), QStringLiteral("Ovt05200"), footer, clNavy);
    panProd->hide();
}

void TfrmContrPed::declareTables()
{
    const auto table = [this](const char *name) {
        auto *cds = new Platform::ClientDataSet(this);
        cds->setObjectName(QString::fromLatin1(name));
        return cds;
    };
    cdsMenu_Final = table("cdsMenu_Final");
    const struct { const char *name; FieldType type; int size; } finalFields[] = {
        {"CHAVE", FieldType::String, 50},        {"NRPEDIDO", FieldType::String, 50},
        {"NRPEDIDOKIV", FieldType::String, 10},  {"POSICAO", FieldType::String, 2},
        {"QTDEPROD", FieldType::Float, 0},       {"NMPRODUTO", FieldType::String, 50},
        {"DATA", FieldType::DateTime, 0},        {"CDFILIAL", FieldType::String, 4},
        {"CDCAIXA", FieldType::String, 3},       {"NRSEQVENDA", FieldType::String, 10},
        {"DTVENDA", FieldType::DateTime, 0},     {"IDSTATUSVENDA", FieldType::String, 1},
        {"VENDA", FieldType::String, 15},        {"NRMESA", FieldType::String, 4},
        {"QTTEMPOPEDKIV", FieldType::String, 10}, {"QTMAXPEDKIV", FieldType::String, 10},
        {"NRCOMANDA", FieldType::String, 10},    {"DSCOMANDA", FieldType::String, 50},
        {"TXPRODCOMVEN", FieldType::String, 2000}, {"NRPRODCOMVEN", FieldType::String, 6},
        {"NRSEQUITVEND", FieldType::String, 3},  {"IDSITITPEDKIV", FieldType::String, 1},
        {"DTCANCELAMENTO", FieldType::DateTime, 0}, {"CDSENHAPED", FieldType::String, 5},
        {"NMCONSUMIDOR", FieldType::String, 50},
        // the line's number: a cook's finish or hold concerns the lines the board showed
        {"NRITPEDIDOKIV", FieldType::String, 10},
        // the tab line's sale: tab and line numbers repeat across a branch's open sales
        {"NRVENDAREST", FieldType::String, 10},
    };
    for (const auto &f : finalFields)
        cdsMenu_Final->addFieldDef(QString::fromLatin1(f.name), f.type, f.size);

    cdsTimerPedido = table("cdsTimerPedido");
    cdsTimerPedido->addFieldDef(QStringLiteral("CDFILIAL"), FieldType::String, 4);
    cdsTimerPedido->addFieldDef(QStringLiteral("NRPEDIDOKIV"), FieldType::String, 50);
    cdsTimerPedido->addFieldDef(QStringLiteral("QTTEMPOPEDKIV"), FieldType::String, 10);

    cdsRecMenu = table("cdsRecMenu");
    dtsRecVenda = new Platform::DataSetModel(cdsRecMenu, this);
    dtsRecVenda->setObjectName(QStringLiteral("dtsRecVenda"));
    // The columns share the width the panel shows, and a row grows to show its texts whole:
    // "CAIXA-CF - 002-00000123" or a long product name are read, not guessed.
    const struct { const char *field, *title; int width; } recColumns[] = {
        {"NRPEDIDOKIV", "Nº do Pedido", 120},    {"CHAVE", "Descrição", 240},
        {"DTPEDIDOKIV", "Data da abertura", 148}, {"DTULTATU", "Finalizado em", 145},
        {"NMPRODUTO", "Itens do Pedido", 259},
    };
    for (const auto &c : recColumns)
        dtsRecVenda->addColumn(QString::fromLatin1(c.field), QString::fromUtf8(c.title));
    Platform::bindView(dbgProd, dtsRecVenda);
    for (int c = 0; c < int(std::size(recColumns)); ++c)
        dbgProd->setColumnWidth(c, recColumns[c].width);
    dbgProd->setWordWrap(true);
    dbgProd->setTextElideMode(Qt::ElideNone);
    dbgProd->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cdsParametrosKiv = table("cdsParametrosKiv");
    cdsControleAcess = table("cdsControleAcess");
}

void TfrmContrPed::bindEvents()
{
    bind(this, timDataHora, &QTimer::timeout, &TfrmContrPed::timDataHoraTimer);
    bind(this, tmrPedidos, &QTimer::timeout, &TfrmContrPed::tmrPedidosTimer);
    bindBanco(this, lblSair, &TClickLabel::clicked, &TfrmContrPed::lblSairClick);
    bindBanco(this, blbEspera, &Support::TBlendedButton::clicked, &TfrmContrPed::blbEsperaClick);
    bindBanco(this, blbFinaliza, &Support::TBlendedButton::clicked, &TfrmContrPed::blbFinalizaClick);
    bindBanco(this, sbtSuprimento, &Support::TBlendedButton::clicked, &TfrmContrPed::sbtSuprimentoClick);
    bindBanco(this, sbtSuprimento, &Support::TBlendedBitBtn::doubleClicked, &TfrmContrPed::sbtSuprimentoDblClick);
    bindBanco(this, BlendedBitBtn1, &Support::TBlendedButton::clicked, &TfrmContrPed::BlendedBitBtn1Click);
    bindBanco(this, BlendedBitBtn1, &Support::TBlendedBitBtn::doubleClicked, &TfrmContrPed::BlendedBitBtn1DblClick);
    bind(this, Image1, &TClickLabel::doubleClicked, &TfrmContrPed::Image1DblClick);
    QObject::connect(sbtTotal, &Support::TBlendedButton::clicked, this,
                     [this] { Platform::guarded([this] { AlternaTotal(); }); });
    QObject::connect(paginas, &BoardPages::voltar, this, [this] { PrimeiraPagina(); });
    bind(this, btnTimer, &QPushButton::clicked, &TfrmContrPed::btnTimerClick);
    // Enter in the interval field presses "OK", so the keypad alone sets the interval.
    bind(this, edtTimer, &QLineEdit::returnPressed, &TfrmContrPed::btnTimerClick);
    bind(this, bldRolarCima, &Support::TBlendedButton::clicked, &TfrmContrPed::bldRolarCimaClick);
    bind(this, bldRolarBaixo, &Support::TBlendedButton::clicked, &TfrmContrPed::bldRolarBaixoClick);
    bindBanco(this, bldGravar, &Support::TBlendedButton::clicked, &TfrmContrPed::bldGravarClick);
    bind(this, Label4, &TClickLabel::clicked, &TfrmContrPed::Label4Click);
    dbgProd->installEventFilter(this);

    for (int n = 1; n <= SlotCount; ++n) {
        SlotWidget *s = m_slots[n];
        QObject::connect(s, &SlotWidget::clicado, this, &TfrmContrPed::imgCol1Click);
        QObject::connect(s, &SlotWidget::duploClique, this, &TfrmContrPed::imgColNDblClick);
        QObject::connect(s, &SlotWidget::relogioTicou, this, &TfrmContrPed::timColNTimer);
    }
}

bool TfrmContrPed::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == dbgProd && event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const BoardKeys::Tecla tecla = BoardKeys::tecla(keyEvent);
        bool usada = false;
        Platform::guarded([&] {
            usada = teclas->pressiona(BoardKeys::Onde::Recuperacao, tecla, Platform::HeldKeys::isRepeat(keyEvent));
        });
        // The arrows are the grid's own; any other key does nothing here.
        return usada || !BoardKeys::seta(tecla);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmContrPed::keyPressEvent(QKeyEvent *event)
{
    event->accept();
    // The window does not preview keys: a child that holds the focus keeps them.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != this && focus->isVisible() && isAncestorOf(focus))
        return;
    const BoardKeys::Tecla tecla = BoardKeys::tecla(event);
    paginas->teclaPressionada();
    // over the board, the all-day counts take the keys
    const BoardKeys::Onde onde = panTotal->isHidden() ? BoardKeys::Onde::Quadro : BoardKeys::Onde::Total;
    Platform::guarded([&] { teclas->pressiona(onde, tecla, Platform::HeldKeys::isRepeat(event)); });
}

// Refuses a close asked for by the desktop, such as Alt+F4, since m_closeAllowed is set once the
// user has confirmed leaving in lblSairClick.
void TfrmContrPed::closeEvent(QCloseEvent *event)
{
    if (m_closeAllowed)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// QDialog::closeEvent ends a visible dialog by calling reject, so the permitted close comes
// through here too. Without the call to the base, exec would not return.
void TfrmContrPed::reject()
{
    if (m_closeAllowed)
        QDialog::reject();
}

// Places the window's middle on the screen's, one axis at a time. For a window of 1024 by 768, a
// screen of 1366 by 768 at the origin gives (171, 0). On one 800 wide, x is (800 - 1024) / 2 =
// -112, so 112 pixels are lost at either side.
QPoint TfrmContrPed::boardOrigin(const QRect &screen, const QSize &window)
{
    QPoint origin(screen.x() + (screen.width() - window.width()) / 2,
                  screen.y() + (screen.height() - window.height()) / 2);
    if (screen.width() < window.width())
        origin.setX((screen.width() - window.width()) / 2);
    if (screen.height() < window.height())
        origin.setY((screen.height() - window.height()) / 2);
    return origin;
}

const TClickLabel *TfrmContrPed::figuraDoStatus(const StatusLook &look) const
{
    // made in the order of the looks
    const TClickLabel *const pictures[] = {imgAzul, imgVerde, imgAmarelo, imgVermelho, imgAtencao};
    const auto &looks = statusLooks();
    const std::ptrdiff_t i = &look - looks.data();
    return i >= 0 && i < std::ptrdiff_t(std::size(pictures)) ? pictures[i] : nullptr;
}

// --- entry and setup

void TfrmContrPed::InicializaForm()
{
    // The visible area stays the rounded laid-out size, also after the resize below.
    Platform::setRoundedRegion(this, width(), height(), 40, 40);

    // The board's one session is the worker's, opened there. A server that gives no session now
    // (down, restarting, every connection slot taken) leaves the board on screen with the red
    // bar, trying again; a SQLite store that cannot be opened is no such wait and ends the start.
    const Platform::DbKind tipoDoBanco = thrBanco->run([] {
        Platform::Connection &conexao = Srv_Ovt05200::ensureDataModule().adcControlePedido;
        try {
            conexao.open();
        } catch (const Platform::DatabaseFailure &failure) {
            if (conexao.kind() == Platform::DbKind::SQLite)
                throw;
            qCWarning(lcKiv).noquote() << "o quadro abre sem sessão no banco e tenta de novo:" << failure.message();
        }
        return conexao.kind();
    });

    // Without the parameter file the board would run as no register and send the technician to
    // the register's sector: the missing file is named instead. (An operator file left out only
    // leaves the footer's operator empty.)
    const QString parametros = Support::hostFolder() + QStringLiteral("/PARAMETROSKIV.CDS");
    if (!QFileInfo::exists(parametros))
        throw Platform::Failure(QStringLiteral("O arquivo de parâmetros %1 não existe; grave-o com kiv-admin parametros.")
                                    .arg(QFileInfo(parametros).absoluteFilePath()));
    {
        cdsParametrosKiv->loadFromFile(parametros);
        cdsParametrosKiv->first();
        inCor1 = qint32(cdsParametrosKiv->fieldByName(QStringLiteral("INCOR1")).asInteger());
        inCor2 = qint32(cdsParametrosKiv->fieldByName(QStringLiteral("INCOR2")).asInteger());
        inCor3 = qint32(cdsParametrosKiv->fieldByName(QStringLiteral("INCOR3")).asInteger());
        Rev_stIdEsquema = cdsParametrosKiv->fieldByName(QStringLiteral("IDESQUEMA")).asString();
        stFilialLogin = cdsParametrosKiv->fieldByName(QStringLiteral("CDFILIAL")).asString();
        stLojaAber = cdsParametrosKiv->fieldByName(QStringLiteral("CDLOJA")).asString();
        stCaixaAber = cdsParametrosKiv->fieldByName(QStringLiteral("CDCAIXA")).asString();
        stNmFilial = cdsParametrosKiv->fieldByName(QStringLiteral("NMFILIAL")).asString();
        stDsDirCad = cdsParametrosKiv->fieldByName(QStringLiteral("DSDIRCAD")).asString();
    }

    const QString controleAcess = Support::hostFolder() + QStringLiteral("/Dados/Cadastros/ControleAcess.cds");
    if (QFileInfo::exists(controleAcess)) {
        cdsControleAcess->loadFromFile(controleAcess);
        cdsControleAcess->first();
        stOperadorLogin = cdsControleAcess->fieldByName(QStringLiteral("CDOPERADOR")).asString();
        stNmOperador = cdsControleAcess->fieldByName(QStringLiteral("NMOPERADOR")).asString();
    }

    lblCodTela->setCaption(QStringLiteral("Ovt05200"));

    // On a small screen the board overhangs it evenly (negative edges).
    resize(width(), 768);
    resize(1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(boardOrigin(screen->geometry(), size()));

    timDataHoraTimer(timDataHora);
    stlCabecalho.clear();

    cdsMenu_Final->createDataSet();
    cdsTimerPedido->createDataSet();
    for (int n = 1; n <= SlotCount; ++n)
        m_slots[n]->prepara();

    blbFinaliza->setCaption(msgPadrao.Msg(QStringLiteral("FINALIZA")));

    // The first refresh brings the register's sector; without one the board cannot run. Without
    // a session yet it is known later: the first refresh that reads decides.
    // The first refresh is waited for here, before the board shows: without the register's
    // sector there is no board to show.
    {
        const PedidoDeAtualizacao pedido = pedidoDeAtualizacao();
        qCInfo(lcKiv).noquote() << "atualização do quadro: filial" << stFilialLogin << "caixa" << stCaixaAber;
        m_duracaoAtualizacao.start();
        ++m_leiturasPostadas;
        RecebeLeitura(thrBanco->run([pedido] { return atualizaQuadro(pedido); }));
    }
    // A first refresh that failed read no sector. A server that gives no session now (down,
    // restarting, every connection slot taken) leaves the board on screen with the red bar,
    // trying again, and the first refresh that reads checks the sector; any other failure (a
    // role without its grants, a wrong password, a missing database) ends the start with the
    // database's words, not with the register's missing sector.
    m_boSetorPendente = Support::EmptyString(stCdSetor) && tipoDoBanco != Platform::DbKind::SQLite
                        && ultimaLeitura().columns.isEmpty() && semSessaoPorEnquanto(stFalhaAtualizacao);
    if (Support::EmptyString(stCdSetor) && !stFalhaAtualizacao.isEmpty() && !m_boSetorPendente)
        throw Platform::Failure(stFalhaAtualizacao);
    if (Support::EmptyString(stCdSetor) && !m_boSetorPendente) {
        Support::Mensagem(QString::fromUtf8(kSemSetor), QString(), QStringLiteral("N"), QStringLiteral("N"), 0,
                          QString(), Rev_stIdEsquema, 0, nullptr);
        throw Platform::SilentAbort();
    }

    PreencheRodape();
}

void TfrmContrPed::timDataHoraTimer(QObject *)
{
    // The same form as every date the board shows: short date and long time, the time left out
    // at exactly midnight.
    lblDataHora->setCaption(Platform::DateTimeText::format(Support::Clock::now()));
}

// Composes the identification as two lines joined by a line break, the places first and the
// operator below. ajustaRodape splits the text at that break again, so a name containing one would
// count as a further line.
void TfrmContrPed::PreencheRodape()
{
    const auto msg = [this](const char *key) { return msgPadrao.Msg(QString::fromLatin1(key)); };
    lblRodape->setCaption(msg("Filial") + QStringLiteral(": ") + stFilialLogin + QStringLiteral(" - ") + msg("Loja") +
                          QStringLiteral(": ") + stLojaAber + QStringLiteral(" - ") + msg("Caixa") +
                          QStringLiteral(": ") + stCaixaAber + QStringLiteral(" - ") + msg("Setor") +
                          QStringLiteral(": ") + stCdSetor + QStringLiteral("\n") + msg("Operador") +
                          QStringLiteral(": ") + stNmOperador);
    // A hint left from an earlier shortening must go first: ajustaRodape takes a filled hint for
    // the whole identification and would put the old text back over the new caption.
    lblRodape->setToolTip(QString());
    lblLegenda->setCaption(msg("Legenda"));
    ajustaRodape();
}

void TfrmContrPed::ajustaRodape()
{
    // The legend in the largest type from 18 pixels down to the slots' 16 that leaves the
    // identification room before the screen code; the identification there in the largest type
    // from 11 pixels down to 8 that holds its two lines. The whole identification is the
    // caption, or the hint once a lack of room shortened it.
    const QString identificacao = lblRodape->toolTip().isEmpty() ? lblRodape->caption() : lblRodape->toolTip();
    const QStringList linhas = identificacao.split(QLatin1Char('\n'));
    QFont legenda = lblLegenda->font();
    QFont fonte = lblRodape->font();
    // The legend's size has priority: each of its sizes is tried with all four sizes of the
    // identification before it shrinks. So 18 with 8 is preferred to 17 with 11, and at most
    // twelve pairs are measured.
    for (int tamanhoLegenda = 18; tamanhoLegenda >= 16; --tamanhoLegenda) {
        legenda.setPixelSize(tamanhoLegenda);
        lblLegenda->setFont(legenda);
        lblLegenda->resize(QFontMetrics(legenda).horizontalAdvance(lblLegenda->caption()) + 1, lblLegenda->height());
        // right() is the last pixel inside the label, hence the 1. A legend 600 wide at x 44 ends
        // at 643, so the identification starts at 643 + 1 + 14 = 658 and gets 932 - 14 - 658 = 260
        // pixels.
        const int esquerda = lblLegenda->geometry().right() + 1 + kRodapeEspaco;
        const int largura = qMax(0, lblCodTela->x() - kRodapeEspaco - esquerda);
        lblRodape->setGeometry(esquerda, lblRodape->y(), largura, lblRodape->height());
        for (int pixels = 11; pixels >= 8; --pixels) {
            fonte.setPixelSize(pixels);
            const QFontMetrics medida(fonte);
            const bool cabe = std::all_of(linhas.begin(), linhas.end(), [&](const QString &linha) {
                return medida.horizontalAdvance(linha) <= largura;
            });
            // Width is tested line by line, height for the lines together: with a label 24 high,
            // two lines fit while the font's line spacing is 12 or less.
            if (cabe && medida.lineSpacing() * linhas.size() <= lblRodape->height()) {
                lblRodape->setFont(fonte);
                lblRodape->setCaption(identificacao);
                lblRodape->setToolTip(QString());
                return;
            }
        }
    }
    // No room even so: the legend goes whole, the identification ends in "…" (whole in its hint).
    lblRodape->setFont(fonte);
    // Besides showing the full text, the hint preserves it: the next call starts from it, so
    // repeated calls do not shorten an already shortened caption. The fonts are at their smallest
    // here, 16 for the legend and 8 for the identification.
    lblRodape->setToolTip(identificacao);
    // Each line is cut separately and the break put back, so a long first line does not cost the
    // operator's name below it.
    QStringList curtas;
    for (const QString &linha : linhas)
        curtas << QFontMetrics(fonte).elidedText(linha, Qt::ElideRight, lblRodape->width());
    lblRodape->setCaption(curtas.join(QLatin1Char('\n')));
}

bool TfrmContrPed::semSessaoPorEnquanto(const QString &stFalha)
{
    // libpq's words for a server that is not there now or has no slot free; a refused login or
    // a missing database is no such wait
    static const char *const palavras[] = {"too many clients", "remaining connection slots", "connection refused",
                                           "could not connect", "timeout expired", "the database system is",
                                           "server closed the connection", "no connection to the server",
                                           "could not translate host name", "no route to host"};
    for (const char *palavra : palavras)
        if (stFalha.contains(QLatin1String(palavra), Qt::CaseInsensitive))
            return true;
    return Platform::Connection::showsNoAnswer(stFalha);
}

void TfrmContrPed::SetorDaPrimeiraLeitura()
{
    if (!m_boSetorPendente || ultimaLeitura().columns.isEmpty())
        return;
    m_boSetorPendente = false;
    if (!Support::EmptyString(stCdSetor)) {
        PreencheRodape();
        return;
    }
    // as at the start: the notice, and the call ends silently
    Support::Mensagem(QString::fromUtf8(kSemSetor), QString(), QStringLiteral("N"), QStringLiteral("N"), 0, QString(),
                      Rev_stIdEsquema, 0, nullptr);
    m_closeAllowed = true;
    close();
}

void TfrmContrPed::lblSairClick(QObject *)
{
    // Leaving stops a kiosk's board for good: a slip of keypad 1 and the usual Enter must not
    // do it. The answer stands on "Não"; keypad 1 again, or a move to "Sim", says yes.
    if (Support::PerguntaPadraoNao(msgPadrao.Msg(QStringLiteral("Sair")), Rev_stIdEsquema,
                                   Platform::ToolkitKey::Numpad0 + 1)) {
        stRetornoTela_Aux = QStringLiteral("FECHA_SISTEMA");
        m_closeAllowed = true;
        close();
    }
}

void ControlePedidos(QString &stRetornoTela_Par)
{
    // Whichever way the call ends, the window goes and frmContrPed is emptied.
    struct WindowGuard
    {
        ~WindowGuard()
        {
            if (!frmContrPed)
                return;
            TfrmContrPed *window = frmContrPed;
            if (onEntryEnding) {
                try {
                    onEntryEnding(*window);
                } catch (...) {
                }
            }
            frmContrPed = nullptr;
            delete window;
        }
    } guard;

    frmContrPed = new TfrmContrPed(nullptr);
    frmContrPed->InicializaForm();
    frmContrPed->exec();
    stRetornoTela_Par = frmContrPed->returnText();
}

} // namespace Cli_Ovt05200
