// The sounds the generator writes: every WAV the game loads, each a pure tone
// of its own pitch so that a recording shows which one played, and two Ogg
// Vorbis files for the decoder's mono and stereo paths. Tests include this
// table to know what to expect.
#pragma once

namespace datagen {

struct SoundTone {
  const char* name;  // the game's path, exact case
  int hertz;         // the tone's pitch
};

// 16-bit mono PCM at kSoundRate, kSoundSeconds long; every pitch is a
// multiple of 5 Hz, so each file holds whole cycles and loops without a click.
inline constexpr int kSoundRate = 22050;
inline constexpr double kSoundSeconds = 0.4;

inline constexpr SoundTone kSoundTones[] = {
    {"Sounds\\AlienWave.wav", 300},
    {"Sounds\\BonusMusic.wav", 350},
    {"Sounds\\BonusSpin.wav", 400},
    {"Sounds\\ButtonSpin.wav", 450},
    {"Sounds\\CountUpWin.wav", 500},
    {"Sounds\\Explosion.wav", 550},
    {"Sounds\\FlashWinValue.wav", 600},
    {"Sounds\\GlintrockBonus.wav", 650},
    {"Sounds\\PickAReel.wav", 700},
    {"Sounds\\PickAReelSelect.wav", 750},
    {"Sounds\\PlanetAwarded.wav", 800},
    {"Sounds\\PlanetPotsBonus.wav", 850},
    {"Sounds\\PlanetWhoosh.wav", 900},
    {"Sounds\\PotBooster.wav", 950},
    {"Sounds\\ReelStop.wav", 1000},
    {"Sounds\\Shamrock.wav", 1050},
    {"Sounds\\Sound22.wav", 1100},
    {"Sounds\\Spin.wav", 1150},
    {"Sounds\\SuperWin.wav", 1200},
    {"Sounds\\Win.wav", 1250},
    {"Sounds\\WinAward.wav", 1300},
    {"Sounds\\button.wav", 1350},
    {"Sounds\\expand.wav", 1400},
    {"Sounds\\slowloop02.wav", 1450},
    {"Sounds\\win01.wav", 1500},
    {"Sounds\\Wild01.wav", 1550},
    {"Sounds\\Wild02.wav", 1600},
    {"Sounds\\Wild03.wav", 1650},
    {"Sounds\\lines\\WinLine01.wav", 1700},
    {"Sounds\\lines\\WinLine02.wav", 1750},
    {"Sounds\\lines\\WinLine03.wav", 1800},
    {"Sounds\\lines\\WinLine04.wav", 1850},
    {"Sounds\\lines\\WinLine05.wav", 1900},
    {"Sounds\\Repeat\\SND00175.wav", 1950},
    {"Sounds\\Repeat\\snd00843.wav", 2000},
    {"Sounds\\Repeat\\vox00695.wav", 2050},
    {"Sounds\\win_sounds\\trigger_bell.wav", 2100},
};

// Ogg Vorbis files (the game names none; the loader reads them all the same).
inline constexpr SoundTone kOggMono = {"Sounds\\Ogg\\ToneMono.ogg", 440};      // 1 channel, 22050 Hz
inline constexpr SoundTone kOggStereo = {"Sounds\\Ogg\\ToneStereo.ogg", 660};  // 2 channels, 44100 Hz
inline constexpr int kOggMonoRate = 22050;
inline constexpr int kOggStereoRate = 44100;
inline constexpr double kOggSeconds = 0.5;

}  // namespace datagen
