/*
 * Hands out one shared table pairing each editor kind and tag with a function that makes its view.
 */
#include "shell/RightViews.h"

#include "hexedit/CViewBin.h"
#include "views/CViewDat.h"
#include "views/CViewGroup.h"
#include "views/CViewImg.h"
#include "views/CViewSbk.h"

namespace {

// A constructor has no address to store, so each instantiation supplies the function pointer for
// create.
template <class T>
QWidget* CreateViewOf(QWidget* parent)
{
    return new T(parent);
}

} // namespace

const std::vector<RightViewEntry>& RightViews()
{
    // Built on the first call; being static, it outlives the returned reference's use by callers.
    static const std::vector<RightViewEntry> entries = {
        {RightViewKind::BinaryData, &CreateViewOf<CViewBin>, -1},
        {RightViewKind::StringBlocks, &CreateViewOf<CViewSbk>, 1},
        {RightViewKind::PackageHeader, &CreateViewOf<CViewDat>, -1},
        {RightViewKind::Sprite, &CreateViewOf<CViewImg>, -1},
        {RightViewKind::Group, &CreateViewOf<CViewGroup>, -1},
    };
    return entries;
}
