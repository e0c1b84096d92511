#pragma once

#include "DialogService.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace Support {

/// The modal message window in the board's look, worked from the numeric keypad alone.
/// A question answers yes with Enter and no with keypad 0 or Esc; a question that stands on
/// "Não" (padraoNao) answers with Enter the button marked, which keypad 4 / Left and 6 / Right
/// move, and yes with its own key. A notice closes with Enter or Esc. The result is Accepted for yes. Only fresh presses count: a held key's repeats do
/// not, also those of a key that was already down when the dialog opened.
class TfrmMensagem : public QDialog
{
    Q_OBJECT

public:
    /// A dialog waits for its answer; a flash (a notice that closes by itself) waits for nothing,
    /// takes no keyboard and closes at the next fresh key press.
    enum class Kind { Dialog, Flash };
    explicit TfrmMensagem(const DialogRequest &request, QWidget *parent = nullptr, Kind kind = Kind::Dialog);

    /// Shows the dialog with the keyboard and waits for its answer; the result, Accepted for yes.
    /// It is not modal to the window system: the dialog service sends it every key meanwhile.
    int run();

    bool isQuestion() const { return m_question; }
    bool isFlash() const { return m_kind == Kind::Flash; }
    /// Title shown above the text: "Atenção", "Confirmação" or "Erro".
    QString title() const;
    QString text() const;
    /// "Sim" (question) or "OK" (notice).
    QPushButton *yesButton() const { return m_yes; }
    /// "Não"; nullptr for a notice.
    QPushButton *noButton() const { return m_no; }
    /// True while Enter would answer yes.
    bool enterSim() const { return m_enterSim; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    /// Marks the button that Enter answers.
    void marca(bool sim);

    bool m_question;
    Kind m_kind;
    bool m_padraoNao = false;
    bool m_enterSim = true;
    int m_teclaSim = 0;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
};

} // namespace Support
