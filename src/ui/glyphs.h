#pragma once

// The program's pictures, drawn in code as plain bitmaps (transparent background), so that
// every backend shows the same art: the application icon and the buttons' glyphs.

#include "widgets/bitmap.h"

namespace veltrane::glyphs {

// A blue and olive globe with two grey clock hands on a square with a red border; 32 x 32 in
// 16 colours, drawn afresh at any other size from 16 to 256 pixels.
widgets::Bitmap ApplicationIcon(int size = 32);

// Lamps of four pictures (up, disabled, pressed, down).
widgets::Glyph DayLamp();    // dark olive up, bright yellow down
widgets::Glyph TimerLamp();  // dark green up, bright green down

// Command glyphs of two pictures (normal, greyed).
widgets::Glyph ArrowLeft();      // blue arrow pointing left (Back)
widgets::Glyph ArrowRight();     // blue arrow pointing right (Next)
widgets::Glyph ArrowDown();      // red arrow pointing down (Minimize)
widgets::Glyph HelpBook();       // question mark over an open book (Help)
widgets::Glyph InfoDisc();       // red question mark on a yellow disc (Info)
widgets::Glyph Door();           // a door (Exit)
widgets::Glyph RunningFigure();  // a running figure in a doorway (Now)
widgets::Glyph RedTick();        // a red tick (OK of the Info dialog)

}  // namespace veltrane::glyphs
