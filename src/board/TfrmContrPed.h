#pragma once

#include "board/TClickLabel.h"
#include "board/TMyDBGrid.h"
#include "platform/Export.h"
#include "platform/Log.h"
#include "platform/dataset/DataPacket.h"
#include "support/Mensagem.h"
#include "support/TMessages.h"

#include <QDialog>
#include <QHash>
#include <QModelIndex>
#include <QPushButton>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QFrame;
class QPainter;
class QPlainTextEdit;
class QTableView;

namespace Platform {
class ClientDataSet;
class DataSetModel;
class Worker;
}
namespace Support {
class TBlendedShape;
class TBlendedButton;
class TBlendedBitBtn;
class TNumberEdit;
}

namespace Cli_Ovt05200 {

class AlertPlayer;
class AllDayPanel;
class BoardAlerts;
class BoardKeys;
class BoardPages;
class ConnectionBar;
class FinalizaDireta;
class LinhasRemovidas;
class MarcaTecla;
class SeloCancelado;
class QueueLabel;
class VigiaPedidos;
class BatimentoQuadro;

/// How a board status looks on its slot: caption key of msgPadrao, status picture, colour.
struct StatusLook
{
    const char *captionKey;   ///< "EM_ANDAMENTO", "EM_ANDAMENTO_PAGO", "EM_ESPERA", "ATRASADO", "ATENCAO"
    const char *pictureName;  ///< "imgAzul", "imgVerde", "imgAmarelo", "imgVermelho", "imgAtencao"
    quint32 colorRef;         ///< COLORREF 0x00BBGGRR; convert with colorRef()
};

/// The look of board status stStatus ("1", "2", "3", "5") with paid flag stPago ("S"/"N");
/// nullptr for a status the board never shows ("4" or unknown).
inline const StatusLook *statusLook(const QString &stStatus, const QString &stPago)
{
    static const StatusLook emAndamento{"EM_ANDAMENTO", "imgAzul", 0xFFDC46};
    static const StatusLook emAndamentoPago{"EM_ANDAMENTO_PAGO", "imgVerde", 0x34FF34};
    static const StatusLook emEspera{"EM_ESPERA", "imgAmarelo", 0x0080FF};
    static const StatusLook atrasado{"ATRASADO", "imgVermelho", 0x0000FE};
    static const StatusLook atencao{"ATENCAO", "imgAtencao", 0x00FFFF};
    if (stStatus == QLatin1String("1"))
        return stPago == QLatin1String("S") ? &emAndamentoPago : &emAndamento;
    if (stStatus == QLatin1String("2"))
        return &emEspera;
    if (stStatus == QLatin1String("3"))
        return &atrasado;
    if (stStatus == QLatin1String("5"))
        return &atencao;
    return nullptr;
}

/// The order board window. One instance per entry call. Components and members are public, as
/// the form's components are in the toolkit: the operations of the board reach them directly.
///
/// Every component has its name as objectName, so findComponent(this, "TimCol" + N) finds them.
/// Slot families are also kept in arrays indexed 1..8 (index 0 unused) for convenience.
class TfrmContrPed : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmContrPed(QWidget *parent = nullptr);
    ~TfrmContrPed() override;

    static constexpr int SlotCount = 8;
    template <typename T> using Slots = std::array<T *, SlotCount + 1>;

    // --- slot families (index 1..8)
    Slots<Support::TBlendedShape> blsBordaCol{};
    Slots<TClickLabel> imgCol{};
    Slots<TClickLabel> lblTimerCol{};
    Slots<TClickLabel> lblCol{};
    Slots<TClickLabel> bbbProdAcimaCol{};
    Slots<TClickLabel> bbbProdAbaixoCol{};
    Slots<QFrame> scbCol{};
    Slots<QPlainTextEdit> memCabecalho{};
    Slots<TMyDBGrid> dbgPedido{};
    Slots<QTimer> timCol{};
    Slots<Platform::ClientDataSet> cdsPedidosGrid{};
    Slots<Platform::DataSetModel> dtsPedidosGrid{};

    // --- fixed elements
    Support::TBlendedShape *blsRodape = nullptr;
    Support::TBlendedShape *blsFundoRodape = nullptr;
    TClickLabel *lblRodape = nullptr;
    /// The key legend, apart from the identification in lblRodape so that it reads from the line.
    TClickLabel *lblLegenda = nullptr;
    TClickLabel *lblCodTela = nullptr;
    TClickLabel *lblDataHora = nullptr;
    QTimer *timDataHora = nullptr;
    QTimer *tmrPedidos = nullptr;
    TClickLabel *lblSair = nullptr;
    Support::TBlendedButton *blbEspera = nullptr;
    Support::TBlendedButton *blbFinaliza = nullptr;
    TClickLabel *imgAzul = nullptr;
    TClickLabel *imgVerde = nullptr;
    TClickLabel *imgAmarelo = nullptr;
    TClickLabel *imgVermelho = nullptr;
    TClickLabel *imgAtencao = nullptr;
    TClickLabel *Image1 = nullptr;
    Support::TBlendedBitBtn *sbtSuprimento = nullptr;
    Support::TBlendedBitBtn *BlendedBitBtn1 = nullptr;

