#pragma once

// Whether anyone can see the window, and so whether showing the scope's
// picture is worth its cost: SDL converts and copies the whole 2 MB surface
// at each flip, more than half of the audio thread's time. A window on a
// driver without a display (SDL_VIDEODRIVER=dummy) is never seen; an
// iconified one is not seen until it is shown again, and the first flip after
// that shows the picture of the moment. The main thread sets both; the audio
// thread asks before each flip.
void setWindowOnDisplay(bool onDisplay);
void setWindowIconified(bool iconified);
bool windowSeen();
