#pragma once
#include <vector>

#include "uibase/RightViewKind.h"

class QWidget;

// One right-pane editor of a document window: its role, how it is made and the tag it gets.
struct RightViewEntry {
    RightViewKind kind;
    QWidget* (*create)(QWidget* parent);   // a widget that is a CView
    int tag;                               // the string block editor edits block 1; -1 for none
};

// The only list of right-pane editors, in the order a window registers them (the last one is
// shown at first). The child frame builds its window from it, and the views' tests their fake
// window.
const std::vector<RightViewEntry>& RightViews();
