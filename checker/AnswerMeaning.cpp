/*
 * Decides what a web server's final answer means for a bookmark: a live page, a refusal, a browser
 * check, a parked domain, a dead page or a sign-in page. JudgeAnswer reads the body into page
 * facts, SignalOfPage takes the first matching signal from status, addresses and page words, and
 * Compared confirms or withdraws it by the site's answer to an address that should not exist.
 * WantsMissingPageAnswer tells whether that comparison could change a signal, and
 * MissingPageAddress makes the address to ask for. The phrase tables are compared byte by byte, so
 * text must be folded before it meets them.
 */
#include "checker/AnswerMeaning.h"

#include <QString>
#include <QStringList>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <cctype>
#include <span>

namespace {

using TPhrases = std::span<const std::string_view>;

// A phrase counts wherever it stands, even inside a longer word, so the lists searched this way
// must hold phrases that are plain in themselves. An empty phrase would match every text.
bool ContainsAny(std::string_view Text, TPhrases Phrases) {
    return std::any_of(Phrases.begin(), Phrases.end(), [&](std::string_view Phrase) {
        return Text.find(Phrase) != std::string_view::npos;
    });
}

// The whole text must equal a phrase, which lets the lists used here hold short words such as
// "404" or "home".
bool IsOneOf(std::string_view Text, TPhrases Phrases) {
    return std::find(Phrases.begin(), Phrases.end(), Text) != Phrases.end();
}

// Titles and headings that say "not found" in a phrase that cannot mean anything else, in the
// major languages. Compared with folded text (see FoldedText).
constexpr std::string_view kNotFoundPhrases[] = {
    "page not found", "page cannot be found", "page could not be found", "page can't be found",
    "page can’t be found", "page does not exist", "page doesn't exist", "page doesn’t exist",
    "404 not found", "error 404", "404 error",
    // de, fr, es, it, pt, nl
    "seite nicht gefunden", "seite wurde nicht gefunden", "seite existiert nicht",
    "seite konnte nicht gefunden werden", "page introuvable", "page non trouvée",
    "page n'existe pas", "page n’existe pas", "est introuvable", "página no encontrada",
    "pagina no encontrada", "no se encontró la página", "la página no existe", "pagina non trovata",
    "pagina non esiste", "página não encontrada", "pagina nao encontrada", "página não existe",
    "pagina niet gevonden", "pagina bestaat niet",
    // pl, cs, sv, da, no, fi, tr
    "nie znaleziono strony", "strona nie istnieje", "strony nie znaleziono",
    "strona nie została znaleziona", "stránka nenalezena", "stránka nebyla nalezena",
    "sidan hittades inte", "siden blev ikke fundet", "siden ble ikke funnet", "sivua ei löytynyt",
    "sayfa bulunamadı", "sayfa bulunamadi",
    // ru, uk, el, ar, he, hi, vi, id
    "страница не найдена", "страница не существует", "сторінку не знайдено", "сторінка не знайдена",
    "η σελίδα δεν βρέθηκε", "الصفحة غير موجودة", "لم يتم العثور على الصفحة", "הדף לא נמצא",
    "पृष्ठ नहीं मिला", "không tìm thấy trang", "halaman tidak ditemukan",
    // ja, zh, ko
    "ページが見つかりません", "ページは見つかりません", "页面不存在", "找不到页面", "页面未找到",
    "頁面不存在", "找不到網頁", "找不到该页面", "페이지를 찾을 수 없습니다",
    "페이지를 찾을 수 없음"};

// Words that say "not found" only when they are a whole part of the title ("404 | Shop", "Not
// Found"): inside longer text ("Lost and Found", "Top 404 songs") they mean something else.
constexpr std::string_view kNotFoundParts[] = {"404",           "not found",      "file not found",
                                               "404 page",      "http 404",       "nicht gefunden",
                                               "introuvable",   "non trouvé",     "non trouvée",
                                               "no encontrado", "no encontrada",  "non trovato",
                                               "non trovata",   "não encontrado", "não encontrada",
                                               "niet gevonden", "nie znaleziono", "не найдено",
                                               "не найдена",    "見つかりません", "未找到",
                                               "찾을 수 없음",  "bulunamadı"};

// What a parking or for-sale page says of its domain.
constexpr std::string_view kForSalePhrases[] = {"domain is for sale",
                                                "domain may be for sale",
                                                "domain name is for sale",
                                                "domain name may be for sale",
                                                "domain for sale",
                                                "domain is parked",
                                                "domain has been parked",
                                                "parked domain",
                                                "domain parked",
                                                "buy this domain",
                                                "this domain is available for purchase",
                                                "domain name is available for purchase",
                                                "parked free, courtesy of",
                                                "diese domain steht zum verkauf",
                                                "domain steht zum verkauf",
                                                "diese domain kaufen",
                                                "ce domaine est à vendre",
                                                "nom de domaine est à vendre",
                                                "este dominio está en venta",
                                                "este dominio está a la venta",
                                                "dominio en venta",
                                                "questo dominio è in vendita",
                                                "dit domein is te koop",
                                                "este domínio está à venda",
                                                "domena na sprzedaż",
                                                "домен продается",
                                                "домен продаётся",
                                                "このドメインは販売中"};

// "example.com is for sale": the words that offer a domain named beside them.
constexpr std::string_view kForSaleWords[] = {"for sale", "zu verkaufen", "zum verkauf",
                                              "à vendre", "en venta",     "a la venta",
                                              "te koop",  "in vendita",   "à venda"};

// What a registrar, a hosting company or a resolver puts where a site used to be, in a title or a
// heading. Few and plain: a live page that speaks of them is told apart by the site's answer for
// a missing page.
constexpr std::string_view kPlaceholderPhrases[] = {
    "this domain has expired",        "this domain name has expired",
    "domain name has expired",        "domain is pending deletion",
    "domain is pending renewal",      "this account has been suspended",
    "account has been suspended",     "hosting account is suspended",
    "we can't find this site",        "we can’t find this site",
    "could not find a website at"};
// Titles that are the whole of a placeholder's: a bare web server's own welcome page, or a
// one-line notice.
constexpr std::string_view kPlaceholderTitles[] = {
    "welcome to nginx!",
    "it works!",
    "apache2 ubuntu default page: it works",
    "apache2 debian default page: it works",
    "test page for the apache http server",
    "test page for the nginx http server",
    "iis windows server",
    "account suspended",
    "domain expired",
    "domain has expired"};

// Services that fill parked domains with their pages, and markets that sell domains.
constexpr std::string_view kParkingHosts[] = {"sedoparking.com", "parkingcrew.net", "bodis.com",
                                              "parklogic.com",   "dsparking.com",   "above.com"};
// Looked at only when a redirect led to another site, so a bookmark of a page on one of these
// markets is not taken for a parked domain by its host alone.
constexpr std::string_view kDomainMarkets[] = {
    "hugedomains.com", "dan.com",          "afternic.com",    "sedo.com",      "buydomains.com",
    "undeveloped.com", "domainmarket.com", "brandbucket.com", "squadhelp.com", "efty.com"};

// Titles of browser checks, and the markers their scripts and frames carry.
constexpr std::string_view kChallengeTitles[] = {
    "just a moment", "checking your browser",   "attention required! | cloudflare",
    "ddos-guard",    "verifying you are human", "one more step"};
// Searched for inside folded source addresses, so entries must be in lower case; some are hosts
// and some are pieces of a path.
constexpr std::string_view kChallengeSources[] = {"/cdn-cgi/challenge-platform/",
                                                  "challenges.cloudflare.com",
                                                  "captcha-delivery.com",
                                                  "hcaptcha.com",
                                                  "/recaptcha/",
                                                  "_incapsula_resource"};

// Path parts that name a sign-in page, without their extension.
constexpr std::string_view kSignInParts[] = {
    "login",     "log-in",   "log_in",       "logon",     "signin",    "sign-in", "sign_in",
    "sso",       "auth",     "authenticate", "authorize", "oauth",     "oauth2",  "servicelogin",
    "userlogin", "anmelden", "connexion",    "inloggen",  "logowanie", "accedi"};

// Names a front page goes by besides "/" (without their extension).
constexpr std::string_view kFrontPageNames[] = {"index", "default", "home",
                                                "start", "welcome", "main"};
// The empty entry lets a bare name pass: "home" splits into the stem "home" and an empty
// extension.
constexpr std::string_view kPageExtensions[] = {"",    "html", "htm",  "shtml", "xhtml",
                                                "php", "asp",  "aspx", "jsp",   "cfm"};

std::string Folded(const QString& Text) {
    return Text.toCaseFolded().toStdString();
}

// Tolerant mode lets Qt mend common slips, such as a blank in the address, instead of refusing it.
// The result can still be invalid or lack a host, which callers check where it matters.
QUrl ParsedUrl(std::string_view Address) {
    return QUrl(QString::fromUtf8(Address.data(), static_cast<qsizetype>(Address.size())),
                QUrl::TolerantMode);
}

bool IsOnHost(std::string_view Host, std::string_view Domain) {
    return Host == Domain || (Host.size() > Domain.size() && Host.ends_with(Domain) &&
                              Host[Host.size() - Domain.size() - 1] == '.');
}

bool IsOnAnyHost(std::string_view Host, TPhrases Domains) {
    return std::any_of(Domains.begin(), Domains.end(),
                       [&](std::string_view Domain) { return IsOnHost(Host, Domain); });
}

// The parts of a path between its slashes, empty ones left out, folded.
std::vector<std::string> PathParts(const QUrl& Url) {
    // The path is decoded before it is split, so "/Log%69n/" gives the one part "login" and
    // matches the same table entries as the plain spelling.
    std::vector<std::string> parts;
    for (const QString& part : Url.path(QUrl::FullyDecoded).split('/', Qt::SkipEmptyParts))
        parts.push_back(Folded(part));
    return parts;
}

// A part of a path without its extension; the extension is kept apart.
std::pair<std::string_view, std::string_view> StemAndExtension(std::string_view Part) {
    // The last dot counts: "index.de.html" gives "index.de" and "html", and so is no front page
    // name. Both results are views into Part and must not outlive it.
    const auto dot = Part.rfind('.');
    if (dot == std::string_view::npos)
        return {Part, {}};
    return {Part.substr(0, dot), Part.substr(dot + 1)};
}

bool IsFrontPageName(std::string_view Part) {
    const auto [stem, extension] = StemAndExtension(Part);
    return IsOneOf(stem, kFrontPageNames) && IsOneOf(extension, kPageExtensions);
}

// "en", "de-de", "pt_br", "zh-hans": the folder of one language's pages.
bool IsLocalePart(std::string_view Part) {
    const auto lettersAndDigits = [](std::string_view Text) {
        return std::all_of(Text.begin(), Text.end(),
                           [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    };
    // The size test comes first because the next two read Part[0] and Part[1]. The casts to
    // unsigned char keep isalpha defined for bytes of 0x80 and above.
    if (Part.size() < 2 || !std::isalpha(static_cast<unsigned char>(Part[0])) ||
        !std::isalpha(static_cast<unsigned char>(Part[1])))
        return false;
    if (Part.size() == 2)
        return true;
    // Two to four letters or digits may follow the separator: "de-de" has 5 characters and
    // "zh-hans" 7, both accepted, while "pt-b" with 4 is not.
    return (Part[2] == '-' || Part[2] == '_') && Part.size() >= 5 && Part.size() <= 7 &&
           lettersAndDigits(Part.substr(3));
}

// A front page, named or not: "/", "/index.html", "/home", "/en/", "/en/index.html".
bool IsFrontPagePath(const std::vector<std::string>& Parts) {
    // With two parts the order matters: "/en/index.html" is a front page, "/index.html/en" and
    // "/about/home" are not. Deeper paths are taken for pages of their own.
    switch (Parts.size()) {
    case 0:
        return true;
    case 1:
        return IsFrontPageName(Parts[0]) || IsLocalePart(Parts[0]);
    case 2:
        return IsLocalePart(Parts[0]) && IsFrontPageName(Parts[1]);
    default:
        return false;
    }
}

// A colon can only come from an IPv6 address, as host names arrive here without their port. An
// empty host also yields true, since all_of holds for no characters; callers sort out empty hosts
// before they ask.
bool IsIpAddress(std::string_view Host) {
    return Host.find(':') != std::string_view::npos ||
           std::all_of(Host.begin(), Host.end(), [](char c) {
               return c == '.' || std::isdigit(static_cast<unsigned char>(c));
           });
}

// The last two labels of a host name: the part of it a site is known by, near enough.
std::string_view SiteOf(std::string_view Host) {
    // For "shop.example.com" the last dot is at 12 and the one before at 4, which leaves
    // "example.com"; "example.com" has no second dot and comes back whole. A dot at 0 is turned
    // away early because last - 1 would wrap around.
    const auto last = Host.rfind('.');
    if (last == std::string_view::npos || last == 0)
        return Host;
    const auto before = Host.rfind('.', last - 1);
    return before == std::string_view::npos ? Host : Host.substr(before + 1);
}

std::string_view WithoutWww(std::string_view Host) {
    return Host.starts_with("www.") ? Host.substr(4) : Host;
}

// A title's parts between the separators sites put between page name and site name.
std::vector<std::string> TitleParts(const std::string& Folded) {
    QString text = QString::fromStdString(Folded);
    // A hyphen separates only with blanks on both sides, so "e-mail" stays in one piece. The other
    // separators split wherever they stand.
    text.replace(" - ", "|");
    std::vector<std::string> parts;
    static const QString separators = QStringLiteral("|–—·»«:/•");
    QString part;
    // Ends the current part, stripping blanks and then punctuation at its edges: "shop - not
    // found!" yields "shop" and "not found", which can then equal a table entry. Empty parts are
    // stored as well.
    const auto keep = [&] {
        const QString trimmed = part.trimmed();
        qsizetype from = 0;
        qsizetype to = trimmed.size();
        static const QString edges = QStringLiteral(".!?;,'\"()[]{}¡¿*");
        while (from < to && edges.contains(trimmed[from]))
            ++from;
        while (to > from && edges.contains(trimmed[to - 1]))
            --to;
        parts.push_back(trimmed.mid(from, to - from).trimmed().toStdString());
        part.clear();
    };
    for (const QChar c : text) {
        if (separators.contains(c))
            keep();
        else
            part += c;
    }
    // The last part has no separator after it and is stored here. This call also means the result
    // holds at least one part even for an empty title, which IsPlaceholderPage relies on when it
    // takes the first.
    keep();
    return parts;
}

// True when the bookmark's path or query speaks of 404 or "not found" itself.
bool MentionsNotFound(std::string_view Url) {
    const QUrl url = ParsedUrl(Url);
    // Decoding turns "not%20found" into "not found", so it matches the last entry below. The "?"
    // keeps a path ending in "40" and a query starting with "4" from reading as "404". The host is
    // left out and does not count as a mention.
    const std::string folded = FoldedText(
        (url.path(QUrl::FullyDecoded) + "?" + url.query(QUrl::FullyDecoded)).toStdString());
    static constexpr std::string_view kMentions[] = {"404", "not-found", "notfound", "not_found",
                                                     "not found"};
    return ContainsAny(folded, kMentions);
}

// A form's action may be relative, so it is resolved against the address the page finally came
// from: "login" on a page in "/account/" becomes "/account/login". The path is handed on encoded
// because IsSignInPath does the decoding.
bool HasSignInForm(const TPageFacts& Page, std::string_view FinalUrl) {
    const QUrl base = ParsedUrl(FinalUrl);
    return std::any_of(Page.FormActions.begin(), Page.FormActions.end(), [&](const auto& Action) {
        const QUrl target = base.resolved(ParsedUrl(Action));
        return IsSignInPath(target.path(QUrl::FullyEncoded).toStdString());
    });
}

} // namespace

// The fully encoded host is in its ASCII form, so an international name compares equal whether the
// address spelled it in its own letters or in Punycode. Empty when the address has no host.
std::string HostOf(std::string_view Address) {
    return Folded(ParsedUrl(Address).host(QUrl::FullyEncoded));
}

std::string SiteKeyOf(std::string_view Address) {
    const QUrl url = ParsedUrl(Address);
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QStringLiteral("https") ? 443 : 80);
    return scheme.toStdString() + "://" + HostOf(Address) + ":" + std::to_string(port);
}

bool IsRefusingStatus(long Status) {
    // These come first because 401 and 403 lie inside the standard range below, which would
    // otherwise rule them out.
    if (Status == 401 || Status == 403 || Status == 429)
        return true;
    if (Status >= 600 && Status <= 999)
        return true;
    // The 4xx statuses that a standard defines; the others are a site's own refusals.
    const bool standard = (Status >= 400 && Status <= 418) || (Status >= 421 && Status <= 426) ||
                          Status == 428 || Status == 431 || Status == 451;
    // So 420 and 444 count as refusals, while 404 and 410 do not and keep their plain meaning. The
    // 5xx statuses are not refusals here either; SignalOfPage looks at 503 by itself.
    return Status >= 400 && Status <= 499 && !standard;
}

// An answer that names no type is given the benefit of the doubt and read as a page. Comparing
// only the start lets parameters follow, as in "text/html; charset=utf-8".
bool IsPageContentType(std::string_view ContentType) {
    const std::string type = FoldedText(ContentType);
    return type.empty() || type.starts_with("text/html") ||
           type.starts_with("application/xhtml+xml");
}

// The pages of 403 and 503 are wanted too, since SignalOfPage looks in them for the marks that
// tell a browser check from a plain refusal or an overloaded server.
bool IsPageWorthReading(long Status) {
    return (Status >= 200 && Status <= 299) || Status == 403 || Status == 503;
}

// Unmistakable phrases are looked for in the whole text first; only then is it split, and the
// short words must fill a part. "Shop: Not Found" passes through its second part, "not found".
bool SaysNotFound(std::string_view TitleOrHeading) {
    const std::string text = FoldedText(TitleOrHeading);
    if (text.empty())
        return false;
    if (ContainsAny(text, kNotFoundPhrases))
        return true;
    const auto parts = TitleParts(text);
    return std::any_of(parts.begin(), parts.end(),
                       [](const std::string& Part) { return IsOneOf(Part, kNotFoundParts); });
}

// Title and headings are judged one at a time, so a domain in one and "for sale" in another do not
// add up to an offer. Host is expected folded, as HostOf returns it.
bool OffersDomainForSale(const TPageFacts& Page, std::string_view Host) {
    const std::string domain(WithoutWww(Host));
    std::vector<std::string> texts{FoldedText(Page.Title)};
    for (const auto& heading : Page.Headings)
        texts.push_back(FoldedText(heading));
    for (const auto& text : texts) {
        if (ContainsAny(text, kForSalePhrases))
            return true;
        // On example.com the text "example.com for sale" is an offer, "bikes for sale" is not. An
        // empty domain must be kept out because find would report it in every text.
        if (!domain.empty() && !IsIpAddress(domain) && text.find(domain) != std::string::npos &&
            ContainsAny(text, kForSaleWords))
            return true;
    }
    // The words may give nothing away while the page still loads its content from a parking
    // service. A relative source has no host and can match only by the path piece.
    return std::any_of(Page.Sources.begin(), Page.Sources.end(), [](const std::string& Source) {
        return IsOnAnyHost(HostOf(Source), kParkingHosts) ||
               FoldedText(Source).find("/parking-lander/") != std::string::npos;
    });
}

// Either sign is enough when the status already speaks of trouble. On a successful answer
// StrongOnly asks for both, because a working page may carry a captcha in one of its forms. Titles
// are compared by their start, so "Just a moment..." matches.
bool IsChallengePage(const TPageFacts& Page, bool StrongOnly) {
    const std::string title = FoldedText(Page.Title);
    const bool challengeTitle =
        std::any_of(std::begin(kChallengeTitles), std::end(kChallengeTitles),
                    [&](std::string_view Phrase) { return title.starts_with(Phrase); });
    const bool challengeMarkup =
        Page.ChallengeMarkup ||
        std::any_of(Page.Sources.begin(), Page.Sources.end(), [](const std::string& Source) {
            return ContainsAny(FoldedText(Source), kChallengeSources);
        });
    return StrongOnly ? challengeTitle && challengeMarkup : challengeTitle || challengeMarkup;
}

// Path must be percent-encoded, as fromEncoded expects. One matching part anywhere is enough, with
// its extension ignored: "/account/login.php" is a sign-in path, "/blog/author" is not, since
// "author" is not the whole word "auth".
bool IsSignInPath(std::string_view Path) {
    const QUrl url =
        QUrl::fromEncoded(QByteArray(Path.data(), static_cast<qsizetype>(Path.size())));
    for (const std::string& part : PathParts(url)) {
        if (IsOneOf(StemAndExtension(part).first, kSignInParts))
            return true;
    }
    return false;
}

bool IsSentToFrontPage(std::string_view Url, std::string_view FinalUrl) {
    const QUrl bookmark = ParsedUrl(Url);
    const QUrl final = ParsedUrl(FinalUrl);
    if (!bookmark.isValid() || !final.isValid() || final.host().isEmpty())
        return false;
    // Only the bare root counts as the target; a final address with a query, or with a named page
    // such as "/en/", does not. The bookmark must have led deeper: "/old/page.html" sent to "/" is
    // a hit, "/index.html" sent to "/" is not.
    const bool finalIsRoot = PathParts(final).empty() && final.query(QUrl::FullyEncoded).isEmpty();
    return finalIsRoot && !IsFrontPagePath(PathParts(bookmark));
}

bool IsSameSite(std::string_view Url, std::string_view FinalUrl) {
    const std::string from = HostOf(Url);
    const std::string to = HostOf(FinalUrl);
    if (from.empty() || to.empty())
        return false;
    if (WithoutWww(from) == WithoutWww(to))
        return true;
    return !IsIpAddress(from) && !IsIpAddress(to) && SiteOf(from) == SiteOf(to);
}

namespace {

// What the page of an answer shows beyond its status, before any comparison.
TAnswerSignal SignalOfPage(const TFinalAnswer& Answer, const TPageFacts& page) {
    const bool challengeHeader = FoldedText(Answer.Mitigated) == "challenge";
    const long status = Answer.Status;
    if (IsRefusingStatus(status))
        return challengeHeader || IsChallengePage(page, false) ? TAnswerSignal::asChallenge
                                                               : TAnswerSignal::asRefused;
    // A 503 without the marks of a browser check gets no signal, so it is reported as unreachable
    // but not as blocked.
    if (status == 503)
        return challengeHeader || IsChallengePage(page, false) ? TAnswerSignal::asChallenge
                                                               : TAnswerSignal::asNone;
    // From here on the page is looked at only for a 2xx answer. A 404 or 500 needs no signal, as
    // JudgeAnswer already takes it for unreachable by its status.
    if (status < 200 || status > 299)
        return TAnswerSignal::asNone;
    if (challengeHeader || IsChallengePage(page, true))
        return TAnswerSignal::asChallenge;

    const bool redirected = Answer.Redirects > 0;
    const std::string host = HostOf(Answer.FinalUrl);
    const bool sameSite = IsSameSite(Answer.Url, Answer.FinalUrl);
    // The order of the checks decides when several would fit. A parked page is named as such even
    // if its title also says "not found".
    if (OffersDomainForSale(page, host) ||
        (redirected && !sameSite && IsOnAnyHost(host, kDomainMarkets)))
        return TAnswerSignal::asParked;
    // A bookmark of a page about the number 404 or about "not found" is not a dead page.
    if (!MentionsNotFound(Answer.Url) && (SaysNotFound(page.Title) || SaysNotFound(page.Heading)))
        return TAnswerSignal::asNotFoundPage;
    if (IsPlaceholderPage(page))
        return TAnswerSignal::asPlaceholder;
    // A redirect is required, so a bookmark of the sign-in page itself gets no such signal. It
    // must stay on the same site, and one of three hints will do: the address, a password field or
    // a form's target.
    if (redirected && sameSite &&
        (IsSignInPath(ParsedUrl(Answer.FinalUrl).path(QUrl::FullyEncoded).toStdString()) ||
         page.PasswordField || HasSignInForm(page, Answer.FinalUrl)))
        return TAnswerSignal::asLoginPage;
    // Tested after the sign-in check, so a site that sends visitors to a root page with a password
    // field is reported as asking for a login, not as having dropped the page.
    if (redirected && IsSentToFrontPage(Answer.Url, Answer.FinalUrl))
        return TAnswerSignal::asFrontPage;
    return TAnswerSignal::asNone;
}

// These two signals rest on the wording of the page alone, which is why Compared may withdraw
// them; parked and front-page signals survive a real 404.
bool IsWordSignal(TAnswerSignal Signal) {
    return Signal == TAnswerSignal::asNotFoundPage || Signal == TAnswerSignal::asPlaceholder;
}

bool IsReal404(long Status) {
    return Status == 404 || Status == 410;
}

// The signal once the site's answer for a missing page is known. A real "not found" for nonsense
// shows that the site tells missing pages apart: a page it answers differently exists, whatever
// its words say. The same page for nonsense and for the bookmark, with a dead page's signal, is
// the site's answer for every missing page. The same page with no such signal (one page shell
// for every path) says nothing.
TAnswerSignal Compared(TAnswerSignal Signal, const TFinalAnswer& Answer, const TPageFacts& Page) {
    // Without a comparison, or with one that brought no status, the first signal stands. The same
    // goes for a bookmark whose own answer is not 2xx.
    const TMissingPageAnswer* missing = Answer.Missing;
    if (!missing || missing->Status == 0 || Answer.Status < 200 || Answer.Status > 299)
        return Signal;
    const bool same = IsSamePage(Answer.Url, Answer.FinalUrl, Page, missing->Url,
                                 missing->FinalUrl, missing->Page);
    // Say nonsense gets a 404 and the bookmark a 200 titled "404 | Shop" with other text: the page
    // exists, and the signal is dropped. If both show the same page, the signal stays.
    if (IsReal404(missing->Status) && IsWordSignal(Signal) && !same)
        return TAnswerSignal::asNone;
    const bool deadSignal = IsWordSignal(Signal) || Signal == TAnswerSignal::asParked ||
                            Signal == TAnswerSignal::asFrontPage;
    // When the bookmark and the nonsense address are both redirected to the root, they share a
    // final address and count as the same page, so a front-page signal becomes asSoftNotFound.
    if (missing->Status >= 200 && missing->Status <= 299 && same && deadSignal)
        return TAnswerSignal::asSoftNotFound;
    return Signal;
}

// The words of a text, folded, less those of the paths given.
std::vector<QString> WordsOf(const std::string& Text, const std::vector<QString>& Left) {
    // Splitting at whatever is neither letter nor digit makes punctuation and spacing irrelevant
    // to the comparison. Words found in Left are dropped, since a page that quotes the requested
    // address would otherwise differ from its twin.
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}]+"));
    std::vector<QString> words;
    for (const QString& word :
         QString::fromStdString(FoldedText(Text)).split(nonWord, Qt::SkipEmptyParts)) {
        if (std::find(Left.begin(), Left.end(), word) == Left.end())
            words.push_back(word);
    }
    // set_intersection in IsSamePage needs sorted input. Repeated words are kept, so how often a
    // word occurs counts too.
    std::sort(words.begin(), words.end());
    return words;
}