    // timer panel
    QFrame *panTimer = nullptr;
    TClickLabel *Label1 = nullptr;
    Support::TNumberEdit *edtTimer = nullptr;
    TClickLabel *lblSegundos = nullptr;
    QPushButton *btnTimer = nullptr;

    // recovery panel
    QFrame *panProd = nullptr;
    QFrame *Panel1 = nullptr;
    QTableView *dbgProd = nullptr;
    Support::TBlendedBitBtn *bldRolarCima = nullptr;
    Support::TBlendedBitBtn *bldGravar = nullptr;
    Support::TBlendedBitBtn *bldRolarBaixo = nullptr;
    Support::TBlendedShape *BlendedShape1 = nullptr;
    TClickLabel *Label4 = nullptr;
    TClickLabel *Label3 = nullptr;
    TClickLabel *Label2 = nullptr;

    // --- the queue behind the slots and the alerts
    /// On the top bar: how many open orders the slots leave out and the oldest one's wait.
    QueueLabel *lblFila = nullptr;
    /// The alert sounds; off when the host folder's KIVSOM.INI says so.
    AlertPlayer *somAlerta = nullptr;
    /// Flashes the header of an order new on the board and sounds new and late orders.
    BoardAlerts *alertas = nullptr;
    /// On the top bar while the refreshes fail: since when, and that the board tries again.
    ConnectionBar *barConexao = nullptr;
    /// Every key of the board and of the recovery list, and the commands that wait for a refresh.
    BoardKeys *teclas = nullptr;
    /// On the selected slot while a key waits for the database: the press was taken.
    MarcaTecla *marcaTecla = nullptr;
    /// The store's finish on one Enter, and the banner that lets keypad 0 undo it.
    FinalizaDireta *finalizaDireta = nullptr;
    /// Lines and orders removed at the point of sale, shown cancelled for a while.
    std::unique_ptr<LinhasRemovidas> removidas;
    /// "CANCELADO" on the slots whose order has only cancelled lines.
    SeloCancelado *seloCancelado = nullptr;
    /// Asks the database every second whether anything changed, and refreshes at once when so.
    VigiaPedidos *vigia = nullptr;
    /// Writes the board's heartbeat for the back office after its refreshes, every 30 s at most.
    BatimentoQuadro *batimento = nullptr;
    /// The orders behind the slots, eight at a time, and the top bar's "Página 2 de 4".
    BoardPages *paginas = nullptr;
    /// Over the board on keypad * or "Total": what is still to make across the open orders.
    AllDayPanel *panTotal = nullptr;
    /// The top bar's button that opens and closes panTotal.
    Support::TBlendedBitBtn *sbtTotal = nullptr;

    // --- in-memory tables (children of the window)
    Platform::ClientDataSet *cdsMenu = nullptr;
    Platform::ClientDataSet *cdsMenu_Final = nullptr;
    Platform::ClientDataSet *cdsTimerPedido = nullptr;
    Platform::ClientDataSet *cdsPromCombinada = nullptr;
    Platform::ClientDataSet *cdsProdCombinado = nullptr;
    Platform::ClientDataSet *cdsRecMenu = nullptr;
    Platform::DataSetModel *dtsRecVenda = nullptr;
    Platform::ClientDataSet *cdsParametrosKiv = nullptr;
    Platform::ClientDataSet *cdsControleAcess = nullptr;

    /// The window's message table: 29 rows "KEY|text".
    Support::TMessages msgPadrao;

    // --- state, in declared order
    QString stRetornoTela_Aux;
    QString Rev_stIdEsquema;
    QString stFilialLogin;
    QString stLojaAber;
    QString stCaixaAber;
    QString stDsDirCad;
    QString stNmOperador;
    QString stNmFilial;
    QString stOperadorLogin;
    QString stBordaVisivel;
    QString stDescricao;
    QString stCdSetor;
    qint32 inCor1 = 0;
    qint32 inCor2 = 0;
    qint32 inCor3 = 0;
    QStringList stlCabecalho;
    /// The board query's rows of the last assembly: the bulk finish removes only what it read.
    Platform::DataPacket pktUltimaLeitura;

