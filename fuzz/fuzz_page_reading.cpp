// A page's start, as any server may send it: the reader and the rules over it must neither
// crash nor keep more text than their caps, whatever the bytes.
#include "checker/AnswerMeaning.h"
#include "checker/PageReading.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view page(reinterpret_cast<const char*>(Data), Size);
    const TPageFacts facts = ReadPage(page);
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
    (void)MeaningOfAnswer(answer);
    return 0;
}
