/*
 * Builds the English sentences shown for a link's verdict, its last check and its history.
 * KindText words the kind of result, going through SignalText when the page itself changed the
 * meaning of a web status, and ReasonText adds redirections, retry and certificate notes to it.
 * LinkDescription joins the verdict heading, that reason, the final address, times and history
 * into a tooltip of several lines, and LinkStatusLine makes a single line from the same parts. An
 * empty string from a helper means there is nothing to say, and callers test for it before adding
 * separators. Nothing is stored between calls.
 */
#include "core/VerdictWords.h"

#include "core/TimeRange.h"
#include "platform/AsciiText.h"

#include <algorithm>
#include <ctime>

// These words must agree with IconName, which names the same icons in a link's heading. The extern
// declaration in the header gives this constant external linkage; without it a const pointer would
// be private to this file.
const char* const IconLegend =
    "Icons: tick = working, red X = broken, orange bar = blocked, plus = not checkable,\n"
    "empty frame = not checked yet, hourglass = being checked";

// The views point at literals and so stay valid for good. A status not listed gives an empty view,
// which StatusWithPhrase takes as a sign to show the bare number.
std::string_view StandardPhrase(int Status) {
    switch (Status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 408:
        return "Request Timeout";
    case 410:
        return "Gone";
    case 429:
        return "Too Many Requests";
    case 451:
        return "Unavailable For Legal Reasons";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return {};
    }
}

