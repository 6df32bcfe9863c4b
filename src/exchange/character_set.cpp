#include "exchange/character_set.h"

#include <iconv.h>

#include <cerrno>

namespace tamborix {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

iconv_t handle_of(void* converter) {
    return static_cast<iconv_t>(converter);
}

// Only plain names reach iconv: a suffix such as "//IGNORE" or a path would
// change what iconv does or where it looks for its modules.
bool is_plain_set_name(std::string_view name) {
    if (name.empty() || name.size() > 40) return false;
    for (const char c : name) {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == ':';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

CharacterSetDecoder::~CharacterSetDecoder() {
    for (const auto& [name, converter] : m_converters)
        if (converter) iconv_close(handle_of(converter));
}

void* CharacterSetDecoder::converter_for(std::string_view set_name) {
    if (const auto found = m_converters.find(set_name); found != m_converters.end())
        return found->second;
    void* converter = nullptr;
    if (is_plain_set_name(set_name)) {
        const std::string name(set_name);
        const iconv_t opened = iconv_open("UTF-8", name.c_str());
        if (opened != reinterpret_cast<iconv_t>(-1)) converter = opened;
    }
    m_converters.emplace(std::string(set_name), converter);
    return converter;
}

std::optional<std::string> CharacterSetDecoder::utf8_of(std::string_view bytes,
                                                        std::string_view set_name,
                                                        InvalidBytes invalid) {
    void* converter = converter_for(set_name);
    if (!converter) return std::nullopt;
    const iconv_t cd = handle_of(converter);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial shift state

    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char buffer[4096];
    // iconv's interface takes non-const input; it does not write to it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    bool flushing = false;
    for (;;) {
        char* to = buffer;
        std::size_t to_left = sizeof buffer;
        const std::size_t done = flushing ? iconv(cd, nullptr, nullptr, &to, &to_left)
                                          : iconv(cd, &in, &in_left, &to, &to_left);
        const int error = done == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer, static_cast<std::size_t>(to - buffer));
        if (error == E2BIG) continue;
        if (error == EILSEQ || error == EINVAL) {
            // EINVAL: a character cut off by the end of the text.
            if (invalid == InvalidBytes::refuse) return std::nullopt;
            out.append(replacement);
            ++in;
            --in_left;
            continue;
        }
        if (error != 0) return std::nullopt;
        if (flushing) break;
        flushing = true;
    }
    return out;
}

}  // namespace tamborix
