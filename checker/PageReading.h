#pragma once

// What the start of a page says about itself, read with an HTML parser (Debian's libgumbo):
// its title, its main heading, whether it asks for a password, which outside scripts and
// frames it loads, and whether it carries a bot challenge. Nothing of the page is run or shown;
// the texts are plain text, cut short.

#include <string>
#include <string_view>
#include <vector>

// The most a check reads of a page, and the most the reader looks at.
inline constexpr std::size_t kMaxPageBytes = 64 * 1024;
// Elements nested deeper than this end the part of the page that is read. Real pages stay far
// below it; the parser's cost and stack grow with the depth, so a hostile page must not choose it.
inline constexpr int kMaxPageDepth = 256;
// The longest title or heading kept, in bytes.
inline constexpr std::size_t kMaxPageText = 1024;
// The most script and frame addresses kept.
inline constexpr std::size_t kMaxPageSources = 64;
// The longest run of text between two tags that the parser is given: no title or heading needs
// more, and the parser's time grows with every byte.
inline constexpr std::size_t kMaxTextRun = 2 * kMaxPageText;

struct TPageFacts {
    std::string Title;                    // the first title, blanks run together
    std::string Heading;                  // the first h1
    std::vector<std::string> Headings;    // h1 to h3, the first few
    bool PasswordField = false;           // an input of type password
    bool ChallengeMarkup = false;         // markup of a bot challenge (challenge form, captcha box)
    std::vector<std::string> Sources;     // addresses of scripts and frames, as written
    std::vector<std::string> FormActions; // where the page's forms send, as written
};

// What the parser is given of Html: at most kMaxPageBytes, ended before the first element that
// would lie deeper than MaxDepth, without comments, the code of scripts and styles, and inline
// SVG and MathML, each run of text cut to kMaxTextRun bytes. Tags stay as they are. The depth is judged by a light scan
// of the tags; the scan never decides what the page says, the parser does.
std::string ReducedPage(std::string_view Html, int MaxDepth = kMaxPageDepth);

// The facts of a page's start. Any bytes at all are accepted: invalid UTF-8 is replaced, and
// nothing is ever thrown for what the page holds.
TPageFacts ReadPage(std::string_view Html);

// Text made comparable: case-folded, every run of blanks one space, trimmed. Invalid UTF-8
// becomes the replacement character.
std::string FoldedText(std::string_view Text);
