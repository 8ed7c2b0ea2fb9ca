#pragma once

// Putting one check's verdict on the tree and into the remembered results, on the main thread.

#include <functional>
#include <string>

class TCheckResults;
class TMSTreeNode;
class TMSTreeNodes;

// The item path of a node (a backslash, its folders, its file name), as NodePath gives it.
using TItemPathFn = std::function<std::string(TMSTreeNode*)>;

// Whether two item paths name the same shortcut, compared as the check results compare keys.
bool SameItemPath(const std::string& A, const std::string& B);

// Shows Image on the link whose shortcut was tested and records it under Path in Results. The
// link is the item at NodeIndex when its item path is Path; when the tree has changed shape
// since the check began, it is the shown link with that path; when no such link is shown, the
// verdict is only recorded. Returns the item that now shows the verdict, or nil.
TMSTreeNode* ApplyVerdict(TMSTreeNodes& Items, TCheckResults& Results, int NodeIndex,
                          const std::string& Path, int Image, const TItemPathFn& ItemPath);

// A worker ended without a verdict: the link it tested, found as ApplyVerdict finds it, goes
// back from "checking" to "not tested", so no link is left looking as if a test were under way.
void ClearCheckingMark(TMSTreeNodes& Items, int NodeIndex, const std::string& Path,
                       const TItemPathFn& ItemPath);
