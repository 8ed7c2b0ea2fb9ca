#pragma once

// Outside text in the character set it declares, turned into UTF-8: pages by their Content-Type,
// byte-order mark or <meta> declaration, bookmark files by their <META> line. Only the charsets
// browsers read are taken; any other label, or none, means UTF-8. A byte sequence that is not
// valid in the charset becomes U+FFFD where it stands; the rest of the text is read as declared.

#include <cstddef>
#include <string>
#include <string_view>

// The name of the charset a label names, as browsers match labels (letter case and surrounding
// blanks ignored, common aliases); empty for a label browsers do not know.
std::string CharsetOfLabel(std::string_view Label);

// The charset label of a Content-Type value ("text/html; charset=Shift_JIS"), or empty.
std::string_view CharsetParameter(std::string_view ContentType);

// The charset label a document's first Window bytes declare in a <meta charset> or a
// <meta http-equiv="Content-Type" content="...; charset=..."> tag, or empty.
std::string_view MetaCharsetLabel(std::string_view Html, std::size_t Window = 1024);

// Bytes in Charset (a name from CharsetOfLabel; empty or unknown means UTF-8) as well-formed
// UTF-8, each invalid sequence replaced by U+FFFD.
std::string Utf8FromCharset(std::string_view Bytes, std::string_view Charset);

// A document's bytes as well-formed UTF-8. The charset is the one of its byte-order mark (which
// is dropped), else the one HeaderLabel names, else the one its <meta> declares, else UTF-8.
std::string HtmlAsUtf8(std::string_view Bytes, std::string_view HeaderLabel = {});

// A web page's bytes as well-formed UTF-8, as browsers decide its charset: its byte-order mark,
// else the charset of its Content-Type (HeaderLabel), else its <meta> within the first 1,024
// bytes. A header that names UTF-16 for bytes that cannot be UTF-16 is passed over. Text with no
// charset the decoder knows, or whose declared UTF-8 does not hold, is read as windows-1252 unless
// it is valid UTF-8 (a page cut short may end inside a character).
std::string PageAsUtf8(std::string_view Bytes, std::string_view HeaderLabel);

// True when Bytes are valid UTF-8, but for a sequence cut short at their very end.
bool IsUtf8Start(std::string_view Bytes);
