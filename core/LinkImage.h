#pragma once

// What a node's image index means. A folder always carries imgFolderClosed as ImageIndex (and
// imgFolderOpen as SelectedIndex); every other node is a link, and its image is the verdict of
// its last check.
enum LinkImage : int {
    imgLinkUnchecked = 0, // not tested yet; also the placeholder under an unlisted folder
    imgLinkOk = 1,
    imgLinkBroken = 2,
    imgLinkUnsupported = 3,              // an address of a kind that is never tested
    imgLastVerdict = imgLinkUnsupported, // images 0..3 are the verdicts a link can carry
    imgFolderClosed = 5,
    imgFolderOpen = 6,
    imgLinkChecking = 8, // a test is under way
    // The site refused an automated check. Added after the thirteen images of the original
    // list; the status file and the snapshot store it as imgLinkBroken (see StoredImage), the
    // reasons file says which broken links were blocked.
    imgLinkBlocked = 13,
};

// True for the image of a folder node (its ImageIndex); every other node is a link.
constexpr bool IsFolderImage(int ImageIndex) {
    return ImageIndex == imgFolderClosed;
}

// True for an image a link may carry as its verdict (untested included). Anything read from a
// data file must pass this before it becomes a link's image: a folder's image would make the
// commands take the link for a folder.
constexpr bool IsVerdictImage(int Image) {
    return (Image >= imgLinkUnchecked && Image <= imgLastVerdict) || Image == imgLinkBlocked;
}

// The image as the status file and the snapshot keep it: those files know only the images of
// the original list, so a blocked link is kept as broken there.
constexpr int StoredImage(int Image) {
    return Image == imgLinkBlocked ? imgLinkBroken : Image;
}
