/*
 * Builds each alert sound from a short list of sine tones and plays it through QAudioSink on a
 * separate thread. play() records an attempt on the caller's thread and queues a numbered request
 * to the worker, which plays one sound at a time and emits ended() for each request. That signal
 * comes back to the player's thread, where the number finds the attempt and attemptEnded() is
 * emitted. The thread, the worker and the request counter are shared by all players of the process
 * and have no lock, so play() has to be called from one thread.
 */
#include "board/AlertPlayer.h"

#include "platform/Log.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace Cli_Ovt05200 {

namespace {

struct Tone
{
    double hertz;
    int ms;
    int pauseMs; ///< silence after it
};

QList<Tone> tonesOf(AlertPlayer::Sound sound)
{
    if (sound == AlertPlayer::Sound::NewOrder)
        return {{880.0, 110, 50}, {1318.5, 170, 0}};
    if (sound == AlertPlayer::Sound::Changed)
        return {{1046.5, 80, 40}, {1046.5, 80, 40}, {1046.5, 80, 0}};
    return {{784.0, 200, 70}, {659.3, 200, 70}, {523.3, 360, 0}};
}

// Pauses count too: Late is 200 + 70 + 200 + 70 + 360 = 900 ms.
int durationMs(AlertPlayer::Sound sound)
{
    int ms = 0;
    for (const Tone &tone : tonesOf(sound))
        ms += tone.ms + tone.pauseMs;
    return ms;
}

const char *nameOf(AlertPlayer::Sound sound)
{
    switch (sound) {
    case AlertPlayer::Sound::NewOrder: return "novo pedido";
    case AlertPlayer::Sound::Changed: return "pedido alterado";
    case AlertPlayer::Sound::Late: break;
    }
    return "pedido atrasado";
}

/// The sound thread's side: one output at a time, the requests in turn. A request asked again
/// while an equal one waits joins it, so a sound system that is stuck for a while does not
/// leave a backlog of sounds to play when it comes back.
class SoundWorker : public QObject
{
    Q_OBJECT
public:
    SoundWorker()
    {
        m_guard.setSingleShot(true);
        // Ends a sound whose output never reports an end; without it m_sink would stay set and the
        // queue would stand still.
        connect(&m_guard, &QTimer::timeout, this, [this] { finish(AlertPlayer::Outcome::Failed); });
    }

    void enqueue(quint64 request, AlertPlayer::Sound sound)
    {
        // Only waiting sounds are searched: the one playing is no longer in the queue, so asking
        // for it again plays it once more.
        for (Pending &waiting : m_queue) {
            if (waiting.sound == sound) {
                waiting.requests << request;
                return;
            }
        }
        m_queue.append({sound, {request}});
        if (!m_sink)
            next();
    }

signals:
    void ended(quint64 request, int outcome, qint64 playedUSecs);

private:
    struct Pending
    {
        AlertPlayer::Sound sound;
        QList<quint64> requests;
    };

    void next()
    {
        // start() may end without leaving a sink, and then the loop goes on to the next sound. A
        // call while a sound plays does nothing, which covers finish()'s delayed call arriving
        // after enqueue() has already begun one.
        while (!m_sink && !m_queue.isEmpty()) {
            m_current = m_queue.takeFirst();
            try {
                start();
            } catch (...) {
                finish(AlertPlayer::Outcome::Failed);
            }
        }
    }

