// Every picture the game draws, by its slot in the sprite table: the one home
// of each id, which the table of picture sources (sprite_sources.cpp), the
// game's screens (through game/common/sprite_ids.h) and the data generator's
// art (tools/datagen) all name. A range is its first id and its length; the
// ids of a range follow one another.
#pragma once

#include <cstdint>

// The background pictures several screens switch: each is enabled while its
// screen shows.
inline constexpr int32_t kMainBackgroundSprite = 0;
inline constexpr int32_t kReelBackgroundSprite = 1;
inline constexpr int32_t kSecondScreenBackgroundSprite = 2;
inline constexpr int32_t kAsteroidBackgroundSprite = 181;
inline constexpr int32_t kPotsBackgroundSprite = 188;

// The second screen's boxes the pots and the jackpot are printed in.
inline constexpr int32_t kPotBoxSprite = 3;
inline constexpr int32_t kJackpotBoxSprite = 4;

// The dashboard's panels behind the bank, credit and win values.
inline constexpr int32_t kBankPanelSprite = 5;
inline constexpr int32_t kCreditPanelSprite = 6;
inline constexpr int32_t kWinPanelSprite = 7;

// The dashboard's buttons: each lit picture, its unlit one the next id. The
// AUTOPLAY button has one picture while stopped (the engine fades it) and
// another while it runs; SIMULATE and PLAY GAME are the start-up choice's.
inline constexpr int32_t kExitButtonSprite = 60;
inline constexpr int32_t kHelpButtonSprite = 62;
inline constexpr int32_t kCollectButtonSprite = 64;
inline constexpr int32_t kTransferButtonSprite = 66;
inline constexpr int32_t kAutoplayButtonSprite = 68;
inline constexpr int32_t kAutoplayRunningSprite = 69;
inline constexpr int32_t kStakeButtonSprite = 70;
inline constexpr int32_t kStartButtonSprite = 72;
inline constexpr int32_t kSimulateButtonSprite = 154;
inline constexpr int32_t kPlayGameButtonSprite = 155;
// The panel of the collect-or-transfer offer.
inline constexpr int32_t kWinChoicePanelSprite = 165;

// The introduction's mark over each reel (+ reel) and its banner.
inline constexpr int32_t kReelMarkSprite = 8;
inline constexpr int32_t kReelMarkSprites = 3;
inline constexpr int32_t kIntroBannerSprite = 195;

// A reel cell with no symbol, and the reel symbols (+ symbol, 0 to 7); the
// wild is the last.
inline constexpr int32_t kBlankCellSprite = 11;
inline constexpr int32_t kFirstSymbolSprite = 12;
inline constexpr int32_t kSymbolSprites = 8;
inline constexpr int32_t kWildSprite = kFirstSymbolSprite + kSymbolSprites - 1;
// The wild's animation at a reel's stop.
inline constexpr int32_t kWildAnimSprite = 38;
inline constexpr int32_t kWildAnimFrames = 22;

// The win lines' number badges (+ line number - 1), the lines themselves
// (+ line), the pips along a line (level, falling, rising) and the win box.
inline constexpr int32_t kFirstLineNumberSprite = 20;
inline constexpr int32_t kLineNumberSprites = 10;
inline constexpr int32_t kFirstWinLineSprite = 30;
inline constexpr int32_t kWinLineSprites = 5;
inline constexpr int32_t kFirstWinPipSprite = 35;
inline constexpr int32_t kWinPipSprites = 3;
inline constexpr int32_t kWinBoxSprite = 178;

// Pick-a-reel: the hold overlay's and the selector's first frames, the
// HELD tag, the prompt and the banner.
inline constexpr int32_t kHoldOverlaySprite = 74;
inline constexpr int32_t kSelectorSprite = 99;
inline constexpr int32_t kPickAnimFrames = 25;
inline constexpr int32_t kHeldLabelSprite = 187;
inline constexpr int32_t kPickPromptSprite = 192;
inline constexpr int32_t kPickBannerSprite = 194;

// The asteroid bonus: the explosion's frames, the alien, the asteroid, the
// prompt, the picks badges (+ picks left, 0 to kPicksBadgeSprites - 1) and
// the hand-over to the pots.
inline constexpr int32_t kExplosionSprite = 124;
inline constexpr int32_t kExplosionFrames = 30;
inline constexpr int32_t kAlienSprite = 179;
inline constexpr int32_t kAsteroidSprite = 180;
inline constexpr int32_t kAsteroidPromptSprite = 182;
inline constexpr int32_t kFirstPicksBadgeSprite = 183;
inline constexpr int32_t kPicksBadgeSprites = 4;
inline constexpr int32_t kHandOverSprite = 197;
static_assert(kFirstPicksBadgeSprite + kPicksBadgeSprites <= kHeldLabelSprite,
              "the picks badges run into pick-a-reel's HELD tag");

// The panels of a feature's total win and of the community bonus, which no
// screen shows.
inline constexpr int32_t kTotalWinPanelSprite = 193;
inline constexpr int32_t kCommunityBannerSprite = 196;

// The panel the asteroid and pots bonuses show their totals on.
inline constexpr int32_t kBonusPanelSprite = 198;
// The planets of the pots (+ pot: bronze, silver, gold).
inline constexpr int32_t kPlanetSprite = 189;
inline constexpr int32_t kPlanetSprites = 3;

// The repeat feature's panel and its two answers.
inline constexpr int32_t kRepeatPanelSprite = 199;
inline constexpr int32_t kRepeatSprite = 200;
inline constexpr int32_t kNoRepeatSprite = 201;

// The big win's spinning coin, first to last frame.
inline constexpr int32_t kFirstCoinSprite = 167;
inline constexpr int32_t kLastCoinSprite = 177;

// The demo menu's panel, the credit notices without and with a bank, and the
// help pages (+ page).
inline constexpr int32_t kDemoMenuSprite = 156;
inline constexpr int32_t kCreditNoBankSprite = 157;
inline constexpr int32_t kCreditWithBankSprite = 166;
inline constexpr int32_t kFirstInfoPageSprite = 158;
inline constexpr int32_t kInfoPageSprites = 7;
