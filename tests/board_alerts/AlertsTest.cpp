// Alerts on the board: the header of an order new on the board flashes, a new order and an
// order turned late ask for their sounds; none at the first board of an opening; the sound
// setting of the host folder. Here no sound output exists (the tests reach no sound server):
// the board works and every sound is recorded as asked and as finding no output.

#include "common/board/BoardFixture.h"
#include "board/SlotWidget.h"
#include "common/db/TestDatabase.h"

#include "board/AlertPlayer.h"
#include "board/BoardAlerts.h"
#include "board/ColorRef.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using Cli_Ovt05200::AlertPlayer;
using Cli_Ovt05200::BoardAlerts;
using Cli_Ovt05200::colorRef;
using KivTest::BoardFixture;
using Sound = AlertPlayer::Sound;
using Outcome = AlertPlayer::Outcome;

namespace {

const QColor kInProgress = colorRef(0xFFDC46);
const QColor kWhite = colorRef(0xFFFFFF);

BoardFixture::TabLine order(BoardFixture &f, int minutes, int tab)
{
    BoardFixture::TabLine line;
    line.time = f.minutesAgo(minutes);
    line.dsComanda = QStringLiteral("RES %1").arg(tab);
    line.nrMesa = QString::number(tab);
    return line;
}

QList<Sound> soundsAsked(AlertPlayer &player)
{
    QList<Sound> sounds;
    for (const auto &attempt : player.attempts())
        sounds << attempt.sound;
    return sounds;
}

bool allEnded(AlertPlayer &player)
{
    for (const auto &attempt : player.attempts())
        if (attempt.outcome == Outcome::Pending)
            return false;
    return true;
}

QList<int> flashing(Cli_Ovt05200::TfrmContrPed &w)
{
    QList<int> slotNumbers;
    for (int n = 1; n <= 8; ++n)
        if (w.alerts()->flashTimer(n)->isActive())
            slotNumbers << n;
    return slotNumbers;
}

QColor headerColour(Cli_Ovt05200::TfrmContrPed &w, int slot)
{
    return w.slot(slot).memCabecalho()->palette().color(QPalette::Base);
}

/// The colour painted in the header memo's lower right part, clear of its text.
QColor paintedHeader(Cli_Ovt05200::TfrmContrPed &w, int slot)
{
    const QImage picture = w.slot(slot).memCabecalho()->viewport()->grab().toImage();
    return picture.pixelColor(picture.width() - 4, picture.height() - 4);
}

TEST(Alerts, NewOrderFlashesItsHeaderForAFewSecondsAndAsksTheNewOrderSound)
{
    BoardFixture f;
    f.addTabLine(order(f, 10, 1));
    f.addTabLine(order(f, 5, 2));
    f.start();
    auto &w = f.window();
    ASSERT_TRUE(w.alertPlayer()->attempts().isEmpty()) << "the first board of an opening tells nothing";
    ASSERT_TRUE(flashing(w).isEmpty());

    f.addTabLine(order(f, 0, 3));
    f.refresh();

    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
    ASSERT_TRUE(w.slot(3).scbCol()->isVisible()) << "the new order is on the board";
    EXPECT_EQ(flashing(w), QList<int>{3}) << "only the new order's header flashes";
    EXPECT_EQ(soundsAsked(*w.alertPlayer()), QList<Sound>{Sound::NewOrder});

    // Header colour and white take turns, the grid keeps its colour, and the flash ends on the
    // header's own colour.
    QList<QColor> turns{headerColour(w, 3)};
    QList<QColor> painted{paintedHeader(w, 3)};
    QObject::connect(w.alerts()->flashTimer(3), &QTimer::timeout, [&] {
        turns << headerColour(w, 3);
        painted << paintedHeader(w, 3);
    });
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return !w.alerts()->flashTimer(3)->isActive(); })) << "the flash ends by itself";
    const QList<QColor> expected{kWhite, kInProgress, kWhite, kInProgress, kWhite, kInProgress,
                                 kWhite, kInProgress, kWhite, kInProgress, kInProgress};
    EXPECT_EQ(turns, expected);
    EXPECT_EQ(painted, expected);
    EXPECT_EQ(w.slot(3).dbgPedido()->palette().color(QPalette::Base), kInProgress);
    EXPECT_EQ(headerColour(w, 1), kInProgress);

    // Without a sound output the sound is asked for and ends there; the board goes on.
    ASSERT_TRUE(BoardFixture::waitUntil([&] { return allEnded(*w.alertPlayer()); }));
    EXPECT_EQ(w.alertPlayer()->attempts().at(0).outcome, Outcome::NoDevice);
    f.addTabLine(order(f, 0, 4));
    f.refresh();
    EXPECT_TRUE(w.slot(4).scbCol()->isVisible());
    EXPECT_EQ(soundsAsked(*w.alertPlayer()), QList<Sound>({Sound::NewOrder, Sound::NewOrder}));
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

