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
};
