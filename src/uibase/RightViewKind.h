#pragma once

// The roles of a document window's right pane.
enum class RightViewKind { BinaryData, StringBlocks, PackageHeader, Sprite };