struct OpeningCase
{
    const char *name;
    bool firstRefreshFails; ///< the orders' table is away when the board opens
};

void PrintTo(const OpeningCase &c, std::ostream *os) { *os << c.name; }

class FirstBoard : public ::testing::TestWithParam<OpeningCase>
{
};

// What a cook finds on opening the board is not news: the first board read, at the opening or
// after an opening whose refresh failed, flashes and sounds nothing; the next one tells.
TEST_P(FirstBoard, OfAnOpeningTellsNothing)
{
    BoardFixture f;
    f.addTabLine(order(f, 10, 1));
    f.addTabLine(order(f, 45, 2));
    if (GetParam().firstRefreshFails)
        f.exec(QStringLiteral("ALTER TABLE PEDIDOKIV RENAME TO PEDIDOKIV_FORA"));
    f.start();
    auto &w = f.window();
    if (GetParam().firstRefreshFails) {
        ASSERT_FALSE(w.slot(1).scbCol()->isVisible());
        f.exec(QStringLiteral("ALTER TABLE PEDIDOKIV_FORA RENAME TO PEDIDOKIV"));
        f.refresh();
    }
    ASSERT_TRUE(w.slot(2).scbCol()->isVisible());
    EXPECT_TRUE(w.slot(1).lblCol()->caption() == QStringLiteral("Atrasado") || w.slot(2).lblCol()->caption() == QStringLiteral("Atrasado"))
        << "turned late by this board's first check";
    EXPECT_TRUE(flashing(w).isEmpty());
    EXPECT_TRUE(w.alertPlayer()->attempts().isEmpty());

    f.addTabLine(order(f, 0, 3));
    f.refresh();
    EXPECT_EQ(flashing(w), QList<int>{3});
    EXPECT_EQ(soundsAsked(*w.alertPlayer()), QList<Sound>{Sound::NewOrder});
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstBoard,
                         ::testing::Values(OpeningCase{"OpeningRefreshWorks", false},
                                           OpeningCase{"OpeningRefreshFails", true}),
                         [](const auto &info) { return std::string(info.param.name); });

class TurningLate : public ::testing::TestWithParam<Platform::DbKind>
{
};

