#pragma once

// Putting one check's verdict on the tree and into the remembered results, on the main thread.

#include <functional>
#include <string>

class TMSTreeNode;
class TMSTreeNodes;

// The part of the remembered check results that a verdict needs.
class TVerdictBook {
public:
    virtual ~TVerdictBook() = default;
    // Remembers Image under Key, replacing any result recorded for that key.
    virtual void Record(const std::string& Key, int Image) = 0;
    // Whether two item paths name the same shortcut, by the results' own key comparison.
    virtual bool SameKey(const std::string& A, const std::string& B) const = 0;
};

// The item path of a node (a backslash, its folders, its file name), as NodePath gives it.
using TItemPathFn = std::function<std::string(TMSTreeNode*)>;

// Shows Image on the link whose shortcut was tested and records it under Path. The link is
// the item at NodeIndex when its item path is Path; when the tree has changed shape since the
// check began, it is the shown link with that path; when no such link is shown, the verdict is
// only recorded. Returns the item that now shows the verdict, or nil.
TMSTreeNode* ApplyVerdict(TMSTreeNodes& Items, TVerdictBook& Results, int NodeIndex,
                          const std::string& Path, int Image, const TItemPathFn& ItemPath);
