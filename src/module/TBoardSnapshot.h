#pragma once

#include <QObject>
#include <QString>

namespace Cli_Ovt05200 { class TfrmContrPed; }

namespace Pkg_Ovt05200 {

/// Writes a PNG picture of the board window: when the window is shown (then closes it, so the
/// entry call returns), or, when the start-up ends before that, as the window stood then.
/// Only the window's visible (rounded) area is painted; the rest is transparent.
class TBoardSnapshot : public QObject
{
    Q_OBJECT
public:
    explicit TBoardSnapshot(QString path);
    ~TBoardSnapshot() override;

    /// Writes the picture of window to the path; false when it cannot be written.
    static bool write(Cli_Ovt05200::TfrmContrPed &window, const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_path;
    bool m_written = false;
};

} // namespace Pkg_Ovt05200
