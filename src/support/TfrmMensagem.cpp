#include "TfrmMensagem.h"

#include "platform/ui/HeldKeys.h"
#include "platform/ui/ToolkitKeys.h"
#include "platform/ui/WindowRegion.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace Support {

namespace {
constexpr int kWidth = 560;
constexpr int kMargin = 24;
const QColor kNavy(0, 0, 128);
const QColor kRed(200, 0, 0);

QFont boardFont(int pixels)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

QPushButton *makeButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setFont(boardFont(20));
    b->setMinimumSize(140, 52);
    // Keys always reach the window itself, so Enter answers yes whatever was clicked before.
    b->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a dialog are auto-default unless told otherwise; the window's own key
    // handler is to decide what Enter does.
    b->setAutoDefault(false);
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: #000080; color: white; border-radius: 10px; }"
        "QPushButton:pressed { background: #0000c0; }"));
    return b;
}
} // namespace

TfrmMensagem::TfrmMensagem(const DialogRequest &request, QWidget *parent, Kind kind)
    // A notice that closes by itself stands over the board as a tooltip does: it never takes
    // the keyboard or becomes the active window.
    : QDialog(parent, (kind == Kind::Flash ? Qt::ToolTip | Qt::WindowDoesNotAcceptFocus : Qt::Dialog)
                          | Qt::FramelessWindowHint)
    , m_question(kind == Kind::Dialog && request.questionFlag.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0)
    , m_kind(kind)
    , m_padraoNao(request.padraoNao)
    , m_enterSim(!request.padraoNao)
    , m_teclaSim(request.padraoNao ? request.teclaSim : 0)
{
    setObjectName(kind == Kind::Flash ? QStringLiteral("frmAvisoBreve") : QStringLiteral("frmMensagem"));
    Platform::HeldKeys::watch();
    if (kind == Kind::Flash)
        setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(kind == Kind::Flash ? Qt::NoFocus : Qt::StrongFocus);
    setAutoFillBackground(false);

    QString caption;
    QColor captionColour = kNavy;
    if (request.messageType == 3) {
        caption = QStringLiteral("Erro");
        captionColour = kRed;
    } else if (request.messageType == 1) {
        caption = QStringLiteral("Confirmação");
    } else {
        caption = QStringLiteral("Atenção");
    }

    setWindowTitle(caption);
    m_title = new QLabel(caption, this);
    m_title->setObjectName(QStringLiteral("lblTitulo"));
    m_title->setFont(boardFont(24));
    QPalette tp = m_title->palette();
    tp.setColor(QPalette::WindowText, captionColour);
    m_title->setPalette(tp);
    m_title->setAlignment(Qt::AlignCenter);

    m_text = new QLabel(request.text, this);
    m_text->setObjectName(QStringLiteral("lblMensagem"));
    m_text->setFont(boardFont(20));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignCenter);
    QPalette mp = m_text->palette();
    mp.setColor(QPalette::WindowText, kNavy);
    m_text->setPalette(mp);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    if (m_question) {
        m_yes = makeButton(QStringLiteral("Sim"), this);
        m_no = makeButton(QStringLiteral("Não"), this);
        m_no->setObjectName(QStringLiteral("btnNao"));
        buttons->addWidget(m_yes);
        buttons->addSpacing(24);
        buttons->addWidget(m_no);
        connect(m_no, &QPushButton::clicked, this, &QDialog::reject);
    } else {
        m_yes = makeButton(QStringLiteral("OK"), this);
        buttons->addWidget(m_yes);
        // a notice that closes by itself has nothing to press
        m_yes->setVisible(kind == Kind::Dialog);
    }
    m_yes->setObjectName(QStringLiteral("btnSim"));
    connect(m_yes, &QPushButton::clicked, this, &QDialog::accept);
    if (m_question && request.padraoNao)
        marca(false);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(18);
    layout->addWidget(m_title);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);

    // Height follows the text, so a long failure text is readable in full.
    const QFontMetrics fm(m_text->font());
    const QRect textRect = fm.boundingRect(QRect(0, 0, kWidth - 2 * kMargin, 10000),
                                           Qt::TextWordWrap | Qt::AlignCenter, request.text);
    const int height = qBound(240, textRect.height() + 2 * kMargin + 24 + 52 + 2 * 18 + 16, 700);
    setFixedSize(kWidth, height);
    Platform::setRoundedRegion(this, kWidth, height, 40, 40);

    const QWidget *anchor = parent ? parent->window() : nullptr;
    const QRect area = anchor ? anchor->geometry()
                              : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                                  : QRect(0, 0, 1024, 768));
    move(area.center() - QPoint(kWidth / 2, height / 2));
}

int TfrmMensagem::run()
{
    QEventLoop loop;
    // accept() and reject() both emit finished, so one connection covers every answer. The loop is
    // local, and its connection goes with it when run() returns.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    // The buttons refuse focus, so the window takes it itself and the keys arrive in
    // keyPressEvent.
    setFocus();
    loop.exec();
    return result();
}

QString TfrmMensagem::title() const
{
    return m_title->text();
}

QString TfrmMensagem::text() const
{
    return m_text->text();
}

void TfrmMensagem::keyPressEvent(QKeyEvent *event)
{
    // Only a fresh press answers: a key held down, the one that opened the dialog too, sends
    // repeats until it is released.
    if (Platform::HeldKeys::isRepeat(event)) {
        event->accept();
        return;
    }
    // a notice that closes by itself goes at any key, which does nothing else
    if (isFlash()) {
        event->accept();
        reject();
        return;
    }
    const int code = Platform::toolkitKeyCode(event);
    using namespace Platform::ToolkitKey;
    if (m_question && m_teclaSim && code == m_teclaSim) {
        accept();
        return;
    }
    if (code == Enter) {
        if (m_enterSim)
            accept();
        else
            reject();
        return;
    }
    // a question that stands on "Não" moves between its buttons
    if (m_question && m_padraoNao) {
        if (code == Left || code == Numpad0 + 4) {
            marca(true);
            return;
        }
        if (code == Right || code == Numpad0 + 6) {
            marca(false);
            return;
        }
    }
    if (code == Platform::ToolkitKey::Escape || (m_question && code == Platform::ToolkitKey::Numpad0)) {
        reject();
        return;
    }
    // Every other key, the main keyboard's digits included, leaves the dialog open.
    event->accept();
}

void TfrmMensagem::marca(bool sim)
{
    m_enterSim = sim;
    // the button Enter answers is the navy one, ringed; the other stays grey
    const QString marcado = QStringLiteral(
        "QPushButton { background: #000080; color: white; border: 4px solid #ffc000; border-radius: 10px; }");
    const QString outro = QStringLiteral(
        "QPushButton { background: #a0a0a0; color: white; border-radius: 10px; }");
    m_yes->setStyleSheet(sim ? marcado : outro);
    m_no->setStyleSheet(sim ? outro : marcado);
}

void TfrmMensagem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNavy, 3));
    p.setBrush(Qt::white);
    // The pen is 3 wide and centred on its path, so an inset of 1.5 puts the border's outer edge
    // exactly on the widget's edge.
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 20, 20);
}

} // namespace Support