    void start()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) {
            report(AlertPlayer::Outcome::NoDevice, 0);
            return;
        }
        QAudioFormat format = device.preferredFormat();
        if (!format.isValid() || format.sampleFormat() == QAudioFormat::Unknown) {
            format.setSampleRate(44100);
            format.setChannelCount(1);
            format.setSampleFormat(QAudioFormat::Int16);
        }
        // QBuffer ignores setData() while it is open, so without this the previous sound would
        // stay in it.
        m_buffer.close();
        m_buffer.setData(AlertPlayer::samples(m_current.sound, format));
        m_buffer.open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(device, format, this);
        connect(m_sink, &QAudioSink::stateChanged, this, &SoundWorker::stateChanged);
        // Started before the sink: start() may already lead to finish(), and a guard set running
        // after that could cut into a later sound. Late gets 900 + 5000 = 5900 ms.
        m_guard.start(durationMs(m_current.sound) + 5000);
        m_sink->start(&m_buffer);
        // m_sink is null here when a state change during start() has already finished the sound.
        if (m_sink && m_sink->error() != QAudio::NoError)
            finish(AlertPlayer::Outcome::Failed);
    }

    void stateChanged(QAudio::State state)
    {
        if (!m_sink)
            return;
        // Idle: the output has taken all of the sound.
        if (state == QAudio::IdleState)
            finish(AlertPlayer::Outcome::Played);
        else if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError)
            finish(AlertPlayer::Outcome::Failed);
    }

    void finish(AlertPlayer::Outcome outcome)
    {
        m_guard.stop();
        qint64 played = 0;
        // m_sink is cleared before stop(), whose own state change must not end the sound a second
        // time. The sink is deleted later because this may run inside one of its signals.
        if (QAudioSink *sink = std::exchange(m_sink, nullptr)) {
            played = sink->processedUSecs();
            sink->disconnect(this);
            sink->stop();
            sink->deleteLater();
        }
        report(outcome, played);
        // The next sound starts once this signal's handlers are done.
        if (!m_queue.isEmpty())
            QTimer::singleShot(0, this, [this] { next(); });
    }

    void report(AlertPlayer::Outcome outcome, qint64 played)
    {
        for (quint64 request : std::as_const(m_current.requests))
            emit ended(request, int(outcome), played);
        m_current.requests.clear();
    }

    QList<Pending> m_queue;
    Pending m_current{AlertPlayer::Sound::NewOrder, {}};
    QAudioSink *m_sink = nullptr;
    // Children, so that they move to the sound thread with the worker.
    QBuffer m_buffer{this};
    QTimer m_guard{this};
};

QThread *soundThread = nullptr;
SoundWorker *soundWorker = nullptr;
// Counts for all players of the process; numbers given out start at 1, as 0 marks an attempt made
// with the sound off.
quint64 lastRequest = 0;

/// Ends the sound thread with the application. One stuck in the sound system is left to end
/// with the process rather than hold up the exit.
void stopSoundThread()
{
    if (!soundThread)
        return;
    soundThread->quit();
    // Destroying a QThread that still runs aborts the process, so it is deleted only once it has
    // ended.
    if (soundThread->wait(2000))
        delete soundThread;
    soundThread = nullptr;
    soundWorker = nullptr;
}

SoundWorker *worker()
{
    if (!soundWorker) {
        soundThread = new QThread;
        soundThread->setObjectName(QStringLiteral("kiv-som"));
        soundWorker = new SoundWorker;
        soundWorker->moveToThread(soundThread);
        // The worker lives on the sound thread, so it is deleted there as that thread ends.
        QObject::connect(soundThread, &QThread::finished, soundWorker, &QObject::deleteLater);
        soundThread->start();
        qAddPostRoutine(stopSoundThread);
    }
    return soundWorker;
}

} // namespace

AlertPlayer::AlertPlayer(bool soundOn, QObject *parent) : QObject(parent), m_soundOn(soundOn) {}

AlertPlayer::~AlertPlayer() = default;

bool AlertPlayer::soundOn(const QString &settingsFile)
{
    const QSettings settings(settingsFile, QSettings::IniFormat);
    const QString som = settings.value(QStringLiteral("som")).toString().trimmed().toLower();
    static const QStringList off = {QStringLiteral("nao"),   QStringLiteral("não"), QStringLiteral("0"),
                                    QStringLiteral("false"), QStringLiteral("off"), QStringLiteral("desligado")};
    return !off.contains(som);
}

