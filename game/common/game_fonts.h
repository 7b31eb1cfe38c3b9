// The fonts the game's screens print with, loaded when the game opens and
// freed when it closes. Main thread only.
#pragma once

class BitmapFont;
class TextureFont;

// Arial, Franklin Gothic, the paytable's and the numbers font.
void LoadMainGameFonts();
void FreeMainGameFonts();
// The system font, loaded as the open finishes and freed at shutdown.
void LoadSystemFont();
void FreeSystemFont();

// Fonts the game's screens print with; null before the open.
BitmapFont* GetMainGameFont();
BitmapFont* GetArialFont();
BitmapFont* GetFranklinGothicFont();
BitmapFont* GetPaytableFont();
TextureFont* GetNumbersFont();
