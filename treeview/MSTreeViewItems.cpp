// Copying a whole collection into the control, through the node stream.
#include "treeview/MSTreeView.h"

void TMSCustomTreeView::SetItems(const TMSTreeNodes& Value) { FItems.Assign(Value); }
