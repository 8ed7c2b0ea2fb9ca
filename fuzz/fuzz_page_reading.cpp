// A page's start, as any server may send it: the reader and the rules over it must neither
// crash nor keep more text than their caps, whatever the bytes.
#include "checker/AnswerMeaning.h"
#include "checker/PageReading.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view page(reinterpret_cast<const char*>(Data), Size);
    // The header's charset, one of a few kinds of decoder, chosen by the page's length.
    static constexpr std::string_view kContentTypes[] = {
        "", "text/html; charset=utf-8", "text/html; charset=Shift_JIS",
        "text/html;charset=windows-1251", "text/html; charset=\"iso-2022-jp\"",
        "text/html; charset=utf-16", "text/html; charset=gb18030", "text/html; charset=x-unknown"};
    const std::string_view contentType = kContentTypes[Size % std::size(kContentTypes)];
    const TPageFacts facts = ReadPage(page, contentType);
    if (facts.Title.size() > kMaxPageText || facts.Heading.size() > kMaxPageText ||
        facts.Sources.size() > kMaxPageSources || facts.FormActions.size() > kMaxPageSources) {
        std::fprintf(stderr, "fuzz check failed: a page's text went past its cap\n");
        std::abort();
    }
    TFinalAnswer answer;
    answer.Url = "http://a.example/deep/page";
    answer.FinalUrl = "http://a.example/";
    answer.Status = 200;
    answer.Redirects = 1;
    answer.Body = page;
    answer.ContentType = contentType;
    (void)MeaningOfAnswer(answer);
    return 0;
}
