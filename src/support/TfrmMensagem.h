#pragma once

#include "DialogService.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace Support {

/// The modal message window in the board's look, worked from the numeric keypad alone.
/// A question answers yes with Enter and no with keypad 0 or Esc; a notice closes with Enter
/// or Esc. The result is Accepted for yes. Only fresh presses count: a held key's repeats do
/// not, also those of a key that was already down when the dialog opened.
class TfrmMensagem : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmMensagem(const DialogRequest &request, QWidget *parent = nullptr);

    bool isQuestion() const { return m_question; }
    /// Title shown above the text: "Atenção", "Confirmação" or "Erro".
    QString title() const;
    QString text() const;
    /// "Sim" (question) or "OK" (notice).
    QPushButton *yesButton() const { return m_yes; }
    /// "Não"; nullptr for a notice.
    QPushButton *noButton() const { return m_no; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_question;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_yes = nullptr;
    QPushButton *m_no = nullptr;
};

} // namespace Support