    /// True while a refresh runs: no other may start inside it.
    bool boAtualizando = false;
    /// The refresh's database work runs here, on a connection of its own, while the window
    /// goes on painting, running its clocks and answering the keys that need no database.
    std::unique_ptr<Platform::Worker> thrBanco;
    /// True while the report of a failure that ended a timer tick's refresh is on screen.
    bool boFalhaAtualizacaoNaTela = false;
    /// What the last refresh could not do, empty when it did all; logged and shown on the top bar.
    QString stFalhaAtualizacao;
    /// Its kind, as the connection told it: the top bar's words.
    Platform::FailureKind m_tipoFalhaAtualizacao = Platform::FailureKind::Other;
    /// The run of failed refreshes, logged as a warning when it starts and when it ends.
    std::unique_ptr<Platform::FailureSpell> falhasAtualizacao;

    // --- entry and setup
    void FormCreate(QObject *Sender);
    void InicializaForm();
    void timDataHoraTimer(QObject *Sender);
    void PreencheRodape();
    /// Lays the footer's legend and identification out side by side, each whole.
    void ajustaRodape();
    void lblSairClick(QObject *Sender);

    // --- refresh, assembly, presentation
    void BuscaPedido();
    void LimpaMenu();
    /// The board query (with the import before it) into cdsMenu; the refresh's second read skips
    /// an import that could stage nothing new.
    void LePedidos(bool boSegundaLeitura = false);
    void GravaTempoItens();
    void GravaTimerPedido();
    void CarregaCombinados();
    void tmrPedidosTimer(QObject *Sender);
    void MontaMenu();
    void InsereGrid(const QString &stDados, const QString &stStatus, const QString &stPosicao, int inIndice);
    void Controle_Componentes(const QString &stStatus, const QString &stPosicao, const QString &stTempPedKiv,
                              const QString &stPago);
    void FormataCabecalho();
    /// Draws one cell of dbgPedido1..8. Column is the cell's index in the grid's model (its row is
    /// the drawn row); DataCol is its column number.
    void dbgPedidoNDrawColumnCell(TMyDBGrid *Sender, const QRect &Rect, int DataCol, const QModelIndex &Column,
                                  QStyle::State State, QPainter *painter);
    /// Tick of timCol1..8; Sender is the ticking timer (its objectName tells the slot).
    void timColNTimer(QObject *Sender);

    // --- navigation and commands
    /// Key is the toolkit key code (13 Enter, 37..40 arrows, 96..105 keypad digits; 0 for a key
    /// the board does not know).
    void FormKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void MoveCursor(const QString &stTecla);
    void SelecionaOpcao();
    void Controle_botao(const QString &stCol);
    void imgCol1Click(QObject *Sender);
    /// Double-click of imgCol1..8; Sender is the picture.
    void imgColNDblClick(QObject *Sender);
    void blbEsperaClick(QObject *Sender);
    void blbFinalizaClick(QObject *Sender);
    void bbbProdAcimaCol1Click(QObject *Sender);
    void bbbProdAbaixoCol1Click(QObject *Sender);
    void AlteraStatusPedido(const QString &stTecla);
    /// The same on the order of that number wherever its slot is now: the order selected when the
    /// key was pressed. Nothing when the number is empty; an order no longer on the board is told.
    void AlteraStatusPedido(const QString &stTecla, const QString &stNrPedidoKiv);
    /// The order of the selected slot, empty when none is selected.
    QString pedidoSelecionado();
    /// Shows the next eight orders (sentido > 0) or the previous ones, at once, from the rows the
    /// board read last: no database.
    void MudaPagina(int sentido);
    /// Back to the first page, as after a minute without a key.
    void PrimeiraPagina();
    /// Opens or closes the all-day counts over the board.
    void AlternaTotal();
    /// Pages the selected slot's lines down (sentido > 0) or up by the rows it shows, as its
    /// arrows do, when there are lines that way.
    void PaginaLinhas(int sentido);
    /// Slot n's grid from row topo (from 0) on, as far as its rows go, with its arrows where rows
    /// are out of view.
    void MostraLinhasDesde(int n, int topo);

    /// Keypad 0 while the banner of a finish on one Enter is up: the order comes back as it
    /// was, selected. False when there is nothing to undo.
    bool DesfazFinalizacao();
    /// How long a notice of a command the database did not take stays up.
    static constexpr int AvisoFalhaMs = 4000;

