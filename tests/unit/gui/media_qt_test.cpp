// The backend that makes sound plays the test wave and MIDI file to their
// end. It needs an audio output: without one the test is skipped.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>
#include <QTest>

#include "gui/media.h"

namespace pino {
namespace {

TEST(QtMedia, PlaysTheWaveAndTheMidiFile) {
  std::unique_ptr<IMedia> media = CreateQtMedia();
  if (QMediaDevices::audioOutputs().isEmpty()) GTEST_SKIP() << "this machine has no audio output";
  std::string error;
  EXPECT_TRUE(media->PlayWave(PINO_TEST_DATA "/media/tone.wav", false, error)) << error;
  EXPECT_FALSE(media->PlayWave(PINO_TEST_DATA "/media/note.mid", false, error));
  media->StopWave();

  std::unique_ptr<IMediaPlayer> player = media->CreatePlayer();
  ASSERT_TRUE(player->Open(PINO_TEST_DATA "/media/note.mid", error)) << error;
  EXPECT_EQ(player->LengthMs(), 200);
  EXPECT_EQ(player->Mode(), MediaMode::Open);
  int ends = 0;
  player->SetEndCallback([&ends] { ++ends; });
  ASSERT_TRUE(player->Play(-1, error)) << error;
  EXPECT_EQ(player->Mode(), MediaMode::Playing);
  QElapsedTimer clock;
  clock.start();
  while (ends == 0 && clock.elapsed() < 5000) QTest::qWait(20);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(player->Mode(), MediaMode::Stopped);
  player->Close();
  EXPECT_EQ(player->Mode(), MediaMode::NotReady);
}

}  // namespace
}  // namespace pino
