#pragma once

// Sets the environment hints that choose how SDL shows the window, each only
// where the user has not set it. Call before SDL_Init: SDL reads them when the
// window opens.
void setVideoHints();