namespace {

// Declared early because ReasonText needs it before its definition, which stands further down
// beside the tooltip helpers.
std::string ShownAddress(std::string_view Address);

std::string StatusWithPhrase(const TCheckReason& Reason) {
    std::string text = std::to_string(Reason.Status);
    // The phrase the server sent goes before the standard one. Status 404 with no phrase gives
    // "404 Not Found"; an unlisted 299 with none gives just "299".
    const std::string_view phrase =
        Reason.Phrase.empty() ? StandardPhrase(Reason.Status) : std::string_view(Reason.Phrase);
    if (!phrase.empty())
        text.append(" ").append(phrase);
    return text;
}

// A web answer whose page changed what its status would say.
std::string SignalText(const TCheckReason& Reason) {
    switch (Reason.Signal) {
    case TAnswerSignal::asRefused:
        return "blocked: the site refused an automated check (" + StatusWithPhrase(Reason) +
               "); open it to see";
    case TAnswerSignal::asChallenge:
        return "blocked: the site refused an automated check (" + StatusWithPhrase(Reason) +
               ", a browser check); open it to see";
    case TAnswerSignal::asParked:
        return "parked domain: the page offers the domain for sale";
    case TAnswerSignal::asNotFoundPage:
        return "the page says it was not found (" + StatusWithPhrase(Reason) + ")";
    case TAnswerSignal::asFrontPage:
        return "sent to the site's front page: the page itself is gone";
    case TAnswerSignal::asLoginPage:
        return "sent to the site's sign-in page (" + StatusWithPhrase(Reason) +
               "); it opens once signed in";
    case TAnswerSignal::asSoftNotFound:
        return "the site answers every missing page with this page (soft 404)";
    case TAnswerSignal::asPlaceholder:
        return "placeholder page: the site that was here is gone (" + StatusWithPhrase(Reason) +
               ")";
    case TAnswerSignal::asNone:
        break;
    }
    // Reached for asNone, which KindText does not pass on. With no default label above, a compiler
    // can warn when a new signal is left out.
    return {};
}

std::string KindText(const TCheckReason& Reason) {
    switch (Reason.Kind) {
    case TReasonKind::rkUnknown:
        return "no reason known";
    case TReasonKind::rkWebStatus:
        // The signal is tested before the status, since it is the finer finding: a 403 marked
        // asRefused reads as blocked, and a 200 marked asParked reads as a parked domain instead
        // of "200 OK".
        if (Reason.Signal != TAnswerSignal::asNone)
            return SignalText(Reason);
        // Only a status without a signal comes here, so the milder wording about a browser is kept
        // for refusals that were not marked as blocked.
        if (IsRefusedCheckStatus(Reason.Status))
            return "the site refused the check (" + StatusWithPhrase(Reason) +
                   "); it may still open in a browser";
        return StatusWithPhrase(Reason);
    case TReasonKind::rkFtpFound:
        return "the FTP server has this file or folder";
    case TReasonKind::rkFileFound:
        return "the file exists";
    case TReasonKind::rkNameNotFound:
        return "name not found";
    case TReasonKind::rkConnectionRefused:
        return "connection refused";
    case TReasonKind::rkConnectTimeout:
        return "no answer in time (while connecting)";
    case TReasonKind::rkCheckTimeout:
        return "no answer in time (the whole check took too long)";
    case TReasonKind::rkCertificate:
        // Detail is optional for this kind, so the colon is written only when something follows
        // it.
        return Reason.Detail.empty() ? "certificate refused"
                                     : "certificate refused: " + Reason.Detail;
    case TReasonKind::rkTooManyRedirects:
        return "redirection loop or too many redirections";
    case TReasonKind::rkRedirectScheme:
        // With Detail "mailto" this reads "redirected to a mailto: address, which is not
        // followed".
        return "redirected to a " + (Reason.Detail.empty() ? std::string("other") : Reason.Detail) +
               ": address, which is not followed";
    case TReasonKind::rkConnectionClosed:
        return "the connection was closed or reset";
    case TReasonKind::rkNotHttp:
        return "not an HTTP answer";
    case TReasonKind::rkFtpLoginRefused:
        return "FTP login refused";
    case TReasonKind::rkFtpNotFound:
        return "no such file or folder on the FTP server";
    case TReasonKind::rkFileMissing:
        return "no such file";
    case TReasonKind::rkFileIsFolder:
        return "names a folder, not a file";
    case TReasonKind::rkNoScheme:
        return "not checkable: the address has no file:///, ftp://, http:// or https://";
    case TReasonKind::rkSchemeInCapitals:
        // Kept only from an earlier version, which took a scheme's letter case to matter.
        return "not checked: " + Reason.Detail +
               " was written in capitals, which an earlier version passed over; check it again";
    case TReasonKind::rkBadAddress:
        return "not a web or FTP address that can be opened";
    case TReasonKind::rkOtherFailure:
        return Reason.Detail.empty() ? "the check failed" : "the check failed: " + Reason.Detail;
    case TReasonKind::rkAddressCut:
        return "the address is longer than a shortcut gives back";
    case TReasonKind::rkHostTimedOutBefore:
        return "no answer from the host, as for " + Reason.Detail + " (connect time-out)";
    case TReasonKind::rkHostNotFoundBefore:
        return "no answer from the host, as for " + Reason.Detail + " (name not resolved)";
    }
    // Catches a Kind value outside the enumeration, so that the function returns text in that case
    // too.
    return "no reason known";
}

} // namespace

std::string ReasonText(const TCheckReason& Reason) {
    std::string text = KindText(Reason);
    const auto& statuses = Reason.RedirectStatuses;
    // RedirectStatuses holds both kinds of hop in one list. Those made by the page itself are
    // counted apart, because they are worded differently.
    const auto pageHops = std::count_if(statuses.begin(), statuses.end(), IsSentOnByPage);
    // Three entries, one of them sent on by the page, leave 2 and add ", after 2 redirections"; a
    // single one takes the singular. The count cannot exceed the size, so the unsigned subtraction
    // does not wrap.
    if (const auto hops = static_cast<int>(statuses.size() - pageHops); hops > 0)
        text += ", after " + std::to_string(hops) + (hops == 1 ? " redirection" : " redirections");
    // Only the final address is named, however many times pages sent the check on.
    if (pageHops > 0)
        text += ", sent on by the page itself to " + ShownAddress(Reason.FinalUrl);
    if (Reason.Retried)
        text += " (retried once)";
    if (Reason.FetchedIssuer)
        text += " (the server left out its intermediate certificate; it was fetched from the "
                "issuer's address)";
    return text;
}