// "/Shop/red-shoes.html" gives "shop", "red", "shoes" and "html". The list stays unsorted, as
// WordsOf only searches it from end to end.
std::vector<QString> PathWords(std::string_view Url) {
    static const QRegularExpression nonWord(QStringLiteral("[^\\p{L}\\p{N}]+"));
    std::vector<QString> words;
    for (const QString& word : ParsedUrl(Url).path(QUrl::FullyDecoded).toCaseFolded().split(
             nonWord, Qt::SkipEmptyParts))
        words.push_back(word);
    return words;
}

} // namespace

TAnswerOutcome JudgeAnswer(const TFinalAnswer& Answer) {
    // For an image, a PDF or an empty body the facts stay at their defaults; signals drawn from
    // the status or the addresses alone, such as a redirect to the front page, are still found.
    const TPageFacts page = IsPageContentType(Answer.ContentType) && !Answer.Body.empty()
                                ? ReadPage(Answer.Body, Answer.ContentType)
                                : TPageFacts{};
    TAnswerOutcome outcome;
    outcome.Signal = Compared(SignalOfPage(Answer, page), Answer, page);
    outcome.Reachable = Answer.Status >= 200 && Answer.Status <= 399;
    // The signal overrides what the status suggested: a 200 with a parked page is unreachable. A
    // refusal is also marked Blocked, as it says nothing of whether the page exists. A new signal
    // without a case here would leave the outcome to the status.
    switch (outcome.Signal) {
    case TAnswerSignal::asRefused:
    case TAnswerSignal::asChallenge:
        outcome.Reachable = false;
        outcome.Blocked = true;
        break;
    case TAnswerSignal::asParked:
    case TAnswerSignal::asNotFoundPage:
    case TAnswerSignal::asFrontPage:
    case TAnswerSignal::asSoftNotFound:
    case TAnswerSignal::asPlaceholder:
        outcome.Reachable = false;
        break;
    case TAnswerSignal::asLoginPage:
        outcome.Reachable = true;
        break;
    case TAnswerSignal::asNone:
        break;
    }
    return outcome;
}

