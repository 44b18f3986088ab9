// The agent's side of the command pipe: the messages a request must bring,
// byte for byte, and a small bencode reader that shows what did arrive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e/HostReport.h"

namespace agent {

inline std::string BencodedText(const std::string& bytes) {
    return std::to_string(bytes.size()) + ":" + bytes;
}

// One message per selected path, in selection order; only the last one
// carries "last". Keys in bencode order: action, last, path.
inline std::vector<std::string> ExpectedMessages(uint32_t action,
                                                 const std::vector<std::wstring>& paths) {
    std::vector<std::string> messages;
    for (size_t i = 0; i < paths.size(); ++i) {
        messages.push_back("d6:actioni" + std::to_string(action) + "e" +
                           (i + 1 == paths.size() ? "4:lasti1e" : "") + "4:path" +
                           BencodedText(Utf8(paths[i])) + "e");
    }
    return messages;
}

// Reads one bencoded value at `at` into readable text; false on malformed input.
class Reader {
public:
    Reader(const std::string& bytes, const std::wstring& shortenPrefix)
        : bytes_(bytes), prefix_(shortenPrefix) {}

    bool ReadAll(std::wstring* text) { return Value(text, 0) && at_ == bytes_.size(); }

private:
    bool Value(std::wstring* text, int depth) {
        if (at_ >= bytes_.size() || depth > 16) return false;
        const char c = bytes_[at_];
        if (c == 'i') {
            const size_t end = bytes_.find('e', at_);
            if (end == std::string::npos || end == at_ + 1) return false;
            *text += Widen(bytes_.substr(at_ + 1, end - at_ - 1));
            at_ = end + 1;
            return true;
        }
        if (c >= '0' && c <= '9') {
            std::string string;
            if (!String(&string)) return false;
            std::wstring wide = Widen(string);
            if (!prefix_.empty() && wide.compare(0, prefix_.size(), prefix_) == 0) {
                wide = L"\u2026" + wide.substr(prefix_.size());
            }
            *text += L"\"" + wide + L"\"";
            return true;
        }
        if (c == 'l' || c == 'd') {
            const bool dict = c == 'd';
            *text += dict ? L"{" : L"[";
            ++at_;
            for (bool first = true; at_ < bytes_.size() && bytes_[at_] != 'e'; first = false) {
                if (!first) *text += L", ";
                if (dict) {
                    std::string key;
                    if (!String(&key)) return false;
                    *text += Widen(key) + L" ";
                }
                if (!Value(text, depth + 1)) return false;
            }
            if (at_ >= bytes_.size()) return false;
            ++at_;
            *text += dict ? L"}" : L"]";
            return true;
        }
        return false;
    }

    bool String(std::string* out) {
        const size_t colon = bytes_.find(':', at_);
        if (colon == std::string::npos || colon == at_) return false;
        uint64_t length = 0;
        for (size_t i = at_; i < colon; ++i) {
            if (bytes_[i] < '0' || bytes_[i] > '9' || length > bytes_.size()) return false;
            length = length * 10 + uint64_t(bytes_[i] - '0');
        }
        if (length > bytes_.size() - colon - 1) return false;
        *out = bytes_.substr(colon + 1, size_t(length));
        at_ = colon + 1 + size_t(length);
        return true;
    }

    const std::string& bytes_;
    std::wstring prefix_;
    size_t at_ = 0;
};

// The decoded message, paths below `prefix` shortened to "…\rest".
inline std::wstring Describe(const std::string& message, const std::wstring& prefix) {
    std::wstring text;
    if (Reader(message, prefix).ReadAll(&text)) return text;
    std::wstring raw;
    for (unsigned char c : message) {
        raw += (c >= 0x20 && c < 0x7F) ? std::wstring(1, wchar_t(c)) : Hex(c, 2);
    }
    return L"not bencoded: " + raw;
}

}  // namespace agent
