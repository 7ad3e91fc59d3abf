// The renderer registry and the sound renderer over the null sound device.
#include "seqncr_fixture.h"

namespace {

using chunkwriter::Timing;

// Sound renderer numbers and renderer masks go together in these tests: the renderer with number n
// answers to mask bit 1 << n, so number 3 is addressed with 0x8.
class Rend : public SeqncrFixture {};

TEST_F(Rend, RegistrationNeedsAFreeNumberBelowFive) {
  RecordingRenderer a(&log), b(&log);
  // Number 5 is just past the last valid slot. A refused renderer must keep the unregistered
  // state, with no number and an empty mask.
  EXPECT_EQ(LE_REND_RegisterRenderer(&a, 5), 0);
  EXPECT_EQ(a.number, LE_REND_RENDERER_NONE);
  EXPECT_EQ(a.mask, 0);
  ASSERT_EQ(LE_REND_RegisterRenderer(&a, 2), 1);
  EXPECT_EQ(a.number, 2);
  // The mask is derived from the number: 1 << 2 is 0x4 here, and 1 << 4 gives the 0x10 at the end.
  EXPECT_EQ(a.mask, 0x4);
  EXPECT_EQ(LE_REND_RegisterRenderer(&b, 2), 0);
  EXPECT_EQ(rend_registry[2], &a);
  EXPECT_EQ(b.number, LE_REND_RENDERER_NONE);
  // b never got a slot, so unregistering it reports 0 and must not disturb a, which holds the
  // number b asked for.
  EXPECT_EQ(b.Unregister(), 0);
  // 7 is out of range and 3 is in range but free. Both calls must leave slot 2 alone.
  LE_REND_RemoveRenderer(7);
  LE_REND_RemoveRenderer(3);
  EXPECT_EQ(rend_registry[2], &a);
  LE_REND_RemoveRenderer(2);
  EXPECT_EQ(rend_registry[2], nullptr);
  EXPECT_EQ(a.number, LE_REND_RENDERER_NONE);
  // A renderer may register again under another number.
  EXPECT_EQ(LE_REND_RegisterRenderer(&a, 4), 1);
  EXPECT_EQ(a.mask, 0x10);
}

TEST_F(Rend, ARendererThatGoesAwayLeavesTheRegistry) {
  auto* heap = new RecordingRenderer(&log);
  ASSERT_EQ(LE_REND_RegisterRenderer(heap, 1), 1);
  // Group(0) never ends by itself, so its later disappearance can only come from the renderer
  // leaving. Mask 0x2 ties it to renderer 1 alone.
  LE_SEQNCR_StartXYAfter(Group(0), 1, LED_EI, 0, 0, 0, 0, 0x2);
  Frame();
  EXPECT_EQ(Children(seqncr_root), 1);
  // The test holds no delete for this object and must not touch the pointer after this call.
  EXPECT_EQ(heap->Destroy(1), nullptr);
  EXPECT_EQ(rend_registry[1], nullptr);
  EXPECT_EQ(Children(seqncr_root), 0);
  // One more frame runs over the registry and the tree, where a pointer left to the gone renderer
  // would be used.
  Frame();
}

TEST_F(Rend, UnregisteringAfterTheSequencerIsDownOnlyFreesTheNumber) {
  RecordingRenderer* r = AddRenderer(0);
  LI_SEQNCR_RemoveSystem();
  EXPECT_EQ(r->Unregister(), 1);
  EXPECT_EQ(rend_registry[0], nullptr);
  // The fixture's TearDown stops the systems again and deletes r, so the sequencer has to be
  // running once more.
  LI_SEQNCR_InitSystem();
}

TEST_F(Rend, TheSoundRendererTakesGroupsAndSoundsAnywhere) {
  struct Case {
    std::uint8_t type, dimension;
    int result;
  };
  const Case cases[] = {{1, 0, 1}, {1, 2, 1}, {2, 3, 1}, {5, 0, 1}, {5, 2, 1}, {5, 3, 1}, {3, 2, 0}, {9, 3, 0}};
  for (const Case& c : cases) EXPECT_EQ(sound_renderers[0].CanRender(c.type, c.dimension), c.result);
}

TEST_F(Rend, ASoundElementHandsOnlyItsGivenSettingsToTheStream) {
  // Number 3 gives the mask 0x8 used by the starts below.
  ASSERT_EQ(LE_SOUND_InitRenderer(3), 1);
  EXPECT_EQ(LE_SOUND_InitRenderer(3), 0);
  // The buffer's settings in hundredths of a decibel; the wave's own rate is 6000 Hz.
  struct Case {
    std::uint8_t volume;
    std::int8_t pan;
    std::uint16_t frequency;
    std::int32_t buffer_volume, buffer_pan;
    std::uint32_t buffer_frequency;
  };
  // Volume 100 is no attenuation, 50 is -600 and 0 is the floor of -10000. Pan 120 already reaches
  // the full 10000, and frequency 0 keeps the wave's own rate.
  const Case cases[] = {
      {100, 0, 0, 0, 0, 6000},
      {50, 120, 0, -600, 10000, 6000},
      {0, -128, 22050, -10000, -10000, 22050},
  };
  const LE_DATA_DataId wave = WaveItem(60);
  std::uint16_t label = 1;
  // Earlier elements are not stopped, so each row takes a new label for Find to tell them apart.
  for (const Case& c : cases) {
    SCOPED_TRACE(label);
    Timing t;
    t.end_mode = 1;
    const LE_DATA_DataId id = Chunky(chunkwriter::Sound(t, Rel(wave))
                                         .Add(chunkwriter::Volume(c.volume))
                                         .Add(chunkwriter::Pan(c.pan))
                                         .Add(chunkwriter::Frequency(c.frequency)));
    LE_SEQNCR_StartXYAfter(id, label, LED_EI, 0, 0, 0, 0, 0x8);
    Frame();
    LE_SEQNCR_ElementRecord* e = Find(id, label);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->renderer_mask, 0x8);
    plat::SoundBuffer* b = static_cast<LE_SOUND_WaveRecord*>(e->type_record)->stream->buffer;
    ASSERT_NE(b, nullptr);
    // The starting values match no row's expectation, so a getter that wrote nothing would fail
    // the checks.
    std::int32_t volume = 1, pan = 1;
    std::uint32_t frequency = 0;
    ASSERT_TRUE(b->GetVolume(&volume) && b->GetPan(&pan) && b->GetFrequency(&frequency));
    EXPECT_EQ(volume, c.buffer_volume);
    EXPECT_EQ(pan, c.buffer_pan);
    EXPECT_EQ(frequency, c.buffer_frequency);
    ++label;
  }
  // A bare wave gets the sequencer's default volume.
  LE_SEQNCR_StartXYAfter(wave, 9, LED_EI, 0, 0, 0, 0, 0x8);
  Frame();
  std::int32_t volume = 0;
  ASSERT_TRUE(static_cast<LE_SOUND_WaveRecord*>(Find(wave, 9)->type_record)->stream->buffer->GetVolume(&volume));
  EXPECT_EQ(volume, LE_SOUND_VolumeToHundredths(32));
}