// The capital first letter suits headings; VerdictCount lowers it for use inside a sentence. An
// image that is no link state gives an empty string.
std::string VerdictWords(int Image) {
    switch (Image) {
    case imgLinkUnchecked:
        return "Not checked yet";
    case imgLinkOk:
        return "Working";
    case imgLinkBroken:
        return "Broken";
    case imgLinkUnsupported:
        return "Not checkable";
    case imgLinkChecking:
        return "Being checked";
    case imgLinkBlocked:
        return "Blocked";
    default:
        return {};
    }
}

std::string VerdictCount(int Count, int Image) {
    // For 9 and imgLinkBroken this gives "9 broken". A folder image would leave the number with a
    // trailing space, so callers pass link images.
    return std::to_string(Count) + " " + AsciiLowered(VerdictWords(Image));
}

namespace {

const char* IconName(int Image) {
    switch (Image) {
    case imgLinkOk:
        return "tick";
    case imgLinkBroken:
        return "red X";
    case imgLinkUnsupported:
        return "plus";
    case imgLinkChecking:
        return "hourglass";
    case imgLinkBlocked:
        return "orange bar";
    // Stands for imgLinkUnchecked, and for any other image not named above.
    default:
        return "empty frame";
    }
}

// A long address would make the tooltip wider than the screen: its start stands for it.
constexpr std::size_t kShownAddressLength = 100;

// An address as a line of a tooltip shows it: without control characters, a long one cut after
// its start and ended with "\u2026".
std::string ShownAddress(std::string_view Address) {
    // The first call is given the full length as its limit, so that the length tested next is that
    // of the cleaned text. An address that is long only because of removed characters is then not
    // cut.
    const std::string shown = SafeServerText(Address, Address.size());
    if (shown.size() <= kShownAddressLength)
        return shown;
    // The ellipsis comes on top of the limit, so the result can be slightly longer than
    // kShownAddressLength.
    return SafeServerText(shown, kShownAddressLength) + "\u2026";
}

} // namespace

std::string CheckTimeText(std::int64_t SecondsSince1970) {
    const auto when = static_cast<std::time_t>(SecondsSince1970);
    std::tm local{};
    // The range is tested before localtime_r runs, so a wild number from a file does not reach the
    // conversion. Zero is accepted here, unlike in DayText.
    if (!IsTimeInRange(SecondsSince1970) || !::localtime_r(&when, &local))
        return {};
    char text[32] = {};
    // strftime returns 0 when the text does not fit, and the buffer's contents are then not to be
    // used; an empty string is returned instead. The format needs about 16 characters, well within
    // the 32.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) ? text : std::string();
}

std::string DayText(std::int64_t SecondsSince1970) {
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto when = static_cast<std::time_t>(SecondsSince1970);
    std::tm local{};
    // Out of range, the year would not fit the sum below.
    if (SecondsSince1970 <= 0 || !IsTimeInRange(SecondsSince1970) || !::localtime_r(&when, &local))
        return {};
    // Month names of our own, so that the text reads the same whatever the user's locale.
    return std::to_string(local.tm_mday) + " " + months[local.tm_mon] + " " +
           std::to_string(local.tm_year + 1900);
}

std::string HistoryText(const TLinkHistoryEntry& Entry) {
    // Stays null for an outcome outside the enumeration, which the test below turns into an empty
    // result.
    const char* words = nullptr;
    switch (Entry.Outcome) {
    case TLinkOutcome::loWorking:
        words = "working";
        break;
    case TLinkOutcome::loBroken:
        words = "broken";
        break;
    case TLinkOutcome::loBlocked:
        words = "blocked";
        break;
    case TLinkOutcome::loNotCheckable:
        return {};
    }
    const std::string day = DayText(Entry.Since);
    // All three parts are needed for the sentence; a half-filled entry says nothing rather than
    // something misleading.
    if (!words || day.empty() || Entry.InARow < 1)
        return {};
    // InARow of 1 gives "(1 check)", and 4 gives "(4 checks in a row)".
    const std::string row = Entry.InARow == 1 ? std::string("1 check")
                                              : std::to_string(Entry.InARow) + " checks in a row";
    return std::string(words) + " since " + day + " (" + row + ")";
}

std::string VerdictHeading(int Image) {
    return VerdictWords(Image) + " (" + IconName(Image) + ")";
}

