#pragma once

// Whether anyone can see the window, and so whether showing the scope's
// picture is worth its cost: at each showing SDL converts the rows that
// changed and copies the whole 2 MB picture into the window, and the main
// thread presents it (bench/README.md gives what a shown window costs,
// bench/cpu_usage --window). A window on a driver without a
// display (SDL_VIDEODRIVER=dummy) is never seen; an iconified one is not seen
// until it is shown again, and the first showing after that shows the picture
// of the moment. The main thread sets both; the audio thread asks before each
// showing.
void setWindowOnDisplay(bool onDisplay);
void setWindowIconified(bool iconified);
bool windowSeen();