void AlertPlayer::play(Sound sound)
{
    m_attempts.append({sound});
    if (!m_soundOn) {
        // m_attempts and m_requests share their indices, so a switched-off attempt needs an entry
        // as well.
        m_requests.append(0);
        m_attempts.last().outcome = Outcome::Off;
        qCInfo(lcKiv) << "som de alerta" << nameOf(sound) << "desligado em KIVSOM.INI";
        emit attemptEnded(int(m_attempts.size()) - 1);
        return;
    }
    SoundWorker *target = worker();
    // This line runs at each request; without UniqueConnection one result would arrive several
    // times.
    connect(target, &SoundWorker::ended, this, &AlertPlayer::ended, Qt::UniqueConnection);
    const quint64 request = ++lastRequest;
    m_requests.append(request);
    QMetaObject::invokeMethod(target, [target, request, sound] { target->enqueue(request, sound); },
                              Qt::QueuedConnection);
}

void AlertPlayer::ended(quint64 request, int outcome, qint64 playedUSecs)
{
    // The worker's signal reaches every connected player; a number not in this list belongs to
    // another one.
    const int index = int(m_requests.indexOf(request));
    if (index < 0)
        return;
    Attempt &attempt = m_attempts[index];
    attempt.outcome = Outcome(outcome);
    attempt.playedUSecs = playedUSecs;
    // In the order of Outcome, whose value is the index.
    static const char *const outcomes[] = {"pendente", "tocado", "desligado", "sem saída de som", "falhou"};
    if (attempt.outcome == Outcome::Played)
        qCInfo(lcKiv) << "som de alerta" << nameOf(attempt.sound) << outcomes[outcome] << playedUSecs / 1000 << "ms";
    else
        qCInfo(lcKiv) << "som de alerta" << nameOf(attempt.sound) << outcomes[outcome];
    emit attemptEnded(index);
}

QByteArray AlertPlayer::samples(Sound sound, const QAudioFormat &format)
{
    const int rate = format.sampleRate();
    const int channels = format.channelCount();
    const int width = format.bytesPerSample();
    if (rate <= 0 || channels <= 0 || width <= 0)
        return {};
    QByteArray data;
    // For Late in 16-bit stereo at 48000 Hz: 43200 frames of 4 bytes, 172800 in all.
    data.reserve(qsizetype(durationMs(sound)) * rate / 1000 * channels * width);
    // Takes v from -1 to 1 and writes it to all channels alike. Unsigned 8-bit samples have
    // silence at 128, so 0.5 becomes 192; a format not listed writes nothing.
    const auto write = [&](double v) {
        char bytes[4];
        switch (format.sampleFormat()) {
        case QAudioFormat::UInt8: {
            const quint8 s = quint8(std::lround(128 + v * 127));
            memcpy(bytes, &s, 1);
            break;
        }
        case QAudioFormat::Int16: {
            const qint16 s = qint16(std::lround(v * 32767));
            memcpy(bytes, &s, 2);
            break;
        }
        case QAudioFormat::Int32: {
            const qint32 s = qint32(std::llround(v * 2147483647.0));
            memcpy(bytes, &s, 4);
            break;
        }
        case QAudioFormat::Float: {
            const float s = float(v);
            memcpy(bytes, &s, 4);
            break;
        }
        default:
            return;
        }
        for (int c = 0; c < channels; ++c)
            data.append(bytes, width);
    };

    constexpr double volume = 0.5;
    for (const Tone &tone : tonesOf(sound)) {
        const int frames = tone.ms * rate / 1000;
        // Soft edges: a tone that starts or stops at full strength clicks.
        const int edge = qMax(1, 8 * rate / 1000);
        for (int i = 0; i < frames; ++i) {
            // Rises from 0 over edge frames and falls back to 0 at the last one: at 44100 Hz edge
            // is 8 * 44100 / 1000 = 352, so frame 176 has half strength.
            const double envelope = qMin(1.0, qMin(double(i) / edge, double(frames - 1 - i) / edge));
            write(volume * envelope * std::sin(2 * M_PI * tone.hertz * i / rate));
        }
        for (int i = tone.pauseMs * rate / 1000; i > 0; --i)
            write(0.0);
    }
    return data;
}

} // namespace Cli_Ovt05200

#include "AlertPlayer.moc"
