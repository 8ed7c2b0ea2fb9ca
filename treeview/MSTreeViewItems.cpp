// Copying a whole collection into the control, through the node stream. Kept apart so that
// programs that never copy collections do not need the node stream.
#include "treeview/MSTreeView.h"

void TMSCustomTreeView::SetItems(const TMSTreeNodes& Value) {
    FItems.Assign(Value);
}
