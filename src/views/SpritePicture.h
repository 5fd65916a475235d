#pragma once

class CPLOVEXDoc;
class CRctImage;
class IViewHost;

// "Save Picture As..." of the sprite view and the contents tree.

// sprite, when document still holds it and it has a picture to save; nullptr otherwise (also
// for a sprite that another window on the document has deleted).
CRctImage* SavableSprite(const CPLOVEXDoc* document, CRctImage* sprite);

// Asks for a file name and writes the sprite's picture there: PNG or BMP by the name's extension,
// else by the filter chosen in the prompt. A failed write shows "Error writing <path>".
void SaveSpritePictureAs(const CRctImage& sprite, const IViewHost* host);
