#pragma once

#include "board/BoardKeys.h"
#include "board/BoardModel.h"
#include "board/SlotWidget.h"
#include "board/TClickLabel.h"
#include "board/VigiaPedidos.h"
#include "board/TMyDBGrid.h"
#include "platform/Export.h"
#include "platform/Log.h"
#include "platform/dataset/DataPacket.h"
#include "support/Mensagem.h"
#include "support/TMessages.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QPushButton>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>

class QFrame;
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
struct PedidoDeAtualizacao;
struct StatusLook;

/// The order board window. One instance per entry call: it makes the slots and the parts beside
/// them and wires them. Every component has its name as objectName; the eight slots are
/// SlotWidgets, slot(1) to slot(8).
class TfrmContrPed : public QDialog, private BoardKeys::Comandos, private VigiaPedidos::Quadro
{
    Q_OBJECT
public:
    explicit TfrmContrPed(QWidget *parent = nullptr);
    ~TfrmContrPed() override;

    static constexpr int SlotCount = SlotWidget::Count;

    // --- entry and the operations the tests drive directly
    void InicializaForm();
    void timDataHoraTimer(QObject *Sender);
    /// Lays the footer's legend and identification out side by side, each whole.
    void ajustaRodape();
    void LimpaMenu();
    /// One row per order of the board on screen with the time its clock shows (cdsTimerPedido),
    /// for the refresh to store.
    Platform::DataPacket GravaTimerPedido();
    /// The slots again from the model's last read (MontaMenu of the board model) on the page and
    /// selection kept; boNoticias false (a page turned): nothing on it is news. Gives what ended
    /// the assembly early, empty when nothing did.
    QString MontaMenu(bool boNoticias);
    /// What the refresh job needs of the board, taken now.
    PedidoDeAtualizacao pedidoDeAtualizacao();
    /// The refresh job's read, on the window's thread: the board is built again from it.
    void RecebeLeitura(const BoardRead &leitura);
    void Controle_Componentes(const QString &stStatus, const QString &stPosicao, const QString &stTempPedKiv,
                              const QString &stPago);
    /// The same on the order of that number wherever its slot is now: the order selected when the
    /// key was pressed. Nothing when the number is empty; an order no longer on the board is told.
    void AlteraStatusPedido(const QString &stTecla, const QString &stNrPedidoKiv);
    /// The order of the selected slot, empty when none is selected.
    QString pedidoSelecionado() override;
    /// Opens or closes the all-day counts over the board.
    void AlternaTotal();
    /// Where the board's top-left corner goes on a screen: centred, and on a screen smaller
    /// than the window overhanging it evenly (negative edges, halves rounded toward zero).
    static QPoint boardOrigin(const QRect &screen, const QSize &window);

    // --- what tests and snapshots inspect; the window's other components are found by their
    // names (objectName), as the toolkit's are
    /// Slot n, 1..8.
    SlotWidget &slot(int n) const { return *m_slots.at(n); }
    /// The selected slot, "1".."8", empty when none is selected.
    const QString &selectedSlot() const { return stBordaVisivel; }
    /// What the last refresh could not do, empty when it did all.
    const QString &refreshFailure() const { return stFalhaAtualizacao; }
    /// A refresh is on the worker and its read has not reached the window.
    bool refreshing() const { return m_atualizando; }
    /// A refresh or a command is on the worker, or a key waits behind one.
    bool busy() const { return m_atualizando || teclas->aguardando(); }
    /// The refreshes posted to the worker and those whose read the window took in.
    int readsPosted() const { return m_leiturasPostadas; }
    int readsTaken() const { return m_leiturasRecebidas; }
    /// The board without widgets: the last read, its paid flags, the page and the selection,
    /// the time each order's clock shows.
    const BoardModel &model() const { return m_modelo; }
    /// The board query's rows of the last read.
    const Platform::DataPacket &lastRead() const { return m_modelo.leitura().pedidos; }
    /// The header lines of the order being assembled.
    const QStringList &headerLines() const { return stlCabecalho; }
    /// The register's production sector, as the first refresh read it.
    const QString &sector() const { return stCdSetor; }
    /// What the entry call returns to the host.
    const QString &returnText() const { return stRetornoTela_Aux; }
    /// The window's message table.
    const Support::TMessages &messages() const { return msgPadrao; }
    /// What the host files gave: the scheme, the operator's code, the branch's name, the
    /// registers folder and the three colours.
    const QString &schemeId() const { return Rev_stIdEsquema; }
    const QString &operatorLogin() const { return stOperadorLogin; }
    const QString &branchName() const { return stNmFilial; }
    const QString &registersFolder() const { return stDsDirCad; }
    std::array<qint32, 3> colours() const { return {inCor1, inCor2, inCor3}; }

