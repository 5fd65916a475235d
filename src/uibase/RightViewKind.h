#pragma once

// The roles of a document window's right pane. Group is the page of the group items
// ("Package DATs", "Images").
enum class RightViewKind { BinaryData, StringBlocks, PackageHeader, Sprite, Group };