TAnswerSignal MeaningOfAnswer(const TFinalAnswer& Answer) {
    return JudgeAnswer(Answer).Signal;
}

bool WantsMissingPageAnswer(TAnswerSignal Signal, std::string_view Url) {
    // The same signals that Compared can change; the two lists must be kept in step, or a request
    // is wasted or a comparison never made.
    const bool comparable = IsWordSignal(Signal) || Signal == TAnswerSignal::asParked ||
                            Signal == TAnswerSignal::asFrontPage;
    const QUrl url = ParsedUrl(Url);
    // A front page has no use for the comparison unless a query picks out a page of its own, as in
    // "/?p=12".
    return comparable && url.isValid() && !url.host().isEmpty() &&
           !(IsFrontPagePath(PathParts(url)) && url.query().isEmpty());
}

// Keeps the folder and the extension, because a site may answer differently for each:
// "/shop/item.php?id=3" becomes "/shop/", then "mw" and 18 characters, then ".php". Empty when Url
// is invalid or has no host.
std::string MissingPageAddress(std::string_view Url, unsigned Seed) {
    QUrl url = ParsedUrl(Url);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString path = url.path(QUrl::FullyDecoded);
    const qsizetype slash = path.lastIndexOf('/');
    const QString folder = slash < 0 ? QStringLiteral("/") : path.left(slash + 1);
    const QString last = path.mid(slash + 1);
    const qsizetype dot = last.lastIndexOf('.');
    // A dot at the very start of the last part begins a name, not an extension. A path ending in
    // "/" has an empty last part and so gets none.
    const QString extension = dot > 0 ? last.mid(dot) : QString();
    // Letters and digits no site names a page by; the seed only varies them.
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Unsigned arithmetic wraps without harm, and the same Seed gives the same name again.
    unsigned state = Seed * 2654435761u + 0x9E3779B9u;
    QString name = QStringLiteral("mw");
    for (int i = 0; i < 18; ++i) {
        state = state * 1103515245u + 12345u;
        // The upper bits are used because the low bits of such a generator repeat after a short
        // cycle.
        name += QLatin1Char(kAlphabet[(state >> 16) % 36]);
    }
    // The path was taken decoded above, so it is set in decoded mode; Qt then encodes a literal
    // percent sign again.
    url.setPath(folder + name + extension, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url.toString(QUrl::FullyEncoded).toStdString();
}

bool IsSamePage(std::string_view Url, std::string_view FinalUrl, const TPageFacts& Page,
                std::string_view OtherUrl, std::string_view OtherFinalUrl,
                const TPageFacts& OtherPage) {
    // One final address means one page, whatever its text says. Two empty addresses prove nothing
    // and go on to the comparison of title and text.
    if (!FinalUrl.empty() && FinalUrl == OtherFinalUrl)
        return true;
    if (FoldedText(Page.Title) != FoldedText(OtherPage.Title))
        return false;
    // The words of both addresses are removed from both texts, so that pages differing only in the
    // path they quote come out equal.
    std::vector<QString> paths = PathWords(Url);
    for (QString& word : PathWords(OtherUrl))
        paths.push_back(std::move(word));
    const std::vector<QString> words = WordsOf(Page.Text, paths);
    const std::vector<QString> others = WordsOf(OtherPage.Text, paths);
    std::vector<QString> common;
    std::set_intersection(words.begin(), words.end(), others.begin(), others.end(),
                          std::back_inserter(common));
    const std::size_t most = std::max(words.size(), others.size());
    // "Nearly": a date, a request number or a suggestion or two may differ.
    return most == 0 || common.size() * 10 >= most * 9;
}

bool IsPlaceholderPage(const TPageFacts& Page) {
    std::vector<std::string> texts{FoldedText(Page.Title)};
    for (const auto& heading : Page.Headings)
        texts.push_back(FoldedText(heading));
    // The title was stored first, so texts.front() is the title. It is tried both by its first
    // part, for "Account suspended | Host", and whole, because splitting strips the "!" from "it
    // works!" and cuts the Apache titles at their colon.
    return std::any_of(texts.begin(), texts.end(), [](const std::string& Text) {
        return ContainsAny(Text, kPlaceholderPhrases);
    }) || IsOneOf(TitleParts(texts.front()).front(), kPlaceholderTitles) ||
           IsOneOf(texts.front(), kPlaceholderTitles);
}
