/*
 * Turns bytes whose charset is declared by a byte-order mark, a header label or a <meta> tag into
 * UTF-8. HtmlAsUtf8 and PageAsUtf8 are the entry points: both look for a mark first, then resolve
 * the header label, then search the markup, and hand the resulting name to Utf8FromCharset, which
 * decodes through Qt. Labels pass through CharsetOfLabel, which yields a decoder name or an empty
 * string, and an empty string is what sends the search on to the next source. PageAsUtf8 also
 * tests the bytes against the declaration and can fall back to windows-1252. The only shared state
 * is constant tables.
 */
#include "core/TextCharsets.h"

#include "platform/AsciiText.h"
#include "platform/Utf8Chars.h"

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <array>

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f';
}

// The result is a view into the caller's text, not a copy; text of blanks alone gives an empty
// view.
std::string_view Trimmed(std::string_view Text) {
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

// Where Needle first occurs in Text at or after From, ASCII case ignored.
std::size_t FindFolded(std::string_view Text, std::string_view Needle, std::size_t From = 0) {
    // Adding on the left keeps the unsigned sizes from wrapping when Needle is longer than Text; a
    // From past the end simply finds nothing.
    for (std::size_t at = From; at + Needle.size() <= Text.size(); ++at) {
        if (StartsWithAsciiText(Text.substr(at), Needle))
            return at;
    }
    return std::string_view::npos;
}

// The labels of the charsets browsers read, with the name the decoder knows them by. A label of
// the Latin-1 family means windows-1252, as it does in every browser.
struct TLabel {
    std::string_view Label;
    std::string_view Charset;
};
// Labels here must be in lower case, because CharsetOfLabel compares them with an already lowered
// label. The table is searched before NumberedCharset, so "iso-8859-1" and "iso-8859-11" get their
// windows charsets here although the numbered rule rejects 1 and 11.
constexpr std::array kLabels{
    TLabel{"utf-8", "UTF-8"},
    TLabel{"utf8", "UTF-8"},
    TLabel{"unicode-1-1-utf-8", "UTF-8"},
    TLabel{"utf-16", "UTF-16LE"},
    TLabel{"utf-16le", "UTF-16LE"},
    TLabel{"utf-16be", "UTF-16BE"},
    TLabel{"us-ascii", "windows-1252"},
    TLabel{"ascii", "windows-1252"},
    TLabel{"iso-8859-1", "windows-1252"},
    TLabel{"iso8859-1", "windows-1252"},
    TLabel{"iso_8859-1", "windows-1252"},
    TLabel{"latin1", "windows-1252"},
    TLabel{"l1", "windows-1252"},
    TLabel{"cp819", "windows-1252"},
    TLabel{"ibm866", "IBM866"},
    TLabel{"cp866", "IBM866"},
    TLabel{"koi8-r", "KOI8-R"},
    TLabel{"koi8r", "KOI8-R"},
    TLabel{"koi8-u", "KOI8-U"},
    TLabel{"koi8-ru", "KOI8-U"},
    TLabel{"macintosh", "macintosh"},
    TLabel{"mac", "macintosh"},
    TLabel{"x-mac-roman", "macintosh"},
    TLabel{"x-mac-cyrillic", "x-mac-cyrillic"},
    TLabel{"windows-874", "windows-874"},
    TLabel{"tis-620", "windows-874"},
    TLabel{"iso-8859-11", "windows-874"},
    TLabel{"gbk", "GB18030"},
    TLabel{"gb2312", "GB18030"},
    TLabel{"gb_2312-80", "GB18030"},
    TLabel{"x-gbk", "GB18030"},
    TLabel{"chinese", "GB18030"},
    TLabel{"gb18030", "GB18030"},
    TLabel{"big5", "Big5-HKSCS"},
    TLabel{"big5-hkscs", "Big5-HKSCS"},
    TLabel{"x-x-big5", "Big5-HKSCS"},
    TLabel{"cn-big5", "Big5-HKSCS"},
    TLabel{"euc-jp", "EUC-JP"},
    TLabel{"x-euc-jp", "EUC-JP"},
    TLabel{"iso-2022-jp", "ISO-2022-JP"},
    TLabel{"csiso2022jp", "ISO-2022-JP"},
    TLabel{"shift_jis", "windows-31j"},
    TLabel{"shift-jis", "windows-31j"},
    TLabel{"sjis", "windows-31j"},
    TLabel{"x-sjis", "windows-31j"},
    TLabel{"ms_kanji", "windows-31j"},
    TLabel{"ms932", "windows-31j"},
    TLabel{"windows-31j", "windows-31j"},
    TLabel{"csshiftjis", "windows-31j"},
    TLabel{"euc-kr", "windows-949"},
    TLabel{"ks_c_5601-1987", "windows-949"},
    TLabel{"windows-949", "windows-949"},
    TLabel{"korean", "windows-949"},
};

// "iso-8859-N", "iso8859-N", "iso_8859-N" for N of 2 to 16 (not 11 or 12), "windows-125N",
// "cp125N", "x-cp125N" for N of 0 to 8.
std::string NumberedCharset(std::string_view Label) {
    for (std::string_view prefix : {"iso-8859-", "iso8859-", "iso_8859-"}) {
        if (!Label.starts_with(prefix))
            continue;
        const std::string_view number = Label.substr(prefix.size());
        int n = 0;
        // At most two digits are let through, so the sum below stays under 100. An empty or
        // non-numeric tail ends the search at once, since no other family could match this label.
        if (number.empty() || number.size() > 2 ||
            !std::all_of(number.begin(), number.end(), [](char C) { return C >= '0' && C <= '9'; }))
            return {};
        for (const char c : number)
            n = n * 10 + (c - '0');
        if (n < 2 || n > 16 || n == 11 || n == 12)
            return {};
        // The name is rebuilt from the number, not copied from the label: "iso_8859-15" gives
        // "ISO-8859-15", and "iso-8859-02" gives "ISO-8859-2".
        return "ISO-8859-" + std::to_string(n);
    }
    for (std::string_view prefix : {"windows-125", "cp125", "x-cp125"}) {
        // Exactly one character may follow the prefix, so back() is that digit: "cp1251" gives
        // "windows-1251", while "cp12510" is refused.
        if (Label.starts_with(prefix) && Label.size() == prefix.size() + 1 &&
            Label.back() >= '0' && Label.back() <= '8')
            return std::string("windows-125") + Label.back();
    }
    return {};
}

struct TBom {
    std::string_view Bytes;
    std::string_view Charset;
};
// None of these marks is the beginning of another, so their order does not matter to BomOf.
constexpr std::array kBoms{TBom{"\xEF\xBB\xBF", "UTF-8"}, TBom{"\xFF\xFE", "UTF-16LE"},
                           TBom{"\xFE\xFF", "UTF-16BE"}};

} // namespace

