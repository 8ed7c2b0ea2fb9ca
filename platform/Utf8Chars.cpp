#include "platform/Utf8Chars.h"

namespace {

// What a lead byte asks of its character: its length (0: it leads none) and the range its second
// byte must lie in; every later byte lies in 0x80..0xBF.
struct TLead {
    std::size_t Length = 0;
    unsigned char Low = 0x80;
    unsigned char High = 0xBF;
};

TLead LeadOf(unsigned char Lead) {
    if (Lead < 0x80)
        return {1};
    if (Lead >= 0xC2 && Lead <= 0xDF)
        return {2};
    if (Lead >= 0xE0 && Lead <= 0xEF)
        return {3, static_cast<unsigned char>(Lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(Lead == 0xED ? 0x9F : 0xBF)};
    if (Lead >= 0xF0 && Lead <= 0xF4)
        return {4, static_cast<unsigned char>(Lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(Lead == 0xF4 ? 0x8F : 0xBF)};
    return {};
}

// Whether the bytes after the lead, as many as Text holds of the character, are right.
bool TrailIsRight(std::string_view Text, const TLead& Lead) {
    for (std::size_t i = 1; i < Lead.Length && i < Text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Text[i]);
        if (byte < (i == 1 ? Lead.Low : 0x80) || byte > (i == 1 ? Lead.High : 0xBF))
            return false;
    }
    return true;
}

TLead LeadOf(std::string_view Text) {
    return Text.empty() ? TLead{} : LeadOf(static_cast<unsigned char>(Text[0]));
}

} // namespace

std::size_t Utf8CharLength(std::string_view Text) {
    const TLead lead = LeadOf(Text);
    if (lead.Length == 0 || Text.size() < lead.Length || !TrailIsRight(Text, lead))
        return 0;
    return lead.Length;
}

bool IsUtf8CharCut(std::string_view Text) {
    const TLead lead = LeadOf(Text);
    return lead.Length > Text.size() && TrailIsRight(Text, lead);
}
