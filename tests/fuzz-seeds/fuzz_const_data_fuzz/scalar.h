/* Defines Mode, a static member of Game, starting at 3. */
int Game::Mode = 3;