std::string CharsetOfLabel(std::string_view Label) {
    Label = Trimmed(Label);
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Blanks inside the quotes are trimmed as well.
    if (Label.size() >= 2 && (Label.front() == '"' || Label.front() == '\'') &&
        Label.back() == Label.front())
        Label = Trimmed(Label.substr(1, Label.size() - 2));
    // The label comes from outside text, so an overlong one is dropped before it is copied and
    // compared with the table.
    if (Label.empty() || Label.size() > 32)
        return {};
    const std::string folded = AsciiLowered(Label);
    for (const TLabel& known : kLabels) {
        if (known.Label == folded)
            return std::string(known.Charset);
    }
    return NumberedCharset(folded);
}

std::string_view CharsetParameter(std::string_view ContentType) {
    // Each "charset" not followed by an equals sign is passed over. In <meta name="charset"
    // content="text/html; charset=koi8-r"> the first hit is followed by a quote, so the second one
    // supplies "koi8-r". The first hit that has an equals sign decides, even when its value is
    // empty.
    for (std::size_t at = FindFolded(ContentType, "charset"); at != std::string_view::npos;
         at = FindFolded(ContentType, "charset", at + 1)) {
        // 7 is the length of "charset".
        std::size_t value = at + 7;
        while (value < ContentType.size() && IsBlank(ContentType[value]))
            ++value;
        if (value >= ContentType.size() || ContentType[value] != '=')
            continue;
        ++value;
        while (value < ContentType.size() && IsBlank(ContentType[value]))
            ++value;
        if (value < ContentType.size() && (ContentType[value] == '"' || ContentType[value] == '\'')) {
            const char quote = ContentType[value++];
            // A quote that is never closed, as in a tag cut off by the window, lets the value run
            // to the end of the text.
            const std::size_t end = ContentType.find(quote, value);
            return ContentType.substr(value, end == std::string_view::npos ? end : end - value);
        }
        std::size_t end = value;
        // A bare value also ends at a quote, because in an http-equiv tag the quote closing the
        // content attribute follows it directly; the slash ends it in <meta charset=utf-8/>.
        while (end < ContentType.size() && !IsBlank(ContentType[end]) && ContentType[end] != ';' &&
               ContentType[end] != '"' && ContentType[end] != '\'' && ContentType[end] != '>' &&
               ContentType[end] != '/')
            ++end;
        return ContentType.substr(value, end - value);
    }
    return {};
}

