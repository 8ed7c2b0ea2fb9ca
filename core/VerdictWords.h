#pragma once

// What the program says about a link's verdict and the reason of its last check, all in one
// place: the reason and the verdict in words, the counts of verdicts, the icons and their legend,
// a link's tooltip and its line in the status bar, and the words for screen readers.

#include "core/CheckReasons.h"
#include "core/LinkHistory.h"
#include "core/LinkImage.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The usual phrase of a web status ("Not Found" for 404), for answers that bring none.
std::string_view StandardPhrase(int Status);

// The reason in one line of plain words, as the status bar and the tooltips show it:
// "404 Not Found", "name not found", "the site refused the check (403 Forbidden); it may still
// open in a browser", with the redirections and a retry added.
std::string ReasonText(const TCheckReason& Reason);

// The verdict of a link image in words ("Working", "Broken", ...); empty for folders.
std::string VerdictWords(int Image);

// Count links with the verdict Image, as totals say it: "9 broken", "0 not checkable".
std::string VerdictCount(int Count, int Image);

// The icons and what they mean, in two lines.
extern const char* const IconLegend;

// A moment as the tooltips show it: local time, "2024-05-01 14:03".
std::string CheckTimeText(std::int64_t SecondsSince1970);

// A day as the history shows it: local time, "3 Nov 2026".
std::string DayText(std::int64_t SecondsSince1970);

// Since when the link has given its last outcome, and how often in a row: "broken since 3 Nov 2026
// (4 checks in a row)". Empty for a link not checkable, or when nothing is known.
std::string HistoryText(const TLinkHistoryEntry& Entry);

// The reason shown for a link the user chose not to have checked.
inline constexpr const char* ReasonExcluded = "not checked, by your choice";

// The first line of a link's tooltip: its verdict in words, naming its icon ("Broken (red X)").
std::string VerdictHeading(int Image);

// The tooltip of a link showing Image, whose last check gave Reason (nil: none known): its
// verdict heading, the reason, the final address when redirections led elsewhere (said as a
// move when every one was permanent, with NotWrittenBecause when the move cannot be written
// into the shortcut), when it was checked, and its History (nil: none known), with the day it
// last worked when it fails now.
std::string LinkDescription(int Image, const TCheckReason* Reason,
                            std::string_view NotWrittenBecause = {},
                            const TLinkHistoryEntry* History = nullptr);

// The status bar's line about a link showing Image: the reason of its last check with its
// History (nil: none known), or its verdict in words when no reason is known.
std::string LinkStatusLine(int Image, const TCheckReason* Reason,
                           const TLinkHistoryEntry* History = nullptr);

// How many links of each image (Counts, by image) are listed below a folder, whether the user
// chose not to have them checked (Excluded), and the legend.
using TVerdictCounts = std::array<int, imgLinkBlocked + 1>;
std::string FolderDescription(const TVerdictCounts& Counts, bool Excluded = false);

// The meaning of a node's image in words, for screen readers.
const char* LinkImageWords(int ImageIndex);
