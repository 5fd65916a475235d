#pragma once
#include <string>

// What a file dragged onto the contents tree can become.
enum DroppedFileKind { DroppedNothing = 0, DroppedObjectFile = 1, DroppedImage = 2 };

// DroppedImage for an image file that can become a sprite (an 8-bit or 4-bit BMP, any PNG; see
// sprites/ImageFormats.h), DroppedObjectFile for an object file ReadPackageObject accepts,
// DroppedNothing otherwise. For DroppedNothing, refusal (optional) receives why, as a clause about
// the file ("it is a scenery group, ..."); it is emptied otherwise. Silent.
int ClassifyDroppedFile(const std::string& path, std::string* refusal = nullptr);