std::string_view MetaCharsetLabel(std::string_view Html, std::size_t Window) {
    // The window bounds the search and also the last tag: a tag still open at its edge is read up
    // to there. The returned label is a view into Html, so it lives no longer than the caller's
    // bytes.
    Html = Html.substr(0, Window);
    for (std::size_t at = FindFolded(Html, "<meta"); at != std::string_view::npos;
         at = FindFolded(Html, "<meta", at + 5)) {
        const std::size_t end = Html.find('>', at);
        const std::string_view tag = Html.substr(at, end == std::string_view::npos ? end : end - at);
        const std::string_view label = CharsetParameter(tag);
        // Tags without a charset, such as a viewport one, do not end the search.
        if (!label.empty())
            return label;
    }
    return {};
}

std::string Utf8FromCharset(std::string_view Bytes, std::string_view Charset) {
    const QByteArrayView bytes(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    if ((Charset.empty() || Charset == "UTF-8") && bytes.isValidUtf8())
        return std::string(Bytes); // the common case, taken as it is
    // The decoder takes a zero-terminated name, which a view does not promise, hence the copy.
    const std::string name = Charset.empty() ? std::string("UTF-8") : std::string(Charset);
    // Stateless makes a sequence left incomplete at the end an error in this call, instead of
    // being held back for a next call that never comes.
    QStringDecoder decoder(name.c_str(), QStringConverter::Flag::Stateless);
    // A name this build of Qt has no decoder for ends up as UTF-8 too, so the function always
    // returns text.
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    // Some decoders mark a sequence they cannot read with the substitute control character
    // instead of U+FFFD; a lone surrogate is no character either.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate followed by a low one is a valid pair: the index steps onto the second
        // half and the loop steps past it. D83D DE00 stays as it is, while D83D before a letter
        // becomes U+FFFD.
        const QChar c = text[i];
        if (c == QChar(0x1A))
            text[i] = QChar::ReplacementCharacter;
        else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text.toUtf8().toStdString();
}

namespace {

// The pointer leads into the constant table and is null when no mark is found. Callers need the
// entry itself to know how many bytes to drop.
const TBom* BomOf(std::string_view Bytes) {
    for (const TBom& bom : kBoms) {
        if (Bytes.starts_with(bom.Bytes))
            return &bom;
    }
    return nullptr;
}

// The charset a document's <meta> declares; empty when none the decoder knows.
std::string MetaCharset(std::string_view Bytes) {
    std::string charset = CharsetOfLabel(MetaCharsetLabel(Bytes));
    // A document that reads its own <meta> is ASCII-compatible: one that names UTF-16 there
    // cannot be, and is read as UTF-8.
    if (charset.starts_with("UTF-16"))
        charset = "UTF-8";
    return charset;
}

// UTF-16 text of a page holds markup, and so zero bytes, from its start; text with none there is
// not UTF-16, whatever its header says.
bool MayBeUtf16(std::string_view Bytes) {
    // In UTF-16LE "<" is the bytes 3C 00, so even a short piece of markup shows a zero byte.
    return Bytes.substr(0, 1024).find('\0') != std::string_view::npos;
}

} // namespace

// Unlike PageAsUtf8, this keeps to the declared charset: invalid bytes in declared or assumed
// UTF-8 become U+FFFD, with no turn to windows-1252.
std::string HtmlAsUtf8(std::string_view Bytes, std::string_view HeaderLabel) {
    if (const TBom* bom = BomOf(Bytes))
        return Utf8FromCharset(Bytes.substr(bom->Bytes.size()), bom->Charset);
    std::string charset = CharsetOfLabel(HeaderLabel);
    if (charset.empty())
        charset = MetaCharset(Bytes);
    return Utf8FromCharset(Bytes, charset);
}

bool IsUtf8Start(std::string_view Bytes) {
    while (!Bytes.empty()) {
        const std::size_t length = Utf8CharLength(Bytes);
        // Stopping at zero also keeps the loop from standing still, as removing nothing would
        // repeat it forever. Empty input counts as valid.
        if (length == 0)
            return IsUtf8CharCut(Bytes); // a character cut short at the very end is no fault
        Bytes.remove_prefix(length);
    }
    return true;
}

std::string PageAsUtf8(std::string_view Bytes, std::string_view HeaderLabel) {
    if (const TBom* bom = BomOf(Bytes))
        return Utf8FromCharset(Bytes.substr(bom->Bytes.size()), bom->Charset);
    std::string charset = CharsetOfLabel(HeaderLabel);
    // Clearing the name, rather than choosing UTF-8 here, gives the page's own <meta> its turn
    // below.
    if (charset.starts_with("UTF-16") && !MayBeUtf16(Bytes))
        charset.clear();
    if (charset.empty())
        charset = MetaCharset(Bytes);
    // This must follow the <meta> lookup, or a declared charset would be overruled. With none
    // declared, byte E9 followed by a space is not UTF-8, so the page is read as windows-1252 and
    // E9 becomes "é". A declared charset other than UTF-8 is not tested.
    if ((charset.empty() || charset == "UTF-8") && !IsUtf8Start(Bytes))
        charset = "windows-1252";
    return Utf8FromCharset(Bytes, charset);
}