TEST_P(TurningLate, AsksTheLateSoundOnceWithoutAFlash)
{
    BoardFixture::Options options;
    options.kind = GetParam();
    options.qtMaxPedKiv = 30;
    BoardFixture f(options);
    f.addTabLine(order(f, 25, 1));
    f.addTabLine(order(f, 5, 2));
    f.start();
    auto &w = f.window();
    ASSERT_EQ(w.slot(1).lblCol()->caption(), QStringLiteral("Atenção"));

    f.setNow(f.now().addSecs(6 * 60));
    f.refresh();
    ASSERT_EQ(w.slot(1).lblCol()->caption(), QStringLiteral("Atrasado"));
    EXPECT_EQ(soundsAsked(*w.alertPlayer()), QList<Sound>{Sound::Late});
    EXPECT_TRUE(flashing(w).isEmpty()) << "no order is new on the board";

    // Late it stays; a new order the same refresh as another turns late asks both, late first.
    f.addTabLine(order(f, 0, 3));
    f.setNow(f.now().addSecs(26 * 60));
    f.refresh();
    ASSERT_EQ(w.slot(2).lblCol()->caption(), QStringLiteral("Atrasado"));
    EXPECT_EQ(soundsAsked(*w.alertPlayer()), QList<Sound>({Sound::Late, Sound::Late, Sound::NewOrder}));
    EXPECT_EQ(flashing(w), QList<int>{3});

    f.refresh();
    EXPECT_EQ(w.alertPlayer()->attempts().size(), 3) << "nothing turned late or came on the board";
    EXPECT_TRUE(f.dialogTexts().isEmpty()) << f.dialogTexts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, TurningLate, kBothDatabases, dbKindName);

// Orders that move to other slots when one is finished were on the board already; the one that
// comes from the queue into the last slot is new to the cook.
TEST(Alerts, OrderComingFromTheQueueFlashesAndTheOrdersThatMoveDoNot)
{
    BoardFixture f;
    for (int n = 1; n <= 9; ++n)
        f.addTabLine(order(f, 10 - n, n));
    f.start();
    auto &w = f.window();
    ASSERT_EQ(f.slotOrder(8), QStringLiteral("0000000008"));

    f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '4' WHERE NRPEDIDOKIV = '0000000001'"));
    f.refresh();

    ASSERT_EQ(f.slotOrder(1), QStringLiteral("0000000002"));
    ASSERT_EQ(f.slotOrder(8), QStringLiteral("0000000009"));
    EXPECT_EQ(flashing(w), QList<int>{8});
    EXPECT_EQ(soundsAsked(*w.alertPlayer()), QList<Sound>{Sound::NewOrder});
}

// A refresh in the middle of a flash (the cook finishes an order) gives every header back its
// own colour before the board is laid out again.
TEST(Alerts, RefreshDuringAFlashEndsItOnTheHeadersColour)
{
    BoardFixture f;
    f.addTabLine(order(f, 10, 1));
    f.start();
    auto &w = f.window();
    f.addTabLine(order(f, 0, 2));
    f.refresh();
    ASSERT_EQ(flashing(w), QList<int>{2});
    ASSERT_EQ(headerColour(w, 2), kWhite);

    f.exec(QStringLiteral("UPDATE PEDIDOKIV SET IDSTATUSPEDKIV = '2' WHERE NRPEDIDOKIV = '0000000002'"));
    f.refresh();

    EXPECT_TRUE(flashing(w).isEmpty());
    EXPECT_EQ(w.slot(2).lblCol()->caption(), QStringLiteral("Em Espera"));
    EXPECT_EQ(headerColour(w, 2), colorRef(0x0080FF)) << "the header of an order on hold";
    EXPECT_EQ(paintedHeader(w, 2), colorRef(0x0080FF));
}

// --- the sound setting of the host folder

struct SettingCase
{
    const char *name;
    const char *file; ///< KIVSOM.INI; nullptr: none
    bool on;
};

void PrintTo(const SettingCase &c, std::ostream *os) { *os << c.name; }

class SoundSetting : public ::testing::TestWithParam<SettingCase>
{
};

