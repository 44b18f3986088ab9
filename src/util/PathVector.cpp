/*
 * Splits paths into components and takes cloud paths apart. PathVector::Parse picks the path's
 * form and its separator, stores the prefix as the first component and leaves the rest to
 * TokenVector::Split. Cloud paths go through ParseCloudPath instead, whose pieces Prefix puts
 * together again.
 */
#include "util/PathVector.h"

#include <cwchar>

namespace {

// Texts are read up to their first NUL, as the platform reads them.
size_t TextLength(const std::wstring& text) { return std::wcslen(text.c_str()); }

bool StartsWith(const std::wstring& text, size_t length, const wchar_t* prefix) {
    size_t n = std::wcslen(prefix);
    return length >= n && text.compare(0, n, prefix) == 0;
}

}  // namespace

TokenVector::TokenVector(const std::wstring& text, wchar_t separator) : separator(separator) {
    // A virtual call cannot reach a derived Parse during this constructor, which is why PathVector
    // uses the protected one and calls its own Parse.
    TokenVector::Parse(text);
}

void TokenVector::Parse(const std::wstring& text) {
    clear();
    Split(text, 0);
}

void TokenVector::Split(const std::wstring& text, size_t start) {
    const size_t end = TextLength(text);
    size_t begin = start;
    while (begin < end) {
        size_t stop = text.find(separator, begin);
        // The search runs over the whole string, so a separator behind the first NUL is cut back
        // to `end`.
        if (stop == std::wstring::npos || stop > end) stop = end;
        // Empty pieces are dropped: "a//b" split at '/' gives "a" and "b".
        if (stop > begin) push_back(text.substr(begin, stop - begin));
        begin = stop + 1;
    }
}

std::wstring TokenVector::Join(wchar_t joinSeparator, size_t count) const {
    std::wstring result;
    result.reserve(256);
    const size_t n = (count == 0 || count > size()) ? size() : count;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) result += joinSeparator;
        result += (*this)[i];
    }
    return result;
}

PathVector::PathVector(const std::wstring& path) : TokenVector(L'\\') { Parse(path); }

void PathVector::Parse(const std::wstring& text) {
    clear();
    // Set again on each parse, because an earlier cloud path may have left '/' here.
    separator = L'\\';
    const size_t length = TextLength(text);
    if (length == 0) return;

    if (IsCloudPath(text)) {
        separator = L'/';
        CloudPath cloud = ParseCloudPath(text);
        push_back(cloud.Prefix());
        insert(end(), cloud.remainderTokens.begin(), cloud.remainderTokens.end());
        return;
    }

    // Must come before the plain UNC test, which these prefixes would match as well. "\\?\C:\dir"
    // gives "\\?\C:" and "dir"; "\\?\UNC\srv\pub" gives "\\?\UNC", "srv" and "pub".
    if (length >= 6 && StartsWith(text, length, L"\\\\?\\")) {
        if (text[5] == L':') {
            // \\?\X: stays whole; the character behind it is skipped unseen.
            push_back(text.substr(0, 6));
            Split(text, 7);
        } else if (length > 9 && StartsWith(text, length, L"\\\\?\\UNC\\")) {
            push_back(text.substr(0, 7));
            Split(text, 8);
        }
        // Volume and device names, and too short extended UNC paths, give nothing.
        return;
    }

    if (length >= 3 && text[0] == L'\\' && text[1] == L'\\') {
        // The single '\' and the separator behind it make the two leading backslashes.
        push_back(L"\\");
        Split(text, 2);
        return;
    }

    Split(text, 0);
}

bool PathVector::Equals(const TokenVector& other) const {
    // The separators must match too, so a cloud path never equals a drive path; components are
    // compared with case.
    if (separator != other.separator || size() != other.size()) return false;
    for (size_t i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i]) return false;
    }
    return true;
}

bool IsCloudPath(std::wstring text) { return text.compare(0, 6, L"cloud:") == 0; }

CloudPath ParseCloudPath(const std::wstring& text) {
    CloudPath cloud;
    TokenVector tokens(text, L'/');
    // A shorter or different text yields a CloudPath with all fields empty, not an error.
    if (tokens.size() >= 4 && tokens[0] == L"cloud:") {
        cloud.first = tokens[1];
        cloud.second = tokens[2];
        cloud.third = tokens[3];
        cloud.remainderTokens.assign(tokens.begin() + 4, tokens.end());
        for (size_t i = 0; i < cloud.remainderTokens.size(); ++i) {
            if (i > 0) cloud.remainder += L'/';
            cloud.remainder += cloud.remainderTokens[i];
        }
    }
    return cloud;
}

std::wstring CloudPath::Prefix() const {
    const std::wstring* pieces[] = {nullptr, &first, &second, &third};
    const std::wstring head = L"cloud:/";
    std::wstring result;
    for (size_t i = 0; i < 4; ++i) {
        const std::wstring& piece = pieces[i] ? *pieces[i] : head;
        // An empty piece is left out together with its separator, so no doubled slash arises from
        // it.
        if (piece.empty()) continue;
        result += piece;
        if (i < 3) result += L'/';
    }
    return result;
}
