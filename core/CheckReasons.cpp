#include "core/CheckReasons.h"

#include "core/LinkImage.h"

#include <algorithm>

bool TCheckReason::AllPermanent() const {
    return !RedirectStatuses.empty() &&
           std::all_of(RedirectStatuses.begin(), RedirectStatuses.end(),
                       [](int Status) { return Status == 301 || Status == 308; });
}

std::string SafeServerText(std::string_view Text, std::size_t Limit) {
    std::string kept;
    kept.reserve(std::min(Text.size(), Limit));
    for (const char c : Text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        kept.push_back(c);
    }
    const auto first = kept.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    kept.erase(0, first);
    kept.erase(kept.find_last_not_of(' ') + 1);
    if (kept.size() > Limit) {
        std::size_t cut = Limit;
        // Back to the first byte of the character the cut falls in.
        while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80)
            --cut;
        kept.resize(cut);
        kept.erase(kept.find_last_not_of(' ') + 1);
    }
    return kept;
}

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

bool IsRefusedCheckStatus(int Status) {
    return Status == 401 || Status == 403 || Status == 429 || Status == 503;
}

namespace {

std::string StatusWithPhrase(const TCheckReason& Reason) {
    std::string text = std::to_string(Reason.Status);
    const std::string_view phrase =
        Reason.Phrase.empty() ? StandardPhrase(Reason.Status) : std::string_view(Reason.Phrase);
    if (!phrase.empty())
        text.append(" ").append(phrase);
    return text;
}

std::string KindText(const TCheckReason& Reason) {
    switch (Reason.Kind) {
    case TReasonKind::rkUnknown:
        return "no reason known";
    case TReasonKind::rkWebStatus:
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
        return Reason.Detail.empty() ? "certificate refused"
                                     : "certificate refused: " + Reason.Detail;
    case TReasonKind::rkTooManyRedirects:
        return "redirection loop or too many redirections";
    case TReasonKind::rkRedirectScheme:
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
        return "not checkable: " + Reason.Detail +
               " is written in capitals; only lower-case file:///, ftp://, http:// and https:// "
               "are checked";
    case TReasonKind::rkBadAddress:
        return "not a web or FTP address that can be opened";
    case TReasonKind::rkOtherFailure:
        return Reason.Detail.empty() ? "the check failed" : "the check failed: " + Reason.Detail;
    }
    return "no reason known";
}

} // namespace

std::string ReasonText(const TCheckReason& Reason) {
    std::string text = KindText(Reason);
    if (const int hops = Reason.Redirects(); hops > 0)
        text += ", after " + std::to_string(hops) + (hops == 1 ? " redirection" : " redirections");
    if (Reason.Retried)
        text += " (retried once)";
    return text;
}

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
    default:
        return {};
    }
}

void TCheckReasons::Record(const std::string& Key, TCheckReason Reason) {
    FEntries.insert_or_assign(Key, std::move(Reason));
}

bool TCheckReasons::Add(const std::string& Key, TCheckReason Reason) {
    // The reasons file is written in key order: a key after the last one goes to the end with
    // one comparison, so reading a whole file stays linear.
    if (FEntries.empty() || FEntries.key_comp()(FEntries.rbegin()->first, Key)) {
        FEntries.emplace_hint(FEntries.end(), Key, std::move(Reason));
        return true;
    }
    return FEntries.try_emplace(Key, std::move(Reason)).second;
}

const TCheckReason* TCheckReasons::LookUp(std::string_view Key) const {
    const auto it = FEntries.find(Key);
    return it == FEntries.end() ? nullptr : &it->second;
}

void TCheckReasons::ChangeKey(std::string_view OldKey, const std::string& NewKey) {
    const auto it = FEntries.find(OldKey);
    if (it == FEntries.end())
        return;
    auto node = FEntries.extract(it);
    FEntries.erase(NewKey);
    node.key() = NewKey;
    FEntries.insert(std::move(node));
}

void TCheckReasons::Remove(std::string_view Key) {
    if (const auto it = FEntries.find(Key); it != FEntries.end())
        FEntries.erase(it);
}
