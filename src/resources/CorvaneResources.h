#pragma once

// Registers the images compiled into the program. Call once before the first image is loaded;
// the resources live in a static library, whose registration the linker would otherwise drop.
void InitCorvaneResources();