std::string LinkDescription(int Image, const TCheckReason* Reason,
                            std::string_view NotWrittenBecause, const TLinkHistoryEntry* History) {
    std::string tip = VerdictHeading(Image);
    // While a link is unchecked or being tested, a reason handed in belongs to an earlier check
    // and would contradict the heading, so only the heading is shown.
    if (!Reason || Image == imgLinkUnchecked || Image == imgLinkChecking)
        return tip;
    tip += "\n" + ReasonText(*Reason);
    // Only permanent redirections: the bookmark's address itself has moved.
    if (!Reason->FinalUrl.empty()) {
        tip += (Reason->AllPermanent() ? "\nMoved permanently to: " : "\nFinal address: ") +
               ShownAddress(Reason->FinalUrl);
        // The note explains why a permanent move was not taken over, so it has no place after a
        // temporary redirection.
        if (Reason->AllPermanent() && !NotWrittenBecause.empty())
            tip.append("\nNot written into the shortcut: ").append(NotWrittenBecause);
    }
    // Zero means that the time of the check is not known, and the line is left out.
    if (Reason->CheckedAt > 0)
        tip += "\nChecked " + CheckTimeText(Reason->CheckedAt);
    const std::string history = History ? HistoryText(*History) : std::string();
    // Besides skipping the blank line, this return guards the code below: history can be non-empty
    // only when History is not null, so it may be dereferenced from here on.
    if (history.empty())
        return tip;
    tip += "\n" + history;
    // For a link that fails now, the day it last worked tells how long it has been gone.
    if (History->Outcome != TLinkOutcome::loWorking && History->LastWorked > 0)
        tip += "\nLast worked " + DayText(History->LastWorked);
    return tip;
}

std::string LinkStatusLine(int Image, const TCheckReason* Reason,
                           const TLinkHistoryEntry* History) {
    // The image decides before the reason does: a link being checked shows "Being checked" even
    // when an old reason is at hand, and a folder image gives an empty line. A link of an
    // unsupported kind does show its reason.
    if (!Reason || !IsVerdictImage(Image) || Image == imgLinkUnchecked)
        return VerdictWords(Image);
    const std::string history = History ? HistoryText(*History) : std::string();
    return history.empty() ? ReasonText(*Reason) : ReasonText(*Reason) + "; " + history;
}

std::string FolderDescription(const TVerdictCounts& Counts, bool Excluded) {
    std::string tip = "Links listed below: ";
    // The order is that of the sentence, not of the image numbers, and zero counts are listed too:
    // "3 working, 1 broken, 0 blocked, 0 not checkable, 2 not checked yet". The first image gets
    // no comma, so imgLinkOk must stay at the head of the list or the test inside must change with
    // it.
    for (const int image :
         {imgLinkOk, imgLinkBroken, imgLinkBlocked, imgLinkUnsupported, imgLinkUnchecked})
        tip += (image == imgLinkOk ? "" : ", ") +
               VerdictCount(Counts[static_cast<std::size_t>(image)], image);
    // Checks under way are passing, so unlike the other counts this one appears only when it is
    // above zero.
    if (Counts[imgLinkChecking] > 0)
        tip += ", " + VerdictCount(Counts[imgLinkChecking], imgLinkChecking);
    // The choice is told in addition to the counts, since links below may still carry verdicts
    // from earlier checks.
    if (Excluded)
        tip.append("\nLinks below: ").append(ReasonExcluded);
    return tip + "\n" + IconLegend;
}

// Expects a node's ImageIndex, where a folder has imgFolderClosed; imgFolderOpen, used for
// SelectedIndex, would be read out as "link". The result is never null and points at a literal, so
// the caller does not free it.
const char* LinkImageWords(int ImageIndex) {
    switch (ImageIndex) {
    case imgLinkUnchecked:
        return "link, not checked";
    case imgLinkOk:
        return "link, working";
    case imgLinkBroken:
        return "link, broken";
    case imgLinkUnsupported:
        return "link, not checkable";
    case imgFolderClosed:
        return "folder";
    case imgLinkChecking:
        return "link, being checked";
    case imgLinkBlocked:
        return "link, blocked";
    default:
        return "link";
    }
}
