// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The speech port's Qt adapter on the real engine: a private speech-dispatcher with espeak-ng's Indonesian voice,
// its sound going to ALSA's null device (there is no sound card here). Skipped where the engine is not
// installed; every wait is bounded.
#include "app/reader/read_aloud.h"
#include "platform/qt_speech_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextToSpeech>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace lorevane;
using Availability = SpeechEngine::Availability;

namespace {

constexpr int kSpeechTimeoutMs = 30000;
// Qt's engine lists every voice of every module when it is made: seconds with espeak-ng.
constexpr int kPrepareTimeoutMs = 90000;
const char* const kEspeakModule = "/usr/lib/speech-dispatcher-modules/sd_espeak-ng";

class RealSpeechTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
#ifdef __SANITIZE_ADDRESS__
        // libspeechd reads the voice list a byte at a time, and each read goes through the sanitizer: Qt's engine
        // then takes minutes to list espeak-ng's thirteen thousand voices.
        s_missing = "not under the address sanitizer: listing the engine's voices takes minutes there";
        return;
#endif
        if (QTextToSpeech::availableEngines().isEmpty())
            s_missing = "no Qt TextToSpeech engine plugin (qt6-speech-speechd-plugin)";
        else if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty())
            s_missing = "speech-dispatcher is not installed";
        else if (!QFileInfo::exists(QLatin1String(kEspeakModule)))
            s_missing = "speech-dispatcher has no espeak-ng module (speech-dispatcher-espeak-ng)";
        if (s_missing)
            return;
        // The speech-dispatcher that the engine starts finds its socket and settings here, not the user's.
        s_dir = new QTemporaryDir();
        const QDir root(s_dir->path());
        root.mkpath(QStringLiteral("run"));
        QFile::setPermissions(root.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        root.mkpath(QStringLiteral("config/speech-dispatcher"));
        QFile conf(root.filePath(QStringLiteral("config/speech-dispatcher/speechd.conf")));
        conf.open(QIODevice::WriteOnly);
        conf.write("Timeout 2\n"
                   "AudioOutputMethod \"alsa\"\n"
                   "AudioALSADevice \"null\"\n"
                   "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                   "DefaultModule espeak-ng\n");
        conf.close();
        qputenv("XDG_RUNTIME_DIR", root.filePath(QStringLiteral("run")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral("config")).toLocal8Bit());

        s_engine = new QtSpeechEngine();
        QSignalSpy answered(s_engine, &SpeechEngine::availabilityChanged);
        s_engine->prepare(ReadAloud::languages());
        answered.wait(kPrepareTimeoutMs);
    }

    static void TearDownTestSuite()
    {
        // An engine still preparing would hold the test until it is done: it is left to the process's end.
        if (s_engine && s_engine->availability() != Availability::Unknown)
            delete s_engine;
        s_engine = nullptr;
        if (s_dir) {
            // The speech-dispatcher the engine started leaves by itself soon after; this one is ours to end now.
            QFile pid(QDir(s_dir->path())
                          .filePath(QStringLiteral("run/speech-dispatcher/pid/speech-dispatcher.pid")));
            if (pid.open(QIODevice::ReadOnly)) {
                const int id = pid.readAll().trimmed().toInt();
                if (id > 0)
                    ::kill(id, SIGTERM);
            }
        }
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        if (s_missing)
            GTEST_SKIP() << s_missing;
        ASSERT_EQ(s_engine->availability(), Availability::Available)
            << s_engine->unavailableReason().toStdString();
    }

    static inline const char* s_missing = nullptr;
    static inline QTemporaryDir* s_dir = nullptr;
    static inline QtSpeechEngine* s_engine = nullptr;
};

TEST_F(RealSpeechTest, PicksTheIndonesianVoiceAndSpeaksToTheEnd)
{
    EXPECT_EQ(s_engine->voiceLocale().language(), QLocale::Indonesian);
    EXPECT_FALSE(s_engine->voiceName().isEmpty());
    EXPECT_TRUE(s_engine->locales().contains(s_engine->voiceLocale()));

    QSignalSpy finished(s_engine, &SpeechEngine::finished);
    const quint64 utterance = s_engine->say(QStringLiteral("Selamat pagi, anak-anak."));
    ASSERT_NE(utterance, 0u);
    ASSERT_TRUE(finished.wait(kSpeechTimeoutMs));
    EXPECT_EQ(finished[0][0].toULongLong(), utterance);
    EXPECT_EQ(s_engine->say(QStringLiteral("  ")), 0u);
}

TEST_F(RealSpeechTest, PauseHoldsTheUtteranceAndResumeSpeaksItToTheEnd)
{
    QSignalSpy finished(s_engine, &SpeechEngine::finished);
    s_engine->setRate(0.5);
    const quint64 utterance =
        s_engine->say(QStringLiteral("Kalimat ini dijeda sebentar, lalu dibacakan lagi sampai selesai."));
    s_engine->pause();
    QTest::qWait(1500); // the whole sentence goes to the null device well within this
    EXPECT_TRUE(finished.isEmpty());
    s_engine->resume();
    ASSERT_TRUE(finished.wait(kSpeechTimeoutMs));
    EXPECT_EQ(finished[0][0].toULongLong(), utterance);
    s_engine->setRate(0);
}

TEST_F(RealSpeechTest, StopEndsTheUtteranceAtOnceAndTheNextOneStillEnds)
{
    QSignalSpy finished(s_engine, &SpeechEngine::finished);
    QSignalSpy stopped(s_engine, &SpeechEngine::stopped);
    const quint64 first = s_engine->say(QStringLiteral("Kalimat ini dihentikan sebelum selesai dibacakan."));
    s_engine->stop();
    ASSERT_EQ(stopped.size(), 1);
    EXPECT_EQ(stopped[0][0].toULongLong(), first);
    const quint64 second = s_engine->say(QStringLiteral("Kalimat berikutnya."));
    ASSERT_TRUE(finished.wait(kSpeechTimeoutMs));
    QTest::qWait(500);
    ASSERT_EQ(finished.size(), 1) << "the stopped utterance must not count as finished";
    EXPECT_EQ(finished[0][0].toULongLong(), second);
}

// Two pages given at once.
class TwoPages : public ReadAloudText {
public:
    int pageCount() const override { return 2; }
    QCoro::Task<QList<ReadAloudWord>> pageWords(int page) override
    {
        const QStringList words = page == 0 ? QStringList{"Kancil", "lapar.", "Ia", "mencari", "timun."}
                                            : QStringList{"Pak", "Tani", "marah."};
        QList<ReadAloudWord> out;
        for (int i = 0; i < words.size(); ++i)
            out.append(ReadAloudWord{words[i], QRectF(50 + 60 * i, 60, 50, 12)});
        co_return out;
    }
};

TEST_F(RealSpeechTest, ReadsABookToItsEnd)
{
    TwoPages book;
    ReadAloud readAloud(s_engine);
    readAloud.setText(&book);
    QSignalSpy sentences(&readAloud, &ReadAloud::sentenceChanged);
    QSignalSpy states(&readAloud, &ReadAloud::stateChanged);
    readAloud.start(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return readAloud.state() == ReadAloud::State::Stopped; },
                                3 * kSpeechTimeoutMs));
    ASSERT_EQ(sentences.size(), 4); // two sentences, one, then the highlight cleared
    EXPECT_EQ(sentences[0][0].toInt(), 0);
    EXPECT_EQ(sentences[1][0].toInt(), 0);
    EXPECT_EQ(sentences[2][0].toInt(), 1);
    EXPECT_EQ(sentences[3][0].toInt(), -1);
}

} // namespace
