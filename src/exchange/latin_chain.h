// Latin letters with marks, and the common signs around them, as ASCII,
// with ICU's own Latin-ASCII rules but without ICU's registry of
// transforms: naming any transform by its ID makes ICU first register
// every transform its data holds, which costs an import some 8 ms, while
// the rules and normalizers alone cost 2.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tamborix {

class LatinChain {
  public:
    // The chain with the given rules run before Latin-ASCII; none when
    // ICU's data does not lay Latin-ASCII out as this chain expects.
    static std::unique_ptr<LatinChain> from_icu_data(std::string_view rules_before);
    ~LatinChain();
    LatinChain(const LatinChain&) = delete;
    LatinChain& operator=(const LatinChain&) = delete;

    // The UTF-8 text through NFKC, the rules before and Latin-ASCII, when
    // its NFKC form holds only Latin, common and inherited characters:
    // text that no transform to Latin changes. Nothing for other text.
    std::optional<std::string> ascii_of(std::string_view utf8) const;

  private:
    struct Steps;
    explicit LatinChain(std::unique_ptr<Steps> steps);
    std::unique_ptr<Steps> m_steps;
};

}  // namespace tamborix