    // --- recovery
    void MontaMenuRecuperacao();
    void bldRolarCimaClick(QObject *Sender);
    void bldRolarBaixoClick(QObject *Sender);
    void bldGravarClick(QObject *Sender);
    void dbgProdKeyDown(QObject *Sender, quint16 &Key, Qt::KeyboardModifiers Shift);
    void Label4Click(QObject *Sender);
    /// Gives the keyboard to the board, or to the recovery grid while its panel is open, and
    /// makes the board the active window: after a panel closes, also with no window manager.
    void RetomaTeclado();

    // --- bulk finish and timer settings
    void sbtSuprimentoClick(QObject *Sender);
    void sbtSuprimentoDblClick(QObject *Sender);
    void Image1DblClick(QObject *Sender);
    void btnTimerClick(QObject *Sender);
    void BlendedBitBtn1Click(QObject *Sender);
    void BlendedBitBtn1DblClick(QObject *Sender);

    /// Where the board's top-left corner goes on a screen: centred, and on a screen smaller
    /// than the window overhanging it evenly (negative edges, halves rounded toward zero).
    static QPoint boardOrigin(const QRect &screen, const QSize &window);
    /// The slot number (1..8) at the end of a component's name, 0 when there is none.
    static int slotOf(const QObject *component);
    /// Sets the colour of a memo or grid (its background, in every state), as the toolkit's Color.
    static void setControlColor(QWidget *control, const QColor &color);
    /// Sets the font colour of a memo, grid or label, as the toolkit's Font.Color.
    static void setFontColor(QWidget *control, const QColor &color);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    /// The page of the slots assembled again from the rows the board read last, without the
    /// database: paid flags as last asked, lateness shown and written by the next refresh.
    void MontaPagina();
    /// True while MontaPagina assembles: the assembly asks and writes nothing.
    bool m_boSemBanco = false;
    /// True while an assembly runs: a page is not turned inside it.
    bool m_boMontando = false;
    /// The order the next assembly keeps on screen, choosing its page: the one selected.
    QString m_stPedidoSeguido;
    /// The paid flag of each tab order as the last assembly that showed it asked.
    QHash<QString, QString> m_idPago;
    /// What MontaPagina assembles from; cdsMenu stays the refresh's own.
    Platform::ClientDataSet *cdsPagina = nullptr;

    /// The refresh's work, inside its flag; leaves its failure in stFalhaAtualizacao.
    void AtualizaQuadro();
    /// After the refresh's reads: which lines and orders were removed since the last, asking the
    /// database (on the worker) about the orders gone; their rows join cdsMenu, cancelled.
    void AcrescentaRemovidas();
    /// The orders the board holds now, removed ones too.
    QSet<QString> pedidosAbertos() const;
    /// After an assembly: the order that was selected is selected again in its slot, with its
    /// options open again when they were and it kept its slot; nothing when it left the board.
    void SeguePedido(const QString &stNrPedidoKiv, const QString &stSlotAntes, bool boOpcoesAbertas);
    /// After a finish of the order of slot n: selects the order now in slot n, else in n - 1,
    /// unless the refresh selected one itself.
    void SelecionaAposFinalizar(int n);
    /// A command the database did not take: one notice naming the order and the cause, which
    /// closes by itself; the failure's text goes to the log. stAcao: "FIN", "STATUS" or "DESFAZ".
    void falhaNoBanco(const QString &stAcao, const QString &stNrPedidoKiv, const Support::ServiceResult &falha);

    void createComponents();
    void createSlot(int n);
    void createFixedElements();
    void createTimerPanel();
    void createRecoveryPanel();
    void declareTables();
    void bindEvents();

    /// Set by the exit question only (and by a register found without a sector): nothing else
    /// closes the window.
    bool m_closeAllowed = false;
    /// The board opened without a session: the register's sector is checked, and the footer
    /// written, at the first refresh that reads.
    bool m_boSetorPendente = false;
    void SetorDaPrimeiraLeitura();
    /// True for the failure text of a server that gives no session now but may soon.
    static bool semSessaoPorEnquanto(const QString &stFalha);
};

/// The window of the running entry call; nullptr outside it.
extern TfrmContrPed *frmContrPed;

/// Called with the window just before an entry call destroys it (for snapshots of the board).
extern std::function<void(TfrmContrPed &)> onEntryEnding;

/// Runs the board modally. stRetornoTela_Par receives "FECHA_SISTEMA" when the operator confirmed
/// leaving the system, the empty text when the window closed otherwise. Failures pass on to the
/// caller with stRetornoTela_Par unchanged; the window is gone and frmContrPed is nullptr
/// whichever way the call ends. Exported by the module as its C++ entry.
KIV_EXPORT void ControlePedidos(QString &stRetornoTela_Par);

} // namespace Cli_Ovt05200
