/*
 * Turns the JSON text of a Chromium bookmark store into a bookmark tree. ReadChromiumBookmarks
 * parses the whole text, makes a top folder for each known root that has content, and lets
 * ReadFolderContent fill it from a stack of unfinished folders. A wrong type in the structure, a
 * name or an address throws EBookmarkError, so a caller never gets half a tree. Dates are treated
 * more mildly: an unusable one becomes 0.
 */
#include "browsers/ChromiumBookmarks.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

namespace {

// Never returns, so the code after a failed check can rely on the value having the right type.
[[noreturn]] void Damaged(const std::string& What) {
    throw EBookmarkError("This Chromium bookmark file cannot be read: " + What + ".");
}

std::string StringMember(const QJsonObject& Node, const char* Key, bool Required) {
    const QJsonValue value = Node.value(QLatin1String(Key));
    // Undefined means the key is missing. A JSON null is a value that is present, so it is refused
    // even where the member is optional.
    if (value.isUndefined() && !Required)
        return {};
    if (!value.isString())
        Damaged(std::string("a bookmark's \"") + Key + "\" is not a text");
    return value.toString().toStdString();
}

// Dates are decimal strings; a number is taken too. Anything else counts as not known.
TBookmarkTime DateMember(const QJsonObject& Node, const char* Key) {
    const QJsonValue value = Node.value(QLatin1String(Key));
    bool ok = false;
    // The -1 stands in for a missing key or a value that is no whole number; the conversion below
    // turns it into 0, not known.
    const qint64 microseconds =
        value.isString() ? value.toString().toLongLong(&ok) : value.toInteger(-1);
    return TimeFromMicrosecondsSince1601(value.isString() && !ok ? 0 : microseconds);
}

QJsonArray ChildrenOf(const QJsonObject& Folder) {
    const QJsonValue children = Folder.value(QLatin1String("children"));
    if (children.isUndefined())
        return {};
    if (!children.isArray())
        Damaged("a folder's \"children\" is not a list");
    return children.toArray();
}

// A folder whose content is still being read: its JSON children, its index in the tree and the
// next child to take.
struct TPendingFolder {
    QJsonArray Children;
    std::size_t Folder;
    qsizetype Next = 0;
};

// Adds the content of a root's folder below Folder, level by level without recursion.
void ReadFolderContent(TBookmarkTree& Tree, const QJsonObject& Source, std::size_t Folder) {
    std::vector<TPendingFolder> pending{{ChildrenOf(Source), Folder}};
    while (!pending.empty()) {
        TPendingFolder& level = pending.back();
        if (level.Next == level.Children.size()) {
            pending.pop_back();
            continue;
        }
        // Next moves on before the child is handled, so that after a sub-folder is finished its
        // parent resumes with the following sibling.
        const QJsonValue value = level.Children.at(level.Next++);
        if (!value.isObject())
            Damaged("a folder holds something that is neither a folder nor a link");
        const QJsonObject node = value.toObject();
        const std::string type = StringMember(node, "type", true);
        const std::string name = StringMember(node, "name", false);
        if (type == "url") {
            const std::size_t link =
                Tree.AddLink(level.Folder, name, StringMember(node, "url", true));
            Tree[link].Added = DateMember(node, "date_added");
            Tree[link].Modified = DateMember(node, "date_modified");
        } else if (type == "folder") {
            // The root's own folder lies at depth 1, so 99 further levels fit below it before this
            // throws.
            const std::size_t folder = AddReadFolder(Tree, level.Folder, name);
            Tree[folder].Added = DateMember(node, "date_added");
            Tree[folder].Modified = DateMember(node, "date_modified");
            // The new level is on top and is read to its end before the siblings that follow.
            pending.push_back({ChildrenOf(node), folder}); // invalidates level
        } else {
            Damaged("a bookmark's \"type\" is neither \"url\" nor \"folder\"");
        }
    }
}

} // namespace

TBookmarkTree ReadChromiumBookmarks(std::string_view Bytes) {
    QJsonParseError error;
    // fromRawData does not copy, so Bytes must stay alive until the parse is done.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(Bytes.data(), static_cast<qsizetype>(Bytes.size())), &error);
    // This error also leaves the document null, so it has to be tested first to get its own
    // message.
    if (error.error == QJsonParseError::DeepNesting)
        throw EBookmarkError("This Chromium bookmark file nests its folders too deep to be read.");
    if (document.isNull())
        throw EBookmarkError(
            "This is not a Chromium bookmark file: " + error.errorString().toStdString() +
            " at byte " + std::to_string(error.offset) + ".");
    // For a document that is no object, object() gives an empty one, so this lookup is harmless
    // before the check below.
    const QJsonValue roots = document.object().value(QLatin1String("roots"));
    if (!document.isObject() || !roots.isObject())
        throw EBookmarkError("This is not a Chromium bookmark file: it has no \"roots\".");
    TBookmarkTree tree;
    const std::pair<const char*, const char*> knownRoots[] = {{"bookmark_bar", "Bookmarks bar"},
                                                              {"other", "Other bookmarks"},
                                                              {"synced", "Mobile bookmarks"}};
    // Other keys under "roots" are passed over without an error.
    for (const auto& [key, defaultName] : knownRoots) {
        const QJsonValue root = roots.toObject().value(QLatin1String(key));
        if (root.isUndefined())
            continue;
        if (!root.isObject())
            Damaged(std::string("the root \"") + key + "\" is not a folder");
        const QJsonObject folder = root.toObject();
        // An empty root makes no folder in the tree, but "children" of a wrong type still throws
        // here.
        if (ChildrenOf(folder).isEmpty())
            continue;
        std::string name = StringMember(folder, "name", false);
        const std::size_t added =
            tree.AddFolder(TBookmarkTree::Root, name.empty() ? defaultName : name);
        tree[added].Added = DateMember(folder, "date_added");
        tree[added].Modified = DateMember(folder, "date_modified");
        ReadFolderContent(tree, folder, added);
    }
    return tree;
}