TEST_P(SoundSetting, IsReadFromTheHostFolder)
{
    const SettingCase &c = GetParam();
    QTemporaryDir host;
    const QString path = QDir(host.path()).filePath(QStringLiteral("KIVSOM.INI"));
    if (c.file) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file);
    }
    EXPECT_EQ(AlertPlayer::soundOn(path), c.on);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundSetting,
                         ::testing::Values(SettingCase{"NoFile", nullptr, true},
                                           SettingCase{"EmptyFile", "", true},
                                           SettingCase{"Sim", "som=sim\n", true},
                                           SettingCase{"Nao", "som=nao\n", false},
                                           SettingCase{"NaoWithAccent", "som=não\n", false},
                                           SettingCase{"UpperCaseWithBlanks", "som = NAO \n", false},
                                           SettingCase{"Zero", "som=0\n", false},
                                           SettingCase{"Desligado", "# cozinha silenciosa\nsom=desligado\n", false},
                                           SettingCase{"OtherKeyOnly", "volume=0\n", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Alerts, SoundTurnedOffInTheHostFolderIsNeverPlayedAndTheHeaderStillFlashes)
{
    BoardFixture f;
    {
        QFile file(QDir(f.hostFolder()).filePath(QStringLiteral("KIVSOM.INI")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("som=nao\n");
    }
    f.addTabLine(order(f, 10, 1));
    f.start();
    auto &w = f.window();
    f.addTabLine(order(f, 0, 2));
    f.refresh();

    EXPECT_EQ(flashing(w), QList<int>{2});
    ASSERT_EQ(soundsAsked(*w.alertPlayer()), QList<Sound>{Sound::NewOrder});
    EXPECT_EQ(w.alertPlayer()->attempts().at(0).outcome, Outcome::Off) << "ended at once, the sound system untouched";
}

// --- the sounds themselves

struct FormatCase
{
    const char *name;
    int rate, channels;
    QAudioFormat::SampleFormat sampleFormat;
};

void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.name; }

class SoundSamples : public ::testing::TestWithParam<FormatCase>
{
};

/// Sample i of channel c, as a fraction of full scale.
double sampleAt(const QByteArray &data, const QAudioFormat &format, qsizetype frame, int channel)
{
    const char *at = data.constData() + frame * format.bytesPerFrame() + channel * format.bytesPerSample();
    return format.normalizedSampleValue(at);
}

TEST_P(SoundSamples, AreTwoDistinctSoftEdgedSoundsInTheOutputsFormat)
{
    const FormatCase &c = GetParam();
    QAudioFormat format;
    format.setSampleRate(c.rate);
    format.setChannelCount(c.channels);
    format.setSampleFormat(c.sampleFormat);

    struct Expect { Sound sound; int ms; };
    QList<QByteArray> sounds;
    for (const Expect &e : {Expect{Sound::NewOrder, 330}, Expect{Sound::Late, 900}}) {
        const QByteArray data = AlertPlayer::samples(e.sound, format);
        const qsizetype frames = data.size() / format.bytesPerFrame();
        EXPECT_EQ(data.size() % format.bytesPerFrame(), 0);
        EXPECT_NEAR(double(frames), double(e.ms) * c.rate / 1000, 3.0 * c.rate / 1000);
        double peak = 0;
        for (qsizetype i = 0; i < frames; ++i) {
            for (int ch = 0; ch < c.channels; ++ch) {
                EXPECT_EQ(sampleAt(data, format, i, ch), sampleAt(data, format, i, 0));
                peak = qMax(peak, std::abs(sampleAt(data, format, i, 0)));
            }
        }
        EXPECT_GT(peak, 0.4) << "loud enough to hear in a kitchen";
        EXPECT_LE(peak, 0.52) << "with room left below full scale";
        EXPECT_LT(std::abs(sampleAt(data, format, 0, 0)), 0.02) << "starts softly";
        EXPECT_LT(std::abs(sampleAt(data, format, frames - 1, 0)), 0.02) << "ends softly";
        sounds << data;
    }
    EXPECT_NE(sounds[0], sounds[1].left(sounds[0].size()));
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundSamples,
                         ::testing::Values(FormatCase{"Int16Mono44100", 44100, 1, QAudioFormat::Int16},
                                           FormatCase{"Int16Stereo48000", 48000, 2, QAudioFormat::Int16},
                                           FormatCase{"FloatStereo48000", 48000, 2, QAudioFormat::Float},
                                           FormatCase{"Int32Mono22050", 22050, 1, QAudioFormat::Int32},
                                           FormatCase{"UInt8Mono8000", 8000, 1, QAudioFormat::UInt8}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
