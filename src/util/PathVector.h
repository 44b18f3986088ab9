// Paths as lists of components.
#pragma once

#include <string>
#include <vector>

// Tokens split from a text at one separator character.
class TokenVector : public std::vector<std::wstring> {
public:
    TokenVector(const std::wstring& text, wchar_t separator);
    ~TokenVector() = default;

    // Clears the tokens and splits the text at the separator.
    virtual void Parse(const std::wstring& text);
    // The first `count` tokens (0 = all) joined with `separator`.
    std::wstring Join(wchar_t separator, size_t count) const;

    wchar_t separator;

protected:
    explicit TokenVector(wchar_t separator) : separator(separator) {}
    // Appends the non-empty pieces of text[start..] split at the separator.
    void Split(const std::wstring& text, size_t start);
};

// A Windows path split at '\'; extended-length, UNC and extended UNC prefixes
// stay whole as the first component.
class PathVector : public TokenVector {
public:
    explicit PathVector(const std::wstring& path);
    virtual ~PathVector() = default;

    void Parse(const std::wstring& text) override;
    virtual bool ConstantFalseQuery() const { return false; }
    virtual bool Equals(const TokenVector& other) const;
};

struct CloudPath {
    std::wstring first, second, third, remainder;
    std::vector<std::wstring> remainderTokens;

    std::wstring Prefix() const;
};

bool IsCloudPath(std::wstring text);
CloudPath ParseCloudPath(const std::wstring& text);