    /// The slots' rows (cdsMenu_Final), the stored times (cdsTimerPedido) and the finished orders
    /// of the recovery list (cdsRecMenu); the read itself is the model's.
    Platform::ClientDataSet *boardTable() const { return cdsMenu_Final; }
    Platform::ClientDataSet *timerTable() const { return cdsTimerPedido; }
    Platform::ClientDataSet *recoveryTable() const { return cdsRecMenu; }

    /// The refresh timer (tmrPedidos) and the top bar's clock (timDataHora).
    QTimer *refreshTimer() const { return tmrPedidos; }
    QTimer *clockTimer() const { return timDataHora; }
    /// The parts beside the window.
    QueueLabel *queueLabel() const { return lblFila; }
    ConnectionBar *connectionBar() const { return barConexao; }
    AllDayPanel *allDayPanel() const { return panTotal; }
    BoardPages *pages() const { return paginas; }
    AlertPlayer *alertPlayer() const { return somAlerta; }
    BoardAlerts *alerts() const { return alertas; }
    BoardKeys *keys() const { return teclas; }
    MarcaTecla *keyMark() const { return marcaTecla; }
    FinalizaDireta *directFinish() const { return finalizaDireta; }
    SeloCancelado *cancelledSeal() const { return seloCancelado; }
    VigiaPedidos *changeWatch() const { return vigia; }
    BatimentoQuadro *heartbeat() const { return batimento; }
    Platform::Worker *worker() const { return thrBanco.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    // --- fixed elements
    Support::TBlendedShape *blsRodape = nullptr;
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
    Support::TNumberEdit *edtTimer = nullptr;
    QPushButton *btnTimer = nullptr;

    // recovery panel
    QFrame *panProd = nullptr;
    QFrame *Panel1 = nullptr;
    QTableView *dbgProd = nullptr;
    Support::TBlendedBitBtn *bldRolarCima = nullptr;
    Support::TBlendedBitBtn *bldGravar = nullptr;
    Support::TBlendedBitBtn *bldRolarBaixo = nullptr;
    TClickLabel *Label4 = nullptr;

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

    // --- in-memory tables (children of the window); the read itself is the model's
    Platform::ClientDataSet *cdsMenu_Final = nullptr;
    Platform::ClientDataSet *cdsTimerPedido = nullptr;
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
    /// DSDIRCAD of the parameter file, kept under the board's name for it: nothing reads it.
    QString stDsDirCad;
    QString stNmOperador;
    /// NMFILIAL of the parameter file, kept under the board's name for it: nothing reads it.
    QString stNmFilial;
    /// CDOPERADOR of the operator file, kept under the board's name for it: nothing reads it.
    QString stOperadorLogin;
    QString stBordaVisivel;
    QString stDescricao;
    QString stCdSetor;
    /// INCOR1 to INCOR3 of the parameter file, kept under the board's names: nothing reads them.
    qint32 inCor1 = 0;
    qint32 inCor2 = 0;
    qint32 inCor3 = 0;
    QStringList stlCabecalho;

    /// The board's one session lives here: the refresh, the change probe, the heartbeat and the
    /// commands run on it as jobs, while the window goes on painting, running its clocks and
    /// answering the keys.
    std::unique_ptr<Platform::Worker> thrBanco;
    /// What the last refresh could not do, empty when it did all; logged and shown on the top bar.
    QString stFalhaAtualizacao;
    /// Its kind, as the connection told it: the top bar's words.
    Platform::FailureKind m_tipoFalhaAtualizacao = Platform::FailureKind::Other;
    /// The run of failed refreshes, logged as a warning when it starts and when it ends.
    std::unique_ptr<Platform::FailureSpell> falhasAtualizacao;

    // --- entry and setup
    void PreencheRodape();
    void lblSairClick(QObject *Sender);

    // --- refresh, assembly, presentation
    /// Posts the refresh to the worker, unless one is there already; depois runs once the read
    /// it brings is on screen.
    void BuscaPedido(std::function<void()> depois = {});
    void tmrPedidosTimer(QObject *Sender);
    /// Tick of slot n's clock (timCol1..8).
    void timColNTimer(int n);

    // --- navigation and commands
    void MoveCursor(const QString &stTecla);
    void SelecionaOpcao();
    void Controle_botao(const QString &stCol);
    /// Click of imgCol1..8: slot n is selected.
    void imgCol1Click(int n);
    /// Double-click of imgCol1..8: slot n's options open or close.
    void imgColNDblClick(int n);
    void blbEsperaClick(QObject *Sender);
    void blbFinalizaClick(QObject *Sender);
    void AlteraStatusPedido(const QString &stTecla);
    /// Shows the next eight orders (sentido > 0) or the previous ones, at once, from the rows the
    /// board read last: no database.
    void MudaPagina(int sentido);
    /// Back to the first page, as after a minute without a key.
    void PrimeiraPagina();
    /// Pages the selected slot's lines down (sentido > 0) or up by the rows it shows, as its
    /// arrows do, when there are lines that way.
    void PaginaLinhas(int sentido);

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



    // --- what the keys act on
    bool atualizando() const override { return m_atualizando; }
    bool recuperacaoAberta() const override;
    bool totalAberto() const override;
    void alteraStatus(const QString &stTecla, const QString &stNrPedidoKiv) override;
    bool desfazFinalizacao() override { return DesfazFinalizacao(); }
    void sair() override;
    void abreRecuperacao() override { MontaMenuRecuperacao(); }
    void moveSelecao(const QString &stTecla) override { MoveCursor(stTecla); }
    void opcoes() override { SelecionaOpcao(); }
    void paginaLinhas(int sentido) override { PaginaLinhas(sentido); }
    void mudaPagina(int sentido) override { MudaPagina(sentido); }
    void alternaTotal() override { AlternaTotal(); }
    void paginaTotal(int sentido) override;
    void finalizaTodos() override;
    void recupera() override;
    void fechaRecuperacao() override;
    void linhaDaRecuperacao(int sentido) override;
    void colunaDaRecuperacao(int sentido) override;

    // --- what the change watch asks of the board
    bool aceitaAtualizacao() const override;
    const Platform::DataPacket &ultimaLeitura() const override { return m_modelo.leitura().pedidos; }
    bool atualizacaoFalhou() const override { return !stFalhaAtualizacao.isEmpty(); }
    QString filial() const override { return stFilialLogin; }
    QString setor() const override { return stCdSetor; }
    void atualizaAgora() override;

    /// The page of the slots assembled again from the rows the board read last, without the
    /// database: paid flags as last asked, lateness shown and written by the next refresh.
    void MontaPagina();
    /// Slot n shows its view.
    void MostraSlot(int n, const SlotView &vista);
    /// How each slot's grid cuts its rows.
    SlotLayouts slotLayouts() const;

    BoardModel m_modelo;
    /// A refresh is on the worker; what is to follow it.
    bool m_atualizando = false;
    QList<std::function<void()>> m_aposLeitura;
    QElapsedTimer m_duracaoAtualizacao;
    int m_leiturasPostadas = 0;
    int m_leiturasRecebidas = 0;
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
    void falhaNoBanco(const QString &stAcao, const QString &stNrPedidoKiv, const Support::ServiceResult &falha, bool boConectado);
    /// Runs job on the worker's session, then done with what it gave on the window's thread;
    /// the keys that need the database wait behind it meanwhile, and the board shows they were
    /// taken. The window waits for none of it.
    template <class Job, class Done>
    void noBanco(Job job, Done done);

    /// The eight slots, by number (index 0 unused).
    SlotWidgets m_slots{};
    /// The picture of a status look (one of imgAzul .. imgAtencao).
    const TClickLabel *figuraDoStatus(const StatusLook &look) const;

    void createComponents();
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
