#pragma once

// What the start of a page says about itself, read with libxml2's HTML parser in the charset the
// page declares: its title, its main heading, whether it asks for a password, which outside
// scripts and frames it loads, and whether it carries a bot challenge. Nothing of the page is run
// or shown; the texts are plain text, cut short.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The most a check reads of a page, and the most the reader looks at.
inline constexpr std::size_t kMaxPageBytes = 64 * 1024;
// The longest title or heading kept, in bytes.
inline constexpr std::size_t kMaxPageText = 1024;
// The most script and frame addresses kept.
inline constexpr std::size_t kMaxPageSources = 64;

struct TPageFacts {
    std::string Title;                    // the first title, blanks run together
    std::string Heading;                  // the first h1
    std::vector<std::string> Headings;    // h1 to h3, the first few
    bool PasswordField = false;           // an input of type password
    bool ChallengeMarkup = false;         // markup of a bot challenge (challenge form, captcha box)
    std::vector<std::string> Sources;     // addresses of scripts and frames, as written
    std::vector<std::string> FormActions; // where the page's forms send, as written
    std::string Refresh; // the content of the first <meta http-equiv="refresh"> of its head
    std::string Text;    // the words of its body, blanks run together, at most kMaxPageWords bytes
};

// The most of a page's words kept to tell two pages apart.
inline constexpr std::size_t kMaxPageWords = 16 * 1024;

// Where a Refresh header or <meta http-equiv="refresh"> sends the browser on its own, and after
// how many seconds: "0; url=/next", "5;URL='https://example.org/'". Nothing when the text names
// no address (a page that only reloads itself) or cannot be read; an address longer than
// MaxTarget is not taken either, since a cut one would be another address.
struct TRefresh {
    double Delay = 0;
    std::string Target; // as written, relative or not
};
std::optional<TRefresh> ReadRefresh(std::string_view Content, std::size_t MaxTarget = 4096);

// The facts of a page's start (at most kMaxPageBytes of Html), decoded as browsers decode it (see
// PageAsUtf8).
// Any bytes at all are accepted: what the charset cannot read is replaced, and nothing is ever
// thrown for what the page holds.
TPageFacts ReadPage(std::string_view Html, std::string_view ContentType = {});

// Text made comparable: case-folded, every run of blanks one space, trimmed. Invalid UTF-8
// becomes the replacement character.
std::string FoldedText(std::string_view Text);
