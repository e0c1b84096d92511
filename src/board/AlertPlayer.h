#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace Cli_Ovt05200 {

/// Plays the board's three alert sounds, generated here, through the sound system with Qt
/// Multimedia. The sound system is reached on a thread of its own: one that is missing, stuck or
/// failing never holds up the board, shows nothing and raises nothing. Every request is kept
/// with how it ended, for the support log and for whoever watches (attempts()).
class AlertPlayer : public QObject
{
    Q_OBJECT
public:
    enum class Sound { NewOrder, Late, Changed };
    enum class Outcome {
        Pending,  ///< handed to the sound thread, not over yet
        Played,   ///< the sound system took the whole sound
        Off,      ///< the host folder's settings turn the sound off
        NoDevice, ///< no sound output (no sound server, no card)
        Failed,   ///< the output refused or broke off the sound
    };
    struct Attempt
    {
        Sound sound;
        Outcome outcome = Outcome::Pending;
        qint64 playedUSecs = 0; ///< how much of it the output reports as played
    };

    /// soundOn false: every request ends as Off at once, the sound system is never touched.
    explicit AlertPlayer(bool soundOn, QObject *parent = nullptr);
    ~AlertPlayer() override;

    /// The sound setting of a host folder's settings file (KIVSOM.INI): on, unless the file
    /// says som=nao (or não, 0, false, off, desligado). A missing file leaves it on.
    static bool soundOn(const QString &settingsFile);

    /// Asks for sound; returns at once. Sounds asked while one plays follow it in turn.
    void play(Sound sound);
    const QList<Attempt> &attempts() const { return m_attempts; }

    /// The sound as it is played in that format: short tones with soft edges. The new-order
    /// sound rises in two notes; the late one falls in three, longer and lower; the sound of an
    /// order that changed on the board is three short high beats on one note.
    static QByteArray samples(Sound sound, const QAudioFormat &format);

signals:
    /// attempts()[index] has its outcome.
    void attemptEnded(int index);

private:
    void ended(quint64 request, int outcome, qint64 playedUSecs);

    bool m_soundOn;
    QList<Attempt> m_attempts;
    QList<quint64> m_requests; ///< the sound thread's request of each attempt
};

} // namespace Cli_Ovt05200