TEST_F(Rend, ASoundLastsAsLongAsItPlaysUnlessItLoops) {
  ASSERT_EQ(LE_SOUND_InitRenderer(0), 1);
  const LE_DATA_DataId wave = WaveItem(30);
  for (int end_mode : {1, 3}) {
    SCOPED_TRACE(end_mode);
    LE_SEQNCR_StartFull(wave, 1, LED_EI, 0, 0, 0, LED_EI, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, end_mode, 0x1, nullptr, 0, 0,
                        0, 0, 0);
    Frame();
    LE_SEQNCR_ElementRecord* e = Find(wave, 1);
    ASSERT_NE(e, nullptr);
    // The start gives no end time. The wave has 30 * 100 bytes at 6000 a second, half a second,
    // which makes 30 sixtieths.
    EXPECT_EQ(e->end_time, 30);
    // Six steps make 57.6 sixtieths, past the first end at 30 but short of a second one at 60.
    for (int i = 0; i < 6; ++i) {
      timers_clock += 10;  // 9.6 sixtieths of a second each
      Frame(10);
    }
    if (end_mode == 1) {
      EXPECT_EQ(Find(wave, 1), nullptr);
    } else {
      // Looping keeps the same element record instead of making a new one.
      ASSERT_EQ(Find(wave, 1), e);
      EXPECT_LT(e->time, 30);
      EXPECT_EQ(static_cast<LE_SOUND_WaveRecord*>(e->type_record)->stream->looping, 1);
    }
    LE_SEQNCR_Stop(wave, 1);
    Frame();
  }
}

TEST_F(Rend, TheVolumeCommandReachesTheSoundsStream) {
  ASSERT_EQ(LE_SOUND_InitRenderer(0), 1);
  // Ten seconds of sound, so the element is still playing when the command arrives.
  const LE_DATA_DataId wave = WaveItem(600);
  LE_SEQNCR_Start(wave, 4);
  Frame();
  LE_SEQNCR_SetVolume(wave, 4, 77);
  Frame();
  std::int32_t volume = 0;
  ASSERT_TRUE(static_cast<LE_SOUND_WaveRecord*>(Find(wave, 4)->type_record)->stream->buffer->GetVolume(&volume));
  EXPECT_EQ(volume, LE_SOUND_VolumeToHundredths(77));
}

}  // namespace
