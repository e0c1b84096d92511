#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

/// One board of the soak: in a process of its own, until the deadline, the database work of the
/// board's refresh (import, every line's elapsed time in one group, import again, the slots'
/// times, the two lookups) every period, and the cook's commands among them: finishes,
/// recoveries and now and then a bulk finish. Every call goes through the service functions.
class SoakBoard
{
public:
    struct Figures
    {
        int refreshes = 0, failures = 0, finishes = 0, recoveries = 0, bulkFinishes = 0;
        quint64 retries = 0;
        QStringList failureTexts;
    };

    SoakBoard(int index, int periodMs) : m_index(index), m_periodMs(periodMs) {}
    Figures run(const QDeadlineTimer &deadline);

private:
    void refresh(Figures &figures);
    void failed(Figures &figures, const QString &where, const QString &text);

    /// The board's cash register.
    QString caixa() const;
    int m_index;
    int m_periodMs;
    quint32 m_seed = 0;
    QString m_sector;
    // the last board read and its eight lowest orders, as the slots show them
    QStringList m_shown;
    QString m_lastLines; // "order/highest line" of each shown order
};
